/*
 * Keeps the user's named watermarks in the registry under the current user and copies the "wm"
 * settings between them and the data manager. Each mark is one subkey, named by the hexadecimal
 * text of its name, that holds an Order number and the values listed in kValues.
 * GetUserWatermarkStore builds one shared store object on first use. Save, Load and Remove look
 * the name up through Enumerate, which sorts the marks by Order and rewrites the numbers when they
 * don't fit, so even a lookup can write to the registry. SyncCurrent runs Save or Load for the
 * mark named by "wmName".
 */
#include "ui/watermark/watermark_user.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/user_registry.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "settings/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char16_t kStoreKey[] = u"WaterMark";
constexpr char16_t kUndefinedDriverKey[] = u"Software\\Undefined\\Print Driver Data";
constexpr char16_t kOrder[] = u"Order";
// The size of a LOGFONTW: five 4-byte fields, eight single bytes and a face name of 32 two-byte
// units, 20 + 8 + 64 = 92. Save and Load skip a font of another size.
constexpr DWORD kLogFontSize = 92;

// Selects the conversion on the way to the registry: kNarrow goes from UTF-8 to a wide string and
// back, kWide is stored as it is, kFont is a binary block and kInt a DWORD. The switches in Save,
// Load and IsChanged must agree on each kind.
enum class Kind { kNarrow, kWide, kFont, kInt };
struct StoredValue {
  const char* setting;
  const char16_t* value;
  Kind kind;
};
// The values in the order they are saved and loaded.
constexpr StoredValue kValues[] = {
    {"wmType", u"wmType", Kind::kNarrow},
    {"wmText", u"wmText", Kind::kWide},
    {"wmBitmap", u"wmBitmap", Kind::kWide},
    {"wmTimeFormat", u"wmTimeFormat", Kind::kNarrow},
    {"wmLogfont", u"wmLogfont", Kind::kFont},
    {"wmColor", u"wmColor", Kind::kInt},
    {"wmAngle", u"wmAngle", Kind::kInt},
    {"wmDensity", u"wmDensity", Kind::kInt},
    {"wmScale", u"wmScale", Kind::kInt},
    {"wmPosition", u"wmPosition", Kind::kNarrow},
    {"wmHorizontal", u"wmHorizontal", Kind::kInt},
    {"wmVertical", u"wmVertical", Kind::kInt},
    {"wmRepeatOnWholePage", u"wmRepeatOnWholePage", Kind::kNarrow},
    {"wmBorder", u"wmBorder", Kind::kNarrow},
};

// A subkey name that is a whole hexadecimal text (four digits a unit).
bool DecodeName(const std::u16string& hex, std::u16string& name) {
  // Four digits make one UTF-16 unit, high digit first, so "0041" gives "A". A length such as 6 or
  // a character that is no hex digit rejects the whole key; on failure the name may hold a partial
  // result.
  if (hex.empty() || hex.size() % 4 != 0) return false;
  name.clear();
  for (std::size_t at = 0; at < hex.size(); at += 4) {
    unsigned unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char16_t c = hex[at + i];
      unsigned digit;
      if (c >= u'0' && c <= u'9') {
        digit = c - u'0';
      } else if (c >= u'a' && c <= u'f') {
        digit = c - u'a' + 10;
      } else if (c >= u'A' && c <= u'F') {
        digit = c - u'A' + 10;
      } else {
        return false;
      }
      unit = unit * 16 + digit;
    }
    name.push_back(static_cast<char16_t>(unit));
  }
  return true;
}

// The store key's subkeys in enumeration order; false when the key does not
// open.
bool SubKeys(const std::u16string& path, std::vector<std::u16string>& names) {
  names.clear();
  return CCurrentUserRegAccess(path).EnumKeys(names);
}

// Guards the creation and the reset of g_store, not the calls made later through the returned
// pointer.
std::mutex g_store_mutex;
std::unique_ptr<CWaterMarkUserDef> g_store;

// Dropping the store makes the next GetUserWatermarkStore choose its key again. Pointers handed
// out before are invalid from then on.
plat::ResetRegistration g_reset("Qvpf.UserWatermarkStore", plat::ResetRank::kCaches, [] {
  std::lock_guard lock(g_store_mutex);
  g_store.reset();
});

}  // namespace

CWaterMarkUserDef::CWaterMarkUserDef(std::u16string key_path) : key_path_(std::move(key_path)) {}
CWaterMarkUserDef::~CWaterMarkUserDef() = default;

// The hex form lets a name hold a backslash, which would otherwise split the registry path.
std::u16string CWaterMarkUserDef::SubKey(const std::u16string& name) const {
  return key_path_ + u"\\" + WideToHex(name);
}

CWaterMarkUserDef* GetUserWatermarkStore(IDataMgr* data) {
  std::lock_guard lock(g_store_mutex);
  if (!g_store) {
    std::u16string driver_key;
    HANDLE printer = data ? data->GetPrinterHandle() : nullptr;
    // The key is fixed by the first caller: without a printer, or when its driver key can't be
    // found, the fallback key is used. Later calls ignore their data argument until the store is
    // reset.
    if (!printer || !GetDriverUserKeyPath(printer, driver_key)) driver_key = kUndefinedDriverKey;
    g_store = std::make_unique<CWaterMarkUserDef>(driver_key + u"\\" + kStoreKey);
  }
  return g_store.get();
}

