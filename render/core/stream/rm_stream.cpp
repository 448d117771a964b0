/*
 * Buffers the render core's output and sends it to a printer, a file or the work file of stored
 * pages, depending on the stream's mode. The writers encode PCL XL values, attributes and
 * operators as little-endian bytes and pass them through Put, which flushes when the buffer is
 * full. PCL XL puts a value before the attribute that names it and the operator last, so the order
 * of the calls is the order of the syntax. A stream is created closed and accepts bytes only once
 * a target is set.
 */
#include "render/core/stream/rm_stream.h"

#include <cstring>
#include <limits>
#include <string>

#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_base.h"
#include "render/core/rm_output.h"

namespace {

// The failure box of a file write: the stream's text, caption 4121 (cut to
// `caption_chars` characters).
void ShowFileFailure(const RmOutputStream* stream, int caption_chars) {
  // Both texts start empty, so the box still appears when no string module is set or a string
  // cannot be loaded.
  WCHAR text[256] = {};
  WCHAR caption[256] = {};
  if (stream->string_module) {
    if (stream->message_id) LoadStringW(stream->string_module, stream->message_id, text, 256);
    // LoadStringW counts the terminator in its limit, hence the extra one; caption_chars may be at
    // most 255 to stay within the buffer.
    LoadStringW(stream->string_module, kRmStringWriteFailCaption, caption, caption_chars + 1);
  }
  MessageBoxW(GetActiveWindow(), text, caption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

// Writes bytes straight to the target, unbuffered.
bool WriteDirect(RmOutputStream* stream, DWORD count, const void* bytes) {
  switch (stream->mode) {
    case kRmStreamStoredPage:
      return RmStreamWriteWorkFile(stream, count, bytes) == 0;
    case kRmStreamPrinter: {
      DWORD written = 0;
      return RmWritePrinter(stream->printer, bytes, count, &written) && written == count;
    }
    case kRmStreamFile: {
      DWORD written = 0;
      if (stream->file == INVALID_HANDLE_VALUE || !RmWriteFile(stream->file, bytes, count, &written)) {
        ShowFileFailure(stream, 31);
        return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// The buffered write behind every writer: 0 or -1.
int Put(RmOutputStream* stream, DWORD count, const void* bytes) {
  // An invalid device reaches this point as a null stream, so the writers that pass StreamOf's
  // result need no check of their own.
  if (!stream || stream->mode == kRmStreamClosed || stream->mode > kRmStreamFile || (!bytes && count)) return -1;
  if (count == 0) return 0;
  if (stream->fill + count <= kRmStreamBufferSize) {
    std::memcpy(stream->buffer + stream->fill, bytes, count);
    stream->fill += count;
    return 0;
  }
  // Bytes that do not fit are not split: the buffer is emptied first to keep the order, then the
  // new bytes go out directly, even a single one. They are sent even after a failed flush, and
  // either failure gives -1.
  const int flushed = RmStreamFlush(stream);
  const bool direct = WriteDirect(stream, count, bytes);
  return flushed != 0 || !direct ? -1 : 0;
}

RmOutputStream* StreamOf(RmPDEV* pdev) { return RmIsValidPdev(pdev) ? pdev->stream : nullptr; }

int PutBytes(RmPDEV* pdev, DWORD count, const void* bytes) { return Put(StreamOf(pdev), count, bytes); }

// Low byte first whatever the machine's own order: 0x1234 becomes 34 12.
void Le16(BYTE* out, WORD value) {
  out[0] = static_cast<BYTE>(value);
  out[1] = static_cast<BYTE>(value >> 8);
}
void Le32(BYTE* out, DWORD value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
}
// Copies the bit pattern instead of converting the number: 1.0f gives 0x3F800000, which Le32
// writes as 00 00 80 3F.
DWORD FloatBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// The length of an array: ubyte below 256, else uint16.
int PutArrayLength(RmPDEV* pdev, WORD count) {
  // The length is itself a tagged value, so 255 takes two bytes and 256 takes three.
  return count < 256 ? RmXlPutUByte(pdev, static_cast<BYTE>(count)) : RmXlPutUInt16(pdev, count);
}

int PutTagged(RmPDEV* pdev, BYTE tag, const BYTE* bytes, DWORD count) {
  if (RmStreamPutByte(pdev, tag) != 0) return -1;
  return PutBytes(pdev, count, bytes);
}

// The values of an array, two little-endian bytes each, as a write of one
// value at a time leaves them: when they all fit in the buffer they go
// straight into it, else one value at a time (where the buffer fills, flushes
// and fails as it does for single values).
template <typename Word>
int PutWords(RmPDEV* pdev, WORD count, const Word* values) {
  RmOutputStream* stream = StreamOf(pdev);
  const DWORD size = 2u * count;
  if (stream && stream->mode != kRmStreamClosed && stream->mode <= kRmStreamFile &&
      stream->fill + size <= kRmStreamBufferSize) {
    BYTE* out = stream->buffer + stream->fill;
    // The cast keeps the bit pattern of signed values, so -1 is written as FF FF.
    for (WORD i = 0; i < count; ++i) Le16(out + 2 * i, static_cast<WORD>(values[i]));
    stream->fill += size;
    return 0;
  }
  for (WORD i = 0; i < count; ++i)
    if (RmStreamPutUInt16(pdev, static_cast<WORD>(values[i])) != 0) return -1;
  return 0;
}

constexpr char kMacroName[] = "MACRO";

}  // namespace

int RmCreateOutputStream(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  // A stream from an earlier call is released first, so a device owns at most one.
  RmFreeOutputStream(pdev);
  auto* stream = static_cast<RmOutputStream*>(RmAlloc(sizeof(RmOutputStream)));
  if (!stream) return -1;
  stream->printer = nullptr;
  stream->mode = kRmStreamClosed;
  stream->message_id = 0;
  stream->string_module = RmGetResourceModule();
  stream->file = INVALID_HANDLE_VALUE;
  // The device owns the stream before the initialisation runs, so RmFreeOutputStream can release
  // it even if that fails.
  pdev->stream = stream;
  return RmStreamInit(stream);
}

// Does not flush: bytes still in the buffer are lost unless the stream was closed before. The
// printer handle is not closed here, as the stream only borrows it.
void RmFreeOutputStream(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return;
  RmOutputStream* stream = pdev->stream;
  if (stream->file != INVALID_HANDLE_VALUE) CloseHandle(stream->file);
  RmGrowTableFree(&stream->page_info);
  RmGrowTableFree(&stream->page_index);
  RmWorkFileDelete(&stream->work_file);
  RmFree(stream);
  pdev->stream = nullptr;
}

// Starts with an empty buffer, so anything not yet flushed is dropped. The handle must stay valid
// until RmStreamClose forgets it.
int RmStreamAttachPrinter(RmOutputStream* stream, HANDLE printer) {
  if (!stream || !printer) return -1;
  stream->printer = printer;
  stream->fill = 0;
  stream->mode = kRmStreamPrinter;
  stream->target_offset = 0;
  return 0;
}

// Resets only the stored-page side of the stream; mode, printer, file and buffer stay as they are.
int RmStreamInit(RmOutputStream* stream) {
  if (!stream) return -1;
  stream->first_stored_page = 0;
  stream->stored_page_count = 0;
  RmGrowTableFree(&stream->page_info);
  RmGrowTableFree(&stream->page_index);
  return RmWorkFileInit(&stream->work_file, 0, stream->string_module);
}

int RmStreamSetMode(RmOutputStream* stream, WORD mode) {
  if (!stream || stream->mode > kRmStreamFile || mode > kRmStreamFile) return -1;
  // The flush runs under the old mode, so buffered bytes still reach the old target. The mode
  // changes even if it fails, so -1 does not mean that the old mode is kept; leaving the closed
  // mode gives -1 for that reason.
  const int flushed = RmStreamFlush(stream);
  stream->mode = mode;
  return flushed;
}

// Redirects the stream to a file while the printer stays attached, so RmStreamCloseFile can return
// to it. On failure the mode is left alone.
int RmStreamOpenFile(RmOutputStream* stream, const WCHAR* path) {
  if (!stream || !path) return -1;
  const HANDLE file = RmCreateFile(path, kRmFileCreateAlways);
  if (file == INVALID_HANDLE_VALUE) {
    stream->file = INVALID_HANDLE_VALUE;
    return -1;
  }
  if (RmSeekFile(file) < 0) {
    CloseHandle(file);
    stream->file = INVALID_HANDLE_VALUE;
    return -1;
  }
  stream->file = file;
  return RmStreamSetMode(stream, kRmStreamFile);
}

int RmStreamCloseFile(RmOutputStream* stream) {
  if (!stream || stream->file == INVALID_HANDLE_VALUE) return -1;
  // Needs the handle and the file mode, so it has to come before the switch back to the printer
  // and before CloseHandle.
  int result = RmStreamFlush(stream);
  if (RmSeekFile(stream->file) < 0) result = -1;
  result |= RmStreamSetMode(stream, kRmStreamPrinter);
  const BOOL closed = CloseHandle(stream->file);
  // Forgotten even when closing failed, so the handle is not closed a second time by
  // RmFreeOutputStream.
  stream->file = INVALID_HANDLE_VALUE;
  return closed ? result : -1;
}

int RmStreamClose(RmOutputStream* stream) {
  if (!stream) return -1;
  // Closing the file first writes out its last bytes and puts the stream in printer mode, so the
  // flush below finds an empty buffer.
  if (stream->mode == kRmStreamFile) RmStreamCloseFile(stream);
  const int flushed = RmStreamFlush(stream);
  const bool had_printer = stream->printer != nullptr;
  stream->printer = nullptr;
  stream->mode = kRmStreamClosed;
  // Without an attached printer the result is -1, although the stream is closed all the same.
  return had_printer ? flushed : -1;
}

int RmStreamFlush(RmOutputStream* stream) {
  if (!stream || stream->mode == kRmStreamClosed || stream->mode > kRmStreamFile) return -1;
  if (stream->fill == 0) return 0;
  const DWORD fill = stream->fill;
  int result = 0;
  switch (stream->mode) {
    case kRmStreamStoredPage:
      result = RmStreamWriteWorkFile(stream, fill, stream->buffer);
      break;
    case kRmStreamPrinter: {
      DWORD written = 0;
      // A short write counts as a failure too, as the rest is not sent again.
      if (!RmWritePrinter(stream->printer, stream->buffer, fill, &written) || written != fill) result = -1;
      stream->target_offset += fill;
      break;
    }
    default: {
      DWORD written = 0;
      // With no open file written stays 0, which differs from fill and so takes the same failure
      // branch as a short write.
      if (stream->file != INVALID_HANDLE_VALUE) RmWriteFile(stream->file, stream->buffer, fill, &written);
      if (written != fill) {
        ShowFileFailure(stream, 255);
        result = -1;
      }
      break;
    }
  }
  // The bytes are gone whatever happened.
  stream->fill = 0;
  return result;
}

// Gives the byte count on success, unlike the Put functions, which give 0. Counts above the int
// range are refused because the result could not express them. A count of 0 succeeds even without
// a stream.
int RmStreamWrite(RmOutputStream* stream, DWORD count, const void* bytes) {
  if (count == 0) return 0;
  if (!stream || stream->mode == kRmStreamClosed || !bytes) return -1;
  if (count > static_cast<DWORD>(std::numeric_limits<int>::max())) return -1;
  return Put(stream, count, bytes) == 0 ? static_cast<int>(count) : -1;
}

int RmStreamWriteWorkFile(RmOutputStream* stream, DWORD count, const void* bytes) {
  if (!stream || !RmWorkFileIsOpen(&stream->work_file)) return -1;
  // Reading a stored page moves the file position, so each write goes to the end explicitly.
  if (RmWorkFileSeekEnd(&stream->work_file) < 0) return -1;
  return RmWorkFileWrite(&stream->work_file, bytes, count) == static_cast<int>(count) ? 0 : -1;
}

int RmStreamPutByte(RmPDEV* pdev, BYTE value) { return PutBytes(pdev, 1, &value); }

int RmStreamPutUInt16(RmPDEV* pdev, WORD value) {
  BYTE bytes[2];
  Le16(bytes, value);
  return PutBytes(pdev, 2, bytes);
}

int RmStreamPutUInt32(RmPDEV* pdev, DWORD value) {
  BYTE bytes[4];
  Le32(bytes, value);
  return PutBytes(pdev, 4, bytes);
}

int RmStreamPutReal32(RmPDEV* pdev, float value) { return RmStreamPutUInt32(pdev, FloatBits(value)); }

int RmStreamWriteBytes(RmPDEV* pdev, DWORD count, const void* bytes) {
  return RmStreamWrite(StreamOf(pdev), count, bytes);
}

// An attribute ID below 256 takes two bytes, a larger one three. It must directly follow the value
// it names.
int RmXlPutAttrId(RmPDEV* pdev, WORD id) {
  if (id < 256) {
    const BYTE bytes[2] = {rmxl::tag::kAttrUByte, static_cast<BYTE>(id)};
    return PutBytes(pdev, 2, bytes);
  }
  BYTE bytes[3] = {rmxl::tag::kAttrUInt16};
  Le16(bytes + 1, id);
  return PutBytes(pdev, 3, bytes);
}

int RmXlPutUByte(RmPDEV* pdev, BYTE value) {
  const BYTE bytes[2] = {rmxl::tag::kUByte, value};
  return PutBytes(pdev, 2, bytes);
}

int RmXlPutUByteXY(RmPDEV* pdev, BYTE x, BYTE y) {
  const BYTE bytes[3] = {rmxl::tag::kUByteXy, x, y};
  return PutBytes(pdev, 3, bytes);
}

int RmXlPutUByteBox(RmPDEV* pdev, BYTE a, BYTE b, BYTE c, BYTE d) {
  const BYTE bytes[5] = {rmxl::tag::kUByteBox, a, b, c, d};
  return PutBytes(pdev, 5, bytes);
}

// Writes the tag, the tagged length and then the raw bytes as separate writes, so after -1 part of
// the array may already be in the stream.
int RmXlPutUByteArray(RmPDEV* pdev, WORD count, const BYTE* bytes) {
  if (!bytes && count) return -1;
  if (RmStreamPutByte(pdev, rmxl::tag::kUByteArray) != 0 || PutArrayLength(pdev, count) != 0) return -1;
  return PutBytes(pdev, count, bytes);
}

int RmXlPutUInt16(RmPDEV* pdev, WORD value) {
  BYTE bytes[3] = {rmxl::tag::kUInt16};
  Le16(bytes + 1, value);
  return PutBytes(pdev, 3, bytes);
}

int RmXlPutUInt16XY(RmPDEV* pdev, WORD x, WORD y) {
  BYTE bytes[5] = {rmxl::tag::kUInt16Xy};
  Le16(bytes + 1, x);
  Le16(bytes + 3, y);
  return PutBytes(pdev, 5, bytes);
}

int RmXlPutUInt16Array(RmPDEV* pdev, WORD count, const WORD* values) {
  if (!values && count) return -1;
  if (RmStreamPutByte(pdev, rmxl::tag::kUInt16Array) != 0 || PutArrayLength(pdev, count) != 0) return -1;
  return PutWords(pdev, count, values);
}

int RmXlPutSInt16(RmPDEV* pdev, SHORT value) {
  BYTE bytes[3] = {rmxl::tag::kSInt16};
  // The cast to WORD keeps the two's complement bits, so -2 is written as FE FF.
  Le16(bytes + 1, static_cast<WORD>(value));
  return PutBytes(pdev, 3, bytes);
}

int RmXlPutSInt16XY(RmPDEV* pdev, SHORT x, SHORT y) {
  BYTE bytes[5] = {rmxl::tag::kSInt16Xy};
  Le16(bytes + 1, static_cast<WORD>(x));
  Le16(bytes + 3, static_cast<WORD>(y));
  return PutBytes(pdev, 5, bytes);
}

int RmXlPutSInt16Array(RmPDEV* pdev, WORD count, const SHORT* values) {
  if (!values && count) return -1;
  if (RmStreamPutByte(pdev, rmxl::tag::kSInt16Array) != 0 || PutArrayLength(pdev, count) != 0) return -1;
  return PutWords(pdev, count, values);
}

int RmXlPutReal32(RmPDEV* pdev, float value) {
  BYTE bytes[5] = {rmxl::tag::kReal32};
  Le32(bytes + 1, FloatBits(value));
  return PutBytes(pdev, 5, bytes);
}

int RmXlPutReal32XY(RmPDEV* pdev, float x, float y) {
  BYTE bytes[9] = {rmxl::tag::kReal32Xy};
  Le32(bytes + 1, FloatBits(x));
  Le32(bytes + 5, FloatBits(y));
  return PutBytes(pdev, 9, bytes);
}

int RmXlPutBox(RmPDEV* pdev, LONG a, LONG b, LONG c, LONG d) {
  // Each coordinate is cut to its low 16 bits. A negative one becomes 32768 or more and so selects
  // the signed 16-bit form below.
  const WORD values[4] = {static_cast<WORD>(a), static_cast<WORD>(b), static_cast<WORD>(c), static_cast<WORD>(d)};
  // The short form needs all four values below 256: 0, 0, 200, 100 takes 5 bytes, while 0, 0, 300,
  // 100 takes 9.
  if (values[0] < 256 && values[1] < 256 && values[2] < 256 && values[3] < 256)
    return RmXlPutUByteBox(pdev, static_cast<BYTE>(values[0]), static_cast<BYTE>(values[1]),
                           static_cast<BYTE>(values[2]), static_cast<BYTE>(values[3]));
  BYTE bytes[9] = {rmxl::tag::kSInt16Box};
  for (int i = 0; i < 4; ++i) Le16(bytes + 1 + 2 * i, values[i]);
  return PutBytes(pdev, 9, bytes);
}

int RmXlPutDataLength(RmPDEV* pdev, DWORD count) {
  // 255 bytes are announced in two bytes, the tag and FF; 256 needs five, the tag and 00 01 00 00.
  if (count >= 256) {
    BYTE bytes[5] = {rmxl::tag::kDataLength};
    Le32(bytes + 1, count);
    return PutBytes(pdev, 5, bytes);
  }
  const BYTE bytes[2] = {rmxl::tag::kDataLengthByte, static_cast<BYTE>(count)};
  return PutBytes(pdev, 2, bytes);
}

int RmXlPutEmbeddedData(RmPDEV* pdev, DWORD count, const void* bytes) {
  if (!bytes && count) return -1;
  if (RmXlPutDataLength(pdev, count) != 0) return -1;
  // RmStreamWriteBytes returns a count, which is turned into the 0 or -1 of the other writers.
  // With count 0 only the length is written.
  return RmStreamWriteBytes(pdev, count, bytes) < 0 ? -1 : 0;
}

int RmXlComment(RmPDEV* pdev, const char* text) {
  if (!text) return -1;
  const std::size_t length = std::strlen(text);
  // The array length is at most 16 bits wide. The terminator of the text is not sent.
  if (length > 0xFFFF) return -1;
  if (RmXlPutUByteArray(pdev, static_cast<WORD>(length), reinterpret_cast<const BYTE*>(text)) != 0) return -1;
  if (RmXlPutAttrId(pdev, rmxl::attr::kCommentData) != 0) return -1;
  return RmStreamPutByte(pdev, rmxl::op::kComment);
}

int RmXlBeginPage(RmPDEV* pdev, SHORT source, SHORT size, float width, float height) {
  if (RmXlPutUByte(pdev, 0) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kOrientation) != 0) return -1;
  // A negative source leaves the attribute out of the page header altogether.
  if (source >= 0) {
    if (RmXlPutUByte(pdev, static_cast<BYTE>(source)) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kMediaSource) != 0)
      return -1;
  }
  // A size code of 0 or more is sent as it is, and width and height are ignored; a negative one
  // sends width and height as a custom size with unit code 1.
  if (size >= 0) {
    if (RmXlPutUByte(pdev, static_cast<BYTE>(size)) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kMediaSize) != 0) return -1;
  } else {
    if (RmXlPutReal32XY(pdev, width, height) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kCustomMediaSize) != 0) return -1;
    if (RmXlPutUByte(pdev, 1) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kCustomMediaSizeUnits) != 0) return -1;
  }
  return RmStreamPutByte(pdev, rmxl::op::kBeginPage);
}

int RmXlPutMacroName(RmPDEV* pdev, WORD count) {
  // The bytes come from the constant name, so a count above its 5 characters would read past it.
  if (count > sizeof(kMacroName) - 1) return -1;
  // The length is written as a 16-bit value even though it is small, unlike PutArrayLength, which
  // would use the one-byte form. A count of 5 gives the length bytes 05 00.
  BYTE bytes[4] = {rmxl::tag::kUByteArray, rmxl::tag::kUInt16};
  Le16(bytes + 2, count);
  if (PutBytes(pdev, 4, bytes) != 0) return -1;
  return PutBytes(pdev, count, kMacroName);
}

// Opens the definition of a stream under the fixed name. RmXlExecMacro must send the same name to
// run it, and both take it from RmXlPutMacroName.
int RmXlBeginMacro(RmPDEV* pdev) {
  if (RmXlPutMacroName(pdev, 5) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kStreamName) != 0) return -1;
  return RmStreamPutByte(pdev, rmxl::op::kBeginStream);
}

