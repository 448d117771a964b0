// The pixel data of a PCL XL image: the rows cut into ReadImage blocks of
// at most 350000 bytes, each block compressed without loss (PackBits run
// length or delta row) when that is smaller, or the whole image as one JPEG
// block through libjpeg when the document asks for JPEG and the image
// qualifies.  Rows are padded to a multiple of 4 bytes in the stream.
#pragma once

#include "platform/wintypes.h"
#include "render/core/colour/rm_image_desc.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_workfile.h"

// Compression choices.
inline constexpr BYTE kRmCompressNone = 0;
inline constexpr BYTE kRmCompressDeltaRow = 1;
inline constexpr BYTE kRmCompressRunLength = 2;

inline constexpr DWORD kRmImageBlockLimit = 350000;
// The smallest image data that is worth a JPEG block.
inline constexpr DWORD kRmJpegMinimumBytes = 1024;
inline constexpr int kRmJpegQuality = 83;

// One image's block bookkeeping; the caller sets the compression choice.
struct RmImageBlocks {
  BYTE compression;  // reset to 0 when a buffer is short or compression does not pay
  DWORD block_rows;
  DWORD start_line;
  DWORD padded_row;
  DWORD raw_bytes;
  DWORD packed_bytes;
  DWORD pad;
  DWORD pad_code_length;
  BYTE pad_code[4];
  BYTE* raw;     // the uncompressed block (freed before the writer returns)
  BYTE* packed;  // the compressed block
  // Set by RmWriteJpegImage when an operator or the data of a JPEG image
  // could not be written (the image is still closed with EndImage).
  DWORD write_failed;
};

// Writes `rows` rows of `row_bytes` bytes (packed one after the other) as
// ReadImage blocks.  BeginImage has been written; EndImage follows.  1 when
// every block was written, 0 on a write failure or when the uncompressed
// block cannot be had.
int RmWriteImageBlocks(RmPDEV* pdev, DWORD row_bytes, DWORD rows, RmImageBlocks* blocks, const BYTE* data);

// The PackBits code of `count` bytes into `out` (null: only counted); its
// length.
DWORD RmPackBits(BYTE* out, const BYTE* data, DWORD count);
// The delta-row code of one row against the seed row, with its 2-byte
// length in front, into `out` of `capacity` bytes; the row becomes the seed.
// The code's length, or 0xFFFFFFFF when it does not fit (the seed is then
// left as it was).
DWORD RmDeltaRow(BYTE* out, DWORD capacity, const BYTE* row, BYTE* seed, DWORD row_bytes);
// Swaps bytes 0 and 2 of every 3-byte pixel.
void RmSwapRedBlue(BYTE* data, DWORD pixels_per_row, DWORD rows);

// JPEG eligibility codes.
inline constexpr DWORD kRmJpegYes = 4;
inline constexpr DWORD kRmJpegBadArguments = 1;
inline constexpr DWORD kRmJpegNoSurface = 6;
inline constexpr DWORD kRmJpegTooSmall = 7;
inline constexpr DWORD kRmJpegWrongFormat = 8;
// Whether an image of `block_bytes` bytes may go out as JPEG: from a
// surface, at least 1024 bytes, direct RGB of 24 bits, direct grey or
// indexed grey of 8 bits.  The code goes to *code; the answer is *code == 4.
bool RmJpegEligible(const RmImageDescription* description, DWORD block_bytes, DWORD* code);

// RmJpegCompress answers.
inline constexpr int kRmJpegDone = 0;
inline constexpr int kRmJpegNotSmaller = 3;
inline constexpr int kRmJpegWorkFileUnusable = 5;
inline constexpr int kRmJpegLibraryFailed = 6;  // libjpeg reported a fatal error
inline constexpr int kRmJpegArguments = 16;
inline constexpr int kRmJpegReadBackFailed = 0x1005;
// Compresses `rows` rows of `width` pixels held in `buffer` (3 bytes blue,
// green, red for colour type 4 with 24 bits; 1 byte of grey for colour type
// 3 with 8 bits) at quality 83 with the fast integer DCT, through the work
// file, and reads the JPEG data back into `buffer`.  *length holds the raw
// byte count on entry and the JPEG length on success (state 4).
int RmJpegCompress(RmWorkFile* file, BYTE color_type, DWORD bits_per_pixel, DWORD width, DWORD rows, BYTE* state,
                   DWORD* length, BYTE* buffer);

// Writes the image as one JPEG block (SetCursor, SetColorSpace, BeginImage,
// ReadImage, the data) when the document's mode is JPEG and the image
// qualifies; the state becomes 4 and only EndImage is left to the caller.
// Otherwise, and when compression fails (the read-back included: nothing
// was written yet), the state is left and the caller writes the image
// uncompressed.  1; 0 for missing arguments.
int RmWriteJpegImage(RmPDEV* pdev, RmImageDescription* description, RmImageBlocks* blocks, const BYTE* rows);
