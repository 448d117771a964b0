#include "tools/qvhost/printer_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/hex_text.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace qvhost {
namespace {

constexpr char16_t kStateFile[] = u"C:\\ProgramData\\qvhost\\printer-state.tsv";
// The folder of every file the host keeps between runs.
constexpr char16_t kKeptFolder[] = u"C:\\ProgramData\\qvhost";

std::string Hex(const std::vector<BYTE>& bytes) { return Qvpf::BytesToHex(bytes.data(), bytes.size()); }
std::string WideHex(const std::u16string& text) { return plat::ToUtf8(Qvpf::WideToHex(text)); }
std::u16string FromWideHex(const std::string& hex) { return Qvpf::HexToWide(plat::ToUtf16(hex)); }

bool FromHex(const std::string& hex, std::vector<BYTE>* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->assign(hex.size() / 2, 0);
  DWORD capacity = static_cast<DWORD>(bytes->size());
  return hex.empty() || SUCCEEDED(Qvpf::HexToBytes(hex, bytes->data(), &capacity));
}

// A printer-data key's subkeys (EnumPrinterKeyW's list).
std::vector<std::u16string> PrinterSubKeys(HANDLE printer, const std::u16string& key) {
  DWORD needed = 0;
  if (EnumPrinterKeyW(printer, key.c_str(), nullptr, 0, &needed) != ERROR_MORE_DATA || needed == 0) return {};
  std::vector<WCHAR> list(needed / sizeof(WCHAR) + 1, 0);
  if (EnumPrinterKeyW(printer, key.c_str(), list.data(), needed, &needed) != ERROR_SUCCESS) return {};
  std::vector<std::u16string> names;
  for (const WCHAR* name = list.data(); *name; name += names.back().size() + 1) names.emplace_back(name);
  return names;
}

// The printer data below `key`, depth first, as "data" lines.
void WritePrinterData(std::ostream& out, HANDLE printer, const std::u16string& key) {
  DWORD needed = 0;
  DWORD count = 0;
  if (!key.empty() && EnumPrinterDataExW(printer, key.c_str(), nullptr, 0, &needed, &count) == ERROR_MORE_DATA) {
    std::vector<BYTE> buffer(needed);
    if (EnumPrinterDataExW(printer, key.c_str(), buffer.data(), needed, &needed, &count) == ERROR_SUCCESS) {
      const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) {
        const std::vector<BYTE> data(values[i].pData, values[i].pData + values[i].cbData);
        out << "data\t" << WideHex(key) << '\t' << WideHex(values[i].pValueName) << '\t' << values[i].dwType << '\t'
            << Hex(data) << '\n';
      }
    }
  }
  for (const std::u16string& sub : PrinterSubKeys(printer, key)) {
    WritePrinterData(out, printer, key.empty() ? sub : key + u"\\" + sub);
  }
}

// The current user's registry below `path`, as "user" lines.
void WriteUserKey(std::ostream& out, const std::u16string& path) {
  for (const auto& [name, value] : plat::registry::Values(u"HKCU\\" + path))
    out << "user\t" << WideHex(path) << '\t' << WideHex(name) << '\t' << value.type << '\t' << Hex(value.data) << '\n';
  for (const std::u16string& sub : plat::registry::SubKeyNames(u"HKCU\\" + path)) {
    WriteUserKey(out, path.empty() ? sub : path + u"\\" + sub);
  }
}

std::vector<BYTE> UserDevmode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 9, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_9W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 9, buffer.data(), needed, &needed)) return {};
  const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_9W*>(buffer.data())->pDevMode;
  if (!devmode) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  return std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
}

// The printer brought back in this run, and the lines it was brought back with.
std::u16string g_printer;
std::vector<std::string> g_restored;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

HANDLE OpenForAll(const std::u16string& printer) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  std::u16string name = printer;
  return OpenPrinterW(name.data(), &handle, &defaults) ? handle : nullptr;
}

}  // namespace

