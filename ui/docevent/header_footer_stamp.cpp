/*
 * Collects the header and footer items of a print job (user, user ID, document, page number, date,
 * time) in a record and draws them on the page. BuildHeaderFooterRecord fills it from the settings
 * and the current login, BuildHeaderFooterFromJob from the spooler's job. DrawHeaderFooterGdi asks
 * the device context for a finished record, falls back to the job, joins items that share a
 * position and stamps them while header mode is on. CHeaderFooterStamp carries the sources, the
 * record and the builtFromJob flag between calls, so a record made from the job can serve later
 * pages.
 */
#include "ui/docevent/header_footer_stamp.h"

#include <array>
#include <cstring>

#include "common/resource_handler.h"
#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "platform/timeapi.h"
#include "platform/window.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"
#include "ui/docevent/doc_event.h"
#include "ui/shell/header_footer_colors.h"

namespace Qvpf {

namespace {

constexpr UINT kPageNumberPatternId = 26101;
constexpr UINT kFallbackCharsetId = 21090;
constexpr std::size_t kPageNumberPatternLength = 9;
constexpr std::size_t kPageNumberTextSize = 20;
// The sizes handed to FormatWideText count a closing zero: ten date characters and one more here,
// five for the time and one more below.
constexpr std::size_t kDateSize = 11;
constexpr std::size_t kTimeSize = 6;
constexpr std::size_t kUserNameLimit = 63;
constexpr std::size_t kUserIdLimit = 32;
constexpr std::size_t kDocNameLimit = 260;
constexpr DWORD kLogonNameLimit = 1024;  // bytes
constexpr std::size_t kMaxPieces = 19;
const char16_t kUnknownUser[] = u"UnknownUser";
const char16_t kUnknownHost[] = u"UnknownHost";

bool Is(IDeviceModelMgr* manager, const char* feature, const char* option) {
  std::string current;
  // A null manager or a setting that cannot be read counts as not having the option, so an item it
  // controls stays off.
  return manager && manager->GetOptionString(feature, current) == S_OK && current == option;
}

bool On(IDeviceModelMgr* manager, const char* feature) { return Is(manager, feature, "On"); }

std::u16string Wide(IDeviceModelMgr* manager, const char* feature) {
  std::u16string text;
  if (!manager || manager->GetOptionW(feature, text) != S_OK) text.clear();
  return text;
}

// The position code of an item's position setting, if it has one.
std::optional<std::int16_t> PositionOf(IDeviceModelMgr* manager, const char* feature) {
  std::string keyword;
  // An unreadable setting and a keyword missing from the table give the same nullopt, and the item
  // is then not placed.
  if (!manager || manager->GetOptionString(feature, keyword) != S_OK) return std::nullopt;
  return GetOptionCode(keyword);
}

template <std::size_t N>
void SetField(WCHAR (&field)[N], const std::u16string& text) {
  // Cut to leave room for the closing zero. The rest of the field is zeroed, so nothing of a
  // longer earlier text stays behind when the record is reused.
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length * sizeof(WCHAR));
  std::fill(field + length, field + N, u'\0');
}

template <std::size_t N>
std::u16string FieldText(const WCHAR (&field)[N]) {
  // The search also ends at the field's size, so a field without a closing zero is still read
  // within its bounds.
  std::size_t length = 0;
  while (length < N && field[length]) ++length;
  return std::u16string(field, length);
}

int Escape(HDC dc, int code, const void* in, int in_size, void* out, int out_size) {
  return ExtEscape(dc, code, in_size, static_cast<LPCSTR>(in), out_size, static_cast<LPSTR>(out));
}

// The owner name the settings choose on a driver with job accounting: the
// name asked at print time, or the stored one; nullopt when the login name
// is to be used.
std::optional<std::u16string> ChosenOwnerName(IDeviceModelMgr* manager) {
  // An AccountMode other than Administrator, or an unreadable one, is treated as the user's. The
  // name asked at print time wins over the stored one. Either may come back empty, which means
  // "chosen but blank" and is not the same as nullopt.
  const bool admin = Is(manager, "AccountMode", "Administrator");
  if (On(manager, admin ? "AccountPopup_Admin" : "AccountPopup_User")) return Wide(manager, "JobOwnerName_Popup");
  if (Is(manager, admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User", "EnterName"))
    return Wide(manager, admin ? "JobOwnerName_Admin" : "JobOwnerName_User");
  return std::nullopt;
}

// --- The positional formatter ------------------------------------------------

struct Piece {
  bool conversion = false;
  // Counted from zero, while the digits in a pattern count from one.
  std::size_t argument = 0;
  char16_t kind = 0;  // s, S, d or D
  // The piece as it stands in the pattern; a conversion that finds no matching argument is printed
  // this way.
  std::u16string text;
};

bool IsConversion(char16_t c) { return c == u's' || c == u'S' || c == u'd' || c == u'D'; }

// Cuts a pattern into literals and conversions. "%2s/%3s/%1d" gives five pieces: argument 1, a
// slash, argument 2, a slash, argument 0.
std::vector<Piece> SplitPattern(const std::u16string& pattern) {
  std::vector<Piece> pieces;
  std::u16string literal;
  std::size_t conversions = 0;
  auto flush = [&] {
    if (!literal.empty()) pieces.push_back({false, 0, 0, std::move(literal)});
    // The string may have been moved from, which leaves its value unspecified; clearing makes it
    // ready for the next literal.
    literal.clear();
  };
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] != u'%' || i + 1 >= pattern.size()) {
      literal += pattern[i++];
      continue;
    }
    const char16_t next = pattern[i + 1];
    // Exactly one digit from 1 to 9 followed by the conversion letter. "%10d" is therefore no
    // conversion and stays plain text.
    const bool numbered = next >= u'1' && next <= u'9' && i + 2 < pattern.size() && IsConversion(pattern[i + 2]);
    if (!numbered && !IsConversion(next)) {
      // "%%" is one "%"; any other "%" stands for itself.
      literal += u'%';
      i += next == u'%' ? 2 : 1;
      continue;
    }
    flush();
    // The literal just flushed may have filled the list. i still points at this conversion, so it
    // joins the plain text at the end.
    if (pieces.size() >= kMaxPieces) break;
    const std::size_t length = numbered ? 3 : 2;
    // A conversion without a digit takes the argument at its own place among the conversions,
    // numbered ones counted too: in "%2s%s" both use argument 1.
    Piece piece{true, numbered ? static_cast<std::size_t>(next - u'1') : conversions, pattern[i + length - 1],
                pattern.substr(i, length)};
    pieces.push_back(std::move(piece));
    ++conversions;
    i += length;
    if (pieces.size() >= kMaxPieces) break;
  }
  // From the twentieth piece on the pattern is plain text.
  if (i < pattern.size()) literal += pattern.substr(i);
  flush();
  return pieces;
}

