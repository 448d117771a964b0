/*
 * Copies a PCL XL form file into the output stream as a macro, checking its tokens and rescaling
 * page origin and scale on the way, and opens the file when a form is recorded. FormReader
 * supplies the bytes, ReadForm splits them into tokens for FormSink, and Conversion adjusts values
 * in between. RmMeasureFormOverlay has to run first: it reads the file without writing, because
 * the macro announces its length before its data, and the define, redefine and execute calls rely
 * on that measure. RmWriteFormInfo writes the resolution and colour mode comments that Conversion
 * looks for.
 */
#include "render/core/forms/rm_form_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/user.h"
#include "platform/window.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_base.h"
#include "render/core/rm_output.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr DWORD kBlock = 4096;
constexpr WORD kIdResolutionX = 20;
constexpr WORD kIdResolutionY = 21;
constexpr DWORD kCommentMax = 32;

// The file read in blocks of 4096 bytes, with what is left of the last
// block kept in front so that a token can be looked at across a boundary.
class FormReader {
 public:
  explicit FormReader(HANDLE file) : file_(file), buffer_(2 * kBlock) {}

  // At least n bytes (n <= 4096) are ready; false at the end of the file.
  bool Ensure(DWORD n) {
    // Fewer than n bytes, so fewer than 4096, are left when the remainder moves to the front, and
    // the two-block buffer has room for another whole block behind it. A pointer from an earlier
    // Peek no longer fits after this move.
    while (end_ - pos_ < n && !eof_) {
      if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
      }
      DWORD got = 0;
      if (!RmReadFile(file_, buffer_.data() + end_, kBlock, &got)) got = 0;
      if (got < kBlock) eof_ = true;
      end_ += got;
    }
    return end_ - pos_ >= n;
  }
  const BYTE* Peek() const { return buffer_.data() + pos_; }
  DWORD Ready() const { return end_ - pos_; }
  void Skip(DWORD n) { pos_ += n; }
  // Everything in the file was consumed.
  bool Done() { return !Ensure(1); }

 private:
  HANDLE file_;
  std::vector<BYTE> buffer_;
  DWORD pos_ = 0, end_ = 0;
  bool eof_ = false;
};

// Where the copied bytes go: nowhere (a measure), or the stream up to a limit.
class FormSink {
 public:
  FormSink(RmPDEV* pdev, DWORD limit) : pdev_(pdev), limit_(limit) {}
  // False once the stream refused a byte or the limit is reached.
  bool Write(const BYTE* bytes, DWORD count) {
    // Without a device nothing is counted either: written() stays 0, and the size of a measure
    // comes from RunForm.
    if (!pdev_) return true;
    if (failed_ || full_) return false;
    // With a limit of 100 and 98 bytes written, a write of 5 sends 2, marks the sink full and
    // returns false. A write that ends exactly on the limit still returns true, and the next one
    // stops. written_ never passes limit_, so the subtraction cannot wrap.
    if (count > limit_ - written_) {
      count = limit_ - written_;
      full_ = true;
    }
    if (count && RmStreamWriteBytes(pdev_, count, bytes) != static_cast<int>(count)) {
      failed_ = true;
      return false;
    }
    written_ += count;
    return !full_;
  }
  DWORD written() const { return written_; }
  bool failed() const { return failed_; }

 private:
  RmPDEV* pdev_;
  DWORD limit_;
  DWORD written_ = 0;
  bool failed_ = false;
  bool full_ = false;
};

// The sizes of one token's tag.
enum class TokenClass { kHeader, kOperator, kValue, kArray, kEmbedded, kInvalid };