HRESULT CWaterMarkUserDef::Enumerate(std::vector<std::u16string>& names) {
  names.clear();
  std::vector<std::u16string> keys;
  // A store key that doesn't open means that nothing is saved yet, so the result is an empty list
  // and success.
  if (!SubKeys(key_path_, keys)) return S_OK;
  // Only keys whose names decode take part.
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  for (const std::u16string& key : keys) {
    std::u16string name;
    if (DecodeName(key, name)) entries.emplace_back(key, name);
  }
  const std::size_t n = entries.size();
  names.assign(n, std::u16string());
  std::vector<int> counted(n, 0);
  bool repair = false;
  for (std::size_t i = 0; i < n; ++i) {
    CCurrentUserRegAccess subkey(key_path_ + u"\\" + entries[i].first);
    std::size_t position = i;
    if (repair) {
      subkey.WriteDword(kOrder, static_cast<DWORD>(i));
    } else {
      DWORD order = 0;
      // A mark without an Order counts as 0, so it collides with the mark that really is first and
      // causes a renumbering.
      if (!subkey.ReadDword(kOrder, order)) order = 0;
      position = order;
      if (order < n) ++counted[order];
      // The numbers must be a permutation of 0 to n - 1. With orders 0, 2, 2 the third mark raises
      // counted[2] to 2; the pass then restarts and writes 0, 1, 2 in enumeration order. The range
      // test comes first because it keeps counted[order] inside the vector.
      if (order > n - 1 || counted[order] > 1) {
        // Names already placed by their old numbers are wiped before the second pass places them
        // by index.
        names.assign(n, std::u16string());
        repair = true;
        i = static_cast<std::size_t>(-1);  // the loop starts again at 0
        continue;
      }
    }
    names[position] = entries[i].second;
  }
  return S_OK;
}

bool CWaterMarkUserDef::HasName(const std::u16string& name) {
  std::vector<std::u16string> names;
  Enumerate(names);
  return std::find(names.begin(), names.end(), name) != names.end();
}

uint32_t CWaterMarkUserDef::GetCount() {
  std::vector<std::u16string> keys;
  // This counts subkeys whose names don't decode too, so it can exceed the length of the list from
  // Enumerate.
  return SubKeys(key_path_, keys) ? static_cast<uint32_t>(keys.size()) : 0;
}

uint32_t CWaterMarkUserDef::GetMaxCount(IDataMgr* data) {
  std::vector<std::string> options;
  if (!data || data->GetOptionNames("Watermark", options, 0) != S_OK) options.clear();
  return static_cast<uint32_t>(options.size()) - 1u;
}

HRESULT CWaterMarkUserDef::Save(IDataMgr* data, const std::u16string& name) {
  if (!data || name.empty()) return E_FAIL;
  CCurrentUserRegAccess subkey(SubKey(name));
  // A stored name is overwritten in place and keeps its Order, even when the store is full. Only a
  // new name is held to the limit, and it goes to the end: after marks 0, 1 and 2 it gets 3.
  if (!HasName(name)) {
    const uint32_t count = GetCount();
    if (count >= GetMaxCount(data)) return E_FAIL;
    if (!subkey.WriteDword(kOrder, count)) return E_FAIL;
  }
  for (const StoredValue& value : kValues) {
    switch (value.kind) {
      case Kind::kNarrow: {
        std::string text;
        if (data->GetCurrentOption(value.setting, text) != S_OK) text.clear();
        subkey.WriteString(value.value, Utf8ToWide(text));
        break;
      }
      case Kind::kWide: {
        std::u16string text;
        if (data->GetCurrentOptionW(value.setting, text) != S_OK) text.clear();
        subkey.WriteString(value.value, text);
        break;
      }
      case Kind::kFont: {
        BYTE font[kLogFontSize] = {};
        DWORD size = sizeof font;
        // An unreadable font is not stored: stale bytes would be.
        if (data->GetCurrentValue(value.setting, font, &size) == S_OK && size == kLogFontSize) {
          subkey.WriteBinary(value.value, font, kLogFontSize);
        }
        break;
      }
      case Kind::kInt: {
        int number = 0;
        if (data->GetCurrentOptionInt(value.setting, number) != S_OK) number = 0;
        // A negative number survives the round trip: -5 is stored as 0xFFFFFFFB, and the cast in
        // Load turns it back into -5.
        subkey.WriteDword(value.value, static_cast<DWORD>(number));
        break;
      }
    }
  }
  return S_OK;
}

