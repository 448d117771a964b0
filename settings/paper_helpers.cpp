/*
 * Turns paper sizes into display text and exchange numbers, and answers small questions about
 * locale, trimming, device scaling and type sizes. Display text starts from a size in thousandths
 * of a millimetre, which becomes tenths of the user's unit, then number text, and finally an
 * insert in a template from the printer's string library. The two exchange-number functions are
 * each other's counterpart and share the same option lists and number bases, so a change to one
 * must be matched in the other. Nothing is cached here except in the formatter class, which keeps
 * its templates for repeated use.
 */
#include "settings/paper_helpers.h"

#include <array>
#include <exception>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/resource_handler.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/paper_size.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

// Leaves the output untouched on failure. A value that does not fit in the 16 characters,
// terminator included, also counts as a failure because GetLocaleInfoW then returns 0.
bool ReadLocaleText(LCTYPE type, std::u16string& out) {
  WCHAR buffer[16] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 16);
  if (length <= 0) return false;
  out.assign(buffer);
  return true;
}

// The printer's description, or null when it cannot be loaded.
CDeviceDescription_PlugIn* DescriptionOf(HANDLE printer) {
  // A load failure arrives as an exception; turning it into null lets callers handle it with a
  // plain pointer test.
  try {
    return CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Fills a template's inserts %1, %2, ... with the texts.  The template comes
// from a resource library: an insert without a text of its own gets the
// empty text instead of reading past the arguments.
std::u16string FillTemplate(const std::u16string& text_template, std::initializer_list<const std::u16string*> texts) {
  if (text_template.empty()) return {};
  static const WCHAR kEmpty[] = {0};
  // FormatMessageW accepts insert numbers up to %99, so 99 slots cover whatever insert a template
  // can name. The texts passed in must not outnumber them.
  std::array<DWORD_PTR, 99> arguments{};
  arguments.fill(reinterpret_cast<DWORD_PTR>(kEmpty));
  std::size_t i = 0;
  // Only pointers are stored, so the texts must stay alive and unmodified until formatting has
  // finished.
  for (const std::u16string* text : texts) arguments[i++] = reinterpret_cast<DWORD_PTR>(text->c_str());
  std::size_t capacity = 256 + text_template.size();
  for (const std::u16string* text : texts) capacity += text->size();
  std::vector<WCHAR> buffer(capacity);
  // The first capacity suffices when each text is inserted once, but a template may repeat an
  // insert or pad it. Each retry quadruples the buffer, so the attempts use 1, 4, 16 and 64 times
  // the first capacity before giving up with an empty text.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, text_template.c_str(), 0, 0,
                       buffer.data(), static_cast<DWORD>(buffer.size()), reinterpret_cast<va_list*>(arguments.data()));
    if (length > 0) return std::u16string(buffer.data(), length);
    // Growing the buffer helps only when it was too small; any other failure ends the loop at
    // once.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    buffer.resize(buffer.size() * 4);
  }
  return {};
}

// The number text of FormatSizeNumber over a loaded template 50128.
std::u16string SizeNumberText(const std::u16string& number_template, LONG tenths, const std::u16string& decimal_comma) {
  if (tenths % 10 == 0) return IntToWString(tenths / 10);
  std::u16string text_template = number_template;
  if (!decimal_comma.empty()) {
    // Only the first "." is replaced, and in a copy, so the caller's template can be used again
    // with another separator.
    if (auto dot = text_template.find(u'.'); dot != std::u16string::npos) {
      // The separator goes into a message template: its "%" must stay text.
      std::u16string escaped;
      // FormatMessageW prints "%%" as a single "%", so doubling keeps a separator containing "%"
      // from being read as an insert.
      for (char16_t c : decimal_comma) {
        escaped.push_back(c);
        if (c == u'%') escaped.push_back(u'%');
      }
      text_template.replace(dot, 1, escaped);
    }
  }
  // For 82 tenths the inserts are "8" and "2"; with the template "%1.%2" and the separator "," the
  // result is "8,2".
  const std::u16string whole = IntToWString(tenths / 10);
  const std::u16string fraction = IntToWString(tenths % 10);
  return FillTemplate(text_template, {&whole, &fraction});
}