// The size is the length of the value for kValue, of one element for kArray and of the length
// field for kEmbedded; it stays 0 for the other classes.
TokenClass Classify(BYTE tag, DWORD* size) {
  *size = 0;
  if (tag >= 0x27 && tag <= 0x29) return TokenClass::kHeader;
  if ((tag >= 0x41 && tag <= 0xB9) || tag == 0xFF) return TokenClass::kOperator;
  switch (tag) {
    case 0xC0:
      *size = 1;
      return TokenClass::kValue;
    case 0xC1:
    case 0xC3:
      *size = 2;
      return TokenClass::kValue;
    case 0xC2:
    case 0xC4:
    case 0xC5:
      *size = 4;
      return TokenClass::kValue;
    // The 0xD0 group holds two values and the 0xE0 group four, so their sizes are two and four
    // times those of the 0xC0 group.
    case 0xD0:
      *size = 2;
      return TokenClass::kValue;
    case 0xD1:
    case 0xD3:
      *size = 4;
      return TokenClass::kValue;
    case 0xD2:
    case 0xD4:
    case 0xD5:
      *size = 8;
      return TokenClass::kValue;
    case 0xE0:
      *size = 4;
      return TokenClass::kValue;
    case 0xE1:
    case 0xE3:
      *size = 8;
      return TokenClass::kValue;
    case 0xE2:
    case 0xE4:
    case 0xE5:
      *size = 16;
      return TokenClass::kValue;
    case 0xC8:
      *size = 1;
      return TokenClass::kArray;
    case 0xC9:
    case 0xCB:
      *size = 2;
      return TokenClass::kArray;
    case 0xCA:
    case 0xCC:
    case 0xCD:
      *size = 4;
      return TokenClass::kArray;
    case 0xFA:
      *size = 4;
      return TokenClass::kEmbedded;
    case 0xFB:
      *size = 1;
      return TokenClass::kEmbedded;
    default:
      return TokenClass::kInvalid;
  }
}

