// Work files: temporary files that hold stored pages and image data, written
// through with a disk-full question that lets the user retry; the tagged
// entries chained among their raw bytes; growable tables of fixed-size
// elements; and the registry list of temporary files through which files
// left behind by an interrupted job are removed at a later job start.
#pragma once

#include <string>

#include "platform/wintypes.h"

inline constexpr DWORD kRmWorkFileNameChars = 260;
inline constexpr DWORD kRmWorkFilePendingSize = 2048;

struct RmWorkFile {
  HMODULE module;  // the message strings' module, kept across resets
  HANDLE handle;   // INVALID_HANDLE_VALUE when no file is open
  WCHAR name[kRmWorkFileNameChars];
  DWORD size;      // the highest position ever written
  DWORD position;  // the file position as the record knows it
  WORD pending;
  BYTE pending_area[kRmWorkFilePendingSize];
  DWORD usable;  // 1 after a create; 0 once the user cancelled a retry
  BYTE image_mode;
};

// Entry list states.
inline constexpr WORD kRmEntryIdle = 0;
inline constexpr WORD kRmEntryReplaying = 1;
inline constexpr WORD kRmEntryStoring = 2;

// The writer's side of a chain of tagged entries.
struct RmEntryChain {
  WORD state;
  LONG first;  // -1 until the first entry
  LONG last;
  LONG write_position;
};

// The 8-byte header of a tagged entry, as stored (little-endian).
struct RmEntryHeader {
  WORD kind;
  WORD length;
  DWORD distance;  // to the next entry's start; 0 for the last entry
};
inline constexpr DWORD kRmEntryHeaderSize = 8;

struct RmGrowTable {
  WORD capacity;
  WORD element_size;
  WORD step;
  BYTE* block;  // capacity * element_size zero-filled bytes
};

int RmWorkFileInit(RmWorkFile* file, int clean, HMODULE module);
int RmWorkFileCreate(RmWorkFile* file);
int RmWorkFileDelete(RmWorkFile* file);
// The count written, 0 for a count of 0, -1 on failure.
int RmWorkFileWrite(RmWorkFile* file, const void* bytes, DWORD count);
// The count read, -1 when it would pass the recorded size or fails.
int RmWorkFileRead(RmWorkFile* file, void* buffer, DWORD count);
// The new position, or -1.
LONG RmWorkFileSeek(RmWorkFile* file, LONG offset);
LONG RmWorkFileSeekEnd(RmWorkFile* file);
LONG RmWorkFileSize(RmWorkFile* file);
int RmWorkFileFlush(RmWorkFile* file);
// The disk-full question: IDOK retries; 2 for a missing record.
int RmWorkFileAskRetry(RmWorkFile* file);
int RmWorkFileAppendRecord(RmEntryChain* list, RmWorkFile* file, WORD kind, WORD length, const void* data);
// Whether the record has an open, usable file.
bool RmWorkFileIsOpen(const RmWorkFile* file);

int RmGrowTableInit(RmGrowTable* table, WORD element_size, WORD step);
int RmGrowTableExtend(RmGrowTable* table);
void RmGrowTableFree(RmGrowTable* table);
// The element at `index`, or null beyond the capacity.
BYTE* RmGrowTableAt(RmGrowTable* table, DWORD index);

int RmRegisterTempFile(const WCHAR* name);
int RmUnregisterTempFile(const WCHAR* name);
// Deletes the registered files left behind by earlier jobs.  Only names the
// driver gives its work files ("QVP*.tmp" in the folders that
// RmMakeTempFileName uses) are deleted; any other key is removed and its
// file left alone.
int RmCleanTempFiles();
// The registry key of a registered file, below HKEY_LOCAL_MACHINE.
std::u16string RmTempFileKey(const WCHAR* name);
