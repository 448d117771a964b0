/*
 * Passes a JPEG image that arrives in chunks through an escape into the page stream without
 * decoding it. RmDirectBltEscape checks a block, has its chunk sequenced and hands it to
 * RmDirectBltImage, which writes the graphics state and image header for the chunk at offset 0 and
 * then appends the data. Progress between calls is held in pdev->private_escapes, and later chunks
 * are refused while no image is open. The full length is announced up front, so
 * RmCloseDirectBltImage fills a transfer that stops early with zeros before ending the image.
 */
#include "render/core/graphics/rm_direct_blt.h"

#include <algorithm>

#include "platform/winddi.h"
#include "render/core/graphics/rm_clip.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_image_writers.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/graphics/rm_private_gate.h"
#include "render/core/job/rm_escape.h"
#include "render/core/page/rm_layout.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_stream.h"

namespace {

// These sizes reach to the end of the last field read from each record: the header's last dword is
// at offset 36, the parameters' at 28 and the description's at 16.
constexpr DWORD kHeaderBytes = 40;
constexpr DWORD kParamBytes = 32;
constexpr DWORD kDescriptionBytes = 20;
constexpr DWORD kRectBytes = 8;
constexpr DWORD kFormatJpeg = 4;
// The most image data one transfer may announce: an image whose transfer
// stops early is padded to it.
constexpr DWORD kMaxTotal = 256u << 20;
constexpr BYTE kColourSpaceGrey = 1;
constexpr BYTE kColourSpaceSrgb = 6;

SHORT S16(const BYTE* p) { return static_cast<SHORT>(RmGetWord(p)); }

// The sum is taken in 64 bits so that it cannot wrap: offset 0xFFFFFFF0 plus 32 bytes is
// 0x100000010 and fails, where 32 bits would give 0x10.
bool Within(unsigned long long offset, unsigned long long bytes, DWORD limit) { return offset + bytes <= limit; }

// The JPEG start-of-frame markers. C4, C8 and CC lie in the same range but do not start a frame.
bool IsFrameMarker(BYTE m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF);
}

bool AutoColour(const RmPDEV* pdev) { return RmIsAutomaticColour(pdev->draw.colour); }

// The checks of an image before anything of it is written: 0, -5 for a
// block the direct blit does not support, -1 for a format other than JPEG
// or JPEG data whose components cannot be found; the component count.
int CheckImage(const RmDirectBltBlock& b, const BYTE* input, DWORD* components) {
  if (b.must_be_zero[0] != 0 || b.must_be_zero[1] != 0) return -5;
  if (b.description_width != b.image_width || b.description_height != b.image_height) return -5;
  if (b.rotation != 0 && b.rotation != 90 && b.rotation != 180 && b.rotation != 270) return -5;
  if (b.format != kFormatJpeg) return -1;
  // The count is tested as well as the answer, because the scan can answer 0 without setting it;
  // callers therefore pass a count that starts at 0. The scan sees just this chunk, so the frame
  // header has to be in the first one.
  return RmJpegComponentCount(input + b.data_offset, components, b.chunk_length) == 0 && *components != 0 ? 0 : -1;
}

// The whole page as a rectangle clip, in dots.
CLIPOBJ PageClip(RmPDEV* pdev) {
  const RmLayoutSettings& l = pdev->page.layout;
  const LONG width = RmTenthMmToDots(&l, l.page.printable_width, 1);
  const LONG height = RmTenthMmToDots(&l, l.page.printable_height, 2);
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = RECTL{0, 0, width, height};
  return clip;
}

