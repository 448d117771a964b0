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

struct Record {
  BYTE type;
  std::u16string name;
  std::vector<BYTE> data;
};

std::vector<Record> Records(const std::uint8_t* data, std::size_t size) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (at + 2 <= size && records.size() < 64) {
    Record record;
    record.type = data[at];
    const std::size_t name_length = data[at + 1];
    at += 2;
    if (at + name_length + 2 > size) break;
    const std::u16string name =
        plat::ToUtf16(std::string_view(reinterpret_cast<const char*>(data + at), name_length));
    record.name = std::u16string(name.c_str());
    at += name_length;
    const std::size_t data_length = data[at] | data[at + 1] << 8;
    at += 2;
    const std::size_t taken = std::min(data_length, size - at);
    record.data.assign(data + at, data + at + taken);
    at += taken;
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const std::vector<Record> records = Records(data, size);
  const std::u16string full = u"HKEY_CURRENT_USER\\" + kKey;
  plat::registry::CreateKey(full);
  for (const Record& record : records) {
    if (record.type == 0xFF) {
      if (!record.name.empty() && record.name.find(u'\\') == std::u16string::npos)
        plat::registry::CreateKey(full + u"\\" + record.name);
    } else {
      plat::registry::SetValue(full, record.name, record.type, record.data);
    }
  }

  Qvpf::CCurrentUserRegAccess access(kKey);
  for (const Record& record : records) {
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
  for (const Record& record : records) {
    if (record.type == 0xFF) {
      favorites.DeleteFavorite(Qvpf::HexToWide(record.name));
      access.DeleteKey(record.name);
    }
  }
  for (const Record& record : records) access.DeleteValue(record.name);
  return 0;
}
