// The device-data files of a printer model: the pair of a ".ddd" file (the
// driver's dependent file) and its ".cdd" companion, read whole into memory
// and never written.  They hold the model's records (features and options,
// paper sizes, device fonts, images, tables, texts), found by their position
// in a kind's index table or by their ID.
//
// Every read checks the file's bounds: an offset, length or count that
// leaves the file, a string list of more than 8191 texts or an inline value
// of more than 8 bytes is refused with code 1, so a damaged file never makes
// a read leave its image.
//
// Results: 0 success, 1 bad argument, file not open, unreadable or damaged
// data, unknown kind; 2 not found; 4 out of memory.  Record handles are
// GlobalAlloc blocks freed with RmFreeDataRecord.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_devdata_format.h"

inline constexpr WORD kRmDataOk = 0;
inline constexpr WORD kRmDataBad = 1;
inline constexpr WORD kRmDataNotFound = 2;
inline constexpr WORD kRmDataNoMemory = 4;

inline constexpr DWORD kRmDataRoleDdd = 2;

struct RmDataScratch {
  WORD capacity;
  BYTE* buffer;
  DWORD in_use;
};

struct RmDataStringPool {
  RmDataScratch scratch[4];
  HMODULE module;  // the main string module, null until loaded
  DWORD enabled;   // cleared for good when the main module cannot be loaded
};

struct RmDeviceDataFile {
  DWORD open;
  DWORD loaded;
  BYTE* image;
  DWORD size;
  DWORD position;
  DWORD role;
  DWORD tool_version;  // ((major * 256 + minor) << 16) | build
  DWORD format;
  RmDeviceDataFile* partner;  // null for the .ddd file
  RmDataStringPool* pool;
  DWORD owns_pool;
  WCHAR* file_name;  // the .cdd file's name, without folder
};

// A text read from the files: UTF-16 and its size in bytes with the
// terminator (0 when absent).
struct RmText {
  WCHAR* text;
  DWORD size;
};

// A typed value: plain types point into the file image; types 1, 6 and 10
// own a block.
struct RmValue {
  BYTE type;
  BYTE owns;
  WORD size;
  const BYTE* data;
};

// A typed value kept inside an entry: at most 8 bytes, a text as a pointer to
// its block.
struct RmInlineValue {
  BYTE type;
  WORD size;
  union {
    BYTE bytes[8];
    WCHAR* text;
  };
};

struct RmEntry517 {
  WORD key;
  BYTE byte_value;
  WORD word_value;
  RmValue value;
  BYTE last_byte;  // entry kind 521 only
};
struct RmEntry3Words {
  WORD values[3];
};
struct RmEntryText {
  WORD length;
  RmText text;
};

// An entry list: `count` entries of the kind's entry type.
struct RmEntryList {
  WORD kind;
  WORD count;
  void* entries;
};
inline const WORD* RmListWords(const RmEntryList& list) { return static_cast<const WORD*>(list.entries); }

// The record handles.  Fields are named for what the core uses them for;
// the fields nothing reads are named for their type, most with the number of
// their place in the record (value3: the third field after the record ID).

// The head of every record handle.
struct RmDataRecord {
  WORD id;
  WORD kind;
  WORD source;  // 2: read from the .ddd file
  RmDeviceDataFile* file;
};

// Kind 1: the fixed header.
struct RmHeaderRecord : RmDataRecord {
  WCHAR* title;
  WCHAR* model;
  WCHAR* file_name;
  WORD major, minor, build;
  DWORD format;
};

// Kinds 3 and 4: a feature.
struct RmFeatureRecord : RmDataRecord {
  RmText name;
  WORD byte_value;
  WORD value3;
  WORD value4;
  RmEntryList options;  // positions of the option records (kind 13 or 14)
  RmEntryList list6;
  RmEntryList list7;
  WORD value8;
  RmText second_text;  // format >= 1024
};

// Kinds 5 and 6; a kind-5 record is the record of an input tray, its ID the
// tray code.
struct RmSizeKindRecord : RmDataRecord {
  RmText name;
  WORD pair_link;
  WORD media_source;  // the tray's PCL XL media source
  RmEntryList paper_codes;
  RmEntryList class_codes;  // the class code of each paper code
  BYTE paper_type_flag;     // format >= 512; 0 refuses the paper type
  RmText second_text;       // format >= 1024
  WORD pairs[2][2];         // the two pairs of the linked size-pair record
};

// Kinds 7 and 8.
struct RmEntryRecord : RmDataRecord {
  RmEntry517 entry;
  WORD value2;
  RmText text;
  RmEntryList list521;
  RmEntryList list517;
};

// Kind 9.
struct RmListRecord9 : RmDataRecord {
  RmEntryList list521;
  RmEntry3Words entry;
};

// Kind 10: a paper; its ID is the paper-size number.  Each link names the
// size-pair record whose two pairs the record keeps: `sizes` (width and
// height, the smallest and the largest), `margins` (left and top, right and
// bottom), `printable` (the smallest and the largest printable width and
// height) and, format >= 512 and 0 for none, `feed_range` (the width range
// and the height range of long-edge feed).
struct RmPaperRecord : RmDataRecord {
  RmText name;
  BYTE media_size;  // the PCL XL MediaSize code; "Q" a custom size
  WORD links[4];
  WORD custom_marker;  // 0xFFFF for the custom-size paper
  WORD value7;
  BYTE long_edge_feed;  // format >= 512: 0 no, 1 yes, 2 within feed_range
  WORD value10;         // format >= 1280
  WORD sizes[2][2];
  WORD margins[2][2];
  WORD printable[2][2];
  WORD feed_range[2][2];
};