std::size_t CountConversions(const std::vector<Piece>& pieces) {
  std::size_t n = 0;
  for (const Piece& piece : pieces) n += piece.conversion;
  return n;
}

// The page-number pattern of the string library (see PageNumberPattern).
std::u16string LibraryPageNumberPattern(CDeviceDescription_PlugIn* description) {
  std::u16string pattern;
  if (description) {
    std::u16string folder;
    description->GetSourceFolder(folder);
    CResourceHandler resources(folder);
    if (!resources.GetString(description, kPageNumberPatternId, pattern)) pattern.clear();
  }
  // An empty text, from a null description or a failed lookup, becomes the default pattern in this
  // call.
  return PageNumberPattern(pattern);
}

std::u16string DateOrderPattern() {
  WCHAR text[2] = {};
  // Year first is the fallback when the locale gives no digit; digits above 2 are held to 2 as
  // well.
  int order = 2;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, text, 2) > 0 && text[0] >= u'0' && text[0] <= u'9')
    order = std::min(text[0] - u'0', 2);
  // The arguments come as year, month, day, so %1d is the year. For 31 January 2024 the three
  // patterns give 01/31/2024, 31/01/2024 and 2024/01/31.
  static const char16_t* const kPatterns[] = {u"%2s/%3s/%1d", u"%3s/%2s/%1d", u"%1d/%2s/%3s"};
  return kPatterns[order];
}

