// The registry calls over the in-memory key trees of keytree.h.
#include "platform/registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "keytree.h"
#include "platform/codepage.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "registry_internal.h"

namespace plat::registry {
namespace {

using regtree::KeyPtr;

struct RootDef {
  const char16_t* name;
  const char16_t* short_name;
  // The predefined handle's 32-bit value; PredefinedIndex widens it before comparing.
  DWORD value;
};
// The position here is also the position in State::roots, so the order ties the two together. Each
// root is a tree of its own: what is set under HKEY_CLASSES_ROOT does not show up under another
// root.
constexpr RootDef kRoots[] = {
    {u"HKEY_CLASSES_ROOT", u"HKCR", 0x80000000u},   {u"HKEY_CURRENT_USER", u"HKCU", 0x80000001u},
    {u"HKEY_LOCAL_MACHINE", u"HKLM", 0x80000002u},  {u"HKEY_USERS", u"HKU", 0x80000003u},
    {u"HKEY_CURRENT_CONFIG", u"HKCC", 0x80000005u},
};
constexpr std::size_t kRootCount = sizeof(kRoots) / sizeof(kRoots[0]);

// The order counts: DenialOf keeps the greatest kind it meets, so kOpen must stay above kWrite. A
// key with kWrite can still be opened for reading.
enum class Denial { kNone, kWrite, kOpen };

// Rights that change a key or what is below it.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// The one mutex guards the roots, the keys below them and the denials. The helpers that need it
// expect the caller to hold it; std::mutex can't be locked twice by one thread, so they don't take
// it themselves.
struct State {
  std::mutex mutex;
  KeyPtr roots[kRootCount];
  // Upper-cased full paths.
  std::vector<std::pair<std::u16string, Denial>> denials;

  State() { MakeRoots(); }
  void MakeRoots() {
    for (std::size_t i = 0; i < kRootCount; ++i) roots[i] = regtree::NewRoot(kRoots[i].name);
  }
};

State& S() {
  static State* state = new State;  // never destroyed: handles may be closed during exit
  return *state;
}

// Atomic because a handle object may be destroyed outside the registry lock, as in RegCloseKey.
std::atomic<std::size_t> g_open_handles{0};
// Opens, creates, reads, writes and value deletions through the Windows calls.
std::atomic<std::size_t> g_calls{0};

// What a key handle stands for. It shares the key, so the key outlives its removal from the tree,
// and it keeps the rights worked out when the handle was opened.
class KeyObject : public KernelObject {
 public:
  KeyObject(KeyPtr key, REGSAM access) : key_(std::move(key)), access_(access) { ++g_open_handles; }
  ~KeyObject() override { --g_open_handles; }
  const KeyPtr& key() const { return key_; }
  REGSAM access() const { return access_; }

 private:
  KeyPtr key_;
  REGSAM access_;
};

ResetRegistration reset_registry("registry", ResetRank::kRegistry, [] {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The old trees are marked before new roots replace them. A handle still open on an old key then
  // gets ERROR_KEY_DELETED instead of working on a tree nobody else sees. The counters are not
  // reset.
  for (auto& root : s.roots) regtree::MarkDeleted(*root);
  s.MakeRoots();
  s.denials.clear();
});

// Gives the place in kRoots, or -1 for a handle that is not predefined. The value is sign-extended
// before comparing, so with 64-bit handles HKEY_LOCAL_MACHINE is 0xFFFFFFFF80000002 and the plain
// 0x80000002 does not match.
int PredefinedIndex(HKEY key) {
  auto v = reinterpret_cast<ULONG_PTR>(key);
  for (std::size_t i = 0; i < kRootCount; ++i)
    if (v == static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(kRoots[i].value))))
      return static_cast<int>(i);
  return -1;
}

// The key is set only when error is ERROR_SUCCESS, so callers look at the error first.
struct Resolved {
  KeyPtr key;
  REGSAM access = 0;
  bool predefined = false;
  LSTATUS error = ERROR_SUCCESS;
};

// Under the registry lock.
Resolved Resolve(HKEY key) {
  Resolved r;
  int index = PredefinedIndex(key);
  if (index >= 0) {
    r.key = S().roots[index];
    // A predefined handle was never opened with chosen rights, so it counts as having them all.
    // Denials are checked apart from this.
    r.access = KEY_ALL_ACCESS;
    r.predefined = true;
    return r;
  }
  auto object = LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key));
  if (!object) {
    r.error = ERROR_INVALID_HANDLE;
    return r;
  }
  // Checked here, once for the callers: a handle keeps its key alive after deletion, and without
  // this test calls would go on changing a detached key.
  if (object->key()->deleted) {
    r.error = ERROR_KEY_DELETED;
    return r;
  }
  r.key = object->key();
  r.access = object->access();
  return r;
}

