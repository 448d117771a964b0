// Description access: the interface through which every part of the system
// reads the device description, its implementation over a binary image, and
// a thin accessor that answers standard strings and lists.
//
// Texts in and out are byte strings as stored (UTF-8 by convention); value
// texts handed out point into the image and stay valid while the
// description lives.  A null parent handle stands for the top level.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/critical_section.h"
#include "devmodel/description_image.h"
#include "platform/wintypes.h"

namespace Qvpf {

// Names one entry of the description: its node number (0 names none).
struct NodeHandle {
  std::uint64_t reserved = 0;
  DWORD node = 0;
  DWORD reserved2 = 0;
};
static_assert(sizeof(NodeHandle) == 16);

// What the base interface raises for the operations only a real
// description implements (the system's "not implemented" status).
class CNotImplementedException : public std::logic_error {
 public:
  static constexpr DWORD kStatus = 0xC0000002u;  // STATUS_NOT_IMPLEMENTED
  CNotImplementedException() : std::logic_error("not implemented") {}
  DWORD Status() const { return kStatus; }
};

class CDeviceDescription_PlugIn {
 public:
  CDeviceDescription_PlugIn() = default;
  CDeviceDescription_PlugIn(const CDeviceDescription_PlugIn&) = delete;
  CDeviceDescription_PlugIn& operator=(const CDeviceDescription_PlugIn&) = delete;
  // Takes the description's entries out of the process-wide caches that keep
  // them by its address (the attribute cache, the resource library lists).
  virtual ~CDeviceDescription_PlugIn();

  // Appends a handle for every entry of the parent's run whose key is `key`.
  virtual HRESULT FindChild(const NodeHandle* parent, const char* key, std::vector<NodeHandle>& out);
  // Appends the value of every entry whose key is `text` (or begins with it).
  virtual HRESULT FindChildByText(const NodeHandle* parent, std::vector<std::string>& out, const char* text,
                                  bool prefix);
  // The values of the matching entries as a null-terminated list that the
  // description keeps (per run, key and prefix flag).
  virtual HRESULT FindCached(const NodeHandle* parent, const char* const** values, DWORD* count, const char* key,
                             bool prefix);
  // Where the handle's child run begins: 1 for null, 0 for none.
  virtual DWORD GetFirstChildIndex(const NodeHandle* handle);
  virtual HRESULT FindByKeyValue(const NodeHandle* parent, NodeHandle* out, const char* key, const char* value);
  // The n-th (from 0) entry of the run with the key.
  virtual HRESULT FindByKey(const NodeHandle* parent, NodeHandle* out, const char* key, DWORD n);
  virtual const char* GetValueByIndex(DWORD node);
  virtual const char* GetNodeValue(const NodeHandle* handle);
  // The value text and its length + 1.
  virtual HRESULT GetValue(const NodeHandle* handle, const char** value, DWORD* length);
  virtual HRESULT GetChildValue(const NodeHandle* parent, const char** value, DWORD* length, const char* key, DWORD n);
  // Cuts a text into items at "(", "," and ")", trimming blanks and line
  // feeds: LIST(A, B) gives LIST, A and B.
  virtual bool SplitValue(const char* text, std::vector<std::string>& out);
  virtual void SetSourceHash(int hash) { source_hash_ = hash; }
  virtual int GetSourceHash() const { return source_hash_; }
  // Keeps the path up to and including its last backslash.
  virtual void SetSourceFolder(const std::u16string& path);
  virtual void GetSourceFolder(std::u16string& out) const { out = source_folder_; }

  // What another part of the system derives from the description's entries
  // alone (which never change while it lives), kept with it under a name of
  // that part's choice, so that it is worked out once per description; it
  // goes with the description.  Null for a name nothing was kept under.
  std::shared_ptr<const void> FindDerived(const std::string& name);
  void KeepDerived(const std::string& name, std::shared_ptr<const void> data);