// The spooler's job of the context: its id by escape, then GetJobW level 1.
struct JobBuffer {
  HGLOBAL block = nullptr;
  ~JobBuffer() {
    if (block) GlobalFree(block);
  }
  // For a GMEM_FIXED block the lock is simply its address, so no unlock is needed. The job's
  // strings lie in the same block, so the result and its texts are valid only while this object
  // lives.
  const JOB_INFO_1W* info() const { return static_cast<const JOB_INFO_1W*>(GlobalLock(block)); }
};

bool ReadJob(HANDLE printer, HDC dc, JobBuffer& job) {
  DWORD job_id = 0;
  // The escape must both succeed and deliver an id other than 0 before the spooler is asked.
  if (Escape(dc, kPlwEscGetJobId, nullptr, 0, &job_id, sizeof job_id) < 1 || job_id == 0) return false;
  DWORD needed = 0;
  // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; another outcome gives no
  // size to allocate.
  if (GetJobW(printer, job_id, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return false;
  job.block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, needed);
  if (!job.block) return false;
  DWORD used = 0;
  // After a failure here the block still belongs to the JobBuffer, whose destructor frees it.
  if (!GetJobW(printer, job_id, 1, static_cast<LPBYTE>(GlobalLock(job.block)), needed, &used)) return false;
  return true;
}

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The page number into the record from the render core; false when it does
// not answer.
bool RefreshPageNumber(HDC dc, HeaderFooterRecord& record) {
  DWORD number = 0;
  // On failure the record keeps its old number, so callers check the result before they let the
  // number be printed.
  if (Escape(dc, kPlwEscGetHeaderFooterPageNum, nullptr, 0, &number, sizeof number) < 1) return false;
  record.pageNumber = static_cast<std::uint16_t>(number);
  return true;
}

}  // namespace

CHeaderFooterStamp::CHeaderFooterStamp(IDeviceModelMgr* m, CDeviceDescription_PlugIn* d, DEVMODEW* dm, HANDLE p) {
  Bind(m, d, dm, p);
}

// Replaces the four sources and nothing else. The record and builtFromJob stay as they are, so a
// record made from the job is still reused after a new Bind.
void CHeaderFooterStamp::Bind(IDeviceModelMgr* m, CDeviceDescription_PlugIn* d, DEVMODEW* dm, HANDLE p) {
  manager = m;
  description = d;
  devmode = dm;
  printer = p;
}

// One table serves both positions and account settings, so a code has meaning only together with
// the setting it came from: "Administrator" and "UseLoginName" are both 0. In the positions the
// high byte is the column (1 left, 2 middle, 3 right) and the low byte the edge (1 top, 3 bottom),
// so "RightTop" is 0x301. The keyword must match exactly, case included.
std::optional<std::int16_t> GetOptionCode(const std::string& keyword) {
  static const std::array<std::pair<const char*, std::int16_t>, 16> kCodes = {{
      {"LeftTop", 0x101},
      {"Top", 0x201},
      {"RightTop", 0x301},
      {"LeftBottom", 0x103},
      {"Bottom", 0x203},
      {"RightBottom", 0x303},
      {"Administrator", 0},
      {"User", 1},
      {"UseLoginName", 0},
      {"EnterOwnerName", 1},
      {"NotUse", 2},
      {"UseLoginNameANDIPAddress", 3},
      {"OwnerNameANDIPAddressForAdministrator", 4},
      {"OwnerNameForUser", 5},
      {"OwnerNameAndIPAddressForUser", 6},
      {"OwnerNameForAllUser", 7},
  }};
  for (const auto& [name, code] : kCodes)
    if (keyword == name) return code;
  return std::nullopt;
}

bool GetHeaderFooterColor(IDeviceModelMgr* manager, COLORREF& color) {
  std::string name;
  // When the setting cannot be read the colour is not written, so the value the caller put there
  // beforehand stands.
  if (!manager || manager->GetOptionString("HFFontColor", name) != S_OK) return false;
  return HeaderFooterColor(name, color);
}