// Lowest byte first: the bytes 0x58 0x02 give 0x0258, which is 600. The callers pass a size of 4
// at most, the width of the result.
DWORD ReadLe(const BYTE* p, DWORD size) {
  DWORD v = 0;
  for (DWORD i = 0; i < size; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
  return v;
}
void WriteLe16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

// The decimal number of a comment after its key; 0 when there is none or it
// does not fit 16 bits.
DWORD CommentNumber(const BYTE* text, DWORD length, DWORD start) {
  DWORD value = 0, digits = 0;
  for (DWORD i = start; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so the loop stops long before a DWORD could overflow: 65535 passes,
    // 65536 gives 0.
    if (value > 0xFFFF) return 0;
  }
  return digits ? value : 0;
}

// Collects the form's resolution and colour mode from its comments and applies the resolution to
// the tokens that follow. An origin or scale that comes before both FormReso comments passes
// unchanged, as it does when a target resolution is 0.
struct Conversion {
  DWORD form_x = 0, form_y = 0, color_mode = 0;
  LONG target_x = 0, target_y = 0;

  // x * target / form, rounded half away from zero, kept within sint16.
  static SHORT Origin(SHORT v, LONG target, DWORD form) {
    if (target <= 0 || form == 0) return v;
    const long long n = static_cast<long long>(v) * target;
    const long long half = form / 2;
    // With v = -5, target 600 and form 1200, n is -3000; taking off the half of 600 gives -3600
    // and the division gives -3, where plain truncation of -2.5 would give -2.
    const long long r = (n >= 0 ? n + half : n - half) / static_cast<long long>(form);
    return static_cast<SHORT>(std::clamp<long long>(r, -32768, 32767));
  }
  void PageOrigin(BYTE* data) const {
    if (!form_x || !form_y || target_x <= 0 || target_y <= 0) return;
    WriteLe16(data, static_cast<WORD>(Origin(static_cast<SHORT>(ReadLe(data, 2)), target_x, form_x)));
    WriteLe16(data + 2, static_cast<WORD>(Origin(static_cast<SHORT>(ReadLe(data + 2, 2)), target_y, form_y)));
  }
  void PageScale(BYTE* data) const {
    if (!form_x || !form_y || target_x <= 0 || target_y <= 0) return;
    float x, y;
    std::memcpy(&x, data, 4);
    std::memcpy(&y, data + 4, 4);
    x = static_cast<float>(target_x) * x / static_cast<float>(form_x);
    y = static_cast<float>(target_y) * y / static_cast<float>(form_y);
    std::memcpy(data, &x, 4);
    std::memcpy(data + 4, &y, 4);
  }
  void Comment(const BYTE* text, DWORD length) {
    auto starts = [&](const char* key) { return length >= 10 && std::memcmp(text, key, 10) == 0; };
    if (starts("FormResoX=")) form_x = CommentNumber(text, length, 10);
    if (starts("FormResoY=")) form_y = CommentNumber(text, length, 10);
    if (starts("ColorMode=")) color_mode = CommentNumber(text, length, 10);
  }
};

// Copies `count` bytes of the file through in pieces; false when the file
// ends first or the sink stops.
bool CopyThrough(FormReader& in, FormSink& out, unsigned long long count) {
  while (count) {
    if (!in.Ensure(1)) return false;
    // The piece is whatever is buffered, capped at 4096 bytes, so data of any length passes
    // through without being held whole.
    const DWORD piece = static_cast<DWORD>(std::min<unsigned long long>({count, in.Ready(), kBlock}));
    const bool written = out.Write(in.Peek(), piece);
    in.Skip(piece);
    count -= piece;
    if (!written) return false;
  }
  return true;
}

// The token loop.  True when the file ended cleanly after valid tokens.
bool ReadForm(FormReader& in, FormSink& out, Conversion& conv) {
  for (;;) {
    if (in.Done()) return true;
    const BYTE tag = in.Peek()[0];
    DWORD size = 0;
    switch (Classify(tag, &size)) {
      case TokenClass::kHeader: {
        // Up to and including the line feed.
        for (;;) {
          if (!in.Ensure(1)) return false;  // unterminated
          const BYTE* p = in.Peek();
          const DWORD ready = std::min(in.Ready(), kBlock);
          const BYTE* lf = static_cast<const BYTE*>(std::memchr(p, '\n', ready));
          const DWORD piece = lf ? static_cast<DWORD>(lf - p) + 1 : ready;
          const bool written = out.Write(p, piece);
          in.Skip(piece);
          if (!written) return false;
          if (lf) break;
        }
        break;
      }
      case TokenClass::kOperator:
        if (!out.Write(in.Peek(), 1)) return false;
        in.Skip(1);
        break;
      case TokenClass::kEmbedded: {
        if (!in.Ensure(1 + size)) return false;
        const DWORD length = ReadLe(in.Peek() + 1, size);
        if (!out.Write(in.Peek(), 1 + size)) return false;
        in.Skip(1 + size);
        // Embedded data is copied without looking for tokens in it, since its bytes could resemble
        // tags.
        if (!CopyThrough(in, out, length)) return false;
        break;
      }
      case TokenClass::kValue: {
        // The value is read together with the attribute tag and id behind it, because the id
        // decides whether it is converted. A value that is not followed by a one-byte attribute id
        // ends the reading as invalid.
        if (!in.Ensure(1 + size + 2)) return false;
        BYTE token[1 + 16 + 2];
        std::memcpy(token, in.Peek(), 1 + size + 2);
        if (token[1 + size] != rmxl::tag::kAttrUByte) return false;
        const BYTE id = token[2 + size];
        // Both conversions overwrite the value in place, so the token keeps its length and a size
        // measured without conversion still holds for the macro.
        if (tag == rmxl::tag::kSInt16Xy && id == rmxl::attr::kPageOrigin) conv.PageOrigin(token + 1);
        if (tag == rmxl::tag::kReal32Xy && id == rmxl::attr::kPageScale) conv.PageScale(token + 1);
        in.Skip(1 + size + 2);
        if (!out.Write(token, 1 + size + 2)) return false;
        break;
      }
      case TokenClass::kArray: {
        if (!in.Ensure(2)) return false;
        const BYTE length_tag = in.Peek()[1];
        const DWORD length_size = length_tag == 0xC0 ? 1 : length_tag == 0xC1 ? 2 : length_tag == 0xC2 ? 4 : 0;
        if (length_size == 0 || !in.Ensure(2 + length_size)) return false;
        // The product needs 64 bits, because a 32-bit count times an element size of 4 can pass
        // the DWORD range.
        const unsigned long long bytes = static_cast<unsigned long long>(ReadLe(in.Peek() + 2, length_size)) * size;
        const DWORD head = 2 + length_size;
        // A short byte array is taken whole with its attribute, since only the id behind the data
        // tells whether it is a comment. Longer arrays are copied without being examined.
        if (tag == rmxl::tag::kUByteArray && bytes <= kCommentMax) {
          const auto n = static_cast<DWORD>(bytes);
          if (!in.Ensure(head + n + 2)) return false;
          const BYTE* p = in.Peek();
          if (p[head + n] != rmxl::tag::kAttrUByte) return false;
          if (p[head + n + 1] == rmxl::attr::kCommentData) conv.Comment(p + head, n);
          const bool written = out.Write(p, head + n + 2);
          in.Skip(head + n + 2);
          if (!written) return false;
          break;
        }
        if (!out.Write(in.Peek(), head)) return false;
        in.Skip(head);
        if (!CopyThrough(in, out, bytes)) return false;
        // For a longer array this check comes after the data has gone out, so a failure here
        // leaves a partial copy: RmCopyFormFile reports it and RmCopyFormMacroData fills it up.
        if (!in.Ensure(2) || in.Peek()[0] != rmxl::tag::kAttrUByte) return false;
        if (!out.Write(in.Peek(), 2)) return false;
        in.Skip(2);
        break;
      }
      case TokenClass::kInvalid:
        return false;
    }
  }
}

// Reads the file through the sink; false with *read 0 when it cannot be
// opened.
bool RunForm(const WCHAR* path, FormSink& sink, Conversion& conv, DWORD* read) {
  *read = 0;
  if (!path) return false;
  // Read only, not shared, and never created.
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FormReader reader(file);
  const bool ok = ReadForm(reader, sink, conv);
  *read = static_cast<DWORD>(std::min<LONG>(std::max<LONG>(RmSeekFile(file), 0), 0x7FFFFFFF));
  CloseHandle(file);
  return ok;
}

LONG TargetResolution(RmPDEV* pdev, WORD id) {
  const WORD value = RmGetSettingWord(pdev, id);
  // The result is above 0 in either case, so Conversion rescales whenever the form names both of
  // its resolutions.
  return value ? value : 600;
}

const WCHAR* SettingText(RmPDEV* pdev, WORD id) { return RmGetSettingText(pdev, id); }

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/' || c == u'\u00A5'; }

WCHAR* NewText(const std::u16string& text) { return RmWideDup(text.c_str()); }

// The form folder of setting 1829 with a backslash, then the name; empty
// when a text is missing or too long.
std::u16string FolderAndName(RmPDEV* pdev, WORD name_id) {
  const WCHAR* folder = SettingText(pdev, kRmIdFormFolder);
  const WCHAR* name = SettingText(pdev, name_id);
  if (!name || !name[0]) return {};
  std::u16string path = folder ? folder : u"";
  if (path.size() > kRmFormFolderChars) return {};
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  return path + name;
}

bool WritesComment(RmPDEV* pdev, const char* key, DWORD value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%s%lu", key, static_cast<unsigned long>(value));
  return RmXlComment(pdev, text) == 0;
}

}  // namespace

