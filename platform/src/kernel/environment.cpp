// The layer's environment block.
#include "platform/environment.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

struct Variable {
  std::u16string name;
  std::u16string value;
};

// While seeded is false the list has yet to be filled, so reads go through Vars. An unset
// command_line means that none has been given or worked out yet.
struct Environment {
  std::mutex mutex;
  bool seeded = false;
  std::vector<Variable> variables;
  std::optional<std::u16string> command_line;
};

Environment& Env() {
  static auto* env = new Environment;
  return *env;
}

// Replaces the whole list, so earlier changes are lost. The caller holds the mutex, which is not
// recursive, so nothing called here may come back to the environment functions. For user "ann",
// TEMP becomes C:\Users\ann\AppData\Local\Temp.
void SeedLocked(Environment& e) {
  auto profile = plat::GetSystemProfile();
  std::u16string windows = plat::WindowsFolder();
  std::u16string home = u"C:\\Users\\" + profile.user_name;
  e.variables = {
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"APPDATA", home + u"\\AppData\\Roaming"},
      {u"COMPUTERNAME", profile.computer_name},
      {u"LOCALAPPDATA", home + u"\\AppData\\Local"},
      {u"OS", u"Windows_NT"},
      {u"ProgramData", u"C:\\ProgramData"},
      {u"ProgramFiles", u"C:\\Program Files"},
      {u"PUBLIC", u"C:\\Users\\Public"},
      {u"SystemDrive", u"C:"},
      {u"SystemRoot", windows},
      {u"TEMP", home + u"\\AppData\\Local\\Temp"},
      {u"TMP", home + u"\\AppData\\Local\\Temp"},
      {u"USERNAME", profile.user_name},
      {u"USERPROFILE", home},
      {u"windir", windows},
  };
  e.seeded = true;
}

// Caller holds the mutex.
std::vector<Variable>& Vars(Environment& e) {
  // Seeding waits for the first use, so a profile set up before then is the one that counts.
  if (!e.seeded) SeedLocked(e);
  return e.variables;
}

// The variables are not rebuilt here; the next access seeds them from the profile in force at that
// time.
plat::ResetRegistration reset_environment("environment", plat::ResetRank::kSystemServices, [] {
  Environment& e = Env();
  std::lock_guard<std::mutex> lock(e.mutex);
  e.seeded = false;
  e.variables.clear();
  e.command_line.reset();
});

// The default command line: the executable's name in quotes.
std::u16string DefaultCommandLine() {
  std::vector<WCHAR> name(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    // A result as long as the buffer means the path was cut off, so the buffer is doubled, from
    // 260 to 520 and so on, until there is room to spare.
    if (n < name.size()) return u"\"" + std::u16string(name.data(), n) + u"\"";
    name.resize(name.size() * 2);
  }
}

// Names match without regard to case. The value is returned as a copy, so it stays valid once the
// mutex is released.
std::optional<std::u16string> Lookup(std::u16string_view name) {
  Environment& e = Env();
  std::lock_guard<std::mutex> lock(e.mutex);
  for (auto& v : Vars(e))
    if (plat::EqualsNoCase(v.name, name)) return v.value;
  return std::nullopt;
}

// Replaces each %NAME% that is set and leaves the rest as written. Inserted values are not
// expanded again. Lookup takes the mutex for each name, so the caller must not hold it.
std::u16string Expand(std::u16string_view source) {
  std::u16string out;
  std::size_t i = 0;
  while (i < source.size()) {
    if (source[i] != u'%') {
      out += source[i++];
      continue;
    }
    std::size_t close = source.find(u'%', i + 1);
    // A "%" without a partner is copied along with the rest of the text, so "100%" stays as it is.
    if (close == std::u16string_view::npos) {
      out += source.substr(i);
      break;
    }
    std::u16string_view name = source.substr(i + 1, close - i - 1);
    auto value = name.empty() ? std::nullopt : Lookup(name);
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      out += source.substr(i, close - i);  // "%NAME"; the closing "%" is looked at again
      // The closing "%" may open the next name. With only B set, to "x", "%A%B%" first yields "%A"
      // and then "%B%" becomes "x", giving "%Ax". The position still moves forward, since close
      // lies beyond i.
      i = close;
    }
  }
  return out;
}

