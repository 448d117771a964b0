/*
 * Packs image rows by run length, delta row or JPEG and writes them to the output stream.
 * RmWriteImageBlocks cuts an image into blocks, packs each with RmPackBits or RmDeltaRow and falls
 * back to raw rows when packing does not pay. RmWriteJpegImage runs a whole image through libjpeg
 * into the work file, reads the result back and only then sends operators, so an earlier failure
 * leaves the image free to go out another way. Buffers of the block path live for one call, those
 * of the JPEG path belong to the image context.
 */
#include "render/core/colour/rm_image_compress.h"

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_image_writers.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_base.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr DWORD kTooLarge = 0xFFFFFFFF;
constexpr DWORD kMaxRun = 127;
constexpr DWORD kDeltaMaxRun = 8;
constexpr DWORD kDeltaOffsetInline = 31;
constexpr DWORD kJpegPiece = 4096;
constexpr BYTE kColourSpaceGrey = 1;
constexpr BYTE kColourSpaceRgb = 2;

// --- Blocks ------------------------------------------------------------------

void FreeBlockBuffers(RmImageBlocks* blocks, BYTE** seed) {
  RmFreeLocked(blocks->raw);
  blocks->raw = nullptr;
  RmFreeLocked(blocks->packed);
  blocks->packed = nullptr;
  RmFreeLocked(*seed);
  *seed = nullptr;
}

// Compresses the block's rows into blocks->packed; false when the code
// would not fit.
bool PackBlock(RmImageBlocks* blocks, const BYTE* rows, DWORD row_bytes, DWORD count, DWORD capacity, BYTE* seed) {
  DWORD used = 0;
  for (DWORD r = 0; r < count; ++r) {
    const BYTE* row = rows + static_cast<SIZE_T>(r) * row_bytes;
    if (blocks->compression == kRmCompressDeltaRow) {
      const DWORD n = RmDeltaRow(blocks->packed + used, capacity - used, row, seed, row_bytes);
      if (n == kTooLarge) return false;
      used += n;
    } else {
      // RmPackBits knows no limit, so the row is measured with a null output before it is written;
      // RmDeltaRow checks the capacity itself.
      const DWORD n = RmPackBits(nullptr, row, row_bytes);
      if (static_cast<unsigned long long>(used) + n + blocks->pad_code_length > capacity) return false;
      RmPackBits(blocks->packed + used, row, row_bytes);
      used += n;
      // The pad bytes are encoded once by RmWriteImageBlocks and appended here, so the row unpacks
      // to its padded length.
      std::memcpy(blocks->packed + used, blocks->pad_code, blocks->pad_code_length);
      used += blocks->pad_code_length;
    }
  }
  blocks->packed_bytes = used;
  return true;
}

// --- JPEG ----------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return; the jump lands in CompressRows, which destroys
// the compressor.
[[noreturn]] void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegSilent(j_common_ptr) {}

// Writes the compressed data into the work file from position 0 in pieces
// of 4096 bytes.
struct JpegDestination {
  jpeg_destination_mgr manager;
  RmWorkFile* file;
  DWORD position;
  DWORD total;
  JOCTET* buffer;
};

JpegDestination* DestinationOf(j_compress_ptr info) { return reinterpret_cast<JpegDestination*>(info->dest); }

bool WritePiece(JpegDestination* destination, DWORD count) {
  // Seeks before each piece, so the write does not depend on where the file position was left.
  if (RmWorkFileSeek(destination->file, static_cast<LONG>(destination->position)) < 0) return false;
  return RmWorkFileWrite(destination->file, destination->buffer, count) == static_cast<int>(count);
}

void RmJpegDestInit(j_compress_ptr info) {
  JpegDestination* destination = DestinationOf(info);
  // Memory of the image pool is released by libjpeg itself when compression finishes or the object
  // is destroyed.
  destination->buffer =
      static_cast<JOCTET*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegPiece));
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kJpegPiece;
  destination->total = 0;
}

boolean RmJpegDestEmpty(j_compress_ptr info) {
  JpegDestination* destination = DestinationOf(info);
  // libjpeg calls this when the buffer is full and expects all of it to be written, whatever
  // free_in_buffer says.
  if (!WritePiece(destination, kJpegPiece)) ERREXIT(info, JERR_FILE_WRITE);
  destination->position += kJpegPiece;
  destination->total += kJpegPiece;
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kJpegPiece;
  return TRUE;
}

