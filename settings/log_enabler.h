// The diagnostic-log enabler: a per-printer INI file in the user's temporary
// folder that switches the framework's debug log on for support cases.
//
// Its name is the lower-case MD5 digest (hexadecimal) of the UTF-8 form of
// the ROT47 form of the printer's driver name, so that it does not show the
// driver name; the printer-data value "LogEnablerFileName" (REG_SZ) keeps it
// once computed.  The file is "<temporary folder><name>.cfg" and its section
// "LOG_ENABLER" holds:
//   DEST_DIR     the folder the debug log goes to (default empty)
//   FLAG         the log's flag word; 0 keeps it off (default "0")
//   EXPIRE_DATE  seconds since 1970 UTC after which the log stops ("0")
// Numbers are decimal, or hexadecimal after "0x".
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

inline constexpr char16_t kLogEnablerFileNameValue[] = u"LogEnablerFileName";
inline constexpr char16_t kLogEnablerSection[] = u"LOG_ENABLER";

struct LogEnablerSettings {
  std::u16string folder;  // DEST_DIR
  DWORD flags = 0;        // FLAG
  DWORD expiry = 0;       // EXPIRE_DATE
  std::u16string path;    // the enabler file; empty when no path could be made
};

// Reads the enabler of the printer.  The name comes from "LogEnablerFileName"
// when that holds a plain file name (no folder part); else it is computed and
// stored there (a failed store leaves the computed name in use).  A missing
// file, or a path of MAX_PATH characters or more, gives the defaults: the log
// stays off.  Always true.
bool LoadLogEnabler(HANDLE printer, LogEnablerSettings& settings);

// The user's temporary folder: the first of "%TMP%\", "%TEMP%\" and
// "%windir%\" whose variable is set, expanded.  False when none is set; the
// folder then holds the last expansion.
bool FindTempFolder(std::u16string& folder);

// Every UTF-16 unit from 33 to 126 becomes (c + 14) mod 94 + 33; the others
// stay.  Applied twice it gives the text back.
std::u16string ApplyRot47(const std::u16string& text);

// The MD5 digest of the text's bytes as 32 lower-case hexadecimal digits.
bool ComputeHashHex(const std::string& text, std::string& hex);

}  // namespace Qvpf
