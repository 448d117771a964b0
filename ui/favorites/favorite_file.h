// The favourite export file ("*.qvfs"): one favourite as an INI file that
// another computer or user of the same printer driver can import.
//
//   [Header]
//   Model Name=<driver name>        DRVVersion=<dmDriverVersion>   Lang=<user language>
//   CustomizeID=<id>                (customised drivers only)
//   Sel Name=<name as hexadecimal UTF-16>
//   [Sel Comment]
//   String1=<first comment line as hexadecimal UTF-16>   String2=...
//   [<setting>]                     one section per setting, in name order
//   Keyword=<value as stored>
//
// The file is written with the private-profile functions and read once, in
// full, by their rules (see platform/profileapi.h), after its size was found
// within what this printer's favourites can give.  A value that would not
// read back as it was written (a line break, blanks or quotes at its ends)
// and a setting whose section would clash with another is left out of the
// file and logged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/favorites/favorite_settings.h"

namespace Qvpf {

class IDataMgr;

// The favourite file the reader and the writer work on.
class CFavoriteINIFileInfo {
 public:
  CFavoriteINIFileInfo(std::u16string full_path, IDataMgr* data_mgr) : path(std::move(full_path)), dataMgr(data_mgr) {}
  virtual ~CFavoriteINIFileInfo() = default;
  const std::u16string& GetPath() const { return path; }
  IDataMgr* GetDataMgr() const { return dataMgr; }

 private:
  std::u16string path;
  IDataMgr* dataMgr;
};

using FavoriteFilePairs = std::vector<std::pair<std::string, std::u16string>>;

// Writes the entry (its current name, comment and settings) as a new file,
// in one write, with the bytes one profile write of each value would leave:
// the "Header" section, the "Sel Comment" section (one key per line of the
// comment, split at CR LF) and one section per setting.  False when the file
// cannot be written, and before writing anything when the printer has no
// driver name.
bool WriteFavoriteFile(const CFavoriteINIFileInfo& file, const FavoriteEntry& entry);
// True when the file names this printer's driver exactly and the driver's
// customisation ("CustomizeID", none for a driver that is not customised);
// false for a file larger than LargestFavoriteFile.
bool IsFavoriteFileForPrinter(const CFavoriteINIFileInfo& file);
// Fills the entry's names (cut to the name limit), comment and settings
// from the file.  Only settings of the favourite feature set with a value
// the feature accepts are taken; the others are logged.  False for a file
// without a favourite name, with a name the editor's name box would refuse
// (blanks only, a line break, outside the box's length limits), or larger
// than LargestFavoriteFile.
bool ReadFavoriteFile(const CFavoriteINIFileInfo& file, FavoriteEntry& entry);
// The largest favourite file this printer reads, in bytes: three for every
// character of the longest file its favourites can give (the name and the
// comment at their limits, every favourite setting at the longest value it
// accepts) and 64 KiB more.  Both the printer check and the reader refuse a
// larger file before reading it.
std::uint64_t LargestFavoriteFile(IDataMgr* data_mgr);
// The driver's customisation ID: "*PDCTID:", else the printer's ID; false for
// a driver that is not customised or when the ID cannot be had.
bool GetCustomizationId(const CFavoriteINIFileInfo& file, std::u16string& id);
// Splits a section's NUL-terminated "key=value" lines, up to the empty line
// that ends them, at their first "="; the first line without one ends the
// pairs.
void ParseFavoriteFileSection(const std::u16string& section, FavoriteFilePairs& pairs);
// Whether a value reads back from the file exactly as written.
bool IsFavoriteFileValue(const std::u16string& value);
// Whether the feature takes the value: an option keyword of a choice, a
// whole number within "*MinValue:"/"*MaxValue:", for a "*DataType:" of
// BYTE(n) exactly 2n hexadecimal digits (either case), a text within
// "*MaxLength:" (and the favourite store's field).
bool IsAcceptedFavoriteValue(IDataMgr* data_mgr, const std::string& feature, const std::u16string& value);

}  // namespace Qvpf
