/*
 * Locates a printer's log-enabler file and reads its three values. The file name comes from the
 * printer data or, failing that, from a hash of the driver name that is then stored for the next
 * call. The name is joined to the temporary folder, and the INI section is read from the resulting
 * path.
 */
#include "settings/log_enabler.h"

#include "common/printer_data.h"
#include "common/printer_info.h"
#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "platform/environment.h"
#include "platform/profileapi.h"
#include "common/hash.h"

namespace Qvpf {
namespace {

// In characters, including the terminating null; a longer INI value is cut to 259.
constexpr DWORD kValueLimit = 260;

// A stored name is used only as a file name in the temporary folder.
bool IsPlainFileName(const std::u16string& name) {
  // The name is appended to the folder text, so a separator, a drive colon or a dot name could
  // lead out of that folder.
  return !name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos && name != u"." && name != u"..";
}

std::u16string ComputeEnablerName(HANDLE printer) {
  std::string hex;
  ComputeHashHex(WideToUtf8(ApplyRot47(GetPrinterDriverName(printer))), hex);
  return AnsiToWide(hex);
}

std::u16string ReadEnablerValue(const std::u16string& path, const char16_t* key, const char16_t* fallback) {
  WCHAR buffer[kValueLimit] = {};
  GetPrivateProfileStringW(kLogEnablerSection, key, fallback, buffer, kValueLimit, path.c_str());
  return buffer;
}

}  // namespace

bool LoadLogEnabler(HANDLE printer, LogEnablerSettings& settings) {
  settings = LogEnablerSettings{};
  std::u16string name;
  if (!GetPrinterDataString(printer, u"", kLogEnablerFileNameValue, name) || !IsPlainFileName(name)) {
    const std::u16string computed = ComputeEnablerName(printer);
    name = computed;
    // The name is read back after the store, so the one used is the one later calls will find. If
    // any of the three steps fails, the computed name takes over.
    if (!SetPrinterDataString(printer, u"", kLogEnablerFileNameValue, computed) ||
        !GetPrinterDataString(printer, u"", kLogEnablerFileNameValue, name) || !IsPlainFileName(name)) {
      name = computed;
    }
  }
  std::u16string folder;
  FindTempFolder(folder);
  const std::u16string path = folder + name + u".cfg";
  // MAX_PATH counts the terminating null, so a path of exactly that length is already too long.
  // The settings keep the defaults set at the top, with an empty `path`.
  if (path.size() >= MAX_PATH) return true;
  settings.path = path;
  settings.folder = ReadEnablerValue(path, u"DEST_DIR", u"");
  settings.flags = StringToUInt(WideToUtf8(ReadEnablerValue(path, u"FLAG", u"0")));
  settings.expiry = StringToUInt(WideToUtf8(ReadEnablerValue(path, u"EXPIRE_DATE", u"0")));
  return true;
}

bool FindTempFolder(std::u16string& folder) {
  for (const char16_t* pattern : {u"%TMP%\\", u"%TEMP%\\", u"%windir%\\"}) {
    WCHAR buffer[MAX_PATH] = {};
    if (!ExpandEnvironmentStringsForUserW(nullptr, pattern, buffer, MAX_PATH)) continue;
    folder = buffer;
    // Expansion leaves an undefined variable's text as it stands, so a result equal to the pattern
    // means that the variable is not set.
    if (folder != pattern) return true;
  }
  return false;
}

std::u16string ApplyRot47(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out) {
    // "A" (65) becomes 79 % 94 + 33 = 112, "p"; "p" becomes 126 % 94 + 33 = 65, "A" again.
    if (c >= 33 && c <= 126) c = static_cast<char16_t>((c + 14) % 94 + 33);
  }
  return out;
}

bool ComputeHashHex(const std::string& text, std::string& hex) {
  const auto digest = Md5Digest(text);
  hex = BytesToHex(digest.data(), digest.size());
  return true;
}

}  // namespace Qvpf
