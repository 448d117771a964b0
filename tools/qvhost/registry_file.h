// A per-user registry key of the host kept between runs in a file of its
// drive folder (the registry stand-in lives in memory): the key's values and
// those of its subkeys, one line per value, "subkey<TAB>name<TAB>type<TAB>data"
// with the subkey as the registry names it ("-" for the key itself), the
// value name as hexadecimal UTF-16 and the data as hexadecimal bytes.  Only
// REG_SZ, REG_DWORD and REG_BINARY values travel; lines that do not read so
// are skipped, and a subkey must be a hexadecimal name (no path).
#pragma once

#include <string>

namespace qvhost {

// The values of `file` back under HKEY_CURRENT_USER `key`.
void RestoreUserKey(const std::u16string& file, const std::u16string& key);
// The values under HKEY_CURRENT_USER `key` into `file` (replaced).
void SaveUserKey(const std::u16string& file, const std::u16string& key);

}  // namespace qvhost