// The output is cleared first, so a null description leaves an empty text rather than an earlier
// value.
bool LoadTemplate(IResourceHandler& resources, CDeviceDescription_PlugIn* description, UINT id, std::u16string& out) {
  out.clear();
  if (!description) return false;
  return resources.GetString(description, id, out);
}

}  // namespace

bool GetUserCountryCode(DWORD* code) {
  std::u16string text;
  if (!code || !ReadLocaleText(LOCALE_ICOUNTRY, text) || text.empty()) return false;
  return ParseUnsignedDecimal(WideToUtf8(text), code);
}

bool IsLetterPaperRegion() {
  DWORD code = 0;
  if (!GetUserCountryCode(&code)) return false;
  // Codes 55 and 593 fall in gaps between neighbouring ranges, so joining those ranges would
  // change the answer for them.
  return (code >= 1 && code <= 2) || (code >= 50 && code <= 54) || (code >= 56 && code <= 59) ||
         (code >= 500 && code <= 592) || (code >= 594 && code <= 599);
}

bool GetPaperDimensions(IDeviceModelMgr* manager, const std::string& feature, std::int32_t& shorter,
                        std::int32_t& longer) {
  shorter = 0;
  longer = 0;
  std::string option;
  if (!manager || FAILED(manager->GetOptionString(feature, option))) return false;
  std::vector<std::string> values;
  if (FAILED(manager->GetOptionAttributeValues(feature.c_str(), option.c_str(), "PaperDimension", values)) ||
      values.size() < 2) {
    return false;
  }
  LONG width = 0;
  LONG length = 0;
  // A side that is not a number becomes 0 and the function still returns true, so callers can
  // receive a 0 dimension on success.
  if (!ParseSignedDecimal(values[0], &width)) width = 0;
  if (!ParseSignedDecimal(values[1], &length)) length = 0;
  // Converts thousandths of a millimetre to tenths: 210000 by 297000 becomes 2100 by 2970.
  width /= 100;
  length /= 100;
  shorter = width < length ? width : length;
  longer = width < length ? length : width;
  return true;
}

namespace {

constexpr char kPaperSize[] = "PaperSize";
constexpr char kNotDefined[] = "NotDefined";
constexpr char kDdmMap[] = "*DdmMap:";
// Option selections of the paper-size list: the description's own sizes,
// the shared (spooler) custom forms, the user's local custom forms.
constexpr DWORD kDescriptionSizes = kPaperFixedSizes;
constexpr DWORD kSharedForms = kPaperDriverForms | kPaperOtherForms;
constexpr DWORD kLocalForms = kPaperLocalForms;
// Numbers from 20000 up are shared forms and those from 10000 to 19999 are local forms. The
// remainder is a position in the list, so a number stays valid only while that list keeps its
// order.
constexpr DWORD kSharedFormBase = 20000;
constexpr DWORD kLocalFormBase = 10000;

bool ListPaperSizes(IDeviceModelMgr* manager, DWORD selection, std::vector<std::string>& options) {
  options.clear();
  return SUCCEEDED(manager->GetOptionNames(kPaperSize, options, selection));
}

// Only the first value counts when the attribute has several. The output is unchanged on failure.
bool FirstDdmMapValue(IDeviceModelMgr* manager, const std::string& paper, std::string& value) {
  std::vector<std::string> values;
  if (FAILED(manager->GetOptionAttributeValues(kPaperSize, paper.c_str(), kDdmMap, values)) || values.empty()) {
    return false;
  }
  value = values.front();
  return true;
}

// The position of `paper` in `options`, or -1.
long PositionOf(const std::vector<std::string>& options, const std::string& paper) {
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i] == paper) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace

std::string GetDdmMappedPaperSize(IDeviceModelMgr* manager, const std::string& paper) {
  if (!manager || paper == kNotDefined) return "0";
  // A size whose "*DdmMap:" cannot be read is exchanged as 256.
  auto mapped = [&]() -> std::string {
    std::string value;
    if (!FirstDdmMapValue(manager, paper, value)) return "256";
    return std::to_string(StringToUInt(value));
  };
  std::vector<std::string> options;
  if (!ListPaperSizes(manager, kDescriptionSizes, options)) return "0";
  // The lists are searched in a fixed order, so a name present in several takes its number from
  // the description's sizes first, then the shared forms, then the local ones.
  if (PositionOf(options, paper) >= 0) return mapped();
  if (!ListPaperSizes(manager, kSharedForms, options)) return "0";
  // The fourth shared form, at position 3, gives "20003".
  if (long i = PositionOf(options, paper); i >= 0) return std::to_string(kSharedFormBase + static_cast<DWORD>(i));
  if (!ListPaperSizes(manager, kLocalForms, options)) return "0";
  if (long i = PositionOf(options, paper); i >= 0) return std::to_string(kLocalFormBase + static_cast<DWORD>(i));
  return mapped();
}

// Reverses GetDdmMappedPaperSize. Zero is refused up front because that function uses "0" for
// "NotDefined".
std::string GetPaperSizeForDdmNumber(IDeviceModelMgr* manager, const std::string& number) {
  DWORD value = 0;
  if (!manager || number.empty() || !ParseUnsignedDecimal(number, &value) || value == 0) return kNotDefined;
  std::vector<std::string> options;
  if (value >= kLocalFormBase) {
    const bool shared = value >= kSharedFormBase;
    // 20003 selects position 3 of the shared forms, and 10002 position 2 of the local ones.
    const DWORD position = value - (shared ? kSharedFormBase : kLocalFormBase);
    if (!ListPaperSizes(manager, shared ? kSharedForms : kLocalForms, options)) return kNotDefined;
    // A position past the end of the list does not end the search: the whole number is then
    // compared with the description's own mapped values.
    if (position < options.size()) return options[position];
  }
  if (!ListPaperSizes(manager, kDescriptionSizes, options)) return kNotDefined;
  // The first match wins when several sizes share a number. Sizes without a readable mapping are
  // skipped, so the "256" they are given in the other direction does not lead back to them.
  for (const std::string& option : options) {
    std::string text;
    DWORD mapped = 0;
    if (FirstDdmMapValue(manager, option, text) && ParseUnsigned(text, &mapped) && mapped == value) return option;
  }
  return kNotDefined;
}

bool GetEdgeToEdgeMode(PaperSizePair a, PaperSizePair b, std::string& mode) {
  mode.clear();
  if (b.width == a.width && b.length == a.length) {
    mode = "OFF";
  } else if (b.width < a.width && b.length == a.length) {
    mode = "FACE";
  } else if (b.width < a.width && b.length < a.length) {
    mode = "FULLBLEED";
  } else {
    // Reached when `b` is wider or longer than `a`, and also when it is shorter at equal width.
    // For example, cutting 320 by 450 to 320 by 420 has no mode.
    return false;
  }
  return true;
}

int ScaleForDeviceDpi(HDC dc, int value, int axis) {
  const int pixels = GetDeviceCaps(dc, axis == LOGPIXELSX ? LOGPIXELSX : LOGPIXELSY);
  // The division is done in floating point so the ratio keeps its fraction: at 120 pixels per inch
  // a value of 5 gives 6.25, returned as 6.
  return static_cast<int>(static_cast<double>(pixels) / 96.0 * static_cast<double>(value));
}

