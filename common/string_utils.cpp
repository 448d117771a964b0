/*
 * Gathers helpers for text conversion, number parsing, label clean-up, language suffixes and
 * arithmetic. The named ANSI and UTF-8 conversions rest on two code-page functions, with UTF-16 as
 * the step between them. The language functions chain from an id to a suffix, and from there to a
 * file name or a supported id; the cached UI language behind them is the one piece of changing
 * state shared between calls. The expression functions call each other recursively over a cursor
 * owned by the caller, which holds the next unread character.
 */
#include "common/string_utils.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/codepage.h"
#include "platform/layer.h"
#include "platform/sysinfo.h"

namespace Qvpf {

// ---------------------------------------------------------------------------
// Code-page conversions
// ---------------------------------------------------------------------------
std::u16string MultiByteToWide(const std::string& text, UINT code_page) {
  // The first call, without a buffer, asks for the size; the second converts. The length -1 makes
  // both count the terminator, so an empty text needs 1 unit and is no failure.
  int needed = MultiByteToWideChar(code_page, 0, text.c_str(), -1, nullptr, 0);
  if (needed <= 0) return {};
  std::vector<WCHAR> buffer(static_cast<std::size_t>(needed));
  int written = MultiByteToWideChar(code_page, 0, text.c_str(), -1, buffer.data(), needed);
  if (written <= 0) return {};
  // Up to the terminator.
  return std::u16string(buffer.data(), plat::WideLength(buffer.data()));
}

std::string WideToMultiByte(const std::u16string& text, UINT code_page) {
  int needed = WideCharToMultiByte(code_page, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(needed));
  // Thanks to the length -1 the output is terminated too, which the string constructor below
  // relies on to find the end.
  int written = WideCharToMultiByte(code_page, 0, text.c_str(), -1, buffer.data(), needed, nullptr, nullptr);
  if (written <= 0) return {};
  return std::string(buffer.data());
}

std::u16string Utf8ToWide(const std::string& text) { return MultiByteToWide(text, CP_UTF8); }
std::string WideToUtf8(const std::u16string& text) { return WideToMultiByte(text, CP_UTF8); }
std::u16string AnsiToWide(const std::string& text) { return MultiByteToWide(text, CP_ACP); }
std::string WideToAnsi(const std::u16string& text) { return WideToMultiByte(text, CP_ACP); }
// Characters that the ANSI code page lacks do not survive this: with flags 0 the system puts a
// substitute in their place.
std::string Utf8ToAnsi(const std::string& text) { return WideToAnsi(Utf8ToWide(text)); }
std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }

int MultiByteToWideAlloc(const char* text, std::unique_ptr<WCHAR[]>& out, UINT code_page) {
  // Cleared first, so that each early return leaves the caller with an empty pointer instead of an
  // older text.
  out.reset();
  if (!text) return 0;
  int needed = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  std::unique_ptr<WCHAR[]> buffer(new WCHAR[static_cast<std::size_t>(needed)]);
  int written = MultiByteToWideChar(code_page, 0, text, -1, buffer.get(), needed);
  if (written <= 0) return 0;
  // Ownership passes on only after the conversion succeeded; until then the local pointer frees
  // the buffer.
  out = std::move(buffer);
  return written;
}

// ---------------------------------------------------------------------------
// Numbers and hexadecimal
// ---------------------------------------------------------------------------
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The wide parameter takes a byte as well as a UTF-16 unit without cutting it, so a unit such as
// 0x0141 is not mistaken for "A".
int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

}  // namespace

bool ParseUnsignedDecimal(const char* text, DWORD* value) {
  if (!value) return false;
  std::uint64_t result = 0;
  if (text) {
    for (const char* p = text; *p; ++p) {
      if (!IsDigit(*p)) return false;
      result = result * 10 + static_cast<std::uint64_t>(*p - '0');
      // Tested after each digit, so the 64-bit sum cannot overflow however long the text is.
      // "4294967296" is refused at its last digit, where 429496729 x 10 + 6 passes the limit.
      if (result > 0xFFFFFFFFull) return false;
    }
  }
  *value = static_cast<DWORD>(result);
  return true;
}