std::u16string FormatWideText(std::size_t capacity, const std::u16string& pattern,
                              const std::vector<FormatArgument>& arguments) {
  const std::vector<Piece> pieces = SplitPattern(pattern);
  const std::size_t conversions = CountConversions(pieces);
  std::u16string result;
  for (const Piece& piece : pieces) {
    std::u16string text = piece.text;
    // The index must lie below the number of conversions as well as the number of arguments. "%3s"
    // as the only conversion asks for index 2 of 1 and is printed unchanged.
    if (piece.conversion && piece.argument < conversions && piece.argument < arguments.size()) {
      const FormatArgument& argument = arguments[piece.argument];
      const bool wants_text = piece.kind == u's' || piece.kind == u'S';
      // Text conversions need a string argument and integer ones an int32; on a mismatch the
      // conversion's own text is printed. The capital letters accept their argument but print
      // nothing.
      if (wants_text == std::holds_alternative<std::u16string>(argument)) {
        if (piece.kind == u'S' || piece.kind == u'D')
          text.clear();
        else if (wants_text)
          text = std::get<std::u16string>(argument);
        else
          text = plat::ToUtf16(std::to_string(std::get<std::int32_t>(argument)));
      }
    }
    // A piece that does not fit is left out whole and not cut, and a shorter one after it may
    // still be added. The strict comparison keeps one place free for a closing zero: with capacity
    // 6 the five characters of "23:59" fit.
    if (result.size() + text.size() < capacity) result += text;
  }
  return result;
}

std::u16string PageNumberPattern(const std::u16string& text) {
  // A library text is accepted with at most nine characters and exactly one conversion, which must
  // be an integer one. "- %d -" passes; "%d / %d" has two conversions and gives way to the
  // default.
  if (!text.empty() && text.size() <= kPageNumberPatternLength) {
    const std::vector<Piece> pieces = SplitPattern(text);
    std::size_t integers = 0;
    for (const Piece& piece : pieces) integers += piece.conversion && (piece.kind == u'd' || piece.kind == u'D');
    if (CountConversions(pieces) == 1 && integers == 1) return text;
  }
  return u"Page %d";
}

std::u16string FormatHeaderFooterDate(const SYSTEMTIME& time) {
  // Pads to two digits: 7 becomes "07" and 12 stays "12".
  auto two = [](int value) {
    return FormatWideText(kDateSize, value < 10 ? u"0%d" : u"%d", {static_cast<std::int32_t>(value)});
  };
  // The types have to suit the patterns of DateOrderPattern: the year is an integer for %1d, month
  // and day are texts for %2s and %3s. Otherwise the conversion itself would appear in the date.
  return FormatWideText(kDateSize, DateOrderPattern(),
                        {static_cast<std::int32_t>(time.wYear), two(time.wMonth), two(time.wDay)});
}

std::u16string FormatHeaderFooterTime(const SYSTEMTIME& time) {
  auto two = [](int value) {
    return FormatWideText(kTimeSize, value < 10 ? u"0%d" : u"%d", {static_cast<std::int32_t>(value)});
  };
  // wHour runs from 0 to 23, so this is 24-hour time: five minutes past nine gives "09:05".
  return FormatWideText(kTimeSize, u"%s:%s", {two(time.wHour), two(time.wMinute)});
}

