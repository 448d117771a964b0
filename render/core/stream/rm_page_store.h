// The stream's side of stored pages: while a page is stored, everything the
// render core writes goes to the end of the job's work file, interleaved with
// tagged entries; two tables describe the stored pages (their information
// blocks and where their bytes and entries lie), and a reader walks a stored
// page back entry by entry.  Results are 0 or -1 unless said.
#pragma once

#include "platform/wintypes.h"
#include "render/core/stream/rm_stream.h"

// RmStreamReadEntryHeader's answer at the end of the page.
inline constexpr int kRmEndOfStoredPage = 3;

int RmStreamBeginStore(RmOutputStream* stream, WORD first_page, WORD element_size, WORD growth_step);
int RmStreamPutPageInfo(RmOutputStream* stream, WORD page, const BYTE* block);
int RmStreamGetPageInfo(RmOutputStream* stream, WORD page, BYTE* block);
int RmStreamOpenPage(RmOutputStream* stream, WORD page);
int RmStreamClosePage(RmOutputStream* stream);
int RmStreamAppendEntry(RmOutputStream* stream, WORD kind, WORD length, const void* data);
int RmStreamStartReplay(RmOutputStream* stream, WORD page);
// 0 with the header, kRmEndOfStoredPage at the end of the page, -1 on error.
int RmStreamReadEntryHeader(RmOutputStream* stream, RmEntryHeader* header);
// The bytes read at the read position (which advances by them), or -1.
int RmStreamReadPageBytes(RmOutputStream* stream, DWORD length, void* buffer);
// Replaces every backslash by a slash, in place.
void RmSlashPath(WCHAR* text);
