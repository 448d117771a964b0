// Headers and footers of PCL jobs: up to six items (user name, user ID,
// document name, page number, date, time), each at one of six page
// positions, in one font and colour of the settings.  The record that
// describes them goes to the rendering side in the render data and after a
// reset; at each page end the items are drawn into the page with the stamp
// engine (stamp_layout.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/wintypes.h"
#include "records/header_footer_record.h"
#include "ui/docevent/stamp_layout.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// Render-core escapes of the header and footer.
inline constexpr int kPlwEscGetHeaderFooter = 0x5006;
inline constexpr int kPlwEscSetHeaderFooter = 0x5007;
inline constexpr int kPlwEscGetSetHeaderMode = 0x5008;
inline constexpr int kPlwEscGetHeaderFooterPageNum = 0x500D;
inline constexpr int kPlwEscGetJobId = 0x5043;

// An item that is not printed.
inline constexpr std::int16_t kHeaderFooterOff = -1;

// One per document-event handler of a PCL job.
class CHeaderFooterStamp {
 public:
  CHeaderFooterStamp(IDeviceModelMgr* manager, CDeviceDescription_PlugIn* description, DEVMODEW* devmode,
                     HANDLE printer);
  // The handler's current manager, description, devmode and printer.
  void Bind(IDeviceModelMgr* manager, CDeviceDescription_PlugIn* description, DEVMODEW* devmode, HANDLE printer);

  IDeviceModelMgr* manager = nullptr;
  CDeviceDescription_PlugIn* description = nullptr;
  DEVMODEW* devmode = nullptr;
  HeaderFooterRecord record{};
  HANDLE printer = nullptr;
  std::u16string documentName;  // at most 260 characters
  // The record was built here from the spooler's job (its positions set).
  bool builtFromJob = false;
};

// Fills the record's texts and print flag for the render data (positions and
// page number stay: the render core has its own).  1.
int BuildHeaderFooterRecord(CHeaderFooterStamp& stamp);

// Draws the page's items: 1 success (also with nothing to draw), 0 a drawing
// or page-information refresh failed, -1 no record or no header mode.
int DrawHeaderFooterGdi(CHeaderFooterStamp& stamp, HDC dc, PageInfoRecord& page, std::int32_t page_query);

// The record built from the spooler's job when the render core has none.
bool BuildHeaderFooterFromJob(CHeaderFooterStamp& stamp, HDC dc, HeaderFooterRecord& out);

// Copies a text into a record field of `limit` characters plus terminator:
// for UTF-8 job headers cut to `limit` UTF-16 units without splitting a
// character, else to `limit` bytes of the ANSI code page.  Characters written.
std::size_t CopyLimitedText(const CHeaderFooterStamp& stamp, const std::u16string& text, WCHAR* destination,
                            std::size_t limit);

// The login name, never "SYSTEM" (Winlogon's default user then), a blank one
// "UnknownUser"; false when no name could be read.
bool GetUserNameOrDefault(std::u16string& name);

// The font of the settings "HFFont", "HFFontSize", "HFFontBold",
// "HFFontItalic" at the devmode's resolution.
bool GetHeaderFooterFont(const CHeaderFooterStamp& stamp, LOGFONTW& font);

// The code of a position, account-mode or owner-name keyword.
std::optional<std::int16_t> GetOptionCode(const std::string& keyword);

// The COLORREF of "HFFontColor"; false for a name outside the table.
bool GetHeaderFooterColor(IDeviceModelMgr* manager, COLORREF& color);

// Positional formatting: "%Ns"/"%Nd" take argument N - 1, "%s"/"%d" the
// next; "%S"/"%D" take theirs and print nothing; "%%" is "%".  A piece that
// would make the result reach `capacity` characters is left out.
using FormatArgument = std::variant<std::u16string, std::int32_t>;
std::u16string FormatWideText(std::size_t capacity, const std::u16string& pattern,
                              const std::vector<FormatArgument>& arguments);

// The page-number pattern of the string library's text: taken when it has
// at most 9 characters and formats one integer, else "Page %d".
std::u16string PageNumberPattern(const std::u16string& text);

// The date in the user's order (LOCALE_IDATE) and the time "hh:mm".
std::u16string FormatHeaderFooterDate(const SYSTEMTIME& time);
std::u16string FormatHeaderFooterTime(const SYSTEMTIME& time);

}  // namespace Qvpf