// Copies a text cut to the limit, adds the closing zero and returns the length. The destination
// needs room for limit + 1 characters. With the UTF-8 setting the limit counts characters;
// otherwise it counts bytes of the ANSI code page, so a limit of 63 holds 31 characters of two
// bytes each.
std::size_t CopyLimitedText(const CHeaderFooterStamp& stamp, const std::u16string& text, WCHAR* destination,
                            std::size_t limit) {
  std::u16string copy = text;
  if (IsPjlUtf8Setting(stamp.manager)) {
    TruncateToCharCount(copy, limit, false);
    if (copy.size() > limit) copy.resize(limit);
  } else {
    // Cut in the ANSI code page, whole characters only, and back.
    if (!TruncateToByteLength(copy, CP_ACP, limit)) {
      // (Nothing to cut, or the code page cannot convert it.)
    }
    // The trip through the code page also replaces characters it cannot represent, so the field
    // holds what that code page can show.
    std::string narrow(limit + 1, '\0');
    const int bytes = WideCharToMultiByte(CP_ACP, 0, copy.data(), static_cast<int>(copy.size()), narrow.data(),
                                          static_cast<int>(limit), nullptr, nullptr);
    // Widened to the limit as room for the conversion back, which yields no more units than there
    // were bytes, then cut to the units written. An empty text or a failed conversion ends as an
    // empty field.
    copy.assign(limit, u'\0');
    const int units =
        bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, copy.data(), static_cast<int>(limit)) : 0;
    copy.resize(static_cast<std::size_t>(std::max(units, 0)));
  }
  std::memcpy(destination, copy.data(), copy.size() * sizeof(WCHAR));
  destination[copy.size()] = u'\0';
  return copy.size();
}

// Delivers the login name, or the default user name of the registry when the login is SYSTEM or
// cannot be read. The result tells whether a name was found; the text is filled in either case, so
// after false it is "UnknownUser" and callers that do not want that have to clear it.
bool GetUserNameOrDefault(std::u16string& name) {
  WCHAR buffer[kLogonNameLimit] = {};
  DWORD size = kLogonNameLimit;
  bool found = false;
  if (GetUserNameW(buffer, &size) && std::u16string(buffer) != u"SYSTEM") {
    name = buffer;
    found = true;
  } else {
    name.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
      DWORD bytes = 0;
      // The first query asks for the size alone; a value above the limit is not read.
      if (RegQueryValueExW(key, u"DefaultUserName", nullptr, nullptr, nullptr, &bytes) == ERROR_SUCCESS &&
          bytes <= kLogonNameLimit) {
        // One unit more than the limit and filled with zeros, so the value ends properly even if
        // the registry holds it without a closing zero.
        std::vector<WCHAR> value(kLogonNameLimit / sizeof(WCHAR) + 1, u'\0');
        if (RegQueryValueExW(key, u"DefaultUserName", nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()),
                             &bytes) == ERROR_SUCCESS) {
          name = value.data();
          found = true;
        }
      }
      RegCloseKey(key);
    }
  }
  if (IsBlankText(name)) name = kUnknownUser;
  return found;
}

bool GetHeaderFooterFont(const CHeaderFooterStamp& stamp, LOGFONTW& font) {
  font = LOGFONTW{};
  const std::u16string face = Wide(stamp.manager, "HFFont");
  struct Found {
    std::vector<LOGFONTW> fonts;
  } found;
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (dc) {
    EnumFontFamiliesW(
        dc, face.c_str(),
        [](const LOGFONTW* logfont, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
          reinterpret_cast<Found*>(data)->fonts.push_back(*logfont);
          // A nonzero result keeps the enumeration going, so the fonts are gathered first and
          // compared afterwards.
          return 1;
        },
        reinterpret_cast<LPARAM>(&found));
    ReleaseDC(desktop, dc);
  }
  bool matched = false;
  for (const LOGFONTW& candidate : found.fonts) {
    // The name must match exactly, case included, and the first match wins with its character set
    // and style.
    if (std::u16string(candidate.lfFaceName) == face) {
      font = candidate;
      matched = true;
      break;
    }
  }
  // Without an installed match the font is described by hand: the face name cut to 31 characters
  // and the character set taken from a string resource, or 0 if there is none.
  if (!matched) {
    const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::memcpy(font.lfFaceName, face.data(), length * sizeof(WCHAR));
    font.lfCharSet = 0;
    if (stamp.description) {
      std::u16string folder;
      stamp.description->GetSourceFolder(folder);
      CResourceHandler resources(folder);
      std::u16string number;
      if (resources.GetString(stamp.description, kFallbackCharsetId, number))
        font.lfCharSet = static_cast<BYTE>(ParseIntValue(plat::ToUtf8(number)));
    }
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = PROOF_QUALITY;
    font.lfPitchAndFamily = 0;
  }
  std::string size_text;
  int points = 0;
  if (stamp.manager && stamp.manager->GetOptionString("HFFontSize", size_text) == S_OK)
    points = ParseIntValue(size_text);
  const int dpi = stamp.devmode ? stamp.devmode->dmPrintQuality : 0;
  // Negative for the character height, in device pixels: 10 points at 600 dpi give -83. A missing
  // size or devmode gives 0, with which GDI picks its default height.
  font.lfHeight = -MulDiv(points, dpi, 72);
  // Drops the width that came with an enumerated font, so that it follows from the new height.
  font.lfWidth = 0;
  // Bold and italic are only switched on; when a setting is off, the weight and slant of the font
  // found above remain.
  if (On(stamp.manager, "HFFontBold")) font.lfWeight = FW_BOLD;
  if (On(stamp.manager, "HFFontItalic")) font.lfItalic = 1;
  return true;
}