// Announces how many bytes of the macro follow; the bytes themselves are the caller's to send
// next.
int RmXlReadMacro(RmPDEV* pdev, DWORD count) {
  BYTE bytes[4];
  Le32(bytes, count);
  if (PutTagged(pdev, rmxl::tag::kUInt32, bytes, 4) != 0) return -1;
  if (RmXlPutAttrId(pdev, rmxl::attr::kStreamDataLength) != 0) return -1;
  return RmStreamPutByte(pdev, rmxl::op::kReadStream);
}

int RmXlExecMacro(RmPDEV* pdev) {
  if (RmXlPutMacroName(pdev, 5) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kStreamName) != 0) return -1;
  return RmStreamPutByte(pdev, rmxl::op::kExecStream);
}

int RmPassThroughEscape(RmPDEV* pdev, DWORD input_size, const BYTE* input) {
  // The size test also protects the subtraction below, which would wrap for a size under 2.
  if (!StreamOf(pdev) || !input || input_size < 2) return -1;
  // The input starts with a little-endian byte count. With 05 00 in front, an input of 7 bytes
  // sends 5 and returns 5, while one of 6 bytes is refused; bytes beyond the count are ignored.
  const DWORD count = static_cast<DWORD>(input[0] | (input[1] << 8));
  if (count < 1 || count > input_size - 2) return -1;
  // Uses the four-byte length form even for short data, unlike RmXlPutDataLength, which gives the
  // header a fixed size of 6 bytes.
  BYTE header[6] = {rmxl::op::kPassThrough, rmxl::tag::kDataLength};
  Le32(header + 2, count);
  if (PutBytes(pdev, 6, header) != 0) return -1;
  return RmStreamWriteBytes(pdev, count, input + 2) == static_cast<int>(count) ? static_cast<int>(count) : -1;
}

// Changes only the cached state and writes nothing to the stream. An invalid device is skipped and
// also returns 0.
int RmResetGraphicsState(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return 0;
  RmGraphicsStateCache& cache = pdev->gstate;
  cache.color_space = 255;
  cache.palette_length = 0;
  for (RmSourceCache* source : {&cache.brush, &cache.pen}) {
    // The unknown kind is what invalidates the colour, since 0, 0, 0 on its own would be an
    // ordinary black.
    source->kind = kRmSourceUnknown;
    source->pattern_color_space = 255;
    source->pattern_palette_length = 0;
    source->red = source->green = source->blue = 0;
  }
  cache.clip_kind = kRmClipUnknown;
  cache.clip_mode = 255;
  cache.fill_mode = 255;
  cache.miter_word = -1;
  cache.miter_float = -1.0f;
  cache.line_cap = 255;
  cache.line_join = 255;
  cache.dash_count = -1;
  cache.pen_width = -1;
  cache.pattern_tx_mode = 255;
  cache.source_tx_mode = 255;
  // A ROP3 code fits in one byte, so 0xFFFF cannot equal a real one.
  cache.rop3 = 0xFFFF;
  RmResetTextState(&pdev->text);
  return 0;
}