bool ParseSignedDecimal(const char* text, LONG* value) {
  if (!value) return false;
  // Texts without "-" share the unsigned parser, which also settles null, empty and "+5"
  // (refused). Its range is wider, hence the extra limit of 2147483647.
  if (!text || *text != '-') {
    DWORD magnitude = 0;
    if (!ParseUnsignedDecimal(text, &magnitude) || magnitude > 2147483647u) return false;
    *value = static_cast<LONG>(magnitude);
    return true;
  }
  // A lone "-" or "-000" leaves no digit for the second loop, so the result stays 0.
  const char* p = text + 1;
  while (*p == '0') ++p;
  std::int64_t result = 0;
  for (; *p; ++p) {
    if (!IsDigit(*p)) return false;
    // Counts downward from 0: "-12" goes 0, -1, -12. This way -2147483648 is reached directly,
    // while -2147483649 is refused.
    result = result * 10 - (*p - '0');
    if (result < -2147483648ll) return false;
  }
  *value = static_cast<LONG>(result);
  return true;
}

bool ParseHexDigits(const char* text, DWORD* value) {
  if (!value) return false;
  DWORD result = 0;
  int digits = 0;
  if (text) {
    for (const char* p = text; *p; ++p) {
      int v = HexValue(static_cast<unsigned char>(*p));
      // Leading zeros count as digits too, so "000000001" is refused. With eight digits at most,
      // the shift below loses no bits.
      if (v < 0 || ++digits > 8) return false;
      result = (result << 4) | static_cast<DWORD>(v);
    }
  }
  *value = result;
  return true;
}

bool ParseUnsigned(const char* text, DWORD* value) {
  if (!value) return false;
  // The tests run left to right and stop at the terminator, so short texts are not read past their
  // end. A bare "0x" goes to the decimal parser, which refuses the "x".
  if (text && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2] != '\0')
    return ParseHexDigits(text + 2, value);
  return ParseUnsignedDecimal(text, value);
}

DWORD StringToUInt(const std::string& text) {
  int base = (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 16 : 10;
  // strtoll reads the same characters as strtol; only the range differs, and
  // the range of the drivers' platform is that of a 32-bit long.
  constexpr long long kLongMax = 2147483647;
  constexpr long long kLongMin = -2147483647 - 1;
  // On overflow strtoll itself returns its largest or smallest value, so the clamp below still
  // lands on the proper end. Text without a readable number gives 0.
  long long v = std::strtoll(text.c_str(), nullptr, base);
  if (v > kLongMax) v = kLongMax;
  if (v < kLongMin) v = kLongMin;
  return static_cast<DWORD>(static_cast<LONG>(v));
}

std::string IntToString(LONG value) { return std::to_string(value); }

std::u16string IntToWString(LONG value) {
  std::string narrow = std::to_string(value);
  // Digits and "-" are ASCII, so copying character by character already yields valid UTF-16.
  return std::u16string(narrow.begin(), narrow.end());
}

std::u16string WideToHex(const std::u16string& text) {
  std::u16string hex;
  hex.reserve(text.size() * 4);
  // Highest digit first: the unit 0x00E9 becomes "00e9", the order in which HexToWide reads it
  // back.
  for (char16_t unit : text)
    for (int shift = 12; shift >= 0; shift -= 4) hex += static_cast<char16_t>(kLowerHex[(unit >> shift) & 0xF]);
  return hex;
}

std::u16string HexToWide(const std::u16string& hex) {
  std::u16string text;
  // Whole groups are a precondition of the loop, which reads hex[i + 3] without a further test.
  if (hex.size() % 4 != 0) return text;
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    unsigned unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int v = HexValue(hex[i + k]);
      // Units decoded so far are kept: "0041zzzz" gives "A".
      if (v < 0) return text;
      unit = (unit << 4) | static_cast<unsigned>(v);
    }
    // Appended as a one-character text, so a zero unit adds nothing.
    if (unit != 0) text += static_cast<char16_t>(unit);
  }
  return text;
}

std::string BytesToHex(const BYTE* bytes, std::size_t count) {
  std::string hex;
  if (!bytes) return hex;
  hex.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    hex += kLowerHex[bytes[i] >> 4];
    hex += kLowerHex[bytes[i] & 0xF];
  }
  return hex;
}

HRESULT HexToBytes(const std::string& hex, BYTE* buffer, DWORD* capacity) {
  if (!capacity) return E_INVALIDARG;
  std::vector<BYTE> bytes;
  bytes.reserve(hex.size() / 2 + 1);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // For an odd length the last pair holds one character, so "ABC" gives the bytes 0xAB and 0x0C.
    char pair[3] = {hex[i], i + 1 < hex.size() ? hex[i + 1] : '\0', '\0'};
    char* end = nullptr;
    unsigned long v = std::strtoul(pair, &end, 16);
    // strtoul stops at the first unreadable character, so "1G" counts as 1; the pair fails when
    // not even its first character could be used.
    if (end == pair) return E_FAIL;
    bytes.push_back(static_cast<BYTE>(v & 0xFF));
  }
  if (bytes.empty()) return S_OK;
  // A null buffer thus serves as a size query: "0A0B" answers E_OUTOFMEMORY with 2 in *capacity.
  // The text is decoded before this point, so unreadable input gives E_FAIL instead of a size.
  if (!buffer || *capacity < bytes.size()) {
    *capacity = static_cast<DWORD>(bytes.size());
    return E_OUTOFMEMORY;
  }
  std::copy(bytes.begin(), bytes.end(), buffer);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------
