// FormatMessageW/A: message sources, inserts and their printf formats.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ansi.h"
#include "library_internal.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"

#ifndef QV_PLATFORM_DATA_DIR
// Builds message texts for both forms of FormatMessage. Template fetches the raw text from a
// string, a module or the system messages, Expand replaces its escapes and inserts, and Deliver
// copies the result to the caller's buffer or to a new block. All work is done in UTF-16; the A
// form converts its source string on the way in and the finished text on the way out. Expand goes
// over the text twice, because a va_list can only be read forward and the type of each argument
// must be known before the first is fetched. Errors travel back through a DWORD and become the
// last error in the entry points.
#define QV_PLATFORM_DATA_DIR ""
#endif

// LocalAlloc is the kernel area's; until it is part of the library the block
// comes from malloc, which is what LocalAlloc uses as well.
extern "C" HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) __attribute__((weak));

namespace plat {
namespace {

// Widths and precisions above this are refused: a message template is outside
// input and must not make the layer allocate without bound.
constexpr int kMaxFieldWidth = 32768;

// How an argument is fetched from a va_list. kNone marks a number that no insert describes.
enum class ArgType { kNone, kInt32, kInt64, kPointer };

// The parsed "!...!" part of an insert. A width or precision of -1 means none was given, and the
// defaults describe a bare "%1", which is a string.
struct InsertFormat {
  std::string flags;
  int width = -1;
  bool width_star = false;
  int precision = -1;
  bool precision_star = false;
  enum class Size { kDefault, kShort, kLong, kWide, kInt64 } size = Size::kDefault;
  char conversion = 's';
};

// The argument types of an insert: its star fields, then its value.
void ArgTypesOf(const InsertFormat& f, std::vector<ArgType>* types) {
  // Star fields take the arguments just before the value: "%1!*.*s!" reads argument 1 as the
  // width, 2 as the precision and 3 as the string. FormatInsert must consume them in this same
  // order.
  if (f.width_star) types->push_back(ArgType::kInt32);
  if (f.precision_star) types->push_back(ArgType::kInt32);
  switch (f.conversion) {
    case 's':
    case 'S':
    case 'p':
      types->push_back(ArgType::kPointer);
      break;
    default:
      // Characters and short integers are fetched as 32 bits too, since they are promoted to int
      // when passed through "...".
      types->push_back(f.size == InsertFormat::Size::kInt64 ? ArgType::kInt64 : ArgType::kInt32);
  }
}

// Reads "!...!" after an insert number; pos is at the "!".  False on a format
// that is not closed or not supported.
bool ParseFormat(std::u16string_view text, std::size_t* pos, InsertFormat* f) {
  std::size_t i = *pos + 1;
  // The format ends at the next "!". Without one the whole message is refused.
  std::size_t end = text.find(u'!', i);
  if (end == std::u16string_view::npos) return false;
  // Reading past the closing "!" yields NUL, so the look-ahead for size prefixes needs no bounds
  // checks of its own.
  auto at = [&](std::size_t k) -> char16_t { return k < end ? text[k] : u'\0'; };
  // A flag given again changes nothing: each is kept once, so that a template
  // cannot make the rebuilt format long.
  while (at(i) == u'-' || at(i) == u'+' || at(i) == u' ' || at(i) == u'#' || at(i) == u'0') {
    const char flag = static_cast<char>(text[i++]);
    if (f->flags.find(flag) == std::string::npos) f->flags += flag;
  }
  if (at(i) == u'*') {
    f->width_star = true;
    ++i;
  } else if (at(i) >= u'1' && at(i) <= u'9') {
    // A width cannot start with 0 here, because the loop above has taken the zeros as flags: "08"
    // is the flag 0 and the width 8.
    f->width = 0;
    while (at(i) >= u'0' && at(i) <= u'9') {
      f->width = f->width * 10 + (text[i++] - u'0');
      // Checked after every digit, so the value stays far below the range of int however many
      // digits follow.
      if (f->width > kMaxFieldWidth) return false;
    }
  }
  if (at(i) == u'.') {
    ++i;
    if (at(i) == u'*') {
      f->precision_star = true;
      ++i;
    } else {
      // A point with no digits after it means a precision of 0, as in printf.
      f->precision = 0;
      while (at(i) >= u'0' && at(i) <= u'9') {
        f->precision = f->precision * 10 + (text[i++] - u'0');
        if (f->precision > kMaxFieldWidth) return false;
      }
    }
  }
  // The longer prefixes are tested first; a test for a lone "I" or "l" placed earlier would take
  // the first character of "I64" or "ll" and leave the rest to be refused as a conversion.
  if (at(i) == u'I' && at(i + 1) == u'6' && at(i + 2) == u'4') {
    f->size = InsertFormat::Size::kInt64;
    i += 3;
  } else if (at(i) == u'I' && at(i + 1) == u'3' && at(i + 2) == u'2') {
    f->size = InsertFormat::Size::kLong;
    i += 3;
  } else if (at(i) == u'I' || at(i) == u'z') {
    f->size = InsertFormat::Size::kInt64;  // pointer-sized on 64-bit Windows
    ++i;
  } else if (at(i) == u'l' && at(i + 1) == u'l') {
    f->size = InsertFormat::Size::kInt64;
    i += 2;
  } else if (at(i) == u'l') {
    f->size = InsertFormat::Size::kLong;  // 32 bits, as Windows' long
    ++i;
  } else if (at(i) == u'w') {
    f->size = InsertFormat::Size::kWide;
    ++i;
  } else if (at(i) == u'h') {
    f->size = InsertFormat::Size::kShort;
    ++i;
  }
  char16_t c = at(i);
  // Floating-point conversions are not accepted, and neither is "n", which would make printf write
  // through an argument.
  if (!(c == u'd' || c == u'i' || c == u'u' || c == u'x' || c == u'X' || c == u'o' || c == u'c' || c == u'C' ||
        c == u's' || c == u'S' || c == u'p'))
    return false;
  f->conversion = static_cast<char>(c);
  // The conversion must be the last character before the "!". pos moves only on success.
  if (i + 1 != end) return false;
  *pos = end + 1;
  return true;
}

// Hides whether the arguments come from a va_list or from an array of pointer-sized slots. With
// array set, the va_list pointer is really the address of that array.
class Arguments {
 public:
  Arguments(va_list* list, bool array) : list_(list), array_(array) {}
  bool Present() const { return list_ != nullptr; }

