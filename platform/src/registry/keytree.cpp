/*
 * Keeps trees of named keys with typed values in memory and supplies the path, look-up, change and
 * dump steps that the registry calls are built from. Names are stored as given but found by their
 * ASCII upper-cased form, which is what the subkey map and the value index are keyed by. A path is
 * checked first, then taken apart and followed one component at a time. Parents own their children
 * through the map, and children point back weakly, so a removed key lives on only while someone
 * else holds it. Its deleted flag tells such holders that it has left the tree.
 */
#include "keytree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "platform/timeapi.h"

namespace plat::regtree {

// Only a to z change, so names that differ in the case of other letters, such as ä and Ä, stay
// different names.
std::u16string Fold(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = FoldAscii(c);
  return out;
}

namespace {

// FoldAscii, inline: the look-ups fold every unit they compare.
inline char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

// Has to agree with FoldedEqual: names that compare equal must hash equal, which holds because
// both put every unit through Upper. Changing the folding in one place only would make values
// impossible to find.
std::size_t FoldedHash::operator()(std::u16string_view name) const {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the folded units
  for (char16_t c : name) hash = (hash ^ Upper(c)) * 1099511628211ull;
  return static_cast<std::size_t>(hash);
}

bool FoldedEqual::operator()(std::u16string_view a, std::u16string_view b) const {
  // Folding maps one unit to one unit, so names of different length can't be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

FILETIME Now() { return CurrentFileTime(); }

// A root has no parent, and the registry calls recognise a root by that.
KeyPtr NewRoot(std::u16string name) {
  auto root = std::make_shared<Key>();
  root->name = std::move(name);
  root->last_write = Now();
  return root;
}

DWORD CheckPath(std::u16string_view path) {
  if (path.empty()) return ERROR_SUCCESS;
  if (path.front() == u'\\') return ERROR_BAD_PATHNAME;
  // Only one trailing backslash is taken off; a second one is left to be found as an empty
  // component.
  if (path.back() == u'\\') path.remove_suffix(1);
  std::size_t start = 0;
  // The loop also runs when start equals the size, to catch an empty last component. For "a\b" the
  // parts end at 1 and 3, and start 4 is past the size 3. For "a\" followed by another backslash,
  // start 2 equals the shortened size 2 and the path is refused.
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end == start) return ERROR_BAD_PATHNAME;
    if (end - start > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// "a\b" gives "a" and leaves "b", which then gives "b" and leaves nothing. After a trailing
// backslash nothing is left either, so it yields no empty component.
bool NextPart(std::u16string_view& rest, std::u16string_view& part) {
  if (rest.empty()) return false;
  const std::size_t end = rest.find(u'\\');
  part = rest.substr(0, end);
  rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
  return true;
}

DWORD SplitPath(std::u16string_view path, std::vector<std::u16string>* parts) {
  parts->clear();
  if (DWORD error = CheckPath(path)) return error;
  std::u16string_view part;
  while (NextPart(path, part)) parts->emplace_back(part);
  return ERROR_SUCCESS;
}

// Gives null for an unknown name. It does not look at the deleted flag; Walk does that.
KeyPtr Child(const Key& key, std::u16string_view name) {
  // Folded on the stack where the name fits a key name's length.
  char16_t on_stack[kMaxKeyNameLength];
  std::u16string on_heap;
  std::u16string_view folded;
  if (name.size() <= kMaxKeyNameLength) {
    for (std::size_t i = 0; i < name.size(); ++i) on_stack[i] = Upper(name[i]);
    folded = std::u16string_view(on_stack, name.size());
  } else {
    on_heap = Fold(name);
    folded = on_heap;
  }
  // The map compares with std::less<>, so the view is looked up without building a string.
  auto it = key.subkeys.find(folded);
  return it == key.subkeys.end() ? nullptr : it->second;
}

// With no components the result is the starting key itself, provided it is not deleted.
KeyPtr Walk(KeyPtr from, const std::vector<std::u16string>& parts) {
  KeyPtr cur = std::move(from);
  for (const auto& part : parts) {
    if (!cur || cur->deleted) return nullptr;
    cur = Child(*cur, part);
  }
  return (cur && !cur->deleted) ? cur : nullptr;
}

KeyPtr AddChild(const KeyPtr& parent, std::u16string name) {
  auto child = std::make_shared<Key>();
  // Folded before the name is moved into the child, since the name is empty or unspecified
  // afterwards.
  std::u16string folded = Fold(name);
  child->name = std::move(name);
  child->parent = parent;
  child->last_write = Now();
  // An existing entry would be replaced without being marked deleted, and its holders would go on
  // working on a detached key; hence the precondition.
  parent->subkeys[folded] = child;
  Touch(*parent);
  return child;
}

// Holders of a KeyPtr keep the key alive after it leaves the tree, so the flag has to reach the
// whole subtree before the map lets go of the children.
void MarkDeleted(Key& key) {
  key.deleted = true;
  for (auto& [name, child] : key.subkeys) MarkDeleted(*child);
  key.subkeys.clear();
  ClearValues(key);
}

// The reference passed in must not be the one stored in the parent's map: erase destroys that one,
// and the key is still used afterwards. DeleteSubtree passes copies for this reason.
void Remove(const KeyPtr& key) {
  if (auto parent = key->parent.lock()) {
    parent->subkeys.erase(Fold(key->name));
    Touch(*parent);
  }
  key->parent.reset();
  MarkDeleted(*key);
}

// The pointer leads into the `values` vector and holds only until a value is added or deleted.
Value* FindValue(Key& key, std::u16string_view name) {
  auto it = key.value_index.find(name);
  return it == key.value_index.end() ? nullptr : &key.values[it->second];
}

const Value* FindValue(const Key& key, std::u16string_view name) {
  auto it = key.value_index.find(name);
  return it == key.value_index.end() ? nullptr : &key.values[it->second];
}

void SetValue(Key& key, std::u16string_view name, DWORD type, std::vector<BYTE> data) {
  // Setting an existing value keeps its place and the spelling of its name; only type and data
  // change.
  if (Value* v = FindValue(key, name)) {
    v->type = type;
    v->data = std::move(data);
  } else {
    // The current size is the place push_back is about to fill, so the index entry has to be made
    // first.
    key.value_index.emplace(Fold(name), key.values.size());
    key.values.push_back(Value{std::u16string(name), type, std::move(data)});
  }
  Touch(key);
}

bool DeleteValue(Key& key, std::u16string_view name) {
  auto it = key.value_index.find(name);
  if (it == key.value_index.end()) return false;
  const std::size_t place = it->second;
  key.value_index.erase(it);
  key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(place));
  // The values after it moved one place up.
  for (std::size_t i = place; i < key.values.size(); ++i) key.value_index[Fold(key.values[i].name)] = i;
  Touch(key);
  return true;
}

void ClearValues(Key& key) {
  key.values.clear();
  key.value_index.clear();
}

void Touch(Key& key) {
  auto ticks = [](const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; };
  // With the last write at tick 1000, a clock at 1000 gives 1001 and a clock at 1005 gives 1005.
  ULONGLONG next = std::max(ticks(Now()), ticks(key.last_write) + 1);
  key.last_write = FILETIME{static_cast<DWORD>(next & 0xFFFFFFFFu), static_cast<DWORD>(next >> 32)};
}

// Climbs the weak parent links and then joins the names in reverse. The raw pointers stay valid
// because the parents are also held from above, so the tree must not change meanwhile. A removed
// key has no parent link left and gives only its own name.
std::u16string PathOf(const Key& key) {
  std::vector<const Key*> chain;
  chain.push_back(&key);
  KeyPtr p = key.parent.lock();
  while (p) {
    chain.push_back(p.get());
    p = p->parent.lock();
  }
  std::u16string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += u'\\';
    out += (*it)->name;
  }
  return out;
}

Info InfoOf(const Key& key) {
  Info info;
  info.subkeys = static_cast<DWORD>(key.subkeys.size());
  // Measures the names as created; the maximum stays 0 for a key without subkeys.
  for (const auto& [folded, child] : key.subkeys)
    info.max_subkey_length = std::max<DWORD>(info.max_subkey_length, static_cast<DWORD>(child->name.size()));
  info.values = static_cast<DWORD>(key.values.size());
  for (const auto& v : key.values) {
    info.max_value_name_length = std::max<DWORD>(info.max_value_name_length, static_cast<DWORD>(v.name.size()));
    info.max_value_length = std::max<DWORD>(info.max_value_length, static_cast<DWORD>(v.data.size()));
  }
  info.last_write = key.last_write;
  return info;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

namespace {

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_NONE:
      return "REG_NONE";
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN:
      return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK:
      return "REG_LINK";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_QWORD:
      return "REG_QWORD";
    default:
      return nullptr;
  }
}

std::u16string UnitsOf(const std::vector<BYTE>& data) {
  std::u16string text(data.size() / 2, u'\0');
  // Low byte first, so the bytes 41 00 give 'A'. An odd last byte is dropped by the halved size.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

void Quote(std::u16string_view text, std::string* out) {
  *out += '"';
  for (char c : ToUtf8(text)) {
    if (c == '"' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += '"';
}

void HexBytes(const std::vector<BYTE>& data, std::string* out) {
  char buf[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof(buf), "%02x", data[i]);
    if (i) *out += ' ';
    *out += buf;
  }
}

// Writes the value in a form that suits its type. Data whose size doesn't fit the type, such as a
// REG_DWORD of 3 bytes, is written as hex bytes instead, so nothing is read past its end.
void DumpValue(const Value& v, std::string* out) {
  *out += "  ";
  if (v.name.empty())
    *out += '@';
  else
    Quote(v.name, out);
  *out += " = ";
  const char* type_name = TypeName(v.type);
  char buf[32];
  if (type_name) {
    *out += type_name;
  } else {
    std::snprintf(buf, sizeof(buf), "REG_TYPE_%u", static_cast<unsigned>(v.type));
    *out += buf;
  }
  *out += ' ';
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && v.data.size() % 2 == 0) {
    std::u16string text = UnitsOf(v.data);
    // Only one closing NUL is taken off; further ones remain in the quoted text.
    if (!text.empty() && text.back() == u'\0') text.pop_back();
    Quote(text, out);
  } else if (v.type == REG_MULTI_SZ && v.data.size() % 2 == 0) {
    std::u16string text = UnitsOf(v.data);
    *out += '[';
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
      std::size_t end = text.find(u'\0', start);
      if (end == std::u16string::npos) end = text.size();
      // An empty string ends the list: "a", NUL, "b", NUL, NUL stops at start 4 after giving "a"
      // and "b".
      if (end == start) break;
      if (!first) *out += ", ";
      Quote(std::u16string_view(text).substr(start, end - start), out);
      first = false;
      start = end + 1;
    }
    *out += ']';
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d = static_cast<DWORD>(v.data[0]) | (static_cast<DWORD>(v.data[1]) << 8) |
              (static_cast<DWORD>(v.data[2]) << 16) | (static_cast<DWORD>(v.data[3]) << 24);
    std::snprintf(buf, sizeof(buf), "0x%08x", static_cast<unsigned>(d));
    *out += buf;
  } else if (v.type == REG_QWORD && v.data.size() == 8) {
    ULONGLONG q = 0;
    // Starts at the highest byte, so the byte at 0 ends up lowest.
    for (int i = 7; i >= 0; --i) q = (q << 8) | v.data[static_cast<std::size_t>(i)];
    std::snprintf(buf, sizeof(buf), "0x%016llx", static_cast<unsigned long long>(q));
    *out += buf;
  } else {
    HexBytes(v.data, out);
  }
  *out += '\n';
}

}  // namespace

void Dump(const Key& key, const std::u16string& path, std::string* out) {
  *out += '[';
  *out += ToUtf8(path);
  *out += "]\n";
  for (const auto& v : key.values) DumpValue(v, out);
  // Depth first, in the order of the upper-cased names, while the path shows the names as created.
  for (const auto& [folded, child] : key.subkeys) Dump(*child, path + u'\\' + child->name, out);
}

}  // namespace plat::regtree