// Under the registry lock.
Denial DenialOf(const regtree::Key& key) {
  const auto& denials = S().denials;
  // Without denials there is no need to build and fold the key's path, which would otherwise
  // happen on many calls.
  if (denials.empty()) return Denial::kNone;
  std::u16string path = regtree::Fold(regtree::PathOf(key));
  Denial worst = Denial::kNone;
  for (const auto& [denied, kind] : denials) {
    // The backslash test keeps a denial to whole components: one on HKEY_CURRENT_USER\SOFT covers
    // HKEY_CURRENT_USER\SOFT\A but not HKEY_CURRENT_USER\SOFTWARE.
    bool inside = path == denied || (path.size() > denied.size() && path.compare(0, denied.size(), denied) == 0 &&
                                     path[denied.size()] == u'\\');
    // Several denials can cover one key; the strictest wins, whatever order they were added in.
    if (inside && kind > worst) worst = kind;
  }
  return worst;
}

// Turns the rights asked for into the specific ones that a handle stores and that later calls
// test.
REGSAM MapAccess(REGSAM desired, Denial denial) {
  // There is one view of the registry, so the bits choosing a 32-bit or 64-bit view have no
  // effect.
  REGSAM a = desired & ~static_cast<REGSAM>(KEY_WOW64_RES);
  if (a & GENERIC_READ) a |= KEY_READ;
  if (a & GENERIC_WRITE) a |= KEY_WRITE;
  if (a & GENERIC_EXECUTE) a |= KEY_EXECUTE;
  if (a & GENERIC_ALL) a |= KEY_ALL_ACCESS;
  // The generic bits go once they are expanded, since the later tests look for specific rights
  // only.
  a &= ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  // Asking for the maximum on a write-denied key becomes KEY_READ, so that OpenOrCreate's test for
  // write rights lets it through.
  if (a & MAXIMUM_ALLOWED) {
    a &= ~static_cast<REGSAM>(MAXIMUM_ALLOWED);
    a |= denial == Denial::kWrite ? KEY_READ : KEY_ALL_ACCESS;
  }
  return a;
}

// A null name becomes the empty one, which stands for the unnamed value or for the key itself.
std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// ANSI <-> UTF-16 in the ANSI code page, NULs kept.
std::u16string Widen(const char* text, std::size_t length) {
  if (!text || length == 0) return {};
  // The first call only measures and the second converts. The explicit length lets text with NULs
  // inside through whole, as REG_MULTI_SZ data needs. A failed measurement gives the empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), out.data(), n);
  return out;
}
std::u16string Widen(LPCSTR text) { return text ? Widen(text, std::strlen(text)) : std::u16string(); }