void RestorePrinterState(const std::u16string& printer) {
  g_printer = printer;
  g_restored.clear();
  std::ifstream in(plat::MapPath(kStateFile));
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  g_restored = Lines(text.str());
  HANDLE handle = OpenForAll(printer);
  for (const std::string& line : g_restored) {
    std::istringstream fields(line);
    std::string kind;
    std::getline(fields, kind, '\t');
    if (kind == "data" || kind == "user") {
      std::string path, name, type, data;
      std::vector<BYTE> bytes;
      if (!std::getline(fields, path, '\t') || !std::getline(fields, name, '\t') || !std::getline(fields, type, '\t') ||
          !std::getline(fields, data) || type.empty() || type.find_first_not_of("0123456789") != std::string::npos ||
          !FromHex(data, &bytes)) {
        continue;
      }
      const DWORD value_type = static_cast<DWORD>(std::stoul(type));
      if (kind == "data") {
        plat::spooler::SetPrinterData(printer, FromWideHex(path), FromWideHex(name), value_type, bytes);
      } else {
        const std::u16string key = path.empty() ? u"HKCU" : u"HKCU\\" + FromWideHex(path);
        plat::registry::SetValue(key, FromWideHex(name), value_type, bytes);
      }
    } else if (kind == "devmode") {
      std::string which, data;
      std::vector<BYTE> bytes;
      if (!std::getline(fields, which, '\t') || !std::getline(fields, data) || !FromHex(data, &bytes) ||
          bytes.size() < sizeof(DEVMODEW)) {
        continue;
      }
      if (which == "printer") {
        plat::spooler::SetGlobalDevmode(printer, bytes);
      } else if (which == "user" && handle) {
        PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(bytes.data())};
        SetPrinterW(handle, 9, reinterpret_cast<LPBYTE>(&info), 0);
      }
    } else if (kind == "form" && handle) {
      std::string name;
      FORM_INFO_1W form{};
      if (!std::getline(fields, name, '\t') ||
          !(fields >> form.Size.cx >> form.Size.cy >> form.ImageableArea.left >> form.ImageableArea.top >>
            form.ImageableArea.right >> form.ImageableArea.bottom)) {
        continue;
      }
      std::u16string form_name = FromWideHex(name);
      form.Flags = FORM_USER;
      form.pName = form_name.data();
      AddFormW(handle, 1, reinterpret_cast<LPBYTE>(&form));
    }
  }
  if (handle) ClosePrinter(handle);
}

void StoreChangedPrinterState() {
  if (g_printer.empty()) return;
  HANDLE handle = OpenForAll(g_printer);
  if (!handle) return;
  std::ostringstream out;
  WritePrinterData(out, handle, u"");
  WriteUserKey(out, u"");
  const std::vector<BYTE> global = plat::spooler::GlobalDevmode(g_printer);
  if (!global.empty()) out << "devmode\tprinter\t" << Hex(global) << '\n';
  const std::vector<BYTE> user = UserDevmode(handle);
  if (!user.empty()) out << "devmode\tuser\t" << Hex(user) << '\n';
  for (const plat::spooler::Form& form : plat::spooler::Forms()) {
    if (form.flags != FORM_USER) continue;
    out << "form\t" << WideHex(form.name) << '\t' << form.size.cx << ' ' << form.size.cy << ' '
        << form.imageable_area.left << ' ' << form.imageable_area.top << ' ' << form.imageable_area.right << ' '
        << form.imageable_area.bottom << '\n';
  }
  ClosePrinter(handle);
  const std::string text = out.str();
  if (Lines(text) == g_restored) return;
  const std::filesystem::path file = plat::MapPath(kStateFile);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream stored(file, std::ios::trunc);
  stored << text;
  if (!stored) {
    std::fprintf(stderr, "qvhost: the printer's state cannot be stored in %s\n", file.c_str());
    return;
  }
  g_restored = Lines(text);
}

bool ResetPrinterState() {
  std::error_code ec;
  std::filesystem::remove_all(plat::MapPath(kKeptFolder), ec);
  return !ec;
}

}  // namespace qvhost
