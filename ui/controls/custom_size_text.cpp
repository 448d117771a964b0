/*
 * Reads a reported paper size, writes it as millimetres or inches, and cuts a bracketed part out
 * of a name, all with plain string and integer arithmetic.
 */
#include "ui/controls/custom_size_text.h"

#include "common/code_page_conversion.h"
#include "common/text_transform.h"
#include "features/paper_text.h"

namespace Qvpf {
namespace {

// The inch text of one length: whole inches and truncated tenths.
void AppendInches(long long micrometres, std::u16string& out) {
  // For 210000 micrometres: 2100000 / 254 = 8267 thousandths, 2100000 / 254000 = 8 whole inches,
  // (8267 - 8000) / 100 = 2, hence "8.2". The long long keeps the multiplication by 10 from
  // overflowing 32 bits.
  const long long thousandths = micrometres * 10 / 254;
  const long long whole = micrometres * 10 / 254000;
  const long long tenths = (thousandths - whole * 1000) / 100;
  out += Utf8ToWide(std::to_string(whole) + "." + std::to_string(tenths));
}

}  // namespace

bool ParseCustomSizeValue(const std::string& value, long& width, long& length) {
  const std::size_t colon = value.find(':');
  const std::size_t comma = value.find(',');
  if (colon == std::string::npos || comma == std::string::npos || comma < colon) return false;
  width = ReadDecimal(value.substr(colon + 1, comma - colon - 1));
  length = ReadDecimal(value.substr(comma + 1));
  return true;
}

std::u16string FormatCustomSize(long width, long length, bool inches) {
  if (!inches) return Utf8ToWide(std::to_string(width / 1000) + "x" + std::to_string(length / 1000) + "mm");
  std::u16string out;
  AppendInches(width, out);
  out += u'x';
  AppendInches(length, out);
  out += u'"';
  return out;
}

void StripBracketedText(std::u16string& text, char16_t open, char16_t close, bool weight_only) {
  const std::size_t opening = text.rfind(open);
  const std::size_t closing = text.rfind(close);
  if (opening == std::u16string::npos || closing == std::u16string::npos || opening >= closing) return;
  if (weight_only && !ContainsWeightUnit(text.substr(opening + 1, closing - opening - 1))) return;
  // "Tray (A4) left" becomes "Tray left": the blank before the bracket goes, the one after it
  // stays.
  std::u16string before = text.substr(0, opening);
  if (!before.empty() && before.back() == u' ') before.pop_back();
  text = before + text.substr(closing + 1);
}

}  // namespace Qvpf
