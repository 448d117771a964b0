// A per-user registry key of the host kept between runs in a file of its
// drive folder (the registry stand-in lives in memory): the key's values and
// those of its subkeys, one line per value, "subkey<TAB>name<TAB>type<TAB>data"
// with the subkey as the registry names it ("-" for the key itself), the
// value name as hexadecimal UTF-16 and the data as hexadecimal bytes.  Only
// REG_SZ, REG_DWORD and REG_BINARY values travel, and a subkey must be a
// hexadecimal name (no path).  The file is kept as tools/qvhost/kept_file.h
// says: locked from the restore to the save, written whole or not at all; a
// file with a line that does not read so is set aside as a damaged one.
#pragma once

#include <string>

namespace qvhost {

// The values of `file` back under HKEY_CURRENT_USER `key`; the file stays
// locked for this command until SaveUserKey.  False, with `*error`, when it
// is not to be had.
bool RestoreUserKey(const std::u16string& file, const std::u16string& key, std::string* error);
// The values under HKEY_CURRENT_USER `key` into `file` (replaced).  False,
// with `*error` and the old file kept, when it cannot be written.
bool SaveUserKey(const std::u16string& file, const std::u16string& key, std::string* error);

}  // namespace qvhost