void RmJpegDestTerm(j_compress_ptr info) {
  JpegDestination* destination = DestinationOf(info);
  // The rest of the last piece: 10000 bytes of output make two full pieces (8192) and 1808 here.
  const DWORD count = kJpegPiece - static_cast<DWORD>(destination->manager.free_in_buffer);
  if (count && !WritePiece(destination, count)) ERREXIT(info, JERR_FILE_WRITE);
  destination->position += count;
  destination->total += count;
}

// Runs libjpeg over the rows (colour rows as blue, green, red, which
// libjpeg reads in that order itself); the compressed size, or 0 after a
// fatal error.
DWORD CompressRows(RmWorkFile* file, int components, DWORD width, DWORD rows, const BYTE* pixels) {
  jpeg_compress_struct info{};
  JpegError error{};
  JpegDestination destination{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegSilent;
  // The jump target must exist before the first libjpeg call that can fail. As info starts zeroed,
  // jpeg_destroy_compress finds a null memory manager and has nothing to free if creation failed
  // early.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return 0;
  }
  jpeg_create_compress(&info);
  destination.manager.init_destination = RmJpegDestInit;
  destination.manager.empty_output_buffer = RmJpegDestEmpty;
  destination.manager.term_destination = RmJpegDestTerm;
  destination.file = file;
  info.dest = &destination.manager;
  info.image_width = width;
  info.image_height = rows;
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kRmJpegQuality, TRUE);
  info.dct_method = JDCT_IFAST;
  jpeg_start_compress(&info, TRUE);
  const SIZE_T row_bytes = static_cast<SIZE_T>(width) * components;
  for (DWORD y = 0; y < rows; ++y) {
    JSAMPROW line = const_cast<JSAMPROW>(pixels + y * row_bytes);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  const DWORD total = destination.total;
  jpeg_destroy_compress(&info);
  return total;
}

// The number of components of a JPEG image of the colour type and depth,
// 0 when it has none.
int JpegComponents(BYTE color_type, DWORD bits_per_pixel) {
  if (color_type == kRmImageRgb && bits_per_pixel == 24) return 3;
  if (color_type == kRmImageGrey && bits_per_pixel == 8) return 1;
  return 0;
}

// Compresses the rows into the work file from position 0: kRmJpegDone with
// the JPEG length in *compressed, or the failure.  `available` is the byte
// count the caller holds the rows in.
int CompressIntoWorkFile(RmWorkFile* file, BYTE color_type, DWORD bits_per_pixel, DWORD width, DWORD rows,
                         DWORD available, const BYTE* pixels, DWORD* compressed) {
  if (!file || !pixels || !width || !rows || width > 0xFFFF || rows > 0xFFFF) return kRmJpegArguments;
  const int components = JpegComponents(color_type, bits_per_pixel);
  if (!components) return kRmJpegArguments;
  // 65535 x 65535 x 3 does not fit in 32 bits, hence the 64-bit size.
  const unsigned long long raw = static_cast<unsigned long long>(width) * components * rows;
  if (available < raw) return kRmJpegArguments;
  if (!RmWorkFileIsOpen(file) && RmWorkFileCreate(file) != 0) return kRmJpegWorkFileUnusable;
  *compressed = CompressRows(file, components, width, rows, pixels);
  if (*compressed == 0) return RmWorkFileIsOpen(file) ? kRmJpegLibraryFailed : kRmJpegWorkFileUnusable;
  if (*compressed >= raw) return kRmJpegNotSmaller;
  // ReadBack reads from the current position, so the file is left at its start.
  if (RmWorkFileFlush(file) != 0 || RmWorkFileSeek(file, 0) != 0) return kRmJpegWorkFileUnusable;
  return kRmJpegDone;
}

// Reads the JPEG data of `compressed` bytes back from the work file.
int ReadBack(RmWorkFile* file, BYTE* out, DWORD compressed) {
  return RmWorkFileRead(file, out, compressed) == static_cast<int>(compressed) ? kRmJpegDone : kRmJpegReadBackFailed;
}

}  // namespace

// --- Run length and delta row ---------------------------------------------------

