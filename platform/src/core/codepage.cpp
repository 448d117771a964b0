/*
 * Converts text between byte code pages and UTF-16 with iconv, behind the Windows conversion
 * calls. A call turns the code page into a real number, takes a cached iconv descriptor for its
 * thread, converts the whole input into a growing string and compares that string's size with the
 * caller's buffer before copying. A buffer that is too small therefore stays untouched. Failures
 * return 0 and leave their reason in the last error.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/profile.h"

namespace {

// Turns the pseudo code pages into real numbers. Other values pass through unchanged, so an
// unsupported number is not refused here but later, when IconvName finds no name for it.
UINT Resolve(UINT code_page) {
  if (code_page == CP_ACP || code_page == CP_THREAD_ACP) return plat::SystemAnsiCodePage();
  if (code_page == CP_OEMCP) return plat::SystemOemCodePage();
  if (code_page == CP_MACCP) return 10000;
  return code_page;
}

// A null result means the page is unsupported, and IsValidCodePage answers straight from this
// table. A double-byte page added here also needs its ranges in IsLeadByte.
const char* IconvName(UINT cp) {
  switch (cp) {
    case 65001:
      return "UTF-8";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    case 437:
      return "CP437";
    case 850:
      return "CP850";
    case 1250:
      return "CP1250";
    case 1251:
      return "CP1251";
    case 1252:
      return "CP1252";
    case 1253:
      return "CP1253";
    case 1254:
      return "CP1254";
    case 1255:
      return "CP1255";
    case 1256:
      return "CP1256";
    case 1257:
      return "CP1257";
    case 1258:
      return "CP1258";
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 28591:
      return "ISO-8859-1";
    case 28592:
      return "ISO-8859-2";
    case 28593:
      return "ISO-8859-3";
    case 28594:
      return "ISO-8859-4";
    case 28595:
      return "ISO-8859-5";
    case 28596:
      return "ISO-8859-6";
    case 28597:
      return "ISO-8859-7";
    case 28598:
      return "ISO-8859-8";
    case 28599:
      return "ISO-8859-9";
    default:
      return nullptr;
  }
}

// One iconv descriptor per thread, direction and code page.
class Converter {
 public:
  // The cache keeps ownership of the descriptor, so callers must not close it. The cache is
  // thread-local because a descriptor carries conversion state, which two threads converting at
  // once would mix up.
  static iconv_t Get(UINT cp, bool to_wide) {
    thread_local std::map<std::pair<UINT, bool>, Converter> cache;
    auto key = std::make_pair(cp, to_wide);
    auto it = cache.find(key);
    if (it == cache.end()) {
      const char* name = IconvName(cp);
      // An unnamed page returns before the cache is touched. A failed iconv_open, by contrast, is
      // stored below as -1 and is not tried again on this thread.
      if (!name) return reinterpret_cast<iconv_t>(-1);
      // Naming the byte order keeps iconv from writing a byte order mark in front of the output.
      iconv_t cd = to_wide ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
      it = cache.emplace(key, Converter(cd)).first;
    }
    iconv(it->second.cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return it->second.cd_;
  }
  // The moved-from object gives up its descriptor. Otherwise the temporary passed to emplace would
  // close it while the map still uses it.
  Converter(Converter&& o) noexcept : cd_(o.cd_) { o.cd_ = reinterpret_cast<iconv_t>(-1); }
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }

 private:
  explicit Converter(iconv_t cd) : cd_(cd) {}
  iconv_t cd_;
};

bool Valid(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Decodes bytes into UTF-16 units; false on an undecodable byte when strict.
bool Decode(iconv_t cd, const char* src, std::size_t len, bool strict, std::u16string& out) {
  // The size is only a guess at what is enough. When the buffer fills up, iconv reports E2BIG and
  // the loop goes round with the buffer empty again.
  std::vector<char16_t> buf(len * 2 + 4);
  char* in = const_cast<char*>(src);
  std::size_t in_left = len;
  while (true) {
    char* o = reinterpret_cast<char*>(buf.data());
    std::size_t o_left = buf.size() * sizeof(char16_t);
    std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    // Append before looking at the result: units converted ahead of an error or a full buffer are
    // valid and would otherwise be lost.
    out.append(buf.data(), (buf.size() * sizeof(char16_t) - o_left) / sizeof(char16_t));
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: one byte that does not decode.
    if (strict) return false;
    // Each skipped byte gives one replacement character, and decoding resumes at the next byte. In
    // UTF-8 the bytes 41 FF 42 become A, U+FFFD, B, and a cut-off E2 82 at the end becomes two
    // U+FFFD.
    out += u'\uFFFD';
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (in_left == 0) break;
  }
  // Flush what a stateful decoder still holds (CP1255 and CP1258 wait for
  // combining marks).
  char* o = reinterpret_cast<char*>(buf.data());
  std::size_t o_left = buf.size() * sizeof(char16_t);
  iconv(cd, nullptr, nullptr, &o, &o_left);
  out.append(buf.data(), (buf.size() * sizeof(char16_t) - o_left) / sizeof(char16_t));
  return true;
}

// Encodes UTF-16 units; unencodable characters become the default text.
bool Encode(iconv_t cd, const char16_t* src, std::size_t len, const std::string& default_text, bool strict,
            std::string& out, bool& used_default) {
  std::vector<char> buf(len * 4 + 8);
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src));
  std::size_t in_left = len * sizeof(char16_t);
  while (true) {
    char* o = buf.data();
    std::size_t o_left = buf.size();
    std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf.data(), buf.size() - o_left);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (strict) return false;
    // Skip one character: a surrogate pair counts as one.
    const char16_t* unit = reinterpret_cast<const char16_t*>(in);
    std::size_t skip = 1;
    // The length test comes first so that unit[1] is not read past the end. U+1F600 going to
    // CP1252 is the pair D83D DE00 and yields one default text, while a lone surrogate is skipped
    // as a single unit.
    if (in_left >= 4 && unit[0] >= 0xD800 && unit[0] <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF) skip = 2;
    // The default text is appended as raw bytes without conversion, so it must already be in the
    // target code page.
    out += default_text;
    used_default = true;
    in += skip * sizeof(char16_t);
    in_left -= std::min(in_left, skip * sizeof(char16_t));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (in_left == 0) break;
  }
  char* o = buf.data();
  std::size_t o_left = buf.size();
  iconv(cd, nullptr, nullptr, &o, &o_left);
  out.append(buf.data(), buf.size() - o_left);
  return true;
}

// Page 932 has a gap from A0 to DF for its single-byte characters: B1 is no lead byte there but is
// one in 936, 949 and 950.
bool IsLeadByte(UINT cp, BYTE b) {
  switch (cp) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_length, LPWSTR target,
                        int target_length) {
  if (!source || source_length == 0 || source_length < -1 || target_length < 0 || (target_length > 0 && !target))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = Resolve(code_page);
  iconv_t cd = Converter::Get(cp, true);
  if (!Valid(cd)) return Fail(ERROR_INVALID_PARAMETER);
  // With -1 the terminator is converted and counted too, so "AB" gives 3. With an explicit length
  // nothing is added, and the result has no terminator unless the source included one.
  std::size_t len = source_length == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(source_length);
  std::u16string out;
  if (!Decode(cd, source, len, (flags & MB_ERR_INVALID_CHARS) != 0, out)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  // Zero is the failure result, so an empty conversion has to carry an error as well.
  if (out.empty()) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (target_length == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(target_length)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(target, out.data(), out.size() * sizeof(char16_t));
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_length, LPSTR target, int target_length,
                        LPCSTR default_char, BOOL* used_default_char) {
  if (!source || source_length == 0 || source_length < -1 || target_length < 0 || (target_length > 0 && !target))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = Resolve(code_page);
  // UTF-8 takes neither a default character nor the flag that reports its use, so passing either
  // is an error.
  if (cp == CP_UTF8 && (default_char || used_default_char)) return Fail(ERROR_INVALID_PARAMETER);
  iconv_t cd = Converter::Get(cp, false);
  if (!Valid(cd)) return Fail(ERROR_INVALID_PARAMETER);
  std::size_t len = source_length == -1 ? plat::WideLength(source) + 1 : static_cast<std::size_t>(source_length);
  // For UTF-8 the fallback is U+FFFD, spelled as its three bytes.
  std::string fallback = cp == CP_UTF8 ? std::string("\xEF\xBF\xBD") : std::string(default_char ? default_char : "?");
  if (fallback.empty()) fallback = "?";
  std::string out;
  bool used = false;
  // The strict flag counts for UTF-8 alone; other pages always substitute.
  bool strict = cp == CP_UTF8 && (flags & WC_ERR_INVALID_CHARS);
  if (!Encode(cd, source, len, fallback, strict, out, used)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  // Set before the size checks, so a size query and a call with too small a buffer also report
  // whether a substitution took place.
  if (used_default_char) *used_default_char = used ? TRUE : FALSE;
  if (out.empty()) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (target_length == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(target_length)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(target, out.data(), out.size());
  return static_cast<int>(out.size());
}

// Judges the byte by its value alone. Trail bytes can fall in the same ranges, so a caller has to
// walk a string from its start to know which role a byte plays.
BOOL IsDBCSLeadByteEx(UINT code_page, BYTE test_char) {
  return IsLeadByte(Resolve(code_page), test_char) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE test_char) { return IsDBCSLeadByteEx(CP_ACP, test_char); }

UINT GetACP() { return plat::SystemAnsiCodePage(); }

UINT GetOEMCP() { return plat::SystemOemCodePage(); }

// The number is looked up as given, without Resolve, so the pseudo code page CP_ACP is reported as
// not valid.
BOOL IsValidCodePage(UINT code_page) { return IconvName(code_page) != nullptr ? TRUE : FALSE; }

}  // extern "C"