// Needs a block read as a first chunk, since has_rect and rect are filled in just for those.
int WriteHeader(RmPDEV* pdev, const RmDirectBltBlock& b, DWORD components) {
  LONG x = b.x, y = b.y;
  const LONG w = b.destination_width, h = b.destination_height;
  // The cursor is set after the page is rotated, so the corner is converted to the rotated axes.
  // For x 100, y 50, width 200 and height 80, rotation 90 gives (50, -180), 180 gives (-300, -130)
  // and 270 gives (-250, 100).
  switch (b.rotation) {
    case 90:
      x = b.y;
      y = -(b.x + h);
      break;
    case 180:
      x = -(b.x + w);
      y = -(b.y + h);
      break;
    case 270:
      x = -(b.y + w);
      y = b.x;
      break;
    default:
      break;
  }
  CLIPOBJ clip{};
  if (b.has_rect) {
    clip.iDComplexity = DC_RECT;
    clip.rclBounds = RECTL{b.rect[0], b.rect[1], b.rect[2], b.rect[3]};
  } else {
    // With the kind back at none, RmSetClip cannot find an equal rectangle already in force and
    // writes the page rectangle anew.
    if (pdev->draw.clip.kind != kRmRenderClipNone) {
      if (RmXlSetClipToPage(pdev) != 0) return -1;
      pdev->draw.clip.kind = kRmRenderClipNone;
    }
    clip = PageClip(pdev);
  }
  if (!RmSetClip(pdev, &clip, nullptr, nullptr)) return -1;
  // The ROP3 code sits in bits 16 to 23 of a GDI raster operation: 0x00CC0020 gives 0xCC.
  if (RmXlSetFillMode(pdev, 1) != 0 || RmXlSetPatternTxMode(pdev, 0) != 0 || RmXlSetSourceTxMode(pdev, 0) != 0 ||
      RmXlSetROP(pdev, static_cast<BYTE>(b.rop >> 16)) != 0)
    return -1;
  if (RmXlSetColorSpace(pdev, components == 1 ? kColourSpaceGrey : kColourSpaceSrgb) != 0) return -1;
  // Rotation 90 is written as 270; EndImage later adds the 90, which completes the full turn and
  // restores the page.
  if (b.rotation != 0 && RmXlSetPageRotation(pdev, static_cast<SHORT>(360 - b.rotation)) != 0) return -1;
  if (RmXlSetCursor(pdev, RmPointL{x, y}) != 0) return -1;
  // b.total is announced here as the length of the image data, which is why an interrupted
  // transfer has to be padded to it.
  if (RmXlBeginImage(pdev, kRmXlDirectPixel, kRmXl8Bit, b.image_width, b.image_height, b.destination_width,
                     b.destination_height) != 0 ||
      RmXlReadImage(pdev, 0, b.image_height, kRmXlJpegCompression, 3, b.total) != 0)
    return -1;
  return 0;
}

int EndImage(RmPDEV* pdev) {
  RmPrivateEscapeState& s = pdev->private_escapes;
  // Cleared before anything can fail, so an image whose end fails is not ended a second time.
  s.blt_open = 0;
  int result = RmXlEndImage(pdev);
  if (s.blt_rotation != 0 && RmXlSetPageRotation(pdev, static_cast<SHORT>(s.blt_rotation)) != 0) result = -1;
  s.blt_rotation = 0;
  return result;
}

}  // namespace

// Answers 0, or -4 for a block that is too short or has an offset out of range; out is written on
// success alone. The description and clip rectangle are read when first is set and otherwise stay
// zero.
int RmReadDirectBltBlock(const BYTE* input, DWORD size, bool first, RmDirectBltBlock* out) {
  if (!input || !out || size < kHeaderBytes) return -4;
  RmDirectBltBlock b{};
  b.block_size = RmGetDword(input);
  // A block size of 0 means the caller's size. Otherwise the smaller one bounds the offsets: size
  // 200 with block size 120 gives 120. The header check is repeated because the limit may have
  // shrunk.
  const DWORD limit = b.block_size ? std::min(size, b.block_size) : size;
  if (limit < kHeaderBytes) return -4;
  b.params_offset = RmGetDword(input + 8);
  b.total = RmGetDword(input + 12);
  b.chunk_offset = RmGetDword(input + 16);
  b.chunk_length = RmGetDword(input + 20);
  b.id = RmGetWord(input + 24);
  b.rotation = RmGetWord(input + 26);
  b.rect_offset = RmGetDword(input + 36);
  if (b.params_offset == 0 || !Within(b.params_offset, kParamBytes, limit)) return -4;
  const BYTE* p = input + b.params_offset;
  // Positions are signed and may be negative, while widths and heights are unsigned 16-bit values.
  b.x = S16(p + 4);
  b.y = S16(p + 6);
  b.destination_width = RmGetWord(p + 8);
  b.destination_height = RmGetWord(p + 10);
  b.must_be_zero[0] = S16(p + 12);
  b.must_be_zero[1] = S16(p + 14);
  b.image_width = RmGetWord(p + 16);
  b.image_height = RmGetWord(p + 18);
  b.data_offset = RmGetDword(p + 20);
  b.description_offset = RmGetDword(p + 24);
  b.rop = RmGetDword(p + 28);
  if (b.chunk_length > kRmDirectBltMaxChunk || !Within(b.data_offset, b.chunk_length, limit)) return -4;
  if (first) {
    if (!Within(b.description_offset, kDescriptionBytes, limit)) return -4;
    const BYTE* d = input + b.description_offset;
    b.description_width = RmGetDword(d + 4);
    b.description_height = RmGetDword(d + 8);
    b.format = RmGetDword(d + 16);
    if (b.rect_offset) {
      if (!Within(b.rect_offset, kRectBytes, limit)) return -4;
      b.has_rect = 1;
      for (int i = 0; i < 4; ++i) b.rect[i] = S16(input + b.rect_offset + 2 * i);
    }
  }
  *out = b;
  return 0;
}

