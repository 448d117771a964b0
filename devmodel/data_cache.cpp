#include "devmodel/data_cache.h"

#include <cstring>

namespace Qvpf {

bool CDataCache::Get(const std::string& key, DWORD* type, const void** data, DWORD* size) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  if (type) *type = it->second.type;
  if (data) *data = it->second.data.get();
  if (size) *size = it->second.size;
  return true;
}

void CDataCache::Set(const std::string& key, DWORD type, std::unique_ptr<BYTE[]> data, DWORD size) {
  if (!data) return;
  Entry& entry = entries_[key];
  // A caller may still hold the earlier answer: its block lives on with the cache.
  if (entry.data) replaced_.push_back(std::move(entry.data));
  entry.type = type;
  entry.data = std::move(data);
  entry.size = size;
}

void CDataCache::SetCopy(const std::string& key, DWORD type, const void* data, DWORD size) {
  if (!data) return;
  // At least one byte, so that an empty answer has a block of its own.
  auto block = std::make_unique<BYTE[]>(size ? size : 1);
  if (size) std::memcpy(block.get(), data, size);
  Set(key, type, std::move(block), size);
}

}  // namespace Qvpf