  // For a va_list, every argument is read once, in order, as its type.
  void Prepare(const std::vector<ArgType>& types) {
    // An array can be indexed at will, so there is nothing to fetch ahead. For a va_list this must
    // run once, before the first Get.
    if (!list_ || array_) return;
    for (ArgType t : types) {
      switch (t) {
        case ArgType::kInt32:
          // Going through uint32_t leaves the upper half zero: -1 is kept as 0xFFFFFFFF, and
          // FormatInsert casts it back to a signed 32-bit value before use.
          values_.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(va_arg(*list_, int))));
          break;
        case ArgType::kInt64:
          values_.push_back(static_cast<std::uint64_t>(va_arg(*list_, long long)));
          break;
        default:
          values_.push_back(reinterpret_cast<std::uintptr_t>(va_arg(*list_, void*)));
      }
    }
  }

  // Argument n (1-based) as a 64-bit slot.
  std::uint64_t Get(int n) const {
    // The array carries no length, so the caller must supply at least as many slots as the highest
    // insert reads.
    if (array_) return reinterpret_cast<const DWORD_PTR*>(list_)[n - 1];
    std::size_t i = static_cast<std::size_t>(n - 1);
    return i < values_.size() ? values_[i] : 0;
  }

 private:
  va_list* list_;
  bool array_;
  std::vector<std::uint64_t> values_;
};

// Fills with blanks up to width, on the right with the "-" flag and on the left without it. A
// value that is already wide enough is appended uncut.
void Pad(std::u16string* out, std::u16string value, const InsertFormat& f, int width) {
  if (width > 0 && value.size() < static_cast<std::size_t>(width)) {
    std::u16string pad(static_cast<std::size_t>(width) - value.size(), u' ');
    value = f.flags.find('-') != std::string::npos ? value + pad : pad + value;
  }
  *out += value;
}