 private:
  std::u16string source_folder_;
  int source_hash_ = 0;
  std::map<std::string, std::shared_ptr<const void>> derived_;
  CCriticalSection2 derived_lock_;
};

// The description over a binary image, which it owns.  Searches run under
// the description's own lock, which guards the result cache and the feature
// index; the image itself never changes.
class CDeviceDescription_PlugIn_bin : public CDeviceDescription_PlugIn {
 public:
  explicit CDeviceDescription_PlugIn_bin(std::unique_ptr<DescriptionImage> image);
  ~CDeviceDescription_PlugIn_bin() override;

  HRESULT FindChild(const NodeHandle* parent, const char* key, std::vector<NodeHandle>& out) override;
  HRESULT FindChildByText(const NodeHandle* parent, std::vector<std::string>& out, const char* text,
                          bool prefix) override;
  HRESULT FindCached(const NodeHandle* parent, const char* const** values, DWORD* count, const char* key,
                     bool prefix) override;
  DWORD GetFirstChildIndex(const NodeHandle* handle) override;
  HRESULT FindByKeyValue(const NodeHandle* parent, NodeHandle* out, const char* key, const char* value) override;
  HRESULT FindByKey(const NodeHandle* parent, NodeHandle* out, const char* key, DWORD n) override;
  const char* GetValueByIndex(DWORD node) override;
  const char* GetNodeValue(const NodeHandle* handle) override;
  HRESULT GetValue(const NodeHandle* handle, const char** value, DWORD* length) override;
  HRESULT GetChildValue(const NodeHandle* parent, const char** value, DWORD* length, const char* key, DWORD n) override;

  // The number of entries of the run whose key is `key` (or begins with it);
  // with `out`, their values in run order followed by a null pointer.
  virtual DWORD FindAll(const NodeHandle* parent, std::vector<const char*>* out, const char* key, bool prefix);
  virtual bool GetRoot(NodeHandle* out);
  virtual bool GetFirstChild(const NodeHandle* handle, NodeHandle* out);

  const DescriptionImage& Image() const { return *image_; }

 private:
  struct CachedList {
    std::vector<const char*> values;  // null-terminated
    DWORD count = 0;
  };

  // The first node of a run, or 0 when it is empty.
  DWORD RunStart(const NodeHandle* parent) const;
  // Calls `fn(node number, node)` for every entry of the run until it answers false.
  template <typename Fn>
  void WalkRun(DWORD start, Fn fn) const;

  std::unique_ptr<DescriptionImage> image_;
  std::unordered_map<std::string, CachedList> cache_;
  std::unordered_map<std::string, DWORD> feature_index_;
  CCriticalSection2 lock_;
};

// A thin accessor over a description it does not own.
class CDXDAccess {
 public:
  explicit CDXDAccess(CDeviceDescription_PlugIn* description) : description_(description) {}
  virtual ~CDXDAccess() = default;

  // One handle per value of `key` under the parent: the entry with that key
  // and value (node number 0 when there is none).  Answers the value count.
  virtual DWORD GetChildNodes(const NodeHandle* parent, const std::string& key, std::vector<NodeHandle>& out);
  virtual DWORD GetChildNodeList(const NodeHandle* parent, const std::string& key, std::list<NodeHandle>& out);
  virtual bool GetValues(const NodeHandle* parent, const std::string& key, std::vector<std::string>& out,
                         bool prefix = false);
  virtual bool GetValueList(const NodeHandle* parent, const std::string& key, std::list<std::string>& out,
                            bool prefix = false);
  virtual bool FindEntry(const NodeHandle* parent, const std::string& key, const std::string& value, NodeHandle* out);
  virtual bool HasEntry(const NodeHandle* parent, const std::string& key, DWORD n, NodeHandle* out);
  virtual bool GetValueString(const NodeHandle* handle, std::string& out);
  virtual bool GetChildValueString(const NodeHandle* parent, const std::string& key, DWORD n, std::string& out);

  CDeviceDescription_PlugIn* Description() const { return description_; }

 private:
  CDeviceDescription_PlugIn* description_;
};

}  // namespace Qvpf
