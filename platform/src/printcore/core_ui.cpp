// The stand-in of a core driver's user-interface face (IPrintCoreUI2).
#include <algorithm>
#include <cstring>
#include <optional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_object.h"
#include "platform/printcore.h"

namespace plat {
namespace {

// The texts of a multi-string of `size` bytes up to its empty text; false
// when a text or the closing NUL does not lie inside the size.
bool SplitMultiString(const char* buffer, DWORD size, std::vector<std::string>& texts) {
  DWORD at = 0;
  while (at < size) {
    // The search stops at the bytes left, so a text without its NUL fails instead of reading past
    // the buffer.
    const void* end = std::memchr(buffer + at, '\0', size - at);
    if (!end) return false;
    const DWORD length = static_cast<DWORD>(static_cast<const char*>(end) - (buffer + at));
    // The empty text ends the list and later bytes are ignored: "A\0B\0\0" with size 5 gives A and
    // B, a lone NUL gives no texts.
    if (length == 0) return true;
    texts.emplace_back(buffer + at, length);
    at += length + 1;
  }
  // Reached when the size runs out before an empty text, as for "A\0" with size 2 or for size 0.
  return false;
}

class CoreUI final : public ComObject<IPrintCoreUI2, IID_IPrintCoreUI2>, public CoreUIControl {
 public:
  HRESULT GetOptions(POEMUIOBJ object, DWORD, PCSTR requested, DWORD cbIn, PSTR buffer, DWORD cbSize,
                     PDWORD needed) override {
    if (!needed) return E_POINTER;
    if (FAILED(answer_)) return answer_;
    std::vector<std::string> features;
    if (requested && !SplitMultiString(requested, cbIn, features)) return E_INVALIDARG;
    const auto& options = options_[object];
    std::string out;
    // The map's order decides the output, so pairs come sorted by feature, whatever the order of
    // the request; requested features without a stored value are left out.
    for (const auto& [feature, option] : options) {
      if (requested && std::find(features.begin(), features.end(), feature) == features.end()) continue;
      out += feature;
      out += '\0';
      out += option;
      out += '\0';
    }
    out += '\0';
    *needed = static_cast<DWORD>(out.size());
    // The needed size is already set here, so a caller can ask with a null buffer first. One pair
    // A, B needs 5 bytes; no pairs need 1.
    if (!buffer || cbSize < out.size()) return E_OUTOFMEMORY;
    std::memcpy(buffer, out.data(), out.size());
    return answer_;
  }

  HRESULT SetOptions(POEMUIOBJ object, DWORD flags, PCSTR buffer, DWORD cbIn, PDWORD result) override {
    if (!buffer) return E_INVALIDARG;
    // Logged before the parsing and the set answer, so calls that fail there still show in
    // Calls(). The explicit length keeps the embedded NULs.
    calls_.push_back({object, flags, std::string(buffer, cbIn), result != nullptr});
    std::vector<std::string> texts;
    if (!SplitMultiString(buffer, cbIn, texts) || texts.size() % 2 != 0) return E_INVALIDARG;
    if (FAILED(answer_)) return answer_;
    // Merges into the object's stored options: a repeated feature keeps its last value, and
    // unnamed features stay as they were.
    for (std::size_t i = 0; i < texts.size(); i += 2) options_[object][texts[i]] = texts[i + 1];
    if (result) *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return answer_;
  }

  std::vector<CoreUICall> Calls() const override { return calls_; }
  std::optional<std::string> CurrentOption(POEMUIOBJ object, std::string_view feature) const override {
    const auto it = options_.find(object);
    if (it == options_.end()) return std::nullopt;
    const auto option = it->second.find(std::string(feature));
    if (option == it->second.end()) return std::nullopt;
    return option->second;
  }
  void SetAnswer(HRESULT hr) override { answer_ = hr; }

 private:
  std::vector<CoreUICall> calls_;
  std::map<POEMUIOBJ, std::map<std::string, std::string>> options_;
  HRESULT answer_ = S_OK;
};

}  // namespace

// The control points into the returned object itself, so it is valid only while that object lives.
IPrintCoreUI2* CreateCoreUIHelper(CoreUIControl** control) {
  auto* object = new CoreUI();
  if (control) *control = object;
  return object;
}

}  // namespace plat