bool RmCopyFormFile(RmPDEV* pdev, const WCHAR* path, DWORD* size, DWORD* color_mode, LONG target_x, LONG target_y) {
  if (size) *size = 0;
  if (color_mode) *color_mode = 0;
  // A null device is allowed and means measuring only; an invalid one is refused.
  if (pdev && !RmIsValidPdev(pdev)) return false;
  FormSink sink(pdev, 0xFFFFFFFF);
  Conversion conv;
  conv.target_x = target_x;
  conv.target_y = target_y;
  DWORD read = 0;
  const bool ok = RunForm(path, sink, conv, &read);
  if (size) *size = read;
  if (color_mode) *color_mode = conv.color_mode;
  return ok && !sink.failed();
}

int RmCopyFormMacroData(RmPDEV* pdev, const WCHAR* path, DWORD length, LONG target_x, LONG target_y) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  FormSink sink(pdev, length);
  Conversion conv;
  conv.target_x = target_x;
  conv.target_y = target_y;
  DWORD read = 0;
  // The result is not tested: a form that is missing, cut short or invalid from some token on
  // still has to fill the announced length, and the loop below pads it with zeros. Only a refused
  // write is an error.
  RunForm(path, sink, conv, &read);
  if (sink.failed()) return -1;
  // What the file no longer gives is white space.
  const BYTE zeros[256] = {};
  for (DWORD left = length - sink.written(); left;) {
    const DWORD piece = std::min<DWORD>(left, sizeof(zeros));
    if (RmStreamWriteBytes(pdev, piece, zeros) != static_cast<int>(piece)) return -1;
    left -= piece;
  }
  return 0;
}

WCHAR* RmExpandFormPath(const WCHAR* path, RmPDEV* pdev) {
  if (!path || !path[0]) return nullptr;
  std::u16string full = path;
  // Devices are no form files.
  if (full.rfind(u"\\\\.\\", 0) == 0 || full.rfind(u"\\\\?\\", 0) == 0) return nullptr;
  const std::size_t first = full.find(u'\\');
  const bool network = full.rfind(u"\\\\", 0) == 0;
  // C:\forms\a counts as a drive path because a colon stands before its first backslash; forms\a
  // gets the form folder in front.
  const bool drive = first != std::u16string::npos && first > 0 && full[first - 1] == u':';
  if (!network && !drive) {
    WCHAR* folder = RmGetFormFolder(pdev);
    if (!folder) return nullptr;
    full = std::u16string(folder) + full;
    RmFree(folder);
  }
  WCHAR extension[8] = {};
  const int length = LoadStringW(RmGetResourceModule(), kRmStringFormExtension, extension, 4);
  if (length <= 0) return nullptr;
  full += u'.';
  full += extension;
  if (full.size() > kRmFormPathChars) return nullptr;
  return NewText(full);
}