DWORD RmPackBits(BYTE* out, const BYTE* data, DWORD count) {
  // A run of 2 to 127 equal bytes becomes the byte 1 - run and the value, any other stretch its
  // length less one and the bytes themselves: 5 5 5 7 gives FE 05 00 07. A null output only
  // counts, so measuring and writing take the same path.
  if (!data) return 0;
  DWORD length = 0;
  auto emit = [&](BYTE value) {
    if (out) out[length] = value;
    ++length;
  };
  DWORD i = 0;
  while (i < count) {
    if (i + 1 < count && data[i] == data[i + 1]) {
      DWORD run = 2;
      while (i + run < count && run < kMaxRun && data[i + run] == data[i]) ++run;
      emit(static_cast<BYTE>(1 - static_cast<int>(run)));
      emit(data[i]);
      i += run;
      continue;
    }
    DWORD literal = 1;
    // A literal stops in front of the next pair, leaving it to be coded as a run: 1 2 3 3 gives 01
    // 01 02 FF 03.
    while (i + literal < count && literal < kMaxRun &&
           !(i + literal + 1 < count && data[i + literal] == data[i + literal + 1]))
      ++literal;
    emit(static_cast<BYTE>(literal - 1));
    for (DWORD k = 0; k < literal; ++k) emit(data[i + k]);
    i += literal;
  }
  return length;
}

DWORD RmDeltaRow(BYTE* out, DWORD capacity, const BYTE* row, BYTE* seed, DWORD row_bytes) {
  // Two bytes are kept in front for the length of the code, low byte first, and filled in at the
  // end. A row equal to the seed gives just 00 00.
  if (capacity < 2) return kTooLarge;
  DWORD used = 2;
  auto emit = [&](BYTE value) {
    if (used >= capacity) return false;
    out[used++] = value;
    return true;
  };
  DWORD i = 0;
  DWORD previous_end = 0;
  while (i < row_bytes) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    const DWORD start = i;
    while (i < row_bytes && i - start < kDeltaMaxRun && row[i] != seed[i]) ++i;
    const DWORD run = i - start;
    const DWORD offset = start - previous_end;
    // The top three bits hold the run less one, the low five the offset from the end of the
    // previous run: 3 changed bytes after 5 equal ones give 2 << 5 | 5 = 0x45.
    if (!emit(static_cast<BYTE>((run - 1) << 5 | std::min(offset, kDeltaOffsetInline)))) return kTooLarge;
    if (offset >= kDeltaOffsetInline) {
      // An offset of 31 or more continues in further bytes, and one below 255 ends the chain: 300
      // leaves 269, sent as 255 and 14; exactly 31 is followed by a 0.
      const DWORD rest = offset - kDeltaOffsetInline;
      for (DWORD k = 0; k < rest / 255; ++k)
        if (!emit(255)) return kTooLarge;
      if (!emit(static_cast<BYTE>(rest % 255))) return kTooLarge;
    }
    for (DWORD k = start; k < i; ++k)
      if (!emit(row[k])) return kTooLarge;
    previous_end = i;
  }
  const DWORD code = used - 2;
  if (code > 0xFFFF) return kTooLarge;
  out[0] = static_cast<BYTE>(code);
  out[1] = static_cast<BYTE>(code >> 8);
  // Only a row that was coded in full becomes the seed for the next.
  std::memcpy(seed, row, row_bytes);
  return used;
}

void RmSwapRedBlue(BYTE* data, DWORD pixels_per_row, DWORD rows) {
  if (!data) return;
  const SIZE_T count = static_cast<SIZE_T>(pixels_per_row) * rows;
  for (SIZE_T i = 0; i < count; ++i) std::swap(data[i * 3], data[i * 3 + 2]);
}

