/*
 * Carries the values of one per-user registry key between the registry and a text of tab-separated
 * lines. A restore checks and decodes the lines into a list, and touches the registry after the
 * last line has passed. A save walks the key, then its direct subkeys, and hands over the whole
 * text in one store. The two must agree on the type words and hex widths, or a saved file is
 * refused by the next restore.
 */
#include "tools/qvhost/registry_file.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

#include "common/hex_text.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "tools/qvhost/kept_file.h"

namespace qvhost {
namespace {

// `unit` is the number of digits that make one item: 4 for a UTF-16 unit, 2 for a byte. With unit
// 4, "0041" passes and "041" does not. Empty text fails, so a caller that allows it has to test
// for it first.
bool IsHex(const std::string& text, std::size_t unit) {
  if (text.empty() || text.size() % unit != 0) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string BytesToHex(const std::vector<BYTE>& bytes) {
  std::string out;
  char two[3];
  for (BYTE b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Needs text that passed IsHex with unit 2, because std::stoul throws on a pair that does not
// start as a number. "0aff" gives the bytes 0x0A and 0xFF; empty text gives no bytes.
std::vector<BYTE> HexToBytes(const std::string& text) {
  std::vector<BYTE> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(BYTE(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace

bool RestoreUserKey(const std::u16string& file, const std::u16string& key, std::string* error) {
  std::string text;
  if (!OpenKeptFile(file, &text, error)) return false;
  struct Value {
    std::u16string path;
    std::u16string name;
    DWORD kind;
    std::vector<BYTE> data;
  };
  std::vector<Value> values;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::vector<std::string> fields = KeptFields(line);
    const bool split = fields.size() == 4;
    const std::string sub_key = split ? fields[0] : "";
    const std::string name = split ? fields[1] : "";
    const std::string type = split ? fields[2] : "";
    const std::string data = split ? fields[3] : "";
    // REG_NONE stands for a type word that is not known, which the check below refuses.
    const DWORD kind = type == "sz" ? REG_SZ : type == "dword" ? REG_DWORD : type == "binary" ? REG_BINARY : REG_NONE;
    // A subkey is the hex text of a watermark's name: it may not hold a path.
    if (!split || (sub_key != "-" && !IsHex(sub_key, 4)) || !IsHex(name, 4) || (!data.empty() && !IsHex(data, 2)) ||
        kind == REG_NONE) {
      // The file is whole but not as SaveUserKey writes it: none of it is trusted.
      return SetKeptFileAside(file, "line " + std::to_string(number) + " does not read", error);
    }
    // The subkey stays in its hex form, since that is its name in the registry; the value name is
    // decoded.
    const std::u16string path = sub_key == "-" ? key : key + u"\\" + plat::ToUtf16(sub_key);
    values.push_back({path, Qvpf::HexToWide(plat::ToUtf16(name)), kind, HexToBytes(data)});
  }
  // Values are set one by one and nothing is deleted, so a value already under the key but absent
  // from the file stays.
  for (const Value& value : values) plat::registry::SetValue(u"HKCU\\" + value.path, value.name, value.kind, value.data);
  return true;
}

bool SaveUserKey(const std::u16string& file, const std::u16string& key, std::string* error) {
  std::ostringstream out;
  auto write_key = [&](const std::u16string& path, const std::string& label) {
    for (const std::u16string& name : plat::registry::ValueNames(u"HKCU\\" + path)) {
      const auto value = plat::registry::GetValue(u"HKCU\\" + path, name);
      if (!value) continue;
      const char* type = value->type == REG_SZ       ? "sz"
                         : value->type == REG_DWORD  ? "dword"
                         : value->type == REG_BINARY ? "binary"
                                                     : nullptr;
      // Other types are left out here because the restore would refuse the whole file over one
      // unknown type word.
      if (!type) continue;
      out << label << '\t' << plat::ToUtf8(Qvpf::WideToHex(name)) << '\t' << type << '\t' << BytesToHex(value->data)
          << '\n';
    }
  };
  // "-" cannot clash with a subkey's label, as it is no hex digit.
  write_key(key, "-");
  for (const std::u16string& sub_key : plat::registry::SubKeyNames(u"HKCU\\" + key)) {
    write_key(key + u"\\" + sub_key, plat::ToUtf8(sub_key));
  }
  return StoreKeptFile(file, out.str(), error);
}

}  // namespace qvhost
