// The plug-in model's cache of computed answers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

// The plug-in model's cache of computed answers: by text key, a type code, a
// data block and its size.  The cache owns the blocks; an answer stays valid
// while the cache lives, even when its key is set again.
class CDataCache {
 public:
  CDataCache() = default;
  CDataCache(const CDataCache&) = delete;
  CDataCache& operator=(const CDataCache&) = delete;
  virtual ~CDataCache() = default;

  virtual bool Get(const std::string& key, DWORD* type, const void** data, DWORD* size) const;
  // Takes over the block; a null block does nothing.
  virtual void Set(const std::string& key, DWORD type, std::unique_ptr<BYTE[]> data, DWORD size);
  // Stores a copy of `size` bytes; null data does nothing.
  void SetCopy(const std::string& key, DWORD type, const void* data, DWORD size);

  std::size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    DWORD type = 0;
    std::unique_ptr<BYTE[]> data;
    DWORD size = 0;
  };
  std::map<std::string, Entry> entries_;
  std::vector<std::unique_ptr<BYTE[]>> replaced_;  // blocks of keys set again, kept for earlier answers
};

}  // namespace Qvpf
