#include "tools/qvhost/registry_file.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/hex_text.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace qvhost {
namespace {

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

std::vector<BYTE> HexToBytes(const std::string& text) {
  std::vector<BYTE> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(BYTE(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace

void RestoreUserKey(const std::u16string& file, const std::u16string& key) {
  std::ifstream in(plat::MapPath(file));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string sub_key, name, type, data;
    if (!std::getline(fields, sub_key, '\t') || !std::getline(fields, name, '\t') ||
        !std::getline(fields, type, '\t') || !std::getline(fields, data)) {
      continue;
    }
    // A subkey is the hex text of a watermark's name: it may not hold a path.
    if ((sub_key != "-" && !IsHex(sub_key, 4)) || !IsHex(name, 4) || (!data.empty() && !IsHex(data, 2))) continue;
    const DWORD kind = type == "sz" ? REG_SZ : type == "dword" ? REG_DWORD : type == "binary" ? REG_BINARY : REG_NONE;
    if (kind == REG_NONE) continue;
    const std::u16string path = sub_key == "-" ? key : key + u"\\" + plat::ToUtf16(sub_key);
    plat::registry::SetValue(u"HKCU\\" + path, Qvpf::HexToWide(plat::ToUtf16(name)), kind, HexToBytes(data));
  }
}

void SaveUserKey(const std::u16string& file, const std::u16string& key) {
  std::error_code ec;
  const std::filesystem::path posix = plat::MapPath(file);
  std::filesystem::create_directories(posix.parent_path(), ec);
  std::ofstream out(posix, std::ios::trunc);
  auto write_key = [&](const std::u16string& path, const std::string& label) {
    for (const std::u16string& name : plat::registry::ValueNames(u"HKCU\\" + path)) {
      const auto value = plat::registry::GetValue(u"HKCU\\" + path, name);
      if (!value) continue;
      const char* type = value->type == REG_SZ       ? "sz"
                         : value->type == REG_DWORD  ? "dword"
                         : value->type == REG_BINARY ? "binary"
                                                     : nullptr;
      if (!type) continue;
      out << label << '\t' << plat::ToUtf8(Qvpf::WideToHex(name)) << '\t' << type << '\t' << BytesToHex(value->data)
          << '\n';
    }
  };
  write_key(key, "-");
  for (const std::u16string& sub_key : plat::registry::SubKeyNames(u"HKCU\\" + key)) {
    write_key(key + u"\\" + sub_key, plat::ToUtf8(sub_key));
  }
}

}  // namespace qvhost