std::u16string RemoveAccelerator(const std::u16string& label) {
  std::u16string text = label;
  // Whole "(&X)" groups must go before the single marks; otherwise "Print(&P)" would end as
  // "Print(P)" and not as "Print".
  std::size_t i = text.find(u"(&");
  while (i != std::u16string::npos) {
    if (i + 3 < text.size() && text[i + 3] == u')') {
      text.erase(i, 4);
      // Searches from the same index, since the text behind the erased group has moved there.
      i = text.find(u"(&", i);
    } else {
      // Not a four-character group: its "&" is left to the second pass, so "(&Print)" becomes
      // "(Print)".
      i = text.find(u"(&", i + 1);
    }
  }
  std::size_t j = text.find(u'&');
  while (j != std::u16string::npos) {
    // Of "&&" the second mark is erased and the search goes on behind the first, so the kept "&"
    // is not found again: "A&&B" gives "A&B".
    if (j + 1 < text.size() && text[j + 1] == u'&') ++j;
    text.erase(j, 1);
    j = text.find(u'&', j);
  }
  return text;
}

std::u16string RemoveNewlines(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\n') result += c;
  return result;
}

// The plain range test ignores the locale and leaves bytes from 0x80 up alone, so multi-byte UTF-8
// characters pass unchanged.
std::string ToUpperAscii(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::u16string CutAtPlaceholder(const std::u16string& text) {
  std::u16string result = text;
  std::size_t pos = result.find(u"%s");
  if (pos != std::u16string::npos) result.erase(pos);
  pos = result.find(u'\n');
  if (pos != std::u16string::npos) result.erase(pos);
  // Must come last, as it looks at what the two cuts above left: "Tray %s" gives "Tray ". It also
  // applies without a placeholder, so "Out of paper" gives "Out of "; a text without a blank stays
  // whole.
  pos = result.rfind(u' ');
  if (pos != std::u16string::npos) result.erase(pos + 1);
  return result;
}

// Matches substrings and minds the case: "80gsm" counts, "80 GSM" does not.
bool ContainsWeightUnit(const std::u16string& label) {
  // Built on first use (thread-safe) and destroyed at exit.
  static const std::u16string units[] = {u"gsm", u"g/m2", u"g/\u33A1"};
  for (const auto& unit : units)
    if (label.find(unit) != std::u16string::npos) return true;
  return false;
}

std::string UrlEncode(const std::string& text) {
  std::string result;
  result.reserve(text.size() * 3);
  for (char ch : text) {
    // Unsigned, so that the shift below gives a table index of 0 to 15 for bytes from 0x80 up as
    // well: 0xC3 becomes "%C3".
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      result += static_cast<char>(c);
    } else if (c == ' ') {
      result += '+';
    } else {
      result += '%';
      result += kUpperHex[c >> 4];
      result += kUpperHex[c & 0xF];
    }
  }
  return result;
}