// One insert into out.  narrow_default: "s" and "c" mean narrow text (the A form).
bool FormatInsert(const InsertFormat& f, const Arguments& args, int n, bool narrow_default, std::u16string* out) {
  int width = f.width;
  int precision = f.precision;
  // Each star moves n on by one, so that n ends at the value itself.
  if (f.width_star) width = static_cast<int>(static_cast<std::int32_t>(args.Get(n++)));
  if (f.precision_star) precision = static_cast<int>(static_cast<std::int32_t>(args.Get(n++)));
  // ParseFormat has limited the written numbers; this check covers those that came in through a
  // star argument.
  if (width > kMaxFieldWidth || precision > kMaxFieldWidth) return false;
  if (width < 0) width = -1;
  std::uint64_t value = args.Get(n);
  char conv = f.conversion;
  bool upper = conv == 'S' || conv == 'C';
  // In the W form "s" is wide and "S" narrow, and in the A form it is the other way round. An
  // explicit "h", "l" or "w" overrides both.
  bool narrow = narrow_default != upper;
  if (f.size == InsertFormat::Size::kShort) narrow = true;
  if (f.size == InsertFormat::Size::kWide || f.size == InsertFormat::Size::kLong) narrow = false;

  if (conv == 's' || conv == 'S') {
    std::u16string text;
    if (value == 0) {
      text = u"(null)";
    } else if (narrow) {
      const char* p = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value));
      // With a precision the read stops after that many bytes, so the text need not be terminated
      // within them.
      std::size_t len = precision >= 0 ? strnlen(p, static_cast<std::size_t>(precision)) : std::strlen(p);
      text = ansi::ToWide(std::string_view(p, len));
    } else {
      const WCHAR* p = reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(value));
      // The wide read keeps to the same limit, testing the length before it touches the next
      // character.
      std::size_t len = 0;
      while ((precision < 0 || len < static_cast<std::size_t>(precision)) && p[len]) ++len;
      text.assign(p, len);
    }
    if (precision >= 0 && text.size() > static_cast<std::size_t>(precision))
      text.resize(static_cast<std::size_t>(precision));
    Pad(out, std::move(text), f, width);
    return true;
  }
  if (conv == 'c' || conv == 'C') {
    std::u16string text;
    if (narrow)
      text = ansi::ToWide(std::string(1, static_cast<char>(value & 0xFF)));
    else
      text = std::u16string(1, static_cast<char16_t>(value & 0xFFFF));
    Pad(out, std::move(text), f, width);
    return true;
  }
  // Numbers are left to snprintf. The flag "-", width 8 and precision 3 give "%-8.3", to which the
  // size and the conversion are added below.
  std::string prefix = "%" + f.flags;
  if (width >= 0) prefix += std::to_string(width);
  if (precision >= 0) {
    prefix += '.';
    prefix += std::to_string(precision);
  }
  std::vector<char> buf;
  // The format is built above from checked flags, digits and a conversion
  // among d i u x X o p only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  auto run = [&](const char* format, auto v) {
    // The first call only measures. The second writes into a buffer of exactly that length plus
    // the NUL.
    int len = std::snprintf(nullptr, 0, format, v);
    if (len < 0) return false;
    buf.assign(static_cast<std::size_t>(len) + 1, '\0');
    std::snprintf(buf.data(), buf.size(), format, v);
    return true;
  };
#pragma GCC diagnostic pop
  bool ok;
  // Without width and precision 0x1234 prints as 0000000000001234. With either of them the given
  // flags and numbers apply instead.
  if (conv == 'p') {
    // Sixteen upper-case digits, as Windows prints a 64-bit pointer.
    const std::string spec = (width < 0 && precision < 0 ? std::string("%016") : prefix) + "llX";
    ok = run(spec.c_str(), static_cast<unsigned long long>(value));
  } else {
    bool is_signed = conv == 'd' || conv == 'i';
    if (f.size == InsertFormat::Size::kInt64) {
      const std::string spec = prefix + "ll" + conv;
      ok = is_signed ? run(spec.c_str(), static_cast<long long>(value))
                     : run(spec.c_str(), static_cast<unsigned long long>(value));
    } else if (f.size == InsertFormat::Size::kShort) {
      // The value is cut to 16 bits before printing, so 0xFFFF gives -1 with "d" and 65535 with
      // "u".
      const std::string spec = prefix + conv;
      ok = is_signed ? run(spec.c_str(), static_cast<int>(static_cast<short>(value)))
                     : run(spec.c_str(), static_cast<unsigned>(static_cast<unsigned short>(value)));
    } else {
      // Only the low 32 bits count, so whatever stands in the upper half of an array slot does not
      // show.
      const std::string spec = prefix + conv;
      ok = is_signed ? run(spec.c_str(), static_cast<int>(static_cast<std::int32_t>(value)))
                     : run(spec.c_str(), static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    }
  }
  if (!ok) return false;
  for (const char* p = buf.data(); *p; ++p) *out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return true;
}

