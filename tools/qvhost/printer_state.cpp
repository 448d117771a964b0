/*
 * Carries the state of one printer from run to run in a text file of tab-separated lines, each a
 * value of printer data, a registry value of the user, a devmode or a form. RestorePrinterState
 * reads the file and applies its lines; StoreChangedPrinterState later gathers the same kinds of
 * line from the live system and writes them only if they differ. The two are tied by g_printer and
 * g_restored, so storing does nothing until a restore has succeeded. ResetPrinterState empties the
 * host's folder instead.
 */
#include "tools/qvhost/printer_state.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/hex_text.h"
#include "tools/qvhost/kept_file.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace qvhost {
namespace {

constexpr char16_t kStateFile[] = u"C:\\ProgramData\\qvhost\\printer-state.tsv";
// The folder of every file the host keeps between runs.
constexpr char16_t kKeptFolder[] = u"C:\\ProgramData\\qvhost";

// Names and data go out as hex, so a tab or newline inside them cannot split a field or a line.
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
  // The spare zero unit ends the walk below even if the list fills the rest of the buffer. The
  // names stand end to end, each with its NUL, and an empty one closes the list: in "A\0BC\0\0"
  // the steps are 2 and 3.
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
    // Directly under the root the subkey's name stands alone, without a leading backslash, and
    // Apply hands the path back in that form.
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
  // The driver's private bytes lie straight behind the public part, so the two sizes together give
  // the length, the same sum that DevmodeFits asks for on the way back.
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

// One line of the file, read.
struct Item {
  std::string kind;        // "data", "user", "devmode" or "form"
  std::u16string path;     // data and user: the key; devmode: "printer" or "user"
  std::u16string name;     // data, user, form
  DWORD type = 0;          // data and user
  std::vector<BYTE> bytes;  // data, user, devmode
  FORM_INFO_1W form{};
};

// A devmode's own sizes must cover exactly the bytes that hold it.
bool DevmodeFits(const std::vector<BYTE>& bytes) {
  // The first 72 bytes must be there before dmSize and dmDriverExtra may be read. A devmode with a
  // dmSize of 220 and 100 extra bytes then has to be 320 bytes long.
  if (bytes.size() < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) return false;
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(bytes.data());
  return devmode->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) &&
         std::size_t{devmode->dmSize} + devmode->dmDriverExtra == bytes.size();
}

bool IsHexText(const std::string& text, std::size_t unit) {
  return text.size() % unit == 0 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Nine digits at most, so std::stoul cannot run out of range and the value fits a DWORD.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A line as the store writes it, or false.
bool ReadLine(const std::string& line, Item* item) {
  const std::vector<std::string> fields = KeptFields(line);
  item->kind = fields[0];
  if (item->kind == "data" || item->kind == "user") {
    // The field count is tested first, as the later tests index the fields. Key and name are hex
    // of 4 digits to a UTF-16 unit and may be empty.
    if (fields.size() != 5 || !IsHexText(fields[1], 4) || !IsHexText(fields[2], 4) || !IsNumber(fields[3]) ||
        !FromHex(fields[4], &item->bytes)) {
      return false;
    }
    item->path = FromWideHex(fields[1]);
    item->name = FromWideHex(fields[2]);
    item->type = static_cast<DWORD>(std::stoul(fields[3]));
    return true;
  }
  if (item->kind == "devmode") {
    if (fields.size() != 3 || (fields[1] != "printer" && fields[1] != "user") || !FromHex(fields[2], &item->bytes) ||
        !DevmodeFits(item->bytes)) {
      return false;
    }
    item->path = plat::ToUtf16(fields[1]);
    return true;
  }
  if (item->kind == "form") {
    if (fields.size() != 3 || fields[1].empty() || !IsHexText(fields[1], 4)) return false;
    std::istringstream numbers(fields[2]);
    FORM_INFO_1W& form = item->form;
    std::string rest;
    // Six numbers and nothing more: the line is refused if a further word can still be read.
    if (!(numbers >> form.Size.cx >> form.Size.cy >> form.ImageableArea.left >> form.ImageableArea.top >>
          form.ImageableArea.right >> form.ImageableArea.bottom) ||
        (numbers >> rest)) {
      return false;
    }
    item->name = FromWideHex(fields[1]);
    return !item->name.empty();
  }
  return false;
}

// Printer data, user values and the printer's own devmode need no handle; the user's devmode and
// the forms are passed over when it is null.
void Apply(const std::u16string& printer, HANDLE handle, Item& item) {
  if (item.kind == "data") {
    plat::spooler::SetPrinterData(printer, item.path, item.name, item.type, item.bytes);
  } else if (item.kind == "user") {
    const std::u16string key = item.path.empty() ? u"HKCU" : u"HKCU\\" + item.path;
    plat::registry::SetValue(key, item.name, item.type, item.bytes);
  } else if (item.kind == "devmode" && item.path == u"printer") {
    plat::spooler::SetGlobalDevmode(printer, item.bytes);
  } else if (item.kind == "devmode" && handle) {
    PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(item.bytes.data())};
    SetPrinterW(handle, 9, reinterpret_cast<LPBYTE>(&info), 0);
  } else if (item.kind == "form" && handle) {
    // pName is set only now, not in ReadLine, because the item has since been moved into the
    // vector and a pointer into its earlier string could be stale.
    item.form.Flags = FORM_USER;
    item.form.pName = item.name.data();
    AddFormW(handle, 1, reinterpret_cast<LPBYTE>(&item.form));
  }
}

}  // namespace

