// The direct blit: an application that knows this driver sends a JPEG image
// straight into the page stream through a private escape, in chunks, without
// the graphics engine decoding it.  The first chunk is checked whole before
// anything is written; an image whose transfer stops early is padded to the
// length its ReadImage announced, so that the page stream stays well formed.
#pragma once

#include "platform/wintypes.h"

struct RmPDEV;

// The largest chunk written (also the gate's limits).
inline constexpr DWORD kRmDirectBltMaxChunk = 65280;
inline constexpr DWORD kRmSrcCopy = 0x00CC0020;

// The fields of a direct-blit block and its records, read within `size`
// bytes of the escape's input (and within the block's own size when given).
struct RmDirectBltBlock {
  DWORD block_size;
  DWORD params_offset;
  DWORD total;
  DWORD chunk_offset;
  DWORD chunk_length;
  WORD id;
  WORD rotation;
  DWORD rect_offset;
  // Image parameters.
  SHORT x, y;
  WORD destination_width, destination_height;
  SHORT must_be_zero[2];
  WORD image_width, image_height;
  DWORD data_offset;
  DWORD description_offset;
  DWORD rop;
  // The image description (first chunks).
  DWORD description_width, description_height, format;
  // The destination rectangle, when given.
  DWORD has_rect;
  SHORT rect[4];
};

// 0 with the block's fields; -4 for a block whose records do not lie within
// the input (a parameter offset of 0 included).  `first` also reads the
// description and the destination rectangle.
int RmReadDirectBltBlock(const BYTE* input, DWORD size, bool first, RmDirectBltBlock* out);

// The component count of the first frame header of JPEG data: 0 and the
// count; -1 for malformed data (a segment length below 2 included); else
// the markers met (1 start of image, 2 end of image) when no frame header
// was found.
int RmJpegComponentCount(const BYTE* bytes, DWORD* count, DWORD length);
// Whether the block is a valid first JPEG chunk with more than one component.
bool RmIsColorDirectBlt(const BYTE* block, DWORD size);
// With the query flag: 1 when the private escapes are enabled, else 0.
// Otherwise: 0 when the block is not taken (the application draws itself),
// the transfer id when the chunk was taken, -4 for a chunk out of sequence,
// a malformed block or one over 65280 bytes (not counted), -5 for an
// unsupported image, -1 on a failure; -1 without a PDEV.
int RmDirectBltEscape(RmPDEV* pdev, const void* block, DWORD size, int query);
// Writes one taken chunk (the first with the image's header): 0, -5 for an
// unsupported block, -1 on a failure.
int RmDirectBltImage(RmPDEV* pdev, const BYTE* block, DWORD size);
// Ends an image whose transfer stopped before all its data came: pads it to
// the announced length, writes EndImage (and the page rotation back).  0 or
// -1; 0 when no image is open.
int RmCloseDirectBltImage(RmPDEV* pdev);