HRESULT CWaterMarkUserDef::Load(IDataMgr* data, const std::u16string& name) {
  if (!data || !HasName(name)) return E_FAIL;
  std::string old_type;
  // The type must be read before the loop replaces it, since the check at the end needs to know
  // whether it changed.
  data->GetCurrentOption("wmType", old_type);
  data->SetCurrentOptionW("wmName", name);
  data->SetCurrentOptionInt("wmID", 0);
  CCurrentUserRegAccess subkey(SubKey(name));
  // A value that is missing or of another type leaves its setting alone.
  for (const StoredValue& value : kValues) {
    switch (value.kind) {
      case Kind::kNarrow: {
        std::u16string text;
        if (subkey.ReadString(value.value, text)) data->SetCurrentOption(value.setting, WideToUtf8(text));
        break;
      }
      case Kind::kWide: {
        std::u16string text;
        if (subkey.ReadString(value.value, text)) data->SetCurrentOptionW(value.setting, text);
        break;
      }
      case Kind::kFont: {
        BYTE font[kLogFontSize] = {};
        DWORD size = sizeof font;
        if (subkey.ReadBinary(value.value, font, &size) && size == kLogFontSize) {
          data->SetCurrentValue(value.setting, font, kLogFontSize);
        }
        break;
      }
      case Kind::kInt: {
        DWORD number = 0;
        if (subkey.ReadDword(value.value, number)) data->SetCurrentOptionInt(value.setting, static_cast<int>(number));
        break;
      }
    }
  }
  // On a PS driver, a load that switches the type to "Bitmap" also moves "WatermarkOptions" from
  // "Transparency" to "Background". If the type was "Bitmap" already, the user's choice stays.
  std::string pdl, options, new_type;
  if (data->GetCurrentOption("PDLKind", pdl) == S_OK && pdl == "PS" &&
      data->GetCurrentOption("WatermarkOptions", options) == S_OK && options == "Transparency" &&
      data->GetCurrentOption("wmType", new_type) == S_OK && new_type != old_type && new_type == "Bitmap") {
    data->SetCurrentOption("WatermarkOptions", "Background");
  }
  return S_OK;
}

bool CWaterMarkUserDef::IsChanged(IDataMgr* data) {
  if (!data) return true;
  std::u16string name;
  if (data->GetCurrentOptionW("wmName", name) != S_OK) return true;
  CCurrentUserRegAccess subkey(SubKey(name));
  for (const StoredValue& value : kValues) {
    switch (value.kind) {
      case Kind::kNarrow:
      case Kind::kWide: {
        std::u16string current, stored;
        if (value.kind == Kind::kNarrow) {
          std::string text;
          data->GetCurrentOption(value.setting, text);
          current = Utf8ToWide(text);
        } else {
          data->GetCurrentOptionW(value.setting, current);
        }
        subkey.ReadString(value.value, stored);
        if (current != stored) return true;
        break;
      }
      case Kind::kFont: {
        BYTE current[kLogFontSize] = {}, stored[kLogFontSize] = {};
        DWORD current_size = sizeof current, stored_size = sizeof stored;
        data->GetCurrentValue(value.setting, current, &current_size);
        // Only the stored bytes are compared, so a mark saved without a font compares zero bytes
        // and doesn't count as changed.
        if (!subkey.ReadBinary(value.value, stored, &stored_size)) stored_size = 0;
        if (std::memcmp(current, stored, std::min<DWORD>(stored_size, kLogFontSize)) != 0) return true;
        break;
      }
      case Kind::kInt: {
        int current = 0;
        DWORD stored = 0;
        data->GetCurrentOptionInt(value.setting, current);
        subkey.ReadDword(value.value, stored);
        if (static_cast<DWORD>(current) != stored) return true;
        break;
      }
    }
  }
  return false;
}

HRESULT CWaterMarkUserDef::SyncCurrent(IDataMgr* data, bool reload) {
  if (!data) return E_FAIL;
  std::u16string name;
  // An empty name would write into the store key itself.
  if (data->GetCurrentOptionW("wmName", name) != S_OK || name.empty()) return E_FAIL;
  // Reloading needs a name that is already stored, while saving may create it.
  return reload ? Load(data, name) : Save(data, name);
}

HRESULT CWaterMarkUserDef::Remove(const std::u16string& name) {
  std::vector<std::u16string> names;
  if (Enumerate(names) != S_OK) return E_FAIL;
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return E_FAIL;
  // Closing the gap keeps the user's order. Removing the middle of 0, 1, 2 turns 2 into 1; left as
  // 0 and 2, the next Enumerate would find 2 out of range and renumber by enumeration order
  // instead.
  for (auto later = it + 1; later != names.end(); ++later) {
    CCurrentUserRegAccess subkey(SubKey(*later));
    DWORD order = 0;
    if (subkey.ReadDword(kOrder, order) && order > 0) subkey.WriteDword(kOrder, order - 1);
  }
  return DeleteKey(name);
}

HRESULT CWaterMarkUserDef::DeleteKey(const std::u16string& name) {
  return CCurrentUserRegAccess(key_path_).DeleteKey(WideToHex(name)) ? S_OK : E_FAIL;
}

HRESULT CWaterMarkUserDef::DeleteAll() {
  // With no subkeys there may be no store key either, and deleting a missing key would report an
  // error. Otherwise the store key itself goes along with its marks.
  if (GetCount() == 0) return S_OK;
  return RegDeleteTreeW(HKEY_CURRENT_USER, key_path_.c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace Qvpf
