// The job's output stream and its PCL XL writers.  Every byte the render
// core writes for a job goes through one stream record: a 2048-byte buffer
// in front of the job's target, which is the spooler printer handle (mode 1),
// the job's work file while a page is stored (mode 2) or a plain file
// (mode 3).  On top sit one writer per PCL XL data type (values little-endian,
// the value first, then the attribute identifier, the operator last) and the
// few operators written from here.  Results are 0 or -1 unless said.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_workfile.h"

inline constexpr WORD kRmStreamClosed = 0;
inline constexpr WORD kRmStreamPrinter = 1;
inline constexpr WORD kRmStreamStoredPage = 2;
inline constexpr WORD kRmStreamFile = 3;

inline constexpr DWORD kRmStreamBufferSize = 2048;
// The failure texts of file writes: the caption, and the text of a form file.
inline constexpr DWORD kRmStringWriteFailCaption = 4121;
inline constexpr DWORD kRmStringFormFileFail = 4122;

// One entry of the stored-page index.
struct RmStoredPageIndex {
  LONG start;
  LONG end;
  LONG first_entry;  // -1 when the page has no entry
};
inline constexpr WORD kRmPageInfoSize = 116;

struct RmOutputStream {
  WORD mode;
  HANDLE printer;  // not owned
  WORD first_stored_page;
  WORD stored_page_count;
  RmGrowTable page_info;  // 116-byte page-information blocks
  DWORD fill;
  BYTE buffer[kRmStreamBufferSize];
  RmWorkFile work_file;
  HANDLE file;  // mode 3; INVALID_HANDLE_VALUE when none
  DWORD message_id;
  HMODULE string_module;
  RmGrowTable page_index;  // RmStoredPageIndex entries
  RmEntryChain entries;
  LONG next_entry;
  LONG read_position;
  WORD mode_before_store;  // restored when the stored page closes
  // Bytes handed to the current printer target since it was bound; the
  // job's own printer's count is kept while a further one is bound.
  ULONGLONG target_offset;
  ULONGLONG saved_target_offset;
};

// --- Stream records ------------------------------------------------------------
// The PDEV's stream record made closed (StartDoc of the render core); -1 when
// memory is short.  An earlier record is freed first.
int RmCreateOutputStream(RmPDEV* pdev);
// Frees the tables, resets the work file and frees the record.
void RmFreeOutputStream(RmPDEV* pdev);
// Binds a closed stream to the job's printer handle: mode 1, empty buffer.
int RmStreamAttachPrinter(RmOutputStream* stream, HANDLE printer);

int RmStreamInit(RmOutputStream* stream);
int RmStreamSetMode(RmOutputStream* stream, WORD mode);
int RmStreamOpenFile(RmOutputStream* stream, const WCHAR* path);
int RmStreamCloseFile(RmOutputStream* stream);
int RmStreamClose(RmOutputStream* stream);
int RmStreamFlush(RmOutputStream* stream);
// The count on success, 0 for a count of 0, -1 on failure.
int RmStreamWrite(RmOutputStream* stream, DWORD count, const void* bytes);
int RmStreamWriteWorkFile(RmOutputStream* stream, DWORD count, const void* bytes);

// --- Primitives (on the PDEV's stream) -------------------------------------------
int RmStreamPutByte(RmPDEV* pdev, BYTE value);
int RmStreamPutUInt16(RmPDEV* pdev, WORD value);
int RmStreamPutUInt32(RmPDEV* pdev, DWORD value);
int RmStreamPutReal32(RmPDEV* pdev, float value);
// RmStreamWrite on the PDEV's stream.
int RmStreamWriteBytes(RmPDEV* pdev, DWORD count, const void* bytes);

// --- PCL XL data types -------------------------------------------------------------
int RmXlPutAttrId(RmPDEV* pdev, WORD id);
int RmXlPutUByte(RmPDEV* pdev, BYTE value);
int RmXlPutUByteXY(RmPDEV* pdev, BYTE x, BYTE y);
int RmXlPutUByteBox(RmPDEV* pdev, BYTE a, BYTE b, BYTE c, BYTE d);
int RmXlPutUByteArray(RmPDEV* pdev, WORD count, const BYTE* bytes);
int RmXlPutUInt16(RmPDEV* pdev, WORD value);
int RmXlPutUInt16XY(RmPDEV* pdev, WORD x, WORD y);
int RmXlPutUInt16Array(RmPDEV* pdev, WORD count, const WORD* values);
int RmXlPutSInt16(RmPDEV* pdev, SHORT value);
int RmXlPutSInt16XY(RmPDEV* pdev, SHORT x, SHORT y);
int RmXlPutSInt16Array(RmPDEV* pdev, WORD count, const SHORT* values);
int RmXlPutReal32(RmPDEV* pdev, float value);
int RmXlPutReal32XY(RmPDEV* pdev, float x, float y);
int RmXlPutBox(RmPDEV* pdev, LONG a, LONG b, LONG c, LONG d);
int RmXlPutDataLength(RmPDEV* pdev, DWORD count);
int RmXlPutEmbeddedData(RmPDEV* pdev, DWORD count, const void* bytes);

// --- Operators -----------------------------------------------------------------------
int RmXlComment(RmPDEV* pdev, const char* text);
int RmXlBeginPage(RmPDEV* pdev, SHORT source, SHORT size, float width, float height);
int RmXlPutMacroName(RmPDEV* pdev, WORD count);
int RmXlBeginMacro(RmPDEV* pdev);
int RmXlReadMacro(RmPDEV* pdev, DWORD count);
int RmXlExecMacro(RmPDEV* pdev);

// The PASSTHROUGH escape: a 16-bit count and that many bytes, written as
// one PassThrough operator.  The count, or -1 (nothing written) for a count
// of 0 or beyond the input.
int RmPassThroughEscape(RmPDEV* pdev, DWORD input_size, const BYTE* input);
// Makes the page's graphics-state cache match nothing ever sent.
int RmResetGraphicsState(RmPDEV* pdev);