WCHAR* RmFormFilePath(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return nullptr;
  const std::u16string path = FolderAndName(pdev, kRmIdFormName);
  if (path.empty()) return nullptr;
  WCHAR* expanded = RmExpandFormPath(path.c_str(), pdev);
  if (!expanded) return nullptr;
  // 522 bytes are 261 two-byte characters, the size given to GetShortPathNameW. That call returns
  // 0 for a file that does not exist and the needed size when the buffer is too small; both end in
  // null.
  auto* out = static_cast<WCHAR*>(RmAlloc(522));
  const DWORD length = out ? GetShortPathNameW(expanded, out, 261) : 0;
  RmFree(expanded);
  if (length == 0 || length > 260) {
    RmFree(out);
    return nullptr;
  }
  return out;
}

DWORD RmCreateFolder(HMODULE /*module*/, const WCHAR* path) {
  if (!path || !path[0]) return ERROR_INVALID_PARAMETER;
  if (CreateDirectoryW(path, nullptr)) return 0;
  const DWORD error = GetLastError();
  // An existing folder counts as success. A failure without an error code becomes
  // ERROR_PATH_NOT_FOUND, so that 0 keeps meaning success.
  return error == ERROR_ALREADY_EXISTS ? 0 : (error ? error : ERROR_PATH_NOT_FOUND);
}

DWORD RmCreateFolders(HMODULE module, const WCHAR* path) {
  if (!path || !path[0]) return ERROR_INVALID_PARAMETER;
  const std::u16string text = path;
  std::size_t start = 0;
  if (IsSeparator(text[0])) {
    // Past the leading separators, the server and the share.
    std::size_t i = 0;
    while (i < text.size() && IsSeparator(text[i])) ++i;
    // For \\server\share\a\b the two passes step over the server and the share, which cannot be
    // created as folders; start is then the first character of a.
    for (int component = 0; component < 2 && i < text.size(); ++component) {
      while (i < text.size() && !IsSeparator(text[i])) ++i;
      if (component == 0)
        while (i < text.size() && IsSeparator(text[i])) ++i;
    }
    start = i + 1;
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    // For C:\a\b the separator after the colon is passed over, C:\a is created at the next one,
    // and the full path follows after the loop.
    if (!IsSeparator(text[i]) || (i > 0 && text[i - 1] == u':')) continue;
    if (i == 0 || IsSeparator(text[i - 1])) continue;  // doubled separators make no new folder
    const std::u16string prefix = text.substr(0, i);
    if (const DWORD error = RmCreateFolder(module, prefix.c_str())) return error;
  }
  if (!IsSeparator(text.back())) return RmCreateFolder(module, path);
  return 0;
}

