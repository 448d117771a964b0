// Version resources: the file's RT_VERSION resource and the walk of its
// VS_VERSIONINFO blocks.  Every block is read only within its parent's
// length, and the root's length within the bytes the caller holds.
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"

namespace {

// One block: WORD length, WORD value length, WORD type (0 binary, 1 text),
// the key (UTF-16 with its NUL), padding to 4, the value, padding to 4, the
// children.
struct Block {
  const BYTE* start = nullptr;
  std::size_t length = 0;
  std::u16string key;
  const BYTE* value = nullptr;
  std::size_t value_bytes = 0;
  bool text = false;
  std::size_t children = 0;  // offset of the first child
};

WORD ReadWord(const BYTE* at) {
  WORD value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// The block at `at` with `room` bytes left in its parent.
bool ParseBlock(const BYTE* at, std::size_t room, Block& block) {
  if (room < 6) return false;
  const std::size_t length = ReadWord(at);
  if (length < 6 || length > room) return false;
  block = Block{};
  block.start = at;
  block.length = length;
  const std::size_t value_length = ReadWord(at + 2);
  block.text = ReadWord(at + 4) == 1;
  std::size_t offset = 6;
  for (;;) {
    if (offset + 2 > length) return false;
    const WORD c = ReadWord(at + offset);
    offset += 2;
    if (c == 0) break;
    block.key.push_back(static_cast<char16_t>(c));
  }
  offset = Align4(offset);
  block.value_bytes = block.text ? value_length * 2 : value_length;
  if (offset > length || block.value_bytes > length - offset) return false;
  block.value = at + offset;
  block.children = Align4(offset + block.value_bytes);
  return true;
}

bool FindChild(const Block& parent, const std::u16string& key, Block& child) {
  std::size_t offset = parent.children;
  while (offset < parent.length) {
    if (!ParseBlock(parent.start + offset, parent.length - offset, child)) return false;
    if (plat::EqualsNoCase(child.key, key)) return true;
    offset = Align4(offset + child.length);
  }
  return false;
}

HMODULE OpenForResources(LPCWSTR file) { return LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE); }

}  // namespace

extern "C" {

DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
  if (handle) *handle = 0;
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HMODULE module = OpenForResources(file);
  if (!module) return 0;
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION);
  const DWORD size = resource ? SizeofResource(module, resource) : 0;
  FreeLibrary(module);
  if (size == 0) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return size;
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD length, LPVOID data) {
  if (!file || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HMODULE module = OpenForResources(file);
  if (!module) return FALSE;
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION);
  BOOL ok = FALSE;
  if (resource) {
    const DWORD size = SizeofResource(module, resource);
    if (const void* bytes = LockResource(LoadResource(module, resource))) {
      std::memcpy(data, bytes, size < length ? size : length);
      ok = TRUE;
    }
  } else {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  FreeLibrary(module);
  return ok;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length) {
  if (!block || !sub_block || !buffer || !length) return FALSE;
  *buffer = nullptr;
  *length = 0;
  const auto* bytes = static_cast<const BYTE*>(block);
  Block current;
  // The root's own length bounds the walk.
  if (!ParseBlock(bytes, ReadWord(bytes), current)) return FALSE;
  std::u16string path(sub_block);
  std::size_t at = 0;
  while (at < path.size()) {
    while (at < path.size() && path[at] == u'\\') ++at;
    if (at >= path.size()) break;
    const std::size_t end = path.find(u'\\', at);
    const std::u16string key = path.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
    Block child;
    if (!FindChild(current, key, child)) return FALSE;
    current = child;
    at = end == std::u16string::npos ? path.size() : end;
  }
  if (current.value_bytes == 0) return FALSE;
  *buffer = const_cast<BYTE*>(current.value);
  *length = static_cast<UINT>(current.text ? current.value_bytes / 2 : current.value_bytes);
  return TRUE;
}

}  // extern "C"