// The count includes the NUL because the length is given as -1, so the last unit is cut off at the
// end. Callers rule out null first.
std::u16string Widen(LPCSTR text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::string Narrow(const std::u16string& text) {
  // The conversion treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

namespace plat {

// Takes up the current profile at once and discards changes made through SetEnvironmentVariableW;
// the command line is kept.
void ReseedEnvironment() {
  Environment& e = Env();
  std::lock_guard<std::mutex> lock(e.mutex);
  SeedLocked(e);
}

bool GetEnvironmentValue(std::u16string_view name, std::u16string* value) {
  auto v = Lookup(name);
  // The output is left alone when the variable is missing, and a null pointer just asks whether it
  // exists.
  if (v && value) *value = *v;
  return v.has_value();
}

void SetCommandLine(std::u16string_view command_line) {
  Environment& e = Env();
  std::lock_guard<std::mutex> lock(e.mutex);
  e.command_line = std::u16string(command_line);
}

}  // namespace plat

extern "C" {

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  auto value = name ? Lookup(name) : std::nullopt;
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // The value "C:" needs room for 3 units. With size 2 the result is 3, counting the NUL, and
  // nothing is written; with size 3 it is written and the result is 2, without the NUL.
  if (!buffer || size < value->size() + 1) return static_cast<DWORD>(value->size() + 1);
  std::memcpy(buffer, value->c_str(), (value->size() + 1) * sizeof(WCHAR));
  // An empty value also returns 0, so the cleared error is what tells it from a missing variable.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(value->size());
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  auto value = name ? Lookup(Widen(name)) : std::nullopt;
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // The size is compared after conversion, since the number of bytes can differ from the number of
  // UTF-16 units.
  std::string text = Narrow(*value);
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(text.size());
}

// A null value deletes the variable, while an empty string keeps it with an empty value. Changing
// an existing variable keeps its name as first spelled.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name || !*name || std::u16string_view(name).find(u'=') != std::u16string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Environment& e = Env();
  std::lock_guard<std::mutex> lock(e.mutex);
  auto& vars = Vars(e);
  for (auto it = vars.begin(); it != vars.end(); ++it) {
    if (plat::EqualsNoCase(it->name, std::u16string_view(name))) {
      if (value)
        it->value = value;
      else
        vars.erase(it);
      return TRUE;
    }
  }
  // Deleting a variable that does not exist counts as success.
  if (value) vars.push_back({name, value});
  return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string out = Expand(source);
  if (destination && size >= out.size() + 1) {
    std::memcpy(destination, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
  } else if (destination && size > 0) {
    // What fits is copied and closed with a NUL. For "C:\Windows" and size 4 the buffer gets
    // "C:\", and the result is still the full need of 11.
    std::memcpy(destination, out.data(), (size - 1) * sizeof(WCHAR));
    destination[size - 1] = 0;
  }
  return static_cast<DWORD>(out.size() + 1);
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The expansion runs in UTF-16 and is converted back once, so the sizes below are in bytes.
  std::string out = Narrow(Expand(Widen(source)));
  if (destination && size >= out.size() + 1) {
    std::memcpy(destination, out.c_str(), out.size() + 1);
  } else if (destination && size > 0) {
    std::memcpy(destination, out.data(), size - 1);
    destination[size - 1] = 0;
  }
  return static_cast<DWORD>(out.size() + 1);
}

// Unlike ExpandEnvironmentStringsW, this does not cut the text short: if it does not fit, the
// buffer is emptied and the call fails. The handle is not used, so every user gets the same
// variables.
BOOL ExpandEnvironmentStringsForUserW(HANDLE, LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source || !destination) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string out = Expand(source);
  if (size < out.size() + 1) {
    if (size > 0) destination[0] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(destination, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

LPWSTR GetCommandLineW() {
  Environment& e = Env();
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (e.command_line) return e.command_line->data();
  }
  // The default is worked out without the mutex, so the command line must be tested again
  // afterwards: another thread may have set it meanwhile, and that one is kept.
  std::u16string fallback = DefaultCommandLine();
  std::lock_guard<std::mutex> lock(e.mutex);
  if (!e.command_line) e.command_line = std::move(fallback);
  return e.command_line->data();
}

}  // extern "C"