// Measures and converts like Widen, in the other direction. Empty text returns early, because a
// length of 0 is an error for the conversion call.
std::string Narrow(std::u16string_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Puts the units together low byte first; an odd last byte is dropped.
std::u16string UnitsOf(const std::vector<BYTE>& data) {
  std::u16string text(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

// The reverse of UnitsOf: 0x0041 becomes 41 00. Shifting keeps the stored order independent of the
// machine's own.
std::vector<BYTE> BytesOf(std::u16string_view text) {
  std::vector<BYTE> out(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
  return out;
}

// String data as the A functions see it.
std::vector<BYTE> NarrowData(DWORD type, const std::vector<BYTE>& data) {
  // Other types pass through unchanged; converting binary data as text would damage it.
  if (!regtree::IsStringType(type)) return data;
  std::string narrow = Narrow(UnitsOf(data));
  return std::vector<BYTE>(narrow.begin(), narrow.end());
}

// Hands out value data with Windows' size rules.
LSTATUS CopyOut(DWORD value_type, const std::vector<BYTE>& bytes, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = value_type;
  // Without a size pointer the call is a question for the type alone.
  if (!size) return ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(bytes.size());
  // A null buffer asks for the size and succeeds.
  if (!data) {
    *size = need;
    return ERROR_SUCCESS;
  }
  // Nothing is copied into a buffer that is too small. A value of 10 bytes with *size 4 gives
  // ERROR_MORE_DATA and *size 10, so the caller can try again.
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (need) std::memcpy(data, bytes.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

// The common way of the create and open calls: resolve the parent handle, check the path, walk it
// (making missing keys if `create`), then settle the rights and hand out a handle. The lock is
// held throughout, so no other thread can remove a key between finding it and opening it.
LSTATUS OpenOrCreate(HKEY parent, std::u16string_view sub_key, REGSAM desired, bool create, PHKEY result,
                     LPDWORD disposition) {
  ++g_calls;
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Resolved h = Resolve(parent);
  if (h.error) return h.error;
  // The whole path is checked before the walk, so a malformed one creates nothing.
  if (LSTATUS err = static_cast<LSTATUS>(regtree::CheckPath(sub_key))) return err;
  KeyPtr cur = h.key;
  bool created = false;
  // An empty path skips the loop, and the result is a second handle to the parent's own key.
  for (std::u16string_view part; regtree::NextPart(sub_key, part);) {
    KeyPtr next = regtree::Child(*cur, part);
    if (!next) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      // A new key directly below the handle's key needs the handle's right;
      // deeper ones follow the rights of the keys they are made in.
      if (cur == h.key && !(h.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      // Both kinds of denial stop a new subkey, since adding one changes the key it is made in.
      if (DenialOf(*cur) != Denial::kNone) return ERROR_ACCESS_DENIED;
      next = regtree::AddChild(cur, std::u16string(part));
      created = true;
    }
    cur = std::move(next);
  }
  // Looking at the last key is enough: DenialOf also finds denials placed on the keys above it.
  Denial denial = DenialOf(*cur);
  if (denial == Denial::kOpen) return ERROR_ACCESS_DENIED;
  REGSAM access = MapAccess(desired, denial);
  // A request with any write right is refused as a whole rather than cut down to reading.
  if (denial == Denial::kWrite && (access & kWriteRights)) return ERROR_ACCESS_DENIED;
  *result = reinterpret_cast<HKEY>(InsertHandle(std::make_shared<KeyObject>(cur, access)));
  // One new component along the path is enough for the call to report a created key.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Hands out a value of an open key (as the A functions see it when `ansi`).
LSTATUS QueryValue(HKEY key, std::u16string_view name, bool ansi, LPDWORD type, LPBYTE data, LPDWORD size) {
  ++g_calls;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Resolved h = Resolve(key);
  if (h.error) return h.error;
  // Reading depends on the handle's rights alone. A denial added after the handle was opened does
  // not stop it, unlike in StoreValue.
  if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  const regtree::Value* v = regtree::FindValue(static_cast<const regtree::Key&>(*h.key), name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // The size check works on the converted bytes: the text "ab" with its NUL is stored in 6 bytes
  // but needs a buffer of 3 here.
  if (ansi) return CopyOut(v->type, NarrowData(v->type, v->data), type, data, size);
  return CopyOut(v->type, v->data, type, data, size);
}

// Denials are looked up at the time of the write, so one added later also stops handles that were
// opened with KEY_SET_VALUE. An existing value is overwritten with the new type and data.
LSTATUS StoreValue(HKEY key, std::u16string_view name, DWORD type, std::vector<BYTE> data) {
  ++g_calls;
  if (name.size() > regtree::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Resolved h = Resolve(key);
  if (h.error) return h.error;
  if (!(h.access & KEY_SET_VALUE) || DenialOf(*h.key) != Denial::kNone) return ERROR_ACCESS_DENIED;
  regtree::SetValue(*h.key, name, type, std::move(data));
  return ERROR_SUCCESS;
}

// Asks for the same rights as StoreValue. A missing value is reported and leaves the key's write
// time alone.
LSTATUS RemoveValue(HKEY key, std::u16string_view name) {
  ++g_calls;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Resolved h = Resolve(key);
  if (h.error) return h.error;
  if (!(h.access & KEY_SET_VALUE) || DenialOf(*h.key) != Denial::kNone) return ERROR_ACCESS_DENIED;
  return regtree::DeleteValue(*h.key, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Under the lock: deletes the key's subtree depth first, then the key (or
// only its values when keep_key).  Stops at the first key that may not be
// changed; what was deleted before stays deleted, as on Windows.
LSTATUS DeleteSubtree(const KeyPtr& key, bool keep_key) {
  // Works on a copy of the child list, because Remove erases entries from the map that would
  // otherwise be walked. The copies also keep the children alive while they are being removed.
  std::vector<KeyPtr> children;
  for (const auto& [folded, child] : key->subkeys) children.push_back(child);
  for (const auto& child : children)
    if (LSTATUS err = DeleteSubtree(child, false)) return err;
  if (DenialOf(*key) != Denial::kNone) return ERROR_ACCESS_DENIED;
  if (keep_key) {
    // A key without values is not touched here; if subkeys were deleted, Remove has touched it
    // already.
    if (!key->values.empty()) {
      regtree::ClearValues(*key);
      regtree::Touch(*key);
    }
  } else {
    regtree::Remove(key);
  }
  return ERROR_SUCCESS;
}

// kSingle refuses a key that has subkeys. kTree and kShell delete the whole subtree; kTree also
// tests the handle's rights, and with a null name it empties the handle's key but keeps it. kShell
// with a null name deletes that key too.
enum class DeleteMode { kSingle, kTree, kShell };

// Serves the RegDeleteKey, RegDeleteTree and SHDeleteKey calls. The checks run from the handle to
// the path to the target, and the tree is changed only after they have passed, although
// DeleteSubtree can still stop at a denial further down.
LSTATUS DeleteKeyImpl(HKEY key, LPCWSTR sub_key, DeleteMode mode) {
  if (!sub_key && mode == DeleteMode::kSingle) return ERROR_INVALID_PARAMETER;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Resolved h = Resolve(key);
  if (h.error) return h.error;
  std::vector<std::u16string> parts;
  if (LSTATUS err = static_cast<LSTATUS>(regtree::SplitPath(View(sub_key), &parts))) return err;
  if (mode == DeleteMode::kTree) {
    // With a null name the values of the handle's own key are cleared, which needs KEY_SET_VALUE
    // as well.
    REGSAM need = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | (sub_key ? 0 : KEY_SET_VALUE);
    if ((h.access & need) != need) return ERROR_ACCESS_DENIED;
    if (!sub_key) return DeleteSubtree(h.key, true);
  }
  KeyPtr target = parts.empty() ? h.key : regtree::Walk(h.key, parts);
  if (!target) return ERROR_FILE_NOT_FOUND;
  // A resolved key is not deleted, so a missing parent can only mean a root.
  if (target->parent.expired()) return ERROR_ACCESS_DENIED;  // a root
  // Only deleting the handle's own key needs DELETE on the handle; a named subkey does not.
  if (parts.empty() && !(h.access & DELETE)) return ERROR_ACCESS_DENIED;
  if (DenialOf(*target) != Denial::kNone) return ERROR_ACCESS_DENIED;
  if (mode == DeleteMode::kSingle) {
    // As with RegDeleteKey on Windows, a key with subkeys has to be emptied first.
    if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    regtree::Remove(target);
    return ERROR_SUCCESS;
  }
  return DeleteSubtree(target, false);
}

// A copy of what the enumeration needs, so that it can be converted and handed out after the lock
// is released.
struct EnumKeyResult {
  std::u16string name;
  FILETIME last_write{};
};

// The index counts in the order of the upper-cased names. It is a position and not an identity:
// adding or deleting a subkey between two calls shifts the ones after it.
LSTATUS FetchSubKey(HKEY key, DWORD index, EnumKeyResult* out) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Resolved h = Resolve(key);
  if (h.error) return h.error;
  if (!(h.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (index >= h.key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = h.key->subkeys.begin();
  // Map iterators move one step at a time, so the cost grows with the index.
  std::advance(it, index);
  out->name = it->second->name;
  out->last_write = it->second->last_write;
  return ERROR_SUCCESS;
}

// Copies the value at a position in the order the values were first set. Deleting a value moves
// the later ones down by one, so a loop that deletes while counting up skips some.
LSTATUS FetchValueAt(HKEY key, DWORD index, regtree::Value* out) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Resolved h = Resolve(key);
  if (h.error) return h.error;
  if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (index >= h.key->values.size()) return ERROR_NO_MORE_ITEMS;
  *out = h.key->values[index];
  return ERROR_SUCCESS;
}

// Keys have no class: an empty one is handed out.
void NoClass(char16_t* wide, char* narrow, LPDWORD length) {
  // The terminator is written only if the caller says there is room for it; the length handed back
  // is 0 in either case.
  if (length && *length > 0) {
    if (wide) wide[0] = u'\0';
    if (narrow) narrow[0] = '\0';
  }
  if (length) *length = 0;
}

template <typename Char>
LSTATUS CopyName(const std::basic_string<Char>& name, Char* buffer, LPDWORD length) {
  // The terminator needs a place too: a name of 5 characters needs *length 6 and comes back with
  // 5. When it doesn't fit, *length and the buffer are left alone.
  if (*length <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(Char));
  buffer[name.size()] = 0;
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

template <typename Char>
LSTATUS EnumValueImpl(HKEY key, DWORD index, Char* value_name, LPDWORD value_name_length, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD data_size) {
  // The name buffer and its length are required here, and a data buffer without a size is refused.
  if (!value_name || !value_name_length || reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  regtree::Value v;
  if (LSTATUS err = FetchValueAt(key, index, &v)) return err;
  std::basic_string<Char> name;
  std::vector<BYTE> bytes;
  // Decided at compile time, because Narrow gives a std::string that can't be assigned to a wide
  // name.
  if constexpr (sizeof(Char) == 1) {
    name = Narrow(v.name);
    bytes = NarrowData(v.type, v.data);
  } else {
    name = v.name;
    bytes = std::move(v.data);
  }
  // When the name doesn't fit, the type and the data size are still reported, but neither name nor
  // data is copied.
  if (*value_name_length <= name.size()) {
    if (type) *type = v.type;
    if (data_size) *data_size = static_cast<DWORD>(bytes.size());
    return ERROR_MORE_DATA;
  }
  // Can't fail, as the length was tested above. If the data buffer turns out too small, the name
  // has been handed out all the same.
  CopyName(name, value_name, value_name_length);
  return CopyOut(v.type, bytes, type, data, data_size);
}

LSTATUS QueryInfo(HKEY key, bool ansi, LPDWORD sub_keys, LPDWORD max_sub_key_length, LPDWORD values,
                  LPDWORD max_value_name_length, LPDWORD max_value_length, PFILETIME last_write) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Resolved h = Resolve(key);
  if (h.error) return h.error;
  if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  regtree::Info info = regtree::InfoOf(*h.key);
  if (ansi) {
    // Longest names and data as the A functions hand them out.
    info.max_subkey_length = info.max_value_name_length = info.max_value_length = 0;
    // The converted lengths can differ from the stored ones, so the maxima are measured anew over
    // the converted names and data.
    for (const auto& [folded, child] : h.key->subkeys)
      info.max_subkey_length = std::max<DWORD>(info.max_subkey_length, static_cast<DWORD>(Narrow(child->name).size()));
    for (const auto& v : h.key->values) {
      info.max_value_name_length =
          std::max<DWORD>(info.max_value_name_length, static_cast<DWORD>(Narrow(v.name).size()));
      info.max_value_length =
          std::max<DWORD>(info.max_value_length, static_cast<DWORD>(NarrowData(v.type, v.data).size()));
    }
  }
  // The caller may pass null for any figure it doesn't want.
  if (sub_keys) *sub_keys = info.subkeys;
  if (max_sub_key_length) *max_sub_key_length = info.max_subkey_length;
  if (values) *values = info.values;
  if (max_value_name_length) *max_value_name_length = info.max_value_name_length;
  if (max_value_length) *max_value_length = info.max_value_length;
  if (last_write) *last_write = info.last_write;
  return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// Test API helpers
// ---------------------------------------------------------------------------

// Splits a full path into its root and components; false when the root is
// unknown or the path malformed.
bool ParseFullPath(std::u16string_view path, std::size_t* root, std::vector<std::u16string>* parts) {
  // "HKLM\A\B" gives root 2 with the parts A and B. Without a backslash the whole text is the root
  // name and there are no parts.
  std::size_t cut = path.find(u'\\');
  std::u16string_view head = path.substr(0, cut);
  std::u16string_view rest = cut == std::u16string_view::npos ? std::u16string_view() : path.substr(cut + 1);
  for (std::size_t i = 0; i < kRootCount; ++i) {
    if (EqualsNoCase(head, kRoots[i].name) || EqualsNoCase(head, kRoots[i].short_name)) {
      *root = i;
      return regtree::SplitPath(rest, parts) == ERROR_SUCCESS;
    }
  }
  return false;
}

// Under the lock.
KeyPtr FindKey(std::u16string_view path) {
  std::size_t root = 0;
  std::vector<std::u16string> parts;
  if (!ParseFullPath(path, &root, &parts)) return nullptr;
  // A missing key gives null just as a malformed path does.
  return regtree::Walk(S().roots[root], parts);
}

// Under the lock.
KeyPtr MakeKey(std::u16string_view path) {
  std::size_t root = 0;
  std::vector<std::u16string> parts;
  if (!ParseFullPath(path, &root, &parts)) return nullptr;
  // Makes the missing keys along the way. Neither rights nor denials are looked at, so a test can
  // set up keys that the Windows calls may not change.
  KeyPtr cur = S().roots[root];
  for (const auto& part : parts) {
    KeyPtr next = regtree::Child(*cur, part);
    cur = next ? next : regtree::AddChild(cur, part);
  }
  return cur;
}

// Brings a path into the form DenialOf compares with: "hkcu\Foo\" becomes "HKEY_CURRENT_USER\FOO".
// Without the long root name and the folding the comparison would miss.
std::u16string CanonicalPath(std::u16string_view path) {
  std::size_t root = 0;
  std::vector<std::u16string> parts;
  if (!ParseFullPath(path, &root, &parts)) return regtree::Fold(path);
  std::u16string out = kRoots[root].name;
  for (const auto& part : parts) out += u'\\' + part;
  return regtree::Fold(out);
}

// The key doesn't have to exist; the path is kept as text and compared when a key is used.
void AddDenial(std::u16string_view path, Denial kind) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.denials.emplace_back(CanonicalPath(path), kind);
}

}  // namespace

// ---------------------------------------------------------------------------
// Test API
// ---------------------------------------------------------------------------

std::u16string Value::AsString() const {
  std::u16string text = UnitsOf(data);
  // Cuts at the first NUL, so the terminator and anything behind it are left out. The type is not
  // checked.
  std::size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return text;
}

std::vector<std::u16string> Value::AsMultiString() const {
  std::vector<std::u16string> out;
  std::u16string text = UnitsOf(data);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\0', start);
    if (end == std::u16string::npos) end = text.size();
    // An empty string ends the list; a last string without its NUL is still taken.
    if (end == start) break;
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Gives 0 for data shorter than four bytes and ignores bytes after the fourth. The bytes 34 12 00
// 00 give 0x1234.
DWORD Value::AsDword() const {
  if (data.size() < 4) return 0;
  return static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) | (static_cast<DWORD>(data[2]) << 16) |
         (static_cast<DWORD>(data[3]) << 24);
}

ULONGLONG Value::AsQword() const {
  if (data.size() < 8) return 0;
  ULONGLONG q = 0;
  // Starts at the highest byte, so the byte at 0 ends up lowest.
  for (int i = 7; i >= 0; --i) q = (q << 8) | data[static_cast<std::size_t>(i)];
  return q;
}

// Also true when the key was there before; false means that the path could not be parsed.
bool CreateKey(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return MakeKey(path) != nullptr;
}

// Makes the missing keys of the path, then sets the value without looking at rights or denials.
bool SetValue(std::u16string_view path, std::u16string_view name, DWORD type, std::vector<BYTE> data) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  KeyPtr key = MakeKey(path);
  if (!key) return false;
  regtree::SetValue(*key, name, type, std::move(data));
  return true;
}

bool SetString(std::u16string_view path, std::u16string_view name, std::u16string_view text, DWORD type) {
  std::u16string with_nul(text);
  // The terminator is stored as part of the data, so "ab" takes 6 bytes.
  with_nul += u'\0';
  return SetValue(path, name, type, BytesOf(with_nul));
}

bool SetDword(std::u16string_view path, std::u16string_view name, DWORD value) {
  std::vector<BYTE> data(4);
  // Low byte first, as AsDword reads it: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
  return SetValue(path, name, REG_DWORD, std::move(data));
}

bool SetQword(std::u16string_view path, std::u16string_view name, ULONGLONG value) {
  std::vector<BYTE> data(8);
  for (int i = 0; i < 8; ++i) data[static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
  return SetValue(path, name, REG_QWORD, std::move(data));
}

bool SetBinary(std::u16string_view path, std::u16string_view name, std::vector<BYTE> data) {
  return SetValue(path, name, REG_BINARY, std::move(data));
}

bool SetMultiString(std::u16string_view path, std::u16string_view name, const std::vector<std::u16string>& strings) {
  std::u16string all;
  for (const auto& str : strings) {
    all += str;
    all += u'\0';
  }
  // Ends the list with an empty string: "a" and "b" become a, NUL, b, NUL, NUL, which is 10 bytes.
  // An empty string among the given ones would end the list early for a reader.
  all += u'\0';
  return SetValue(path, name, REG_MULTI_SZ, BytesOf(all));
}

// Removes the key with its whole subtree, whatever the denials say. A root is refused, since it
// has no parent to be taken out of.
bool DeleteKey(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  KeyPtr key = FindKey(path);
  if (!key || key->parent.expired()) return false;
  regtree::Remove(key);
  return true;
}

bool KeyExists(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return FindKey(path) != nullptr;
}

// Hands out a copy, so the result stays valid after the lock is released and the key changes.
std::optional<Value> GetValue(std::u16string_view path, std::u16string_view name) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  KeyPtr key = FindKey(path);
  if (!key) return std::nullopt;
  const regtree::Value* v = regtree::FindValue(static_cast<const regtree::Key&>(*key), name);
  if (!v) return std::nullopt;
  return Value{v->type, v->data};
}

// An empty result can mean a missing key as well as one without subkeys; KeyExists tells them
// apart.
std::vector<std::u16string> SubKeyNames(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<std::u16string> out;
  if (KeyPtr key = FindKey(path))
    for (const auto& [folded, child] : key->subkeys) out.push_back(child->name);
  return out;
}

std::vector<std::u16string> ValueNames(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<std::u16string> out;
  if (KeyPtr key = FindKey(path))
    for (const auto& v : key->values) out.push_back(v.name);
  return out;
}

std::vector<std::pair<std::u16string, Value>> Values(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<std::pair<std::u16string, Value>> out;
  if (KeyPtr key = FindKey(path))
    for (const auto& v : key->values) out.emplace_back(v.name, Value{v.type, v.data});
  return out;
}

std::optional<FILETIME> LastWriteTime(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  KeyPtr key = FindKey(path);
  if (!key) return std::nullopt;
  return key->last_write;
}

std::string Dump(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  KeyPtr key = FindKey(path);
  std::string out;
  // The heading shows the long root name and the names as created, even when the path was given
  // with a short root name or in another case.
  if (key) regtree::Dump(*key, regtree::PathOf(*key), &out);
  return out;
}

void DenyOpen(std::u16string_view path) { AddDenial(path, Denial::kOpen); }
void DenyWrite(std::u16string_view path) { AddDenial(path, Denial::kWrite); }

// Handles keep the rights they were opened with: one that got KEY_READ under a write denial stays
// read-only.
void ClearDenials() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.denials.clear();
}

std::size_t OpenHandleCount() { return g_open_handles.load(); }
std::size_t CallCount() { return g_calls.load(); }

namespace internal {

// Makes the key if it is missing, then moves its write time on.
void TouchKey(std::u16string_view path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (KeyPtr key = MakeKey(path)) regtree::Touch(*key);
}

}  // namespace internal
}  // namespace plat::registry

// ---------------------------------------------------------------------------
// The Windows calls
// ---------------------------------------------------------------------------
using namespace plat::registry;

extern "C" {

// The options, class and security attributes have no effect here.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD /*reserved*/, LPWSTR /*class_name*/, DWORD /*options*/,
                        REGSAM desired, const SECURITY_ATTRIBUTES* /*security*/, PHKEY result, LPDWORD disposition) {
  return OpenOrCreate(key, View(sub_key), desired, true, result, disposition);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR /*class_name*/, DWORD options, REGSAM desired,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
  // The converted text has to live until the call returns, as the wide call gets a pointer into
  // it. A null name is passed on as null and not as an empty text.
  std::u16string wide = Widen(sub_key);
  return RegCreateKeyExW(key, sub_key ? wide.c_str() : nullptr, reserved, nullptr, options, desired, security, result,
                         disposition);
}

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR sub_key, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  // No new handle is made, so closing the result also closes the handle that was passed in.
  if (!sub_key || !*sub_key) {
    // The handle passed in comes back, as the old call does.
    std::lock_guard<std::mutex> lock(S().mutex);
    Resolved h = Resolve(key);
    if (h.error) return h.error;
    *result = key;
    return ERROR_SUCCESS;
  }
  // Asks for full access, so a write-denied key can't be opened this way, unlike with RegOpenKeyW.
  return OpenOrCreate(key, View(sub_key), KEY_ALL_ACCESS, true, result, nullptr);
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
  std::u16string wide = Widen(sub_key);
  return RegCreateKeyW(key, sub_key ? wide.c_str() : nullptr, result);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD /*options*/, REGSAM desired, PHKEY result) {
  return OpenOrCreate(key, View(sub_key), desired, false, result, nullptr);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result) {
  std::u16string wide = Widen(sub_key);
  return RegOpenKeyExW(key, sub_key ? wide.c_str() : nullptr, options, desired, result);
}

LSTATUS RegOpenKeyW(HKEY key, LPCWSTR sub_key, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  // As in RegCreateKeyW, the caller's own handle comes back and must not be closed twice.
  if (!sub_key || !*sub_key) {
    std::lock_guard<std::mutex> lock(S().mutex);
    Resolved h = Resolve(key);
    if (h.error) return h.error;
    *result = key;
    return ERROR_SUCCESS;
  }
  // Takes the rights the key allows: on a write-denied key the handle comes out with KEY_READ
  // instead of an error.
  return OpenOrCreate(key, View(sub_key), MAXIMUM_ALLOWED, false, result, nullptr);
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
  std::u16string wide = Widen(sub_key);
  return RegOpenKeyW(key, sub_key ? wide.c_str() : nullptr, result);
}

LSTATUS RegCloseKey(HKEY key) {
  // Predefined handles have no entry in the handle table, so there is nothing to remove.
  if (PredefinedIndex(key) >= 0) return ERROR_SUCCESS;
  HANDLE handle = reinterpret_cast<HANDLE>(key);
  // The typed look-up keeps this call from closing a handle of another kind.
  if (!plat::LookupHandleAs<KeyObject>(handle)) return ERROR_INVALID_HANDLE;
  plat::RemoveHandle(handle);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  // A buffer without a size can't be filled, as its length is unknown; a size without a buffer is
  // a valid question.
  if (reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  return QueryValue(key, View(value_name), false, type, data, data_size);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  if (reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  return QueryValue(key, Widen(value_name), true, type, data, data_size);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD data_size) {
  // A null pointer is accepted only with a size of 0, which stores an empty value.
  if (!data && data_size) return ERROR_NOACCESS;
  std::vector<BYTE> bytes(data, data + (data ? data_size : 0));
  return StoreValue(key, View(value_name), type, std::move(bytes));
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD data_size) {
  if (!data && data_size) return ERROR_NOACCESS;
  std::vector<BYTE> bytes(data, data + (data ? data_size : 0));
  // Strings are kept as UTF-16 whichever call set them, so the W functions can read them too. The
  // given size is converted in full, and no terminator is added if the caller left it out.
  if (plat::regtree::IsStringType(type))
    bytes = BytesOf(Widen(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return StoreValue(key, Widen(value_name), type, std::move(bytes));
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR value_name) { return RemoveValue(key, View(value_name)); }
LSTATUS RegDeleteValueA(HKEY key, LPCSTR value_name) { return RemoveValue(key, Widen(value_name)); }

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key) { return DeleteKeyImpl(key, sub_key, DeleteMode::kSingle); }
// The null check matters here: a null name is an error for the single delete, while an empty one
// stands for the handle's own key.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  std::u16string wide = Widen(sub_key);
  return DeleteKeyImpl(key, sub_key ? wide.c_str() : nullptr, DeleteMode::kSingle);
}
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR sub_key) { return DeleteKeyImpl(key, sub_key, DeleteMode::kTree); }
// Null has to stay null as well: it empties the handle's key, whereas an empty name deletes that
// key.
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR sub_key) {
  std::u16string wide = Widen(sub_key);
  return DeleteKeyImpl(key, sub_key ? wide.c_str() : nullptr, DeleteMode::kTree);
}
LSTATUS SHDeleteKeyW(HKEY key, LPCWSTR sub_key) { return DeleteKeyImpl(key, sub_key, DeleteMode::kShell); }
LSTATUS SHDeleteKeyA(HKEY key, LPCSTR sub_key) {
  std::u16string wide = Widen(sub_key);
  return DeleteKeyImpl(key, sub_key ? wide.c_str() : nullptr, DeleteMode::kShell);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD reserved, LPWSTR class_name,
                      LPDWORD class_length, PFILETIME last_write) {
  if (!name || !name_length || reserved) return ERROR_INVALID_PARAMETER;
  EnumKeyResult r;
  if (LSTATUS err = FetchSubKey(key, index, &r)) return err;
  // The name goes first, so that the class and the time are left alone when it doesn't fit.
  if (LSTATUS err = CopyName(r.name, name, name_length)) return err;
  NoClass(class_name, nullptr, class_length);
  if (last_write) *last_write = r.last_write;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_length, LPDWORD reserved, LPSTR class_name,
                      LPDWORD class_length, PFILETIME last_write) {
  if (!name || !name_length || reserved) return ERROR_INVALID_PARAMETER;
  EnumKeyResult r;
  if (LSTATUS err = FetchSubKey(key, index, &r)) return err;
  // The length is tested against the converted name, which can be longer or shorter than the
  // stored one.
  if (LSTATUS err = CopyName(Narrow(r.name), name, name_length)) return err;
  NoClass(nullptr, class_name, class_length);
  if (last_write) *last_write = r.last_write;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD name_length) {
  // This call takes the length by value, so the real length written back ends in the local copy
  // and is dropped. The caller finds the end by the terminator.
  DWORD length = name_length;
  return RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD value_name_length, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD data_size) {
  // The buffer's type picks the wide form of the template, and with it the unconverted data.
  return EnumValueImpl(key, index, value_name, value_name_length, reserved, type, data, data_size);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR value_name, LPDWORD value_name_length, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD data_size) {
  return EnumValueImpl(key, index, value_name, value_name_length, reserved, type, data, data_size);
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR class_name, LPDWORD class_length, LPDWORD reserved, LPDWORD sub_keys,
                         LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                         LPDWORD max_value_name_length, LPDWORD max_value_length, LPDWORD security_descriptor_size,
                         PFILETIME last_write) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  // The key is checked and its figures are read before the class outputs are written, so a failed
  // call leaves those alone.
  if (LSTATUS err = QueryInfo(key, false, sub_keys, max_sub_key_length, values, max_value_name_length, max_value_length,
                              last_write))
    return err;
  NoClass(class_name, nullptr, class_length);
  if (max_class_length) *max_class_length = 0;
  if (security_descriptor_size) *security_descriptor_size = 0;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR class_name, LPDWORD class_length, LPDWORD reserved, LPDWORD sub_keys,
                         LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                         LPDWORD max_value_name_length, LPDWORD max_value_length, LPDWORD security_descriptor_size,
                         PFILETIME last_write) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  // The `true` asks for the longest names and data as converted to the ANSI code page, so that
  // buffers sized from them fit the A functions.
  if (LSTATUS err = QueryInfo(key, true, sub_keys, max_sub_key_length, values, max_value_name_length, max_value_length,
                              last_write))
    return err;
  NoClass(nullptr, class_name, class_length);
  if (max_class_length) *max_class_length = 0;
  if (security_descriptor_size) *security_descriptor_size = 0;
  return ERROR_SUCCESS;
}

// The trees live in memory and there is nothing to write out, so only the handle is checked.
LSTATUS RegFlushKey(HKEY key) {
  std::lock_guard<std::mutex> lock(S().mutex);
  return Resolve(key).error;
}

}  // extern "C"
