// libFuzzer target of registry values of any type and size read by the
// per-user registry code (the driver's and printers' keys, favourites).
//
// The input is a list of records, each: a type byte, a name length byte, the
// name (UTF-8), a 2-byte little-endian data length and the data.  Type 0xFF
// makes a subkey of that name (favourites are subkeys named in hexadecimal);
// any other is a value of that registry type.  Every typed reader reads every
// value, and the enumerations list the key.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "common/user_registry.h"
#include "fuzz_util.h"
#include "platform/registry.h"

namespace {

const std::u16string kKey = u"Software\\QV\\Fuzz\\Printer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const std::vector<qvfuzz::RegistryRecord> records = qvfuzz::ReadRegistryRecords(data, size);
  const std::u16string full = u"HKEY_CURRENT_USER\\" + kKey;
  plat::registry::CreateKey(full);
  for (const qvfuzz::RegistryRecord& record : records) {
    if (record.type == qvfuzz::kRegistryKeyRecord) {
      if (!record.name.empty() && record.name.find(u'\\') == std::u16string::npos)
        plat::registry::CreateKey(full + u"\\" + record.name);
    } else {
      plat::registry::SetValue(full, record.name, record.type, record.data);
    }
  }

  Qvpf::CCurrentUserRegAccess access(kKey);
  for (const qvfuzz::RegistryRecord& record : records) {
    std::vector<std::u16string> list;
    access.ReadMultiString(record.name, list);
    DWORD number = 0;
    access.ReadDword(record.name, number);
    DWORD needed = 0;
    if (access.ReadBinary(record.name, nullptr, &needed)) {
      std::vector<BYTE> buffer(needed);
      DWORD capacity = needed;
      if (!access.ReadBinary(record.name, buffer.data(), &capacity) || capacity != needed) __builtin_trap();
      DWORD short_capacity = needed / 2;
      access.ReadBinary(record.name, buffer.data(), &short_capacity);
    }
    std::u16string text;
    access.ReadString(record.name, text);
  }
  std::vector<std::u16string> names;
  access.EnumKeys(names);
  access.EnumValueNames(names);
  std::map<std::u16string, std::u16string> values;
  access.EnumValues(values);
  access.KeyExists();

  // The key as a favourites key: its subkeys' names are hexadecimal texts.
  Qvpf::CFavoriteRegInfo favorites(kKey);
  for (std::size_t i = 0; i < favorites.GetCount(); ++i) {
    std::size_t index = 0;
    if (!favorites.FindIndex(favorites.GetName(i), &index) || index > i) __builtin_trap();
  }
  Qvpf::EnumUserRegSubKeys(kKey);
  for (const qvfuzz::RegistryRecord& record : records) {
    if (record.type == qvfuzz::kRegistryKeyRecord) {
      favorites.DeleteFavorite(Qvpf::HexToWide(record.name));
      access.DeleteKey(record.name);
    }
  }
  for (const qvfuzz::RegistryRecord& record : records) access.DeleteValue(record.name);
  return 0;
}