int BuildHeaderFooterRecord(CHeaderFooterStamp& stamp) {
  IDeviceModelMgr* manager = stamp.manager;
  HeaderFooterRecord& record = stamp.record;
  // The record is about to hold login data, so BuildHeaderFooterFromJob must not take it for one
  // of its own and reuse it.
  stamp.builtFromJob = false;
  // 1. The user name.
  if (On(manager, "HFUserNameToPrint")) {
    std::u16string name;
    // Without a found name the text would be "UnknownUser"; clearing it prints an empty field
    // instead.
    if (!GetUserNameOrDefault(name)) name.clear();
    CopyLimitedText(stamp, name, record.userName, kUserNameLimit);
  } else {
    SetField(record.userName, {});
  }
  // 2. The user ID.
  if (On(manager, "HFUserIDToPrint")) {
    // Stays unset when there is nothing to write, which differs from an empty text: that one
    // clears the field.
    std::optional<std::u16string> text;
    if (IsCapabilitySupported(manager, "CapSupport_JBA")) {
      std::optional<std::u16string> owner = ChosenOwnerName(manager);
      std::u16string login;
      // The login is looked up only when no owner name can be used. A chosen but empty name then
      // falls back to the login, or to an empty field if there is none.
      const bool have_login = (!owner || owner->empty()) && GetUserNameOrDefault(login);
      if (owner && !owner->empty())
        text = *owner;
      else if (owner)
        text = have_login ? login : std::u16string();
      else if (have_login)
        text = login;  // without a login name the field stays as it is
    } else {
      std::u16string login;
      if (!GetUserNameOrDefault(login)) login.clear();
      WCHAR computer[256] = {};
      DWORD size = 256;
      const std::u16string host = GetComputerNameW(computer, &size) ? std::u16string(computer) : kUnknownHost;
      text = login + u"\\" + host;
    }
    if (text) CopyLimitedText(stamp, *text, record.userId, kUserIdLimit);
  } else {
    SetField(record.userId, {});
  }
  // 3. The document name.
  const bool document = On(manager, "HFDocNameToPrint") && !stamp.documentName.empty();
  // An empty document name counts as the item being switched off, here and in the print flag.
  SetField(record.docName, document ? stamp.documentName : std::u16string());
  // 4. The date and time.
  const bool date = On(manager, "HFDateToPrint");
  const bool time = On(manager, "HFTimeToPrint");
  SYSTEMTIME now{};
  // The clock is read once, so date and time belong to the same moment even around midnight.
  if (date || time) GetLocalTime(&now);
  SetField(record.date, date ? FormatHeaderFooterDate(now) : std::u16string());
  SetField(record.time, time ? FormatHeaderFooterTime(now) : std::u16string());
  // 5. The print flag.
  record.printFlag = date || time || On(manager, "HFPageNumberToPrint") || On(manager, "HFUserNameToPrint") ||
                     On(manager, "HFUserIDToPrint") || document;
  return 1;
}