// Walks the JPEG markers up to the first frame header. Answers 0 with the count set when it is
// found and -1 when the data ends or a segment is malformed; an end marker gives 2, or 3 if a
// start marker opened the data.
int RmJpegComponentCount(const BYTE* bytes, DWORD* count, DWORD length) {
  if (!bytes || !count) return -1;
  int bits = 0;
  unsigned long long pos = 0;
  for (;;) {
    // The next marker: 0xFF followed by neither 0x00 nor another 0xFF (fill).
    while (pos + 1 < length && !(bytes[pos] == 0xFF && bytes[pos + 1] != 0x00 && bytes[pos + 1] != 0xFF)) ++pos;
    if (pos + 1 >= length) return -1;
    const BYTE marker = bytes[pos + 1];
    if (marker == 0xD8) {
      // A start marker past offset 0 stops the scan and leaves the count untouched.
      if (pos != 0) return bits;
      bits |= 1;
      pos += 2;
    } else if (marker >= 0xD0 && marker <= 0xD7) {
      // Restart markers stand alone, with no length field to skip by.
      pos += 2;
    } else if (marker == 0xD9) {
      return bits | 2;
    } else if (IsFrameMarker(marker)) {
      // The component count is the tenth byte: two of marker, two of length, one of precision, two
      // each of height and width come before it.
      if (pos + 10 > length) return -1;
      *count = bytes[pos + 9];
      return 0;
    } else {
      if (pos + 4 > length) return -1;
      // The big-endian length counts its own two bytes but not the marker: 00 10 is 16, so the
      // scan moves on 18 bytes. Jumping whole segments keeps markers inside them, such as those of
      // an embedded thumbnail, from being taken for the image's own.
      const DWORD segment = static_cast<DWORD>(bytes[pos + 2]) << 8 | bytes[pos + 3];
      if (segment < 2) return -1;
      pos += 2 + segment;
    }
  }
}

bool RmIsColorDirectBlt(const BYTE* block, DWORD size) {
  RmDirectBltBlock b{};
  // A later chunk carries no description to judge by, so it answers false.
  if (RmReadDirectBltBlock(block, size, true, &b) != 0 || b.chunk_offset != 0) return false;
  DWORD components = 0;
  return CheckImage(b, block, &components) == 0 && components > 1;
}

// Does nothing when no image is open, so it may be called again after the image has ended.
int RmCloseDirectBltImage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPrivateEscapeState& s = pdev->private_escapes;
  if (!s.blt_open) return 0;
  s.blt_current = 0;  // the transfer is over
  static const BYTE kZeros[1024] = {};
  int result = 0;
  while (s.blt_written < s.blt_total && result == 0) {
    // With 5000 bytes announced and 3000 written, the passes add 1024 and then 976 zeros.
    const DWORD n = std::min<DWORD>(s.blt_total - s.blt_written, sizeof(kZeros));
    result = RmStreamWriteBytes(pdev, n, kZeros) < 0 ? -1 : 0;
    s.blt_written += n;
  }
  // EndImage stands first in the condition so that it runs even when the padding failed; the page
  // rotation is undone there.
  return EndImage(pdev) != 0 || result != 0 ? -1 : 0;
}

