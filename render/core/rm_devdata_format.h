// The layout of the device-data files (".ddd" and its companion ".cdd"), as
// the render core reads them and the device-data writer makes them.  All
// numbers are little-endian except the format version of the header.
//
//   0    64  title (ANSI, ends in a zero byte)
//   64   24  version text: "<anything>:<major>.<minor>.<build>"
//   92   4   format version, big-endian
//   96   64  model name (ANSI)
//   224      header fields 0 to 41 (the first is the 32-bit length L)
//   234+L    directory: per record kind (kRmDirectoryKinds order) 3 bytes
//            not read and the 32-bit offset of the kind's index table
//
// An index table: 4 bytes not read, a 16-bit count, then per record
// {8-bit file (2: the .ddd file, else the .cdd file), 16-bit ID, 32-bit
// offset}.  A record: 32 bits not read, its 16-bit ID, then its fields.
#pragma once

#include <cstdint>

namespace rm_devdata {

// Every byte of a text field that is not a string reference is stored
// combined by exclusive or with this mask.
inline constexpr std::uint8_t RmDataTextMask = 0xA5;

inline constexpr std::uint32_t kTitleOffset = 0;
inline constexpr std::uint32_t kTitleSize = 64;
inline constexpr std::uint32_t kVersionTextOffset = 64;
inline constexpr std::uint32_t kVersionTextSize = 24;
inline constexpr std::uint32_t kFormatOffset = 92;
inline constexpr std::uint32_t kModelOffset = 96;
inline constexpr std::uint32_t kModelSize = 64;
inline constexpr std::uint32_t kHeaderFieldsOffset = 224;
// The directory lies at this offset plus L (header field 0).
inline constexpr std::uint32_t kDirectoryBase = 234;
inline constexpr std::uint32_t kDirectoryEntrySize = 7;
inline constexpr std::uint32_t kIndexEntrySize = 7;

// The file byte of an index entry for a record in the .ddd file.
inline constexpr std::uint8_t kInDdd = 2;

// Record kinds in directory order.
inline constexpr int kRmDirectoryKinds[] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12, 13,
                                            14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25};
inline constexpr int kRmDirectoryKindCount = 23;

// Header fields: the number of items and the size of an item, 0 where the
// file stores it as a 16-bit number (the count in front of the field, the size
// in front of each item).  Field 42 ends the table.
inline constexpr int kHeaderFieldCount = 42;
inline constexpr std::uint8_t kHeaderFieldItems[kHeaderFieldCount] = {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                      0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
                                                                      0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 1};
inline constexpr std::uint8_t kHeaderFieldItemSize[kHeaderFieldCount] = {4, 2, 4, 2, 2, 1, 4, 1, 4, 4, 2, 4, 4, 0,
                                                                         1, 4, 2, 0, 0, 0, 0, 0, 0, 1, 2, 2, 4, 2,
                                                                         0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4, 2, 2};
// The fields whose items carry their own size are texts.
inline constexpr bool IsTextHeaderField(int field) { return kHeaderFieldItemSize[field] == 0; }
// Fields in use: 27 (16-bit numbers), 28 (texts), 35 (file names of string
// modules; item 0 is the main string module).
inline constexpr int kHeaderNumbers = 27;
inline constexpr int kHeaderTexts = 28;
inline constexpr int kHeaderStringModules = 35;

// Entry kinds of entry lists.
inline constexpr int kEntry515 = 515;  // 16-bit value
inline constexpr int kEntry517 = 517;  // 16-bit key, 8-bit, 16-bit, typed value
inline constexpr int kEntry518 = 518;  // three 16-bit values
inline constexpr int kEntry520 = 520;  // 16-bit length n, text field of n bytes
inline constexpr int kEntry521 = 521;  // as 517, then an 8-bit value
inline constexpr int kEntry526 = 526;  // three 16-bit values
inline constexpr int kEntry527 = 527;  // typed value kept inline

// Value types of typed values.
inline constexpr std::uint8_t kValueBool = 1;
inline constexpr std::uint8_t kValueShort = 2;
inline constexpr std::uint8_t kValueWord = 3;
inline constexpr std::uint8_t kValueLong = 4;
inline constexpr std::uint8_t kValueFlags = 5;
inline constexpr std::uint8_t kValueText = 6;
inline constexpr std::uint8_t kValueFloat = 7;
inline constexpr std::uint8_t kValueByte = 8;
inline constexpr std::uint8_t kValueNumber = 10;

// Format versions at which records gain fields.
inline constexpr std::uint32_t kFormat512 = 512;
inline constexpr std::uint32_t kFormat1024 = 1024;
inline constexpr std::uint32_t kFormat1280 = 1280;
inline constexpr std::uint32_t kFormat8192 = 8192;

// The most texts a string list of a device-font record may hold.
inline constexpr std::uint16_t kMaxStringListCount = 8191;

}  // namespace rm_devdata