bool BuildHeaderFooterFromJob(CHeaderFooterStamp& stamp, HDC dc, HeaderFooterRecord& out) {
  IDeviceModelMgr* manager = stamp.manager;
  HeaderFooterRecord& record = stamp.record;
  // A record built here before only needs its page number.
  if (record.printFlag && stamp.builtFromJob) {
    // If the current number cannot be had, the item is turned off rather than showing the number
    // of an earlier page.
    if (On(manager, "HFPageNumberToPrint") && !RefreshPageNumber(dc, record))
      record.pageNumberPosition = kHeaderFooterOff;
    out = record;
    return true;
  }
  JobBuffer job;
  // A job that cannot be read leaves the stored record untouched, since it is reset only after
  // this.
  if (!ReadJob(stamp.printer, dc, job)) return false;
  const JOB_INFO_1W* info = job.info();
  record = HeaderFooterRecord{};
  // The items start as off and are switched on by getting a position, so a text stored without a
  // valid position is not drawn.
  record.userNamePosition = record.userIdPosition = record.docNamePosition = record.pageNumberPosition =
      record.datePosition = record.timePosition = kHeaderFooterOff;
  bool any = false;
  // Each item that is on takes its position; an unknown one stays unprinted.
  auto place = [&](const char* position, std::int16_t& field) {
    if (std::optional<std::int16_t> code = PositionOf(manager, position)) {
      field = *code;
      any = true;
    }
  };
  const std::u16string user = Text(info->pUserName);
  if (On(manager, "HFUserNameToPrint")) {
    CopyLimitedText(stamp, user, record.userName, kUserNameLimit);
    place("HFUserNamePosition", record.userNamePosition);
  }
  if (On(manager, "HFUserIDToPrint")) {
    std::u16string text;
    if (IsCapabilitySupported(manager, "CapSupport_JBA")) {
      // The fallback covers nullopt alone: a chosen owner name that is empty stays empty here.
      text = ChosenOwnerName(manager).value_or(user);
    } else {
      std::string mode;
      // Code 1 is "User"; an unreadable or unknown mode counts as 0, the administrator.
      const bool user_mode =
          manager && manager->GetOptionString("AccountMode", mode) == S_OK && GetOptionCode(mode).value_or(0) == 1;
      std::string specify;
      // Code 7 is "OwnerNameForAllUser". With it the stored owner name of the mode is printed;
      // otherwise the job's user and machine, as in user1\PC1.
      const bool for_all = manager &&
                           manager->GetOptionString(
                               user_mode ? "SpecifyJobOwnerName_User" : "SpecifyJobOwnerName_Admin", specify) == S_OK &&
                           GetOptionCode(specify).value_or(-1) == 7;
      text = for_all ? Wide(manager, user_mode ? "JobOwnerName_User" : "JobOwnerName_Admin")
                     : user + u"\\" + Text(info->pMachineName);
    }
    CopyLimitedText(stamp, text, record.userId, kUserIdLimit);
    place("HFUserIDPosition", record.userIdPosition);
  }
  if (On(manager, "HFDocNameToPrint")) {
    SetField(record.docName, Text(info->pDocument).substr(0, kDocNameLimit));
    place("HFDocNamePosition", record.docNamePosition);
  }
  // The number is fetched before the item is placed, so without an answer it stays off.
  if (On(manager, "HFPageNumberToPrint") && RefreshPageNumber(dc, record))
    place("HFPageNumberPosition", record.pageNumberPosition);
  const bool date = On(manager, "HFDateToPrint");
  const bool time = On(manager, "HFTimeToPrint");
  if (date || time) {
    FILETIME utc{};
    FILETIME local{};
    SYSTEMTIME submitted{};
    // The spooler gives the submission time in UTC, and the change to local time works on
    // FILETIME, hence the way there and back. If a step fails, neither date nor time is placed.
    if (SystemTimeToFileTime(&info->Submitted, &utc) && FileTimeToLocalFileTime(&utc, &local) &&
        FileTimeToSystemTime(&local, &submitted)) {
      if (date) {
        SetField(record.date, FormatHeaderFooterDate(submitted));
        place("HFDatePosition", record.datePosition);
      }
      if (time) {
        SetField(record.time, FormatHeaderFooterTime(submitted));
        place("HFTimePosition", record.timePosition);
      }
    }
  }
  record.printFlag = any ? 1 : 0;
  // Reuse needs this flag and printFlag together, so a job with nothing to print is read again at
  // the next call.
  stamp.builtFromJob = true;
  out = record;
  return true;
}