DWORD GetDmDataTypeSize(const std::string& type) {
  if (type.size() > 63) return 0;
  // Matched as prefixes, in this order.
  static constexpr std::pair<std::string_view, DWORD> kWords[] = {
      {"BOOL", 1},  {"BYTE", 1}, {"WORD", 2},  {"DWORD", 4},  {"CHAR", 1},
      {"SHORT", 2}, {"LONG", 4}, {"FLOAT", 4}, {"DOUBLE", 8}, {"STR", 2}};
  DWORD width = 0;
  for (const auto& [word, bytes] : kWords) {
    // The comparison is anchored at the start of the text, so "DWORD" does not match the earlier
    // entry "WORD". Text after the type word is ignored here.
    if (type.compare(0, word.size(), word) == 0) {
      width = bytes;
      break;
    }
  }
  DWORD count = 1;
  const auto open = type.find('(');
  if (open != std::string::npos) {
    const auto close = type.find(')', open + 1);
    // A count that is not a decimal number makes the whole size 0, while a missing closing
    // parenthesis leaves the count at 1.
    if (close != std::string::npos && !ParseUnsignedDecimal(type.substr(open + 1, close - open - 1), &count)) count = 0;
  }
  // The product is checked in 64 bits: "DWORD(1073741824)" would need 4294967296 bytes, one more
  // than a DWORD holds, and gives 0.
  return static_cast<DWORD>(static_cast<unsigned long long>(count) * width > 0xFFFFFFFFull ? 0 : count * width);
}

LONG PaperSizeToTenths(LONG size, bool metric) {
  // Dropping the part below a millimetre before multiplying makes the result a multiple of ten:
  // 215900 gives 2150. Metric sizes therefore never need the number template.
  if (metric) return (size / 1000) * 10;
  // Thousandths of an inch from tenths of a millimetre, then tenths of an
  // inch; 64 bits so that no size overflows on the way.
  const long long thousandths = static_cast<long long>(size / 100) * 1000 / 254;
  return static_cast<LONG>((thousandths + 5) / 100);
}

std::u16string FormatSizeNumber(IResourceHandler& resources, CDeviceDescription_PlugIn* description, LONG tenths,
                                const std::u16string& decimal_comma) {
  // Tested before loading, so a whole number has a text even when the description is null or its
  // template is unavailable.
  if (tenths % 10 == 0) return IntToWString(tenths / 10);
  std::u16string number_template;
  if (!LoadTemplate(resources, description, kSizeNumberTemplateId, number_template)) return {};
  return SizeNumberText(number_template, tenths, decimal_comma);
}

CPaperSizeTextFormatter::CPaperSizeTextFormatter(HANDLE printer) {
  std::u16string measure;
  // LOCALE_IMEASURE is "0" for the metric system; a locale that cannot be read falls back to
  // inches.
  metric_ = ReadLocaleText(LOCALE_IMEASURE, measure) && measure == u"0";
  CDeviceDescription_PlugIn* description = DescriptionOf(printer);
  if (!description) return;
  std::u16string folder;
  description->GetSourceFolder(folder);
  CResourceHandler resources(folder);
  // The results can be ignored because a failed load leaves the member empty, which Format checks.
  // The texts are held by the formatter itself, so the resource handler is needed only during
  // construction.
  LoadTemplate(resources, description, metric_ ? kPaperSizeTextMetricId : kPaperSizeTextInchId, size_template_);
  LoadTemplate(resources, description, kSizeNumberTemplateId, number_template_);
}

std::u16string CPaperSizeTextFormatter::Format(const std::u16string& form_name, const std::u16string& decimal_comma,
                                               LONG width, LONG length) const {
  if (size_template_.empty()) return {};
  auto number = [&](LONG size) {
    const LONG tenths = PaperSizeToTenths(size, metric_);
    if (tenths % 10 == 0) return IntToWString(tenths / 10);
    // Without the number template only the fractional number is left blank; the name and the other
    // side still appear in the text.
    return number_template_.empty() ? std::u16string() : SizeNumberText(number_template_, tenths, decimal_comma);
  };
  const std::u16string width_text = number(width);
  const std::u16string length_text = number(length);
  // The order fixes the inserts: %1 is the name, %2 the width and %3 the length.
  return FillTemplate(size_template_, {&form_name, &width_text, &length_text});
}

std::u16string FormatPaperSizeText(HANDLE printer, const std::u16string& form_name, const std::u16string& decimal_comma,
                                   LONG width, LONG length) {
  return CPaperSizeTextFormatter(printer).Format(form_name, decimal_comma, width, length);
}

}  // namespace Qvpf