// Kind 11: a device font.
struct RmFontRecord : RmDataRecord {
  RmText name;  // the device font's name, the one its faces are replaced by
  RmText second_name;
  WORD face_count;
  RmText* faces;  // the TrueType face names the device font stands in for
  WORD second_list_count;
  RmText* second_list;
  BYTE* data;  // the font data, when the payload was read
  DWORD data_size;
  WORD value7;
  WORD item_count;  // format >= 1024
  RmInlineValue* items;
};

// Kind 12.
struct RmPayloadRecord : RmDataRecord {
  WORD value2;
  WORD value3;
  BYTE* payload;
  DWORD payload_size;
};

// Kinds 13 and 14: an option.
struct RmOptionRecord : RmDataRecord {
  RmText name;
  WORD value2;
  WORD value3;
  WORD value4;        // with the payload only
  RmEntryList list5;  // with the payload only
  RmEntryList list6;  // with the payload only
  RmValue value;
  WORD value8;
};

// Kind 15.
struct RmRecord15 : RmDataRecord {
  WORD value1;
  RmEntryList list521;
  RmText text3;
  RmText text4;
  WORD value5;  // format >= 1280
};

// Kind 16.
struct RmRecord16 : RmDataRecord {
  RmEntryList list521;
  BYTE byte2;
  BYTE byte3;
  WORD data_size;
  BYTE* data;
};

// Kind 17: a size pair.
struct RmSizePairRecord : RmDataRecord {
  WORD pairs[2][2];
};

// Kind 18: a data block.
struct RmDataBlockRecord : RmDataRecord {
  WORD data_size;
  BYTE* data;
};

// Kind 19 (format >= 512).
struct RmRecord19 : RmDataRecord {
  RmText text1;
  BYTE byte_value;
  RmText text3;  // format >= 1024
};

// Kind 20: a bitmap referenced in the image.
struct RmImageRecord : RmDataRecord {
  WORD value1;
  BYTE byte_value;
  WORD width;
  WORD height;
  const BYTE* pixels;
};

// Kinds 21 and 24: a keyed table.
struct RmTableEntry {
  WORD key;
  RmInlineValue value;
};
struct RmTableRecord : RmDataRecord {
  RmText name;
  WORD count;
  RmTableEntry* entries;
};

// Kind 22.
struct RmRecord22 : RmDataRecord {
  WORD value1;
  WORD value2;
  BYTE type;
  WORD size;
  BYTE byte_value;
  WORD value6;
  WORD value7;
  RmEntryList texts;  // entry kind 520
  RmEntryList items;  // entry kind 527
};

// Kind 23.
struct RmRecord23 : RmDataRecord {
  RmEntryList list521;
  RmEntryList list526;
};

// Kind 25 (format >= 8192).
struct RmRecord25 : RmDataRecord {
  RmText text1;
  RmText text2;
};

// --- Opening and closing -----------------------------------------------------
WORD RmOpenDeviceData(const WCHAR* ddd_path, DWORD ignored, RmDeviceDataFile* a, RmDeviceDataFile* b);
// 0 when the file was open.  Close B before A (A owns the string pool).
WORD RmCloseDeviceDataFile(RmDeviceDataFile* file);
// The process-wide format version of the last pair opened (lock 0).
DWORD RmGetDeviceDataFormat();

// --- Header ------------------------------------------------------------------
WORD RmReadHeaderRecord(RmDeviceDataFile* file, RmHeaderRecord** record);
DWORD RmGetHeaderNumber(RmDeviceDataFile* file, int field, int item_size, int item);
WCHAR* RmGetHeaderText(RmDeviceDataFile* file, int field, int item);

// --- Records -----------------------------------------------------------------
WORD RmFindDataRecord(bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind, WORD position,
                      RmDataRecord** record);
WORD RmLoadRecord(bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind, WORD id, DWORD ignored,
                  RmDataRecord** record);
// -1: the handle's own kind; another kind than the handle's frees nothing.
WORD RmFreeDataRecord(RmDataRecord** record, int kind);
// The record that holds a setting's data; for IDs 1 and 259 a new block with
// the model name (the kind output is not written).
WORD RmGetDataValue(bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, WORD id, const void* value, int* kind,
                    void** handle);
WORD RmFindOptionByValue(bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, const RmFeatureRecord* feature,
                         const void* value, int* kind, RmDataRecord** record);
WORD RmGetPaperRecordSizes(const RmDataRecord* paper, const WORD** first, const WORD** second);
WORD RmGetRecordItem(const RmDataRecord* record, WORD item, WORD* size, WORD* type, const void** data);

// The reader of a kind at the position a seek left (RmFindDataRecord and
// RmLoadRecord call it).
WORD RmReadRecord(bool payload, RmDeviceDataFile* holder, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind,
                  RmDataRecord** record);
