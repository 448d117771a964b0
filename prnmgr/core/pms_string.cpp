// IPmsString: the counted string in which values and OIDs hand out text.
#include <cstdlib>
#include <cstring>
#include <new>

#include "prnmgr/core/pms_value.h"
#include "prnmgr/core/pms_pool.h"

namespace {

// Keeps a counted run of bytes in one pool block, with a closing NUL that the length leaves out.
// The text and string forms of assigning, appending and comparing come down to the forms that take
// bytes and a length, so binary data with zero bytes inside passes through unharmed. A change
// fills a new block first and frees the old one last: a failed allocation leaves the old content,
// and the source may lie in the string's own buffer. The empty string has no block at all.
class CPmsString final : public IPmsString, public CPmsPooled {
 public:
  ~CPmsString() override { free_buffer(); }

  void release() override { delete this; }
  std::size_t length() const override { return length_; }
  // Empty content answers null, not "", so a caller that needs C text must test for it.
  const char* text() const override { return length_ == 0 ? nullptr : buffer_; }

  int assign(const void* bytes, std::size_t length) override {
    if (length == 0 || bytes == nullptr) {
      free_buffer();
      return PMS_OK;
    }
    char* block = static_cast<char*>(pms_pool_allocate(length + 1));
    if (block == nullptr) return PMS_NO_MEMORY;
    std::memcpy(block, bytes, length);
    block[length] = 0;
    free_buffer();
    buffer_ = block;
    length_ = length;
    return PMS_OK;
  }

  int assign_text(const char* text) override { return assign(text, text == nullptr ? 0 : std::strlen(text)); }

  int append(const void* bytes, std::size_t length) override {
    if (length == 0 || bytes == nullptr) return PMS_OK;
    // Holding 2 bytes and adding 3 takes 2 + 3 + 1 = 6 bytes, the last for the NUL.
    char* block = static_cast<char*>(pms_pool_allocate(length_ + length + 1));
    if (block == nullptr) return PMS_NO_MEMORY;
    if (length_ != 0) std::memcpy(block, buffer_, length_);
    std::memcpy(block + length_, bytes, length);
    block[length_ + length] = 0;
    // The sum is taken before free_buffer, which sets length_ to 0.
    const std::size_t total = length_ + length;
    free_buffer();
    buffer_ = block;
    length_ = total;
    return PMS_OK;
  }

  int append_text(const char* text) override {
    if (text == nullptr) return PMS_OK;
    return append(text, std::strlen(text));
  }

  int append_string(const IPmsString* other) override {
    if (other == nullptr) return PMS_OK;
    return append(other->text(), other->length());
  }

  int clone(IPmsString** out) const override {
    CPmsString* copy = new (std::nothrow) CPmsString;
    if (copy == nullptr) return PMS_NO_MEMORY;
    if (copy->assign(buffer_, length_) != PMS_OK) {
      copy->release();
      copy = nullptr;
    }
    if (out != nullptr)
      *out = copy;
    else if (copy != nullptr)
      copy->release();
    return PMS_OK;
  }

  bool equals(const void* bytes, std::size_t length) const override {
    // Length 0 is settled before the null test, so the null that text() gives for an empty string
    // still matches another empty string.
    if (length == 0) return length_ == 0;
    return length == length_ && bytes != nullptr && std::memcmp(bytes, buffer_, length) == 0;
  }

  bool equals_text(const char* text) const override {
    if (text == nullptr) return false;
    return equals(text, std::strlen(text));
  }

  bool equals_string(const IPmsString* other) const override {
    if (other == nullptr) return false;
    return equals(other->text(), other->length());
  }

 private:
  // A buffer holds length + 1 bytes.
  void free_buffer() {
    // The pool wants the block's size back, so length_ must still describe this block here and is
    // cleared afterwards.
    if (buffer_ != nullptr) pms_pool_free(buffer_, length_ + 1);
    buffer_ = nullptr;
    length_ = 0;
  }

  std::size_t length_ = 0;
  char* buffer_ = nullptr;
};

}  // namespace

IPmsString* core_create_string(int* err) {
  IPmsString* s = new (std::nothrow) CPmsString;
  pms_set_err(err, s == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return s;
}