// Returns 1 when the recording file was opened, 0 when none was opened but the job may go on (the
// folder message was confirmed, or the stream is not in printer mode), and -1 otherwise.
int RmOpenFormRecording(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  const std::u16string path = FolderAndName(pdev, kRmIdFormRecordName);
  if (path.empty()) return -1;
  WCHAR* expanded = RmExpandFormPath(path.c_str(), pdev);
  if (!expanded) return -1;
  std::u16string full = expanded;
  RmFree(expanded);
  const std::size_t cut = full.rfind(u'\\');
  if (cut == std::u16string::npos) return -1;
  const std::u16string folder = full.substr(0, cut);
  const std::u16string name = full.substr(cut + 1);
  HMODULE strings = RmGetResourceModule();
  // The folder has to exist before GetShortPathNameW can shorten it below. The file name is kept
  // apart and added afterwards, because the file itself may not exist yet.
  if (RmCreateFolders(strings, folder.c_str()) != 0) {
    WCHAR text[256] = {}, caption[128] = {};
    LoadStringW(strings, kRmStringFormFolderFailed, text, 256);
    LoadStringW(strings, kRmStringFormFolderCaption, caption, 128);
    const int answer = MessageBoxW(GetActiveWindow(), text, caption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    return answer == IDOK ? 0 : -1;
  }
  WCHAR short_folder[kRmFormPathChars + 1] = {};
  const DWORD length = GetShortPathNameW(folder.c_str(), short_folder, kRmFormPathChars + 1);
  if (length == 0 || length > kRmFormPathChars) return -1;
  std::u16string target = short_folder;
  target += u'\\';
  target += name;
  if (target.size() > kRmFormPathChars) return -1;
  pdev->stream->message_id = kRmStringFormFileFail;
  if (pdev->stream->mode != kRmStreamPrinter) return 0;
  return RmStreamOpenFile(pdev->stream, target.c_str()) == 0 ? 1 : -1;
}

int RmWriteFormInfo(RmPDEV* pdev, DWORD color_class) {
  if (!RmIsValidPdev(pdev)) return -1;
  const SHORT resolution = RmGetSettingShort(pdev, kIdResolutionX);
  const DWORD dpi = resolution > 0 ? static_cast<DWORD>(resolution) : 600;
  // Only the low four bits choose the mode: 0x12 gives 2, while 0x13 gives 0.
  const DWORD nibble = color_class & 0xF;
  const DWORD mode = nibble == 1 ? 1 : nibble == 2 ? 2 : 0;
  return WritesComment(pdev, "FormResoX=", dpi) && WritesComment(pdev, "FormResoY=", dpi) &&
                 WritesComment(pdev, "ColorMode=", mode)
             ? 0
             : -1;
}

void RmMeasureFormOverlay(RmPDEV* pdev, RmFormMeasure* measure) {
  if (!measure) return;
  *measure = RmFormMeasure{false, 0, 0};
  if (!RmIsValidPdev(pdev) || !pdev->job_attributes.form_overlay) return;
  WCHAR* path = RmFormFilePath(pdev);
  if (!path) return;
  DWORD size = 0, mode = 0;
  // With a null device and zero targets the file is only checked and measured. A form with an
  // invalid token leaves readable false, and the macro calls below then skip it.
  const bool whole = RmCopyFormFile(nullptr, path, &size, &mode, 0, 0);
  RmFree(path);
  *measure = RmFormMeasure{whole && size > 0, size, mode};
}

namespace {

// BeginStream "MACRO", ReadStream of the size, the form, EndStream.
int WriteFormMacro(RmPDEV* pdev, const RmFormMeasure* measure) {
  WCHAR* path = RmFormFilePath(pdev);
  int result = RmXlBeginMacro(pdev) | RmXlReadMacro(pdev, measure->size) | RmXlPutDataLength(pdev, measure->size);
  // The stream was told measure->size, so RmCopyFormMacroData cuts or pads the form to exactly
  // that many bytes, even if the file changed after it was measured.
  if (result == 0)
    result = RmCopyFormMacroData(pdev, path, measure->size, TargetResolution(pdev, kIdResolutionX),
                                 TargetResolution(pdev, kIdResolutionY));
  RmFree(path);
  if (result != 0) return -1;
  return RmStreamPutByte(pdev, rmxl::op::kEndStream);
}

}  // namespace

int RmDefineFormMacro(RmPDEV* pdev, const RmFormMeasure* measure, DWORD physical_page) {
  if (!RmIsValidPdev(pdev) || !measure) return -1;
  // Only physical page 0 defines the macro. A form that failed the measure, a later page or a
  // booklet job gives 0, which is no error.
  if (!measure->readable || measure->size == 0 || physical_page != 0 || pdev->job_attributes.booklet) return 0;
  return WriteFormMacro(pdev, measure);
}

int RmRedefineFormMacro(RmPDEV* pdev, const RmFormMeasure* measure, bool defined) {
  if (!RmIsValidPdev(pdev) || !measure) return -1;
  if (!measure->readable || measure->size == 0) return 0;
  // A macro already defined under the name is removed first; if one of these writes fails, the new
  // definition is not begun.
  if (defined && (RmXlPutMacroName(pdev, 5) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kStreamName) != 0 ||
                  RmStreamPutByte(pdev, rmxl::op::kRemoveStream) != 0))
    return -1;
  return WriteFormMacro(pdev, measure);
}

int RmExecuteFormMacro(RmPDEV* pdev, const RmFormMeasure* measure, bool blank_page) {
  if (!RmIsValidPdev(pdev) || !measure) return -1;
  // A booklet job is left out here as in RmDefineFormMacro, so a macro that was not defined there
  // is not executed either.
  if (!measure->readable || measure->size == 0 || blank_page || pdev->job_attributes.booklet) return 0;
  return RmStreamPutByte(pdev, rmxl::op::kPushGS) | RmXlExecMacro(pdev) | RmStreamPutByte(pdev, rmxl::op::kPopGS);
}