int RmDirectBltImage(RmPDEV* pdev, const BYTE* block, DWORD size) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmDirectBltBlock b{};
  // The size is tested before the chunk offset is read from the header.
  const bool first = size >= kHeaderBytes && RmGetDword(block + 16) == 0;
  if (RmReadDirectBltBlock(block, size, first, &b) != 0) return -1;
  RmPrivateEscapeState& s = pdev->private_escapes;
  if (first) {
    DWORD components = 0;
    const int checked = CheckImage(b, block, &components);
    if (checked != 0) return checked;
    if (AutoColour(pdev) && pdev->draw.colour.state == 0 && components > 1) pdev->draw.colour.state = 2;
    // Reset before the header is written, so that after a failure there the caller finds no open
    // image to pad.
    s.blt_open = 0;
    s.blt_written = 0;
    s.blt_rotation = 0;
    if (WriteHeader(pdev, b, components) != 0) return -1;
    s.blt_open = 1;
    s.blt_rotation = b.rotation;
  }
  if (!s.blt_open) return -1;
  int result = 0;
  if (b.chunk_length && RmStreamWriteBytes(pdev, b.chunk_length, block + b.data_offset) < 0) result = -1;
  s.blt_written += b.chunk_length;
  // Both conditions are needed: the announced bytes have been written and no transfer is current
  // any more.
  if (s.blt_current == 0 && s.blt_written >= s.blt_total && EndImage(pdev) != 0) result = -1;
  return result;
}

// Answers the transfer's id for an accepted chunk, 0 when the blit is disabled or does not apply,
// and a negative code on failure. A query reports just whether the escapes are enabled.
int RmDirectBltEscape(RmPDEV* pdev, const void* input, DWORD size, int query) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPrivateEscapeState& s = pdev->private_escapes;
  if (query) return s.enabled ? 1 : 0;
  if (!s.enabled || RmQueryPrivateEscape(pdev, kRmPrivateDirectBlt, nullptr) != 0) return 0;
  const BYTE* block = static_cast<const BYTE*>(input);
  if (!block || size < kHeaderBytes) return -4;
  const bool first = RmGetDword(block + 16) == 0;
  RmDirectBltBlock b{};
  // Every record of the block is checked before anything is written.
  if (RmReadDirectBltBlock(block, size, first, &b) != 0) return -4;
  if (b.rop != kRmSrcCopy) return 0;
  if (s.word == 1 && s.page_color_mode != 0 && s.page_color_mode != 1) return 0;
  if (first) {
    // The upper limit also bounds how many zeros an abandoned transfer can add to the stream.
    if (b.total == 0 || b.total > kMaxTotal) return -4;
    DWORD components = 0;
    const int checked = CheckImage(b, block, &components);
    if (checked != 0) return checked;
  }
  const RmPageServices& services = pdev->draw.services;
  // Both page services are optional. This one runs after the checks, so a block they reject does
  // not start page output.
  if (services.begin_page_output && services.begin_page_output(pdev) != 0) return -1;
  const RmDirectBltChunk chunk{b.total, b.chunk_offset, b.chunk_length, b.id};
  const WORD id = RmSequenceDirectBltChunk(pdev, &chunk);
  if (id == 0) {
    // A chunk of another transfer ended this one: its image is closed.
    if (s.blt_current == 0 && s.blt_open) RmCloseDirectBltImage(pdev);
    return -4;
  }
  // Images still pending are written ahead of this one's header, which keeps them before it in the
  // stream.
  if (first && services.flush_pending_images && services.flush_pending_images(pdev, 1) != 0) {
    // The chunk has already been sequenced, so the transfer has to be dropped by hand.
    s.blt_current = 0;
    return -1;
  }
  const int written = RmDirectBltImage(pdev, block, size);
  if (written != 0) {
    // An image already begun must be padded and ended to keep the stream well formed; if the
    // header failed, clearing the current transfer is enough.
    if (s.blt_open) {
      RmCloseDirectBltImage(pdev);
    } else {
      s.blt_current = 0;
    }
    return written;
  }
  if (AutoColour(pdev)) pdev->draw.colour.set.collecting = 0;
  return id;
}
