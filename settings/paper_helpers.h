// Paper helpers shared by the paper-size features, the forms, the settings
// stores and the function-ID adapters: the letter-paper region and the
// display text of a form's size.  The checksum of form names is in
// common/hash.h.
//
// Sizes are thousandths of a millimetre unless said otherwise.  Nothing here
// throws or reports a failure: a value that cannot be had gives false or an
// empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;
class IResourceHandler;

// String resources of the description's string library.
inline constexpr UINT kPaperSizeTextMetricId = 50126;  // "%1 (%2 x %3 mm)"
inline constexpr UINT kPaperSizeTextInchId = 50127;    // "%1 (%2 x %3 in)"
inline constexpr UINT kSizeNumberTemplateId = 50128;   // "%1.%2"

// The country code of the user's default locale (LOCALE_ICOUNTRY read as a
// decimal number); false when it cannot be read.
bool GetUserCountryCode(DWORD* code);

// True when the user's country code (LOCALE_ICOUNTRY of the user default
// locale) is 1-2, 50-54, 56-59, 500-592 or 594-599; false for every other
// code and when the locale cannot be read.
bool IsLetterPaperRegion();

// The display text of a form: the name and its size in the user's units,
// from the templates of the printer's string library (50126 metric, whole
// millimetres; 50127 otherwise, tenths of an inch).  `decimal_comma` is the
// current option of "DecimalComma"; an empty one keeps the template's ".".
// A template that cannot be loaded gives an empty text.
std::u16string FormatPaperSizeText(HANDLE printer, const std::u16string& form_name, const std::u16string& decimal_comma,
                                   LONG width, LONG length);

// A size given in tenths of its unit as text: the whole number when the
// tenths are 0 ("11"), else template 50128 of the description's string
// library with its first "." replaced by `decimal_comma` ("8,2").  Without
// that template the text is empty.
std::u16string FormatSizeNumber(IResourceHandler& resources, CDeviceDescription_PlugIn* description, LONG tenths,
                                const std::u16string& decimal_comma);

// The "PaperDimension" of the feature's current option in tenths of a
// millimetre, the shorter side first.  Both outputs start at 0; false when
// the option or its dimension cannot be read.
bool GetPaperDimensions(IDeviceModelMgr* manager, const std::string& feature, std::int32_t& shorter,
                        std::int32_t& longer);

// The number under which a paper size is exchanged by function ID: the
// size's "*DdmMap:" for the description's own sizes, 20000 plus the position
// of a shared custom form, 10000 plus the position of a local custom form,
// "0" for "NotDefined" and when a list cannot be had, "256" for a size that
// is in no list and has no readable "*DdmMap:" (and for a listed size whose
// "*DdmMap:" cannot be read).
std::string GetDdmMappedPaperSize(IDeviceModelMgr* manager, const std::string& paper);

// The paper-size keyword of a function-ID paper number (decimal digits), or
// "NotDefined".
std::string GetPaperSizeForDdmNumber(IDeviceModelMgr* manager, const std::string& number);

// A paper size as (width, length).
struct PaperSizePair {
  std::int32_t width = 0;
  std::int32_t length = 0;
};

// The edge-to-edge (trimming) mode of cutting size `a` down to size `b`:
// "OFF" when they are equal, "FACE" when `b` is only narrower, "FULLBLEED"
// when it is narrower and shorter; any other pair gives an empty text and
// false.
bool GetEdgeToEdgeMode(PaperSizePair a, PaperSizePair b, std::string& mode);

// `value` at 96 dpi scaled to the device's pixels per inch on `axis`
// (LOGPIXELSX; any other axis counts as LOGPIXELSY), truncated toward 0.
int ScaleForDeviceDpi(HDC dc, int value, int axis);

// The byte size of a data type text such as "STR(64)" (128): the width of
// the type word times the count in parentheses (1 without them); 0 for a
// word of no known type and for a text over 63 characters.
DWORD GetDmDataTypeSize(const std::string& type);

// FormatPaperSizeText for many forms of one printer: the description, the
// user's measurement system and the templates are looked up once, when the
// formatter is made.
class CPaperSizeTextFormatter {
 public:
  explicit CPaperSizeTextFormatter(HANDLE printer);

  std::u16string Format(const std::u16string& form_name, const std::u16string& decimal_comma, LONG width,
                        LONG length) const;

  bool IsMetric() const { return metric_; }

 private:
  bool metric_ = false;
  std::u16string size_template_;    // 50126 or 50127
  std::u16string number_template_;  // 50128
};

// The size in tenths of the user's unit: whole millimetres (as tenths) when
// `metric`, else tenths of an inch rounded from thousandths.
LONG PaperSizeToTenths(LONG size, bool metric);

}  // namespace Qvpf
