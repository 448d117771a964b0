// The devmode-emulation data of a pre-configuration file: its section
// "DME,1" changes how the public devmode's collate, paper source and media
// type values and its field mask are read.
//
// The section holds lines "kind.key=number" and "kind.ITEM=number" (names
// without regard to case; a number is decimal digits, or "0x"/"0X" and
// hexadecimal digits; anything else is ignored) and "formdb.mode=number".
// Six kinds, in this place order:
//   0 "fields"      (id 6)   items are devmode field bits; 1 clears, 2 sets
//   1 "collate"     (id 18)  merge, default; COLLATE_TRUE / COLLATE_FALSE
//   2 "resolution"  (id 14)  merge, mode, default
//   3 "bin"         (id 13)  merge, default, WindowsValue; paper sources
//   4 "media"       (id 24)  merge, default, WindowsValue; media types
//   5 "color"       (id 15)  mode
// A value mapping pairs a driver value with the Windows value that stands
// for it in a devmode.
//
// The functions answer 1 on success, or one of the negative codes below.
#pragma once

#include <memory>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

inline constexpr int kPreConfigOk = 1;
inline constexpr int kPreConfigMissingArgument = -1;
inline constexpr int kPreConfigUnknownKind = -2;
inline constexpr int kPreConfigNoMemory = -3;
inline constexpr int kPreConfigNotFound = -4;
inline constexpr int kPreConfigUnexpectedKind = -5;

// Places of the kinds in PreConfigDmeData::kinds.
enum PreConfigDmePlace : int {
  kDmeFields = 0,
  kDmeCollate = 1,
  kDmeResolution = 2,
  kDmeBin = 3,
  kDmeMedia = 4,
  kDmeColor = 5,
};
inline constexpr WORD kPreConfigDmeKindCount = 6;

struct PreConfigValueMapping {
  DWORD driver_value;
  DWORD windows_value;
  BYTE changed;  // 1 when the two differ
};

struct PreConfigDmeKind {
  WORD id;
  BYTE changed;  // 1 when the section changed anything of this kind
  // -1 where a setting does not apply to the kind.
  SHORT merge;
  SHORT default_value;
  SHORT mode;
  SHORT windows_value;
  WORD mapping_count;
  PreConfigValueMapping* mappings;  // mapping_count entries (malloc), or null
};

struct PreConfigDmeData {
  DWORD section_present;  // 1 when the file has the section
  BYTE form_db_mode;      // from "formdb.mode="
  WORD kind_count;        // always kPreConfigDmeKindCount
  PreConfigDmeKind kinds[kPreConfigDmeKindCount];
};

// One changed paper-source mapping.
struct PreConfigSourcePair {
  DWORD driver_value;
  DWORD windows_value;
};

// Reads the section "DME,<section_number>" of the file into new data (in
// its initial state when the file has no such section).  Null when the path
// is empty, the file does not exist or memory runs out.  Free the data with
// FreePreConfigDmeData.
PreConfigDmeData* LoadPreConfigDmeSection(const std::u16string& path, int section_number = 1);
PreConfigDmeData* LoadPreConfigDmeSection(const WCHAR* path, int section_number = 1);
// The data in its initial state (no section read); null without memory.
PreConfigDmeData* CreatePreConfigDmeData();
void FreePreConfigDmeData(PreConfigDmeData* data);

// The merge setting of the kind at place 1 to 4 (collate, resolution, bin,
// media); -2 for another place.
int GetPreConfigMergeValue(const PreConfigDmeData* data, int place, SHORT* value);
// The mode setting of the kind at place 1 to 4, the same way.
int GetPreConfigMode(const PreConfigDmeData* data, int place, SHORT* mode);
// The devmode field mask as the data adjusts it: first the "fields" items,
// then the collate, resolution (print quality with y resolution), paper
// source and media type bits by their kinds' merge settings.
int ComputePreConfigFieldMask(const PreConfigDmeData* data, DWORD fields, SHORT collate, DWORD* mask);
// Maps dmCollate, dmDefaultSource and dmMediaType in place, from Windows
// values to driver values; stops at the first failure.
int ApplyPreConfigToDevmode(const PreConfigDmeData* data, DEVMODEW* devmode);
// The changed mappings of "bin" in mapping order, as a new array (free it
// with FreePreConfigSourceList); a count of 0 and a null array when there
// are none.
int GetPreConfigSourceList(const PreConfigDmeData* data, DWORD* count, PreConfigSourcePair** pairs);
void FreePreConfigSourceList(PreConfigSourcePair* pairs);

// The driver value of a Windows value: the first changed mapping with that
// Windows value, else the first mapping with it, else the kind's default
// setting when it is not 0, else the Windows value itself.
int MapPreConfigWindowsValue(const PreConfigDmeKind* kind, DWORD windows_value, DWORD* driver_value);
// Gives the mapping of Windows value w the driver value d (changed when the
// two differ), or appends {d, w}.  -3 when the list cannot grow.
int AddPreConfigValueMapping(PreConfigDmeKind* kind, DWORD driver_value, DWORD windows_value);

// An owning holder of the data (may hold none).
struct PreConfigDmeDataDeleter {
  void operator()(PreConfigDmeData* data) const { FreePreConfigDmeData(data); }
};
using PreConfigDmeDataPtr = std::unique_ptr<PreConfigDmeData, PreConfigDmeDataDeleter>;

}  // namespace Qvpf