int RmWriteImageBlocks(RmPDEV* pdev, DWORD row_bytes, DWORD rows, RmImageBlocks* blocks, const BYTE* data) {
  if (!RmIsValidPdev(pdev) || !blocks || (!data && rows)) return 0;
  if (rows == 0 || row_bytes == 0) return 1;
  // Rows are padded to a multiple of four bytes: 5 bytes get 3 more and make 8.
  blocks->pad = row_bytes % 4 ? 4 - row_bytes % 4 : 0;
  blocks->padded_row = row_bytes + blocks->pad;
  blocks->pad_code_length = 0;
  // The run-length code of the pad is the same for each row: one zero byte gives 00 00, three give
  // FE 00.
  if (blocks->compression == kRmCompressRunLength && blocks->pad) {
    const BYTE zeros[3] = {0, 0, 0};
    blocks->pad_code_length = RmPackBits(blocks->pad_code, zeros, blocks->pad);
  }
  // A block holds at most 350000 bytes (at least one row).
  const unsigned long long whole = static_cast<unsigned long long>(rows) * blocks->padded_row;
  blocks->block_rows = rows;
  // Blocks hold whole rows only: at 1004 bytes to a padded row, 348 rows fit (349392 bytes).
  if (whole > kRmImageBlockLimit) blocks->block_rows = std::max<DWORD>(1, kRmImageBlockLimit / blocks->padded_row);
  const SIZE_T reserved = std::max<SIZE_T>(static_cast<SIZE_T>(blocks->block_rows) * blocks->padded_row,
                                           whole > kRmImageBlockLimit ? kRmImageBlockLimit : 0);
  BYTE* seed = nullptr;
  blocks->raw = static_cast<BYTE*>(RmAllocLocked(reserved));
  if (!blocks->raw) return 0;
  SIZE_T capacity = 0;
  if (blocks->compression == kRmCompressDeltaRow) {
    // Leaves room for code that grows beyond the rows; a block that needs still more is refused by
    // PackBlock and goes out raw.
    capacity = 3 * static_cast<SIZE_T>(blocks->block_rows) + reserved * 12 / 10;
    seed = static_cast<BYTE*>(RmAllocLocked(row_bytes));
  } else if (blocks->compression == kRmCompressRunLength) {
    capacity = reserved * 15 / 10;
  } else {
    blocks->compression = kRmCompressNone;
  }
  if (capacity) blocks->packed = static_cast<BYTE*>(RmAllocLocked(capacity));
  // Without memory for packing the image is still sent, unpacked.
  if (capacity && (!blocks->packed || (blocks->compression == kRmCompressDeltaRow && !seed)))
    blocks->compression = kRmCompressNone;
  if (capacity > 0xFFFFFFFFu) blocks->compression = kRmCompressNone;

  int answer = 1;
  bool first = true;
  for (blocks->start_line = 0; blocks->start_line < rows;) {
    const DWORD count = std::min(blocks->block_rows, rows - blocks->start_line);
    const BYTE* source = data + static_cast<SIZE_T>(blocks->start_line) * row_bytes;
    for (DWORD r = 0; r < count; ++r) {
      BYTE* out = blocks->raw + static_cast<SIZE_T>(r) * blocks->padded_row;
      std::memcpy(out, source + static_cast<SIZE_T>(r) * row_bytes, row_bytes);
      std::memset(out + row_bytes, 0, blocks->pad);
    }
    blocks->raw_bytes = count * blocks->padded_row;
    BYTE mode = kRmXlNoCompression;
    const BYTE* out = blocks->raw;
    DWORD length = blocks->raw_bytes;
    if (blocks->compression != kRmCompressNone) {
      const bool fits = PackBlock(blocks, source, row_bytes, count, static_cast<DWORD>(capacity), seed);
      // Only the first block can switch packing off. A later one that does not fit goes out raw on
      // its own, and the next is tried again.
      if (first && (!fits || blocks->packed_bytes >= blocks->raw_bytes)) {
        blocks->compression = kRmCompressNone;  // it does not pay: none for the whole image
      } else if (fits) {
        mode = blocks->compression == kRmCompressDeltaRow ? kRmXlDeltaRowCompression : kRmXlRleCompression;
        out = blocks->packed;
        length = blocks->packed_bytes;
      }
    }
    // The operator announces the number of bytes, which have to follow in full; a failure of
    // either ends the image and the answer is 0.
    if (RmXlReadImage(pdev, static_cast<WORD>(blocks->start_line), static_cast<WORD>(count), mode, kRmXlDefaultPadBytes,
                      length) != 0 ||
        RmStreamWriteBytes(pdev, length, out) != static_cast<int>(length)) {
      answer = 0;
      break;
    }
    blocks->start_line += count;
    first = false;
  }
  FreeBlockBuffers(blocks, &seed);
  return answer;
}

// --- JPEG ------------------------------------------------------------------------

bool RmJpegEligible(const RmImageDescription* description, DWORD block_bytes, DWORD* code) {
  // The first test that fails gives the code. Indexed grey passes because RmWriteJpegImage turns
  // it into direct grey before compressing.
  DWORD answer = kRmJpegYes;
  if (!description) {
    answer = kRmJpegBadArguments;
  } else if (description->source_kind != kRmImageFromSurface) {
    answer = kRmJpegNoSurface;
  } else if (block_bytes < kRmJpegMinimumBytes) {
    answer = kRmJpegTooSmall;
  } else if (description->bits_per_component != 8 ||
             (description->color_type != kRmImageRgb && description->color_type != kRmImageGrey &&
              description->color_type != kRmImageIndexedGrey)) {
    answer = kRmJpegWrongFormat;
  }
  if (code) *code = answer;
  return answer == kRmJpegYes;
}