// Returns 1 when the items were drawn or there was nothing to print, 0 when the page information
// or a stamp failed, and -1 when no record could be had or header mode was refused.
int DrawHeaderFooterGdi(CHeaderFooterStamp& stamp, HDC dc, PageInfoRecord& page, std::int32_t page_query) {
  IDeviceModelMgr* manager = stamp.manager;
  const std::u16string page_pattern = LibraryPageNumberPattern(stamp.description);
  HeaderFooterRecord record{};
  if (Escape(dc, kPlwEscGetHeaderFooter, nullptr, 0, &record, sizeof record) < 1) {
    // A failed escape may have left something in the record, so it is cleared before the fallback.
    record = HeaderFooterRecord{};
    if (!BuildHeaderFooterFromJob(stamp, dc, record)) return -1;
  }
  if (!record.printFlag) return 1;
  std::int32_t mode = 1;
  std::int32_t answer = 0;
  int result = 1;
  if (Escape(dc, kPlwEscGetSetHeaderMode, &mode, sizeof mode, &answer, sizeof answer) < 1) {
    result = -1;
  } else {
    COLORREF color = RGB(0, 0, 0);  // a colour outside the table is black
    GetHeaderFooterColor(manager, color);
    LOGFONTW font;
    GetHeaderFooterFont(stamp, font);
    const bool booklet = Is(manager, "PageLayout", "Booklet");
    const bool booklet_alone = booklet && Is(manager, "MultipleUp", "None");
    std::u16string document = FieldText(record.docName);
    StripApplicationNameFromDocName(manager, document);
    // A pattern of nine characters with a five-digit number gives 12 characters, well inside the
    // 20.
    const std::u16string page_number =
        FormatWideText(kPageNumberTextSize, page_pattern, {static_cast<std::int32_t>(record.pageNumber)});
    const std::array<std::u16string, 6> texts = {
        FieldText(record.userName), FieldText(record.userId), document, page_number,
        FieldText(record.date),     FieldText(record.time)};
    // Pointers into the local record, in the same order as the texts, because the loop below marks
    // items as done by switching their position off.
    std::array<std::int16_t*, 6> positions = {&record.userNamePosition, &record.userIdPosition,
                                              &record.docNamePosition,  &record.pageNumberPosition,
                                              &record.datePosition,     &record.timePosition};
    WatermarkRecord no_watermark{};
    no_watermark.byDisplayName = 0;
    const StampContext context{manager, stamp.devmode, kStampKindHeaderFooter};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Either not wanted or already joined to an earlier item.
      if (*positions[i] == kHeaderFooterOff) continue;
      std::u16string text = texts[i];
      // Later items at the same place join this one.
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        if (*positions[j] != *positions[i]) continue;
        // Index 1 is the user ID, the one item that is dropped when empty. "user1", an empty ID
        // and "Report" at one place give "user1 : Report"; another empty item still adds its
        // separator.
        if (j != 1 || !texts[j].empty()) text += u" : " + texts[j];
        *positions[j] = kHeaderFooterOff;
      }
      // For a booklet combined with several pages per sheet the page information is asked again
      // before each stamp; otherwise the caller's record is used as it came.
      if (booklet && !booklet_alone &&
          Escape(dc, kPlwEscGetPageInfo, &page_query, sizeof page_query, &page, sizeof page) < 1) {
        result = 0;
        break;
      }
      if (!StampText(context, dc, page, static_cast<std::uint16_t>(*positions[i]), font, text.c_str(), color,
                     kStampBorderNone, booklet_alone ? 1 : 0, no_watermark)) {
        // The loop is left with break and not with return, so that header mode is still switched
        // off below.
        result = 0;
        break;
      }
    }
  }
  // Reached after a refused or failed drawing too; the answer of this last escape does not change
  // the result.
  mode = 0;
  Escape(dc, kPlwEscGetSetHeaderMode, &mode, sizeof mode, &answer, sizeof answer);
  return result;
}

}  // namespace Qvpf
