/*
 * Works out where a property sheet was opened, from the caller's sheet kind, the chain of parent
 * windows and the text of a dialog's title bar. DetectHostContext leads: on systems before 5.1 it
 * first corrects the kind by the module that owns the outermost window, then tells printing
 * defaults from printing preferences by the caption. The captions to compare with come from the
 * system's printui library in the user's language, with two built-in ones behind them. The Windows
 * version, integrity level and protected-mode tests stand beside this and can be called alone.
 */
#include "ui/shell/sheet/host_context.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/os_generation.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"
#include "platform/window.h"
#include "ui/shell/com/module_state.h"

namespace Qvpf {
namespace {

CachedVersionCheck g_os51{5, 1};
CachedVersionCheck g_os60{6, 0};
CachedVersionCheck g_os61{6, 1};

// A further cached check has to be cleared here as well, or its answer would outlive a reset.
plat::ResetRegistration g_reset("Qvpf.HostContext", plat::ResetRank::kCachedAnswers, [] {
  g_os51.outcome = 0;
  g_os60.outcome = 0;
  g_os61.outcome = 0;
});

constexpr std::size_t kCaptionLength = 260;
// The Japanese and English titles, tried when the library's caption cannot be read or does not
// match.
const char16_t* const kBuiltInCaptions[] = {u"標準の設定", u"Printing Defaults"};

// Titles are cut to 259 characters; a window without text gives an empty string.
std::u16string WindowText(HWND window) {
  WCHAR text[kCaptionLength] = {};
  const int length = GetWindowTextW(window, text, static_cast<int>(kCaptionLength));
  return std::u16string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Whether the match at `position` counts: a driver name holding the searched
// text is not taken for the dialog's title unless the text occurs again.
bool PassesOccurrenceTest(const std::u16string& caption, const std::u16string& text, const std::u16string& driver_name,
                          std::size_t position) {
  if (driver_name.empty() || driver_name.find(text) == std::u16string::npos) return true;
  // With the text "Printing Defaults" (17 characters) and a driver called "Printing Defaults PS",
  // the caption "Printing Defaults PS" matches at 0, and the search from 17 finds nothing, so it
  // is refused. "Printing Defaults PS Printing Defaults" passes.
  return caption.find(text, position + text.size()) != std::u16string::npos;
}

bool CaptionMatches(const std::u16string& caption, const std::u16string& text, const std::u16string& driver_name) {
  // An empty text would be found at position 0 of every caption.
  if (text.empty()) return false;
  const std::size_t position = caption.find(text);
  return position != std::u16string::npos && PassesOccurrenceTest(caption, text, driver_name, position);
}

// A language name is used as a folder name: letters, digits and "-" only.
bool IsPlainLanguageName(const std::u16string& name) {
  // Without backslashes and dots the name stays a single folder below the system folder when
  // GetPrintingDefaultsCaption builds its path.
  if (name.empty()) return false;
  for (char16_t c : name) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    if (!plain) return false;
  }
  return true;
}

std::u16string Folder(UINT (*query)(LPWSTR, UINT)) {
  WCHAR buffer[MAX_PATH] = {};
  const UINT length = query(buffer, MAX_PATH);
  // When the buffer is too small, both queries return the size they need, not a length, so a
  // result of MAX_PATH or more means that nothing usable was written.
  return length > 0 && length < MAX_PATH ? std::u16string(buffer, length) : std::u16string();
}
UINT WindowsFolder(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }
UINT SystemFolder(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

// Four lower-case hex digits, padded with zeros: 0x40C becomes "040c", as the fallback folder is
// named.
std::u16string HexLanguage(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", value);
  return plat::ToUtf16(text);
}

// Reads the leading hex digits and stops at the first other character; the low 16 bits are the
// language, so "00000411" gives 0x0411. A text without a leading hex digit gives 0 and still
// returns true.
bool ReadMultiUiLanguage(unsigned* language) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  WCHAR text[64] = {};
  // One character is held back from the query, so the zeroed buffer stays terminated even if the
  // stored value has no terminator.
  DWORD size = sizeof text - sizeof(WCHAR);
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(key, u"MultiUILanguageID", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  unsigned value = 0;
  for (const WCHAR* p = text; *p; ++p) {
    const char16_t c = *p;
    unsigned digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    value = value * 16 + digit;
  }
  *language = value & 0xFFFF;
  return true;
}

// The first preferred UI language name of the user, through Kernel32's export.
bool FirstPreferredLanguage(std::u16string& name) {
  const HMODULE kernel = LoadLibraryInModuleContext(u"Kernel32.dll");
  if (!kernel) return false;
  using Query = BOOL (*)(DWORD, PULONG, PWSTR, PULONG);
  auto query = reinterpret_cast<Query>(GetProcAddress(kernel, "GetUserPreferredUILanguages"));
  bool found = false;
  if (query) {
    ULONG count = 0;
    ULONG size = 0;
    // The first call, without a buffer, only asks for the size in characters.
    if (query(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
      std::vector<WCHAR> list(size + 1, 0);
      if (query(MUI_LANGUAGE_NAME, &count, list.data(), &size)) {
        // The list is a run of zero-terminated names, so building the string from its start takes
        // the first name alone.
        name = std::u16string(list.data());
        found = !name.empty();
      }
    }
  }
  // The query pointer is dead from here on, so the library is released only after both calls.
  FreeLibrary(kernel);
  return found;
}

}  // namespace

bool IsOsVistaOrLater() { return g_os60.Get(); }
bool IsOs61OrLater() { return g_os61.Get(); }

int GetIntegrityLevelCode() {
  // Integrity levels came with Vista; before it the answer is "not known".
  if (!IsOsVistaOrLater()) return 3;
  HANDLE token = nullptr;
  // The thread's token comes first, so an impersonating thread is judged by the identity it has
  // taken on; the process token serves threads without one.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return 3;
  int code = 3;
  DWORD size = 0;
  // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; another outcome leaves the
  // code at 3.
  if (!GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER && size > 0) {
    HLOCAL block = LocalAlloc(LPTR, size);
    if (block) {
      if (GetTokenInformation(token, TokenIntegrityLevel, block, size, &size)) {
        auto* label = static_cast<TOKEN_MANDATORY_LABEL*>(block);
        const BYTE count = *GetSidSubAuthorityCount(label->Label.Sid);
        // The last sub-authority of the label's SID holds the level. A SID without any counts as
        // 0, the lowest.
        const DWORD rid = count > 0 ? *GetSidSubAuthority(label->Label.Sid, count - 1u) : 0;
        // Windows sets low at 0x1000, medium at 0x2000 and high at 0x3000. Values in between fall
        // to the level below: 0x2100 is still medium and gives 1.
        code = rid <= 0x1FFF ? 0 : rid < 0x3000 ? 1 : 2;
      }
      LocalFree(block);
    }
  }
  CloseHandle(token);
  return code;
}

// A library that cannot be loaded means false at once. The integrity level is asked only when the
// library is there but its export is missing or fails.
bool IsIEProtectedModeProcess() {
  const std::u16string system = Folder(SystemFolder);
  if (system.empty()) return false;
  const std::u16string path = system + u"\\ieframe.dll";
  const HMODULE library = LoadLibraryInModuleContext(path.c_str(), LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return false;
  BOOL protected_mode = FALSE;
  HRESULT result = E_FAIL;
  using Probe = HRESULT (*)(BOOL*);
  if (auto probe = reinterpret_cast<Probe>(GetProcAddress(library, "IEIsProtectedModeProcess")))
    result = probe(&protected_mode);
  FreeLibrary(library);
  // A TRUE flag decides whatever the result code says; a successful call with FALSE is final too.
  if (protected_mode) return true;
  if (SUCCEEDED(result)) return false;
  return GetIntegrityLevelCode() == 0;
}

bool IsShellOwnedWindow(HWND window) {
  if (!window) return false;
  HWND top = window;
  // GetParent returns the owner for an owned top-level window, so the climb passes through owner
  // windows as well as parents.
  for (HWND parent = GetParent(top); parent; parent = GetParent(top)) top = parent;
  const auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
  WCHAR file[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, file, MAX_PATH);
  std::u16string name(file, length);
  const std::size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  // Folder and extension are gone by now, and the comparison is case-sensitive:
  // C:\Windows\System32\SHELL32.dll has become "SHELL32". A failed name query leaves an empty
  // string, which does not match.
  return name == u"SHELL32";
}

// Picks one library file and string number, with no second try: if the chosen file or string is
// missing, the result is false. The caller's buffer is written only on success.
bool GetPrintingDefaultsCaption(WCHAR* caption) {
  std::u16string folder;
  std::u16string file;
  UINT number = 18026;
  unsigned language = 0;
  // The presence of the MultiUILanguageID value alone selects this branch. With C:\Windows and
  // 0x0411 the file is C:\Windows\MUI\Fallback\0411\printui.dll.mui.
  if (ReadMultiUiLanguage(&language)) {
    const std::u16string windows = Folder(WindowsFolder);
    if (windows.empty()) return false;
    folder = windows + u"\\MUI\\Fallback\\" + HexLanguage(language) + u"\\";
    file = u"printui.dll.mui";
  } else {
    const int generation = GetOsGeneration();
    if (generation == 0) return false;
    const std::u16string system = Folder(SystemFolder);
    if (system.empty()) return false;
    if (generation <= 3) {
      folder = system + u"\\";
      file = u"printui.dll";
    } else {
      std::u16string name;
      if (!FirstPreferredLanguage(name) || !IsPlainLanguageName(name)) return false;
      folder = system + u"\\" + name + u"\\";
      file = u"printui.dll.mui";
      number = 15382;
    }
  }
  const std::u16string path = folder + file;
  if (path.size() >= 520) return false;
  // Read for its strings only: loaded as data, never run.
  const HMODULE library = LoadLibraryInModuleContext(path.c_str(), LOAD_LIBRARY_AS_DATAFILE);
  if (!library) return false;
  WCHAR text[kCaptionLength] = {};
  const int length = LoadStringW(library, number, text, static_cast<int>(kCaptionLength));
  FreeLibrary(library);
  if (length <= 0) return false;
  std::u16string value(text, static_cast<std::size_t>(length));
  // This string carries a three-character placeholder part at one end, which a real title never
  // shows. "%s Title" loses its first three characters and "Title %s" its last three; both leave
  // "Title". A string of exactly three becomes empty, and CaptionMatches then refuses it.
  if (number == 15382) {
    if (value.size() < 3) return false;
    value = value[0] == u'%' ? value.substr(3) : value.substr(0, value.size() - 3);
  }
  // LoadStringW gave at most 259 characters, so text and terminator fit the 260 the caller
  // provides.
  std::copy(value.begin(), value.end(), caption);
  caption[value.size()] = 0;
  return true;
}

bool MatchPrintingDefaultsCaption(HWND window, const std::u16string& driver_name, DWORD* sub_code) {
  std::u16string caption;
  // Climbs until a window has no parent and keeps the title of the last one that had: the window
  // just below the outermost. A window without a parent leaves the caption empty, so nothing can
  // match.
  for (HWND current = window; current;) {
    const HWND parent = GetParent(current);
    if (!parent) break;
    caption = WindowText(current);
    current = parent;
  }
  DWORD code = kCaptionNoMatch;
  WCHAR library_caption[kCaptionLength] = {};
  if (GetPrintingDefaultsCaption(library_caption) && CaptionMatches(caption, library_caption, driver_name)) {
    code = kCaptionPrinterUi;
  } else {
    for (const char16_t* text : kBuiltInCaptions) {
      if (CaptionMatches(caption, text, driver_name)) {
        code = kCaptionBuiltIn;
        break;
      }
    }
  }
  if (sub_code) *sub_code = code;
  return code == kCaptionNoMatch;
}

DWORD DetectHostContext(HWND window, const std::u16string& driver_name, DWORD sheet_kind_code, DWORD* sub_code) {
  if (sub_code) *sub_code = kCaptionNotTested;
  // Before 5.1 the owner of the window outranks the caller's kind. A window not owned by the shell
  // is taken as an application's document sheet (2), even if the caller said 0; a shell window
  // reported as 2 becomes 1, and its other kinds stay.
  if (!g_os51.Get()) {
    if (!IsShellOwnedWindow(window))
      sheet_kind_code = 2;
    else if (sheet_kind_code == 2)
      sheet_kind_code = 1;
  }
  switch (sheet_kind_code) {
    case 0:
      return kHostDeviceSheet;
    case 1:
      // The test returns true for no match, hence preferences on true. This is the only case that
      // replaces the "not tested" sub-code.
      return MatchPrintingDefaultsCaption(window, driver_name, sub_code) ? kHostPrintingPreferences
                                                                         : kHostPrintingDefaults;
    case 2:
      return kHostDocumentProperties;
    default:
      return kHostNoSheet;
  }
}

}  // namespace Qvpf