// Formats a message template.  False with the error to report.
bool Expand(std::u16string_view text, DWORD flags, va_list* list, bool narrow_default, std::u16string* out,
            DWORD* error) {
  const bool ignore_inserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  const DWORD max_width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  // With inserts ignored the arguments are hidden altogether, so a caller may pass anything as the
  // list.
  Arguments args(ignore_inserts ? nullptr : list, (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0);

  // First pass: the inserts and the types of the arguments they read.
  if (!ignore_inserts) {
    std::vector<ArgType> types;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'%' || i + 1 >= text.size()) continue;
      char16_t c = text[i + 1];
      // Skipping the character after "%" keeps "%%1" from being read as insert 1.
      if (c < u'1' || c > u'9') {
        ++i;  // an escape: skip its character
        continue;
      }
      std::size_t j = i + 2;
      int n = c - u'0';
      // At most two digits belong to an insert: "%123" is insert 12 followed by the text "3".
      if (j < text.size() && text[j] >= u'0' && text[j] <= u'9') n = n * 10 + (text[j++] - u'0');
      InsertFormat f;
      if (j < text.size() && text[j] == u'!' && !ParseFormat(text, &j, &f)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
      // An insert without any arguments is an error, not an empty text.
      if (!args.Present()) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
      std::vector<ArgType> own;
      ArgTypesOf(f, &own);
      // The table grows to the last argument this insert reads. "%3!*d!" needs four entries: the
      // width is argument 3 and the value argument 4.
      if (types.size() < static_cast<std::size_t>(n - 1) + own.size())
        types.resize(static_cast<std::size_t>(n - 1) + own.size(), ArgType::kNone);
      // When several inserts use the same argument, the type seen first stays, since a va_list
      // yields it only once.
      for (std::size_t k = 0; k < own.size(); ++k)
        if (types[static_cast<std::size_t>(n - 1) + k] == ArgType::kNone)
          types[static_cast<std::size_t>(n - 1) + k] = own[k];
      // Steps back by one because the loop adds one.
      i = j - 1;
    }
    // Arguments that no insert mentions must still be fetched to get to the later ones. For a text
    // with only "%3", arguments 1 and 2 are read as 64-bit values and then not used.
    for (auto& t : types)
      if (t == ArgType::kNone) t = ArgType::kInt64;
    args.Prepare(types);
  }

  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c != u'%') {
      // With a width in the flags, line breaks of the template become blanks, and a CR LF pair
      // becomes one blank, not two. Breaks written as "%n" are not affected.
      if (max_width && (c == u'\r' || c == u'\n')) {
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        *out += u' ';
      } else {
        *out += c;
      }
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lone "%" at the end
    char16_t e = text[++i];
    if (e >= u'1' && e <= u'9') {
      std::size_t start = i - 1;
      std::size_t j = i + 1;
      int n = e - u'0';
      if (j < text.size() && text[j] >= u'0' && text[j] <= u'9') n = n * 10 + (text[j++] - u'0');
      InsertFormat f;
      if (j < text.size() && text[j] == u'!' && !ParseFormat(text, &j, &f)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
      // The insert is copied as it stands, including its "!...!" part, so the result can serve as
      // a template again.
      if (ignore_inserts) {
        out->append(text.substr(start, j - start));
      } else if (!FormatInsert(f, args, n, narrow_default, out)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
      i = j - 1;
      continue;
    }
    switch (e) {
      case u'0':
        // "%0" ends the message at once, without a closing line break.
        return true;
      case u'n':
        *out += u"\r\n";
        break;
      case u'r':
        *out += u'\r';
        break;
      case u't':
        *out += u'\t';
        break;
      default:
        *out += e;  // "%%", "% ", "%.", "%!" and any other character stand for themselves
    }
  }
  return true;
}

// The file is loaded on the first call and kept for the life of the process. A failed load is kept
// as well and gives null from then on. A non-empty environment variable takes precedence over the
// folder set at build time.
const ResourceFile* SystemMessages() {
  static const std::optional<ResourceFile> file = [] {
    std::string folder = QV_PLATFORM_DATA_DIR;
    if (const char* env = std::getenv("QV_PLATFORM_DATA_DIR"); env && *env) folder = env;
    return ResourceFile::ReadFrom(folder + "/system_messages.json");
  }();
  return file ? &*file : nullptr;
}

// Looks up the text after unwrapping: 0x80070005 is searched as 5. An unknown id is reported
// before an unsuitable language.
bool SystemMessage(DWORD id, DWORD language, std::u16string* text, DWORD* error) {
  const ResourceFile* file = SystemMessages();
  // Win32 errors wrapped in an HRESULT have the same text.
  if ((id & 0xFFFF0000u) == 0x80070000u) id &= 0xFFFF;
  if (!file || !file->Messages().count(id)) {
    *error = ERROR_MR_MID_NOT_FOUND;
    return false;
  }
  // Language 0 accepts what there is. Otherwise only the primary language is compared, so every
  // English sublanguage matches.
  if (language != 0 && PRIMARYLANGID(language) != LANG_ENGLISH && PRIMARYLANGID(language) != LANG_NEUTRAL) {
    *error = ERROR_RESOURCE_LANG_NOT_FOUND;
    return false;
  }
  *text = file->Messages().at(id);
  return true;
}

// The message template of a call.  source_narrow: FROM_STRING source is ANSI.
bool Template(DWORD flags, LPCVOID source, DWORD id, DWORD language, bool source_narrow, std::u16string* text,
              DWORD* error) {
  // A string source wins over the other two flags, and id and language are not used for it.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    if (source_narrow)
      *text = ansi::ToWide(static_cast<const char*>(source));
    else
      *text = std::u16string(static_cast<const WCHAR*>(source), WideLength(static_cast<const WCHAR*>(source)));
    return true;
  }
  bool from_module = (flags & FORMAT_MESSAGE_FROM_HMODULE) != 0;
  bool from_system = (flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0;
  if (!from_module && !from_system) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  // The module is asked first and the system messages serve as the fallback. If only the module
  // was asked, error stays as ModuleMessage left it.
  if (from_module &&
      library_internal::ModuleMessage(static_cast<HMODULE>(const_cast<void*>(source)), id, language, text, error))
    return true;
  if (from_system) return SystemMessage(id, language, text, error);
  return false;
}

// Returns the length without the NUL, in units of Ch, or 0 after setting the last error. An empty
// message also gives 0, but with no error set here.
template <typename Ch>
DWORD Deliver(const std::basic_string<Ch>& result, DWORD flags, Ch* buffer, DWORD size) {
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // With this flag buffer is really the address of a pointer that receives the new block, which
    // then belongs to the caller.
    if (!buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Here size is a minimum: five characters with a size of 100 get a block for 100, and with a
    // size of 0 a block for 6.
    std::size_t count = std::max<std::size_t>(result.size() + 1, size);
    std::size_t bytes = count * sizeof(Ch);
    void* block = LocalAlloc ? static_cast<void*>(LocalAlloc(0, bytes)) : std::malloc(bytes);
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    Ch* out = static_cast<Ch*>(block);
    std::copy(result.begin(), result.end(), out);
    out[result.size()] = 0;
    *reinterpret_cast<Ch**>(buffer) = out;
    return static_cast<DWORD>(result.size());
  }
  // The NUL must fit as well, so five characters need a size of 6. Nothing is written when the
  // buffer is too small.
  if (!buffer || result.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(result.begin(), result.end(), buffer);
  buffer[result.size()] = 0;
  return static_cast<DWORD>(result.size());
}

}  // namespace
}  // namespace plat

extern "C" {

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPWSTR buffer, DWORD size,
                     va_list* arguments) {
  std::u16string text, result;
  DWORD error = ERROR_SUCCESS;
  if (!plat::Template(flags, source, message_id, language_id, false, &text, &error) ||
      !plat::Expand(text, flags, arguments, false, &result, &error)) {
    SetLastError(error);
    return 0;
  }
  return plat::Deliver(result, flags, buffer, size);
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer, DWORD size,
                     va_list* arguments) {
  std::u16string text, result;
  DWORD error = ERROR_SUCCESS;
  if (!plat::Template(flags, source, message_id, language_id, true, &text, &error) ||
      !plat::Expand(text, flags, arguments, true, &result, &error)) {
    SetLastError(error);
    return 0;
  }
  // The conversion comes before the size check, so size and the returned length count bytes of the
  // ANSI text.
  return plat::Deliver(plat::ansi::FromWide(result), flags, buffer, size);
}

}  // extern "C"