// All lines are read before the first is applied, so a bad line leaves the printer untouched.
// g_printer is set only past the returns of false, so after a failed restore the store has nothing
// to do.
bool RestorePrinterState(const std::u16string& printer, std::string* error) {
  g_printer.clear();
  g_restored.clear();
  std::string text;
  if (!OpenKeptFile(kStateFile, &text, error)) return false;
  std::vector<Item> items;
  std::vector<std::string> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Item item;
    if (!ReadLine(lines[i], &item)) {
      // The file is whole but a line is not as the store writes it: nothing
      // of it is trusted.
      if (!SetKeptFileAside(kStateFile, "line " + std::to_string(i + 1) + " does not read", error)) return false;
      // Goes on as if nothing had been kept: with g_restored empty, the next store writes whatever
      // lines it finds as a new file.
      items.clear();
      lines.clear();
      break;
    }
    items.push_back(std::move(item));
  }
  g_printer = printer;
  g_restored = std::move(lines);
  HANDLE handle = OpenForAll(printer);
  for (Item& item : items) Apply(printer, handle, item);
  if (handle) ClosePrinter(handle);
  return true;
}

bool StoreChangedPrinterState() {
  if (g_printer.empty()) return true;
  HANDLE handle = OpenForAll(g_printer);
  if (!handle) {
    // A printer that does not open is no failure here: the file keeps the state it had.
    ReleaseKeptFile(kStateFile);
    return true;
  }
  std::ostringstream out;
  // The order of these writers matters, because the comparison with g_restored goes line by line;
  // the same state in another order would count as changed.
  WritePrinterData(out, handle, u"");
  WriteUserKey(out, u"");
  const std::vector<BYTE> global = plat::spooler::GlobalDevmode(g_printer);
  if (!global.empty()) out << "devmode\tprinter\t" << Hex(global) << '\n';
  const std::vector<BYTE> user = UserDevmode(handle);
  if (!user.empty()) out << "devmode\tuser\t" << Hex(user) << '\n';
  for (const plat::spooler::Form& form : plat::spooler::Forms()) {
    // Apply adds forms back as FORM_USER, so forms of another kind are not kept.
    if (form.flags != FORM_USER) continue;
    out << "form\t" << WideHex(form.name) << '\t' << form.size.cx << ' ' << form.size.cy << ' '
        << form.imageable_area.left << ' ' << form.imageable_area.top << ' ' << form.imageable_area.right << ' '
        << form.imageable_area.bottom << '\n';
  }
  ClosePrinter(handle);
  const std::string text = out.str();
  if (Lines(text) == g_restored) {
    ReleaseKeptFile(kStateFile);
    return true;
  }
  std::string error;
  if (!StoreKeptFile(kStateFile, text, &error)) {
    std::fprintf(stderr, "qvhost: the printer's state is not stored: %s\n", error.c_str());
    return false;
  }
  // A second store in this run then compares with what the file now holds. After a failed write
  // the old lines stay, so it would try again.
  g_restored = Lines(text);
  return true;
}

bool ResetPrinterState() {
  std::string error;
  if (!LockKeptFile(kStateFile, &error)) {
    std::fprintf(stderr, "qvhost: %s\n", error.c_str());
    return false;
  }
  const std::filesystem::path folder = plat::MapPath(kKeptFolder);
  const std::filesystem::path lock = plat::MapPath(kStateFile) + ".lock";
  bool removed = true;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path() == lock) continue;
    // Each entry has its own error code, so one that cannot be removed makes the result false
    // without stopping the rest.
    std::error_code remove_ec;
    std::filesystem::remove_all(entry.path(), remove_ec);
    removed = removed && !remove_ec;
  }
  ReleaseKeptFile(kStateFile);
  // This removes only an empty folder, and its error is ignored: a lock file still there keeps the
  // folder without turning the result false.
  std::filesystem::remove(folder, ec);
  return removed;
}

}  // namespace qvhost
