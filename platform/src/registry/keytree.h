// The key tree behind the registry and the spooler's printer data: keys with
// case-insensitive names, typed values and last-write times.  The tree takes
// no lock of its own; each owner (the registry, the spooler) guards its trees
// with its own mutex.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/wintypes.h"

namespace plat::regtree {

constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

struct Value {
  std::u16string name;  // as first set
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key;
using KeyPtr = std::shared_ptr<Key>;

// Names hashed and compared as their ASCII upper-cased forms, without making
// those: the hash and equality of Fold(a) and Fold(b), for looking up a name
// as given among the folded ones kept.
struct FoldedHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view name) const;
};
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const;
};

struct Key {
  std::u16string name;  // as created
  std::weak_ptr<Key> parent;
  // By upper-cased name, which is the order Windows enumerates subkeys in.
  std::map<std::u16string, KeyPtr, std::less<>> subkeys;
  // In the order the values were first set; changed only through SetValue,
  // DeleteValue and ClearValues, which keep the index.
  std::vector<Value> values;
  // Each value's place in `values`, by upper-cased name.
  std::unordered_map<std::u16string, std::size_t, FoldedHash, FoldedEqual> value_index;
  FILETIME last_write{};
  bool deleted = false;
};

// ASCII upper-casing of a name, the form names are compared in.
std::u16string Fold(std::u16string_view name);

// The layer clock's time.
FILETIME Now();

KeyPtr NewRoot(std::u16string name);

// Splits a relative key path into its components.  Null or empty gives no
// component; a trailing backslash is accepted.  ERROR_BAD_PATHNAME for a
// leading backslash or an empty component, ERROR_INVALID_PARAMETER for a
// component longer than kMaxKeyNameLength.
DWORD SplitPath(std::u16string_view path, std::vector<std::u16string>* parts);
// SplitPath's checks alone, for walking a path with NextPart.
DWORD CheckPath(std::u16string_view path);
// Takes the first component (and its backslash) off a path CheckPath passed;
// false when no component is left.
bool NextPart(std::u16string_view& rest, std::u16string_view& part);

KeyPtr Child(const Key& key, std::u16string_view name);
// The key at the end of the components, or null when one is missing or
// deleted.
KeyPtr Walk(KeyPtr from, const std::vector<std::u16string>& parts);
// Adds a subkey (which must not exist) and touches the parent.
KeyPtr AddChild(const KeyPtr& parent, std::u16string name);
// Takes the key out of its parent (touching it) and marks the key and its
// whole subtree deleted.
void Remove(const KeyPtr& key);
// Marks the key and its subtree deleted without touching anything else.
void MarkDeleted(Key& key);

Value* FindValue(Key& key, std::u16string_view name);
const Value* FindValue(const Key& key, std::u16string_view name);
void SetValue(Key& key, std::u16string_view name, DWORD type, std::vector<BYTE> data);
bool DeleteValue(Key& key, std::u16string_view name);
// Removes every value (without touching the key).
void ClearValues(Key& key);
// Sets the key's last-write time to now, and at least one tick past its
// previous one, so that every change of a key moves its time on (also while
// the clock stands still).
void Touch(Key& key);

// Names from the root to the key joined by backslashes, root name first.
std::u16string PathOf(const Key& key);

struct Info {
  DWORD subkeys = 0;
  DWORD max_subkey_length = 0;  // characters
  DWORD values = 0;
  DWORD max_value_name_length = 0;  // characters
  DWORD max_value_length = 0;       // bytes
  FILETIME last_write{};
};
Info InfoOf(const Key& key);

bool IsStringType(DWORD type);

// Appends the dump of the key and its subtree (see plat::registry::Dump).
void Dump(const Key& key, const std::u16string& path, std::string* out);

}  // namespace plat::regtree
