/*
 * Tests, rewrites and cuts the texts of edit boxes, with the form of the job text deciding whether
 * a limit counts characters or bytes.
 */
#include "ui/controls/edit_text.h"

#include <algorithm>
#include <cwctype>

#include "settings/data_mgr.h"
#include "settings/model_helpers.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"

namespace Qvpf {

bool IsWhiteSpaceText(std::u16string text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char16_t c) { return std::iswspace(static_cast<std::wint_t>(c)) != 0; });
}

std::u16string ConvertLineBreaks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')));
  for (const char16_t c : text) {
    // Bare line feeds are expected: "a\nb" grows from 3 to 4 units, and a carriage return already
    // there is kept as well.
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}

bool TruncateEditText(std::u16string& text, int maxLength, bool utf8, UINT codePage) {
  // Without the lower bound a negative limit would turn into a huge unsigned one.
  const std::size_t limit = static_cast<std::size_t>(std::max(maxLength, 0));
  if (utf8) return TruncateToCharCount(text, limit, true);
  return TruncateToByteLength(text, codePage, limit);
}

bool TruncateToJobTextLimit(IDataMgr* data_mgr, std::u16string& text, int maxLength) {
  const bool utf8 = IsPjlUtf8Enabled(data_mgr);
  // The UTF-8 path does not use the code page, so 0 stands in.
  return TruncateEditText(text, maxLength, utf8, utf8 ? 0 : GetSettingsCodePage(data_mgr->GetDeviceModelMgr()));
}

}  // namespace Qvpf