int TruncateMultiByteString(WORD max_bytes, char* text) {
  if (!text) return 0;
  std::size_t count = 0;
  char* p = text;
  while (*p) {
    // A lead byte right before the terminator has no trail byte: it counts
    // alone, so that the walk never passes the end of the text.
    std::size_t width = (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') ? 2 : 1;
    // The terminator is not counted in max_bytes. With a limit of 3 and a double-byte character
    // starting after 2 bytes, 2 + 2 exceeds 3 and the text is cut to 2 bytes.
    if (count + width > max_bytes) {
      *p = '\0';
      break;
    }
    count += width;
    p += width;
  }
  return 1;
}

bool GetLoginUserName(std::u16string& name) {
  DWORD size = 0;
  // Called without a buffer just to learn the size, terminator included; its failure is expected,
  // so the size is tested and not the result.
  GetUserNameW(nullptr, &size);
  if (size == 0) return false;
  std::vector<WCHAR> buffer(size);
  if (!GetUserNameW(buffer.data(), &size)) return false;
  // Guarantees a terminator for WideLength. The caller's name is assigned after this point, so it
  // keeps its old value on failure.
  buffer.back() = 0;
  name.assign(buffer.data(), plat::WideLength(buffer.data()));
  return true;
}

// ---------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------
namespace {

// 0 until read.  Every first reader stores the same value, so a plain atomic
// suffices as once-only initialisation.
std::atomic<WORD> g_user_ui_language{0};

// The cache follows the system profile of the platform layer, which tests
// change between cases.
plat::ResetRegistration g_language_reset("Qvpf.UserUILanguage", plat::ResetRank::kCachedAnswers,
                                         [] { g_user_ui_language.store(0); });

}  // namespace

WORD GetUserUILanguage() {
  WORD language = g_user_ui_language.load(std::memory_order_acquire);
  // 0 means "not read yet": once the registered reset has stored 0, the next call asks the system
  // again.
  if (language == 0) {
    language = GetUserDefaultUILanguage();
    g_user_ui_language.store(language, std::memory_order_release);
  }
  return language;
}

std::u16string GetLanguageSuffix(WORD language) {
  if (language == 0) language = GetUserUILanguage();
  // Full ids are compared, and related ids share one suffix: 3076 gives "_1028". An id that is not
  // listed has no suffix, whether it was passed in or came from the user's setting.
  switch (language) {
    case 1028:
    case 3076:
    case 5124:
      return u"_1028";
    case 1031:
      return u"_1031";
    case 1036:
      return u"_1036";
    case 1040:
      return u"_1040";
    case 1041:
      return u"_1041";
    case 1042:
    case 2066:
      return u"_1042";
    case 1054:
      return u"_1054";
    case 1066:
      return u"_1066";
    case 2052:
    case 4100:
      return u"_2052";
    case 3082:
      return u"_3082";
    default:
      return {};
  }
}

std::u16string AddLanguageSuffixToFileName(const std::u16string& file_name, WORD language) {
  std::u16string suffix = GetLanguageSuffix(language);
  if (suffix.empty()) return file_name;
  // The last dot counts, so "a.b.dll" becomes "a.b_1041.dll" for 1041.
  std::size_t dot = file_name.rfind(u'.');
  // Only a dot of the file name itself counts, not one of a folder above it.
  std::size_t separator = file_name.find_last_of(u"\\/");
  // In "dir.v2\res" the dot at 3 lies before the separator at 6, so the name has no extension and
  // stays as it is.
  if (dot == std::u16string::npos || (separator != std::u16string::npos && dot < separator)) return file_name;
  std::u16string result = file_name;
  result.insert(dot, suffix);
  return result;
}

DWORD GetSupportedLanguageId(WORD language) {
  std::u16string suffix = GetLanguageSuffix(language);
  // No suffix means no number to read, so 1033 gives 0 as well.
  if (suffix.size() < 2) return 0;
  DWORD id = 0;
  // The number comes from the suffix and not from the argument, which folds related ids together:
  // 3076 gives "_1028", hence 1028. 1041 has a suffix but is not in the list and gives 0.
  if (!ParseUnsignedDecimal(plat::ToUtf8(std::u16string_view(suffix).substr(1)), &id)) return 0;
  for (DWORD supported : SupportedUILanguages)
    if (supported == id) return id;
  return 0;
}

// ---------------------------------------------------------------------------
// Expression evaluator (recursive descent)
// ---------------------------------------------------------------------------
namespace {

// "*", "/" and digits fall under Other; the term and number readers test for them directly.
enum class CharClass { End, Blank, Open, Close, Plus, Minus, Point, Other };

// Deeper nesting than this is not read (the factor counts 0), so that a
// hostile text cannot exhaust the stack.
constexpr int kMaxNesting = 200;

// Leaves position one past current. At the end current becomes 0 and position stays put, so
// further calls do no harm.
void NextChar(ExpressionCursor& c) {
  if (c.position < c.text.size()) {
    c.current = c.text[static_cast<std::size_t>(c.position)];
    ++c.position;
  } else {
    c.current = 0;
  }
}

CharClass ClassifyChar(char ch) {
  switch (ch) {
    case 0:
      return CharClass::End;
    case '\t':
    case ' ':
      return CharClass::Blank;
    case '(':
      return CharClass::Open;
    case ')':
      return CharClass::Close;
    case '+':
      return CharClass::Plus;
    case '-':
      return CharClass::Minus;
    case '.':
      return CharClass::Point;
    default:
      return CharClass::Other;
  }
}

void SkipBlanks(ExpressionCursor& c) {
  while (ClassifyChar(c.current) == CharClass::Blank) NextChar(c);
}

// Expects current on a digit and leaves it on the first non-blank character after the number,
// where the callers look for an operator or ")".
double ReadNumber(ExpressionCursor& c) {
  std::string number;
  while (IsDigit(c.current)) {
    number += c.current;
    NextChar(c);
  }
  // Reached only after a digit: "5." reads as 5, while ".5" does not get here and counts 0. A
  // second point ends the number.
  if (ClassifyChar(c.current) == CharClass::Point) {
    number += c.current;
    NextChar(c);
    while (IsDigit(c.current)) {
      number += c.current;
      NextChar(c);
    }
  }
  double value = std::atof(number.c_str());
  SkipBlanks(c);
  return value;
}

double EvaluateFactor(ExpressionCursor& c) {
  // Steps at least once, to leave the operator or "(" that led here. At the start of an evaluation
  // this loads the first character, so the old value of current does not matter.
  do {
    NextChar(c);
  } while (ClassifyChar(c.current) == CharClass::Blank);
  if (IsDigit(c.current)) return ReadNumber(c);
  // Beyond the nesting limit the "(" stays current. No caller accepts it as an operator or as ")",
  // so the whole evaluation unwinds from there.
  if (ClassifyChar(c.current) == CharClass::Open && c.depth < kMaxNesting) {
    ++c.depth;
    double value = EvaluateExpression(c);
    --c.depth;
    // A missing ")" is tolerated: "(1+2" gives 3.
    if (ClassifyChar(c.current) == CharClass::Close) {
      NextChar(c);
      SkipBlanks(c);
    }
    return value;
  }
  // This 0 also makes a leading sign work: in "-5" the factor stops at "-" and counts 0, then
  // EvaluateExpression subtracts 5.
  return 0.0;
}

// Binds tighter than "+" and "-" and works from left to right: "12/3*2" is 4, then 8.
double EvaluateTerm(ExpressionCursor& c) {
  double value = EvaluateFactor(c);
  while (c.current == '*' || c.current == '/') {
    char op = c.current;
    double factor = EvaluateFactor(c);
    if (op == '*')
      value *= factor;
    else if (factor != 0.0)
      value /= factor;
  }
  return value;
}

}  // namespace

// In "2+3*4" the first term stops at "+", the second yields 12, and the sum is 14. Any character
// but "+" or "-" ends the loop; for a nested call that is normally the ")" which EvaluateFactor
// then consumes.
double EvaluateExpression(ExpressionCursor& cursor) {
  double value = EvaluateTerm(cursor);
  while (true) {
    CharClass cls = ClassifyChar(cursor.current);
    if (cls == CharClass::Plus)
      value += EvaluateTerm(cursor);
    else if (cls == CharClass::Minus)
      value -= EvaluateTerm(cursor);
    else
      break;
  }
  return value;
}

// ---------------------------------------------------------------------------
// Other
// ---------------------------------------------------------------------------
LONG TenthMmToPoints(LONG tenth_mm) {
  // Widened before the sign is changed, because -2147483648 has no positive 32-bit counterpart.
  // Working on the magnitude rounds both signs alike.
  std::int64_t a = tenth_mm < 0 ? -static_cast<std::int64_t>(tenth_mm) : tenth_mm;
  // Goes through thousandths of an inch, then tenths of a point; these two divisions truncate and
  // the last one rounds. 100 gives 393, then 282, then 287 / 10 = 28.
  std::int64_t t = a * 1000 / 254;
  std::int64_t p = t * 72 / 100;
  std::int64_t points = (p + 5) / 10;
  return static_cast<LONG>(tenth_mm < 0 ? -points : points);
}

bool IsOemUIMethodSupported(WORD capability, bool postscript) {
  // The first group holds for both kinds of driver, the second only without PostScript: 6 gives
  // true, but false when postscript is set.
  switch (capability) {
    case 2:   // DC_PAPERS
    case 3:   // DC_PAPERSIZE
    case 7:   // DC_DUPLEX
    case 16:  // DC_PAPERNAMES
    case 22:  // DC_COLLATE
    case 30:  // DC_STAPLE
      return true;
    case 4:   // DC_MINEXTENT
    case 5:   // DC_MAXEXTENT
    case 6:   // DC_BINS
    case 12:  // DC_BINNAMES
    case 13:  // DC_ENUMRESOLUTIONS
    case 15:  // DC_TRUETYPE
    case 17:  // DC_ORIENTATION
    case 32:  // DC_COLORDEVICE
    case 33:  // DC_NUP
      return !postscript;
    default:
      return false;
  }
}

}  // namespace Qvpf