int RmJpegCompress(RmWorkFile* file, BYTE color_type, DWORD bits_per_pixel, DWORD width, DWORD rows, BYTE* state,
                   DWORD* length, BYTE* buffer) {
  if (!file || !state || !length || !buffer) return kRmJpegArguments;
  DWORD compressed = 0;
  // On entry *length is the size of the rows in buffer. The JPEG data later overwrites them, which
  // fits because CompressIntoWorkFile accepts only a result smaller than the rows.
  int answer = CompressIntoWorkFile(file, color_type, bits_per_pixel, width, rows, *length, buffer, &compressed);
  if (answer == kRmJpegDone) answer = ReadBack(file, buffer, compressed);
  // Neither *length nor *state has changed up to here, so they still describe the uncompressed
  // rows after a failure.
  if (answer != kRmJpegDone) return answer;
  *length = compressed;
  *state = kRmImageWrittenJpeg;
  return kRmJpegDone;
}

// An answer of 1 does not mean that the image was sent: it is also given when JPEG is off,
// unsuitable or failed. The caller has to look at description->state, and once that says JPEG, at
// blocks->write_failed. 0 is kept for bad arguments.
int RmWriteJpegImage(RmPDEV* pdev, RmImageDescription* description, RmImageBlocks* blocks, const BYTE* rows) {
  if (!RmIsValidPdev(pdev) || !description || !blocks || !rows) return 0;
  if (RmImageMode(pdev) != kRmImageModeJpeg || !pdev->image) return 1;
  RmImageContext* context = pdev->image;
  const DWORD components = description->color_type == kRmImageRgb ? 3 : 1;
  const DWORD row_bytes = (description->bits_per_component * description->width * components + 7) / 8;
  const DWORD total = row_bytes * description->height;
  DWORD code = 0;
  if (!RmJpegEligible(description, total, &code)) return 1;
  const BYTE* pixels = rows;
  BYTE color_type = description->color_type;
  if (color_type == kRmImageIndexedGrey) {
    // Indexed grey goes out as direct grey: each index through its palette.
    BYTE* grey = RmKeptBuffer(&context->jpeg_rows, total);
    if (!grey) return 1;
    // An index outside the palette, or a missing palette, gives 0 instead of a read past its end.
    for (DWORD i = 0; i < total; ++i)
      grey[i] = description->palette && rows[i] < description->palette_count ? description->palette[rows[i]] : 0;
    pixels = grey;
    color_type = kRmImageGrey;
  }
  DWORD length = 0;
  int answer = CompressIntoWorkFile(&context->file, color_type, components * 8, description->width, description->height,
                                    total, pixels, &length);
  BYTE* data = answer == kRmJpegDone ? RmKeptBuffer(&context->jpeg_data, length) : nullptr;
  if (answer == kRmJpegDone) answer = data ? ReadBack(&context->file, data, length) : kRmJpegArguments;
  // The pixels may point into this buffer, so it is trimmed only after the compression has read
  // them.
  RmTrimKeptBuffer(&context->jpeg_rows);
  if (answer != kRmJpegDone) return 1;
  // Set before the operators go out: once part of the image is in the stream it cannot be sent
  // another way, so a failing write is reported through write_failed instead.
  description->state = kRmImageWrittenJpeg;
  const RmPointL cursor{static_cast<LONG>(description->x), static_cast<LONG>(description->y)};
  const bool written = RmXlSetCursor(pdev, cursor) == 0 &&
                       RmXlSetColorSpace(pdev, color_type == kRmImageRgb ? kColourSpaceRgb : kColourSpaceGrey) == 0 &&
                       RmXlBeginImage(pdev, kRmXlDirectPixel, kRmXl8Bit, description->width, description->height,
                                      static_cast<WORD>(description->destination_width),
                                      static_cast<WORD>(description->destination_height)) == 0 &&
                       RmXlReadImage(pdev, 0, description->height, kRmXlJpegCompression, 3, length) == 0 &&
                       RmStreamWriteBytes(pdev, length, data) == static_cast<int>(length);
  if (!written) blocks->write_failed = 1;
  RmTrimKeptBuffer(&context->jpeg_data);
  return 1;
}
