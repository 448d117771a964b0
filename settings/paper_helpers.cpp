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
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

bool ReadLocaleText(LCTYPE type, std::u16string& out) {
  WCHAR buffer[16] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 16);
  if (length <= 0) return false;
  out.assign(buffer);
  return true;
}

// The printer's description, or null when it cannot be loaded.
CDeviceDescription_PlugIn* DescriptionOf(HANDLE printer) {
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
  std::array<DWORD_PTR, 99> arguments{};
  arguments.fill(reinterpret_cast<DWORD_PTR>(kEmpty));
  std::size_t i = 0;
  for (const std::u16string* text : texts) arguments[i++] = reinterpret_cast<DWORD_PTR>(text->c_str());
  std::size_t capacity = 256 + text_template.size();
  for (const std::u16string* text : texts) capacity += text->size();
  std::vector<WCHAR> buffer(capacity);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, text_template.c_str(), 0, 0,
                       buffer.data(), static_cast<DWORD>(buffer.size()), reinterpret_cast<va_list*>(arguments.data()));
    if (length > 0) return std::u16string(buffer.data(), length);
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
    if (auto dot = text_template.find(u'.'); dot != std::u16string::npos) {
      // The separator goes into a message template: its "%" must stay text.
      std::u16string escaped;
      for (char16_t c : decimal_comma) {
        escaped.push_back(c);
        if (c == u'%') escaped.push_back(u'%');
      }
      text_template.replace(dot, 1, escaped);
    }
  }
  const std::u16string whole = IntToWString(tenths / 10);
  const std::u16string fraction = IntToWString(tenths % 10);
  return FillTemplate(text_template, {&whole, &fraction});
}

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
  if (!ParseSignedDecimal(values[0], &width)) width = 0;
  if (!ParseSignedDecimal(values[1], &length)) length = 0;
  width /= 100;
  length /= 100;
  shorter = width < length ? width : length;
  longer = width < length ? length : width;
  return true;
}

LONG PaperSizeToTenths(LONG size, bool metric) {
  if (metric) return (size / 1000) * 10;
  // Thousandths of an inch from tenths of a millimetre, then tenths of an
  // inch; 64 bits so that no size overflows on the way.
  const long long thousandths = static_cast<long long>(size / 100) * 1000 / 254;
  return static_cast<LONG>((thousandths + 5) / 100);
}

std::u16string FormatSizeNumber(IResourceHandler& resources, CDeviceDescription_PlugIn* description, LONG tenths,
                                const std::u16string& decimal_comma) {
  if (tenths % 10 == 0) return IntToWString(tenths / 10);
  std::u16string number_template;
  if (!LoadTemplate(resources, description, kSizeNumberTemplateId, number_template)) return {};
  return SizeNumberText(number_template, tenths, decimal_comma);
}

CPaperSizeTextFormatter::CPaperSizeTextFormatter(HANDLE printer) {
  std::u16string measure;
  metric_ = ReadLocaleText(LOCALE_IMEASURE, measure) && measure == u"0";
  CDeviceDescription_PlugIn* description = DescriptionOf(printer);
  if (!description) return;
  std::u16string folder;
  description->GetSourceFolder(folder);
  CResourceHandler resources(folder);
  LoadTemplate(resources, description, metric_ ? kPaperSizeTextMetricId : kPaperSizeTextInchId, size_template_);
  LoadTemplate(resources, description, kSizeNumberTemplateId, number_template_);
}

std::u16string CPaperSizeTextFormatter::Format(const std::u16string& form_name, const std::u16string& decimal_comma,
                                               LONG width, LONG length) const {
  if (size_template_.empty()) return {};
  auto number = [&](LONG size) {
    const LONG tenths = PaperSizeToTenths(size, metric_);
    if (tenths % 10 == 0) return IntToWString(tenths / 10);
    return number_template_.empty() ? std::u16string() : SizeNumberText(number_template_, tenths, decimal_comma);
  };
  const std::u16string width_text = number(width);
  const std::u16string length_text = number(length);
  return FillTemplate(size_template_, {&form_name, &width_text, &length_text});
}

std::u16string FormatPaperSizeText(HANDLE printer, const std::u16string& form_name, const std::u16string& decimal_comma,
                                   LONG width, LONG length) {
  return CPaperSizeTextFormatter(printer).Format(form_name, decimal_comma, width, length);
}

}  // namespace Qvpf
