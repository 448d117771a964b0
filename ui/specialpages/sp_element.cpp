/*
 * Turns covers, inserts and exception ranges into the texts of their list rows, and compares and
 * copies them. The base class keeps the paper fields, the kind and the selection bit and gives
 * neutral answers for the rest; the three derived classes add their own fields. For the paper
 * column, each puts its own lead part before the result of PaperPart, which covers and inserts
 * first pass through InserterOrPaper. Names are looked up through IDataMgr on each call and not
 * cached, so a text follows the data manager's present state, and a failed lookup adds an empty
 * string instead of an error.
 */
#include "ui/specialpages/sp_element.h"

#include <cstdlib>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "settings/data_mgr.h"

namespace Qvpf {

namespace {

// Stands after the lead part of a paper text (printing option, sheet count or duplex mode); the
// comma below joins size, colour and type within the paper part.
const std::u16string kLeadSeparator = u"; ";
const std::u16string kPaperSeparator = u", ";

std::u16string Decimal(long long value) { return Utf8ToWide(std::to_string(value)); }

// The name is cleared on failure so that whatever the call may have left in it can't reach a row.
// Callers add their separators regardless, so an option without a name leaves an empty place
// between them.
std::u16string OptionName(IDataMgr& data, const std::string& feature, const std::string& option) {
  std::u16string name;
  if (!data.GetOptionDisplayNameW(feature, option, name)) name.clear();
  return name;
}

std::u16string FeatureName(IDataMgr& data, const std::string& feature) {
  std::u16string name;
  if (!data.GetFeatureDisplayNameW(feature, name)) name.clear();
  return name;
}

std::u16string ResourceText(IDataMgr& data, unsigned id) {
  std::u16string text;
  if (!data.GetString(id, text)) text.clear();
  return text;
}

// A value in hundredths or tenths written with `decimals` places, exactly,
// in the C locale's form ("210.0", "-0.5", "8.27").
std::u16string FixedPoint(long long scaled, int decimals) {
  // Any `decimals` other than 2 divides by 10, so only 1 and 2 give a correct text.
  long long divisor = decimals == 2 ? 100 : 10;
  long long magnitude = scaled < 0 ? -scaled : scaled;
  // The remainder loses its leading zeros and is padded again below: 805 with two places gives
  // "5", then "05", and so "8.05".
  std::string fraction = std::to_string(magnitude % divisor);
  while (static_cast<int>(fraction.size()) < decimals) fraction.insert(fraction.begin(), '0');
  // The sign is written separately because the whole part may be zero: -5 with one place has the
  // whole part 0, which alone would show "0.5" instead of "-0.5".
  std::string text = (scaled < 0 ? "-" : "") + std::to_string(magnitude / divisor) + "." + fraction;
  return Utf8ToWide(text);
}

// Tenths of a millimetre to hundredths of an inch, and to points, rounded in
// integer arithmetic with the sign kept.
long long HundredthsOfInch(long long tenths_mm) {
  long long magnitude = tenths_mm < 0 ? -tenths_mm : tenths_mm;
  // An inch is 254 tenths of a millimetre, so the first division gives thousandths of an inch, and
  // adding 5 before dividing by 10 rounds to hundredths. For 210 mm: 2100 * 1000 / 254 = 8267,
  // plus 5 is 8272, giving 827, shown as 8.27.
  long long value = (magnitude * 1000 / 254 + 5) / 10;
  return tenths_mm < 0 ? -value : value;
}

long long Points(long long tenths_mm) {
  long long magnitude = tenths_mm < 0 ? -tenths_mm : tenths_mm;
  // Goes through thousandths of an inch to tenths of a point (72 points to the inch), then rounds
  // to whole points. For 210 mm: 8267 * 72 / 100 = 5952, plus 5 is 5957, giving 595.
  long long value = (magnitude * 1000 / 254 * 72 / 100 + 5) / 10;
  return tenths_mm < 0 ? -value : value;
}

// Steps 2 to 5 of a cover's or an insert's paper text: the inserter when it
// feeds the page and is not hidden, else the paper.
std::u16string InserterOrPaper(IDataMgr& data, const std::string& inserter, const std::u16string& paper) {
  // Both conditions must hold for the inserter's name to replace the whole paper text. Callers
  // pass a finished PaperPart, so its lookups run even when the result is dropped here.
  if (inserter == "On" && data.GetConstraintKind("SPTray8Inserter") != kConstraintHide) {
    return FeatureName(data, "SPTray8Inserter");
  }
  return paper;
}

}  // namespace

bool IsTabPaper(const std::string& type) {
  // Whole keywords are compared, case included; a longer keyword that merely starts with one of
  // these is not a tab paper.
  return type == "Tab1" || type == "Tab2" || type == "Tab3" || type == "Tab4" || type == "Tab1Exception" ||
         type == "Tab2Exception";
}

std::u16string FormatTabNumberSuffix(IDataMgr& data, const std::string& type) {
  if (!IsTabPaper(type)) return {};
  int number = 0;
  // Any result but S_OK shows the number 0. The number comes from the current settings and not
  // from the element, so rows with tab papers show the same one.
  if (data.GetCurrentOptionInt("NumberInSequence", number) != S_OK) number = 0;
  return FeatureName(data, "Parentheses_Left") + Decimal(number) + FeatureName(data, "Parentheses_Right");
}

// ---------------------------------------------------------------------------
// CSPElement

CSPElement::CSPElement(const std::string& paper_size, const std::string& paper_color, const std::string& paper_type,
                       const std::string& units, int32_t custom_length, int32_t custom_width, int32_t kind,
                       int32_t selection_state)
    : paper_size_(paper_size),
      paper_color_(paper_color),
      paper_type_(paper_type),
      units_(units),
      custom_length_(custom_length),
      custom_width_(custom_width),
      kind_(kind),
      selection_state_(selection_state & kSPSelected) {}

int CSPElement::GetKind() const { return kind_; }
std::string CSPElement::GetCoverOption() const { return {}; }
std::string CSPElement::GetPaperSize() const { return paper_size_; }
std::string CSPElement::GetPaperColor() const { return paper_color_; }
std::string CSPElement::GetPaperType() const { return paper_type_; }
std::string CSPElement::GetCoverPrintingOption() const { return {}; }
std::string CSPElement::GetInsertOption() const { return {}; }
std::string CSPElement::GetExceptionDuplex() const { return {}; }
std::string CSPElement::GetTray8Inserter() const { return {}; }
int CSPElement::GetCustomLength() const { return custom_length_; }
int CSPElement::GetCustomWidth() const { return custom_width_; }
std::string CSPElement::GetUnits() const { return units_; }
int CSPElement::GetSheetCount() const { return -1; }
int CSPElement::GetInsertPage() const { return -1; }
int CSPElement::GetStartPage() const { return -1; }
// Inserts answer GetStartPage with their page but keep this -1, so only exception ranges have a
// real end page.
int CSPElement::GetEndPage() const { return -1; }
std::u16string CSPElement::GetPositionText(IDataMgr&) const { return {}; }
std::u16string CSPElement::GetKindText(IDataMgr&) const { return {}; }
std::u16string CSPElement::GetPaperText(IDataMgr&) const { return {}; }
int CSPElement::GetSelectionState() const { return selection_state_; }
// Drops every other state bit, as the constructor does, because IsSelected tests for equality:
// state 3 is kept as 2, state 1 as 0.
void CSPElement::SetSelectionState(int state) { selection_state_ = state & kSPSelected; }
// Inserts override GetStartPage but not this setter, so their page can only be changed through
// SetInsertPage.
void CSPElement::SetStartPage(int) {}
void CSPElement::SetEndPage(int) {}
void CSPElement::SetInsertPage(int) {}
void CSPElement::SetSheetCount(int) {}
void CSPElement::SetPaperSize(const std::string& value) { paper_size_ = value; }
void CSPElement::SetPaperColor(const std::string& value) { paper_color_ = value; }
void CSPElement::SetPaperType(const std::string& value) { paper_type_ = value; }
void CSPElement::SetExceptionDuplex(const std::string&) {}
void CSPElement::SetCoverPrintingOption(const std::string&) {}
void CSPElement::SetInsertOption(const std::string&) {}
void CSPElement::SetTray8Inserter(const std::string&) {}
void CSPElement::SetCustomLength(int value) { custom_length_ = value; }
void CSPElement::SetCustomWidth(int value) { custom_width_ = value; }
void CSPElement::SetUnits(const std::string&) {}
// A derived class without its own comparison counts as different from everything, itself included.
bool CSPElement::IsDifferent(const CSPElement*) const { return true; }
void CSPElement::SetCoverOption(const std::string&) {}

// Neither pointer may be null. The comparison is strict, so ranges with equal first pages count as
// equivalent, as the standard sort functions require.
bool CSPElement::LessByStartPage(const CSPElement* a, const CSPElement* b) {
  return a->GetStartPage() < b->GetStartPage();
}

// The custom measures count even when the size is not "SpecifySize", and equal measures in
// different units are different papers.
bool CSPElement::SamePaper(const CSPElement& other) const {
  return paper_size_ == other.paper_size_ && paper_color_ == other.paper_color_ && paper_type_ == other.paper_type_ &&
         units_ == other.units_ && custom_length_ == other.custom_length_ && custom_width_ == other.custom_width_;
}

// Both measures are tenths of a millimetre whatever the units, which only choose the form shown.
// Width comes first here, while the constructors take length first; both are integers, so the
// compiler won't notice a swap.
std::u16string CSPElement::FormatCustomSize(int width, int length, const std::string& units, IDataMgr& data) {
  std::u16string width_text;
  std::u16string length_text;
  std::u16string unit_text;
  if (units == "Millimeter") {
    width_text = FixedPoint(width, 1);
    length_text = FixedPoint(length, 1);
    unit_text = u"mm";
  } else if (units == "Inches") {
    width_text = FixedPoint(HundredthsOfInch(width), 2);
    length_text = FixedPoint(HundredthsOfInch(length), 2);
    unit_text = u"Inches";
  } else if (units == "Point") {
    width_text = Decimal(Points(width));
    length_text = Decimal(Points(length));
    unit_text = u"Points";
  } else {
    return {};
  }
  // The decimal separator the user chose; an unreadable setting keeps ".".
  std::u16string comma;
  if (data.GetCurrentOptionW("DecimalComma", comma) != S_OK || comma.empty()) comma = u".";
  if (auto dot = width_text.find(u'.'); dot != std::u16string::npos) width_text.replace(dot, 1, comma);
  std::u16string text = width_text + u" x " + length_text + u" " + unit_text;
  // With the width's point already replaced, the last point left is the length's, as the unit
  // texts contain none: with a comma chosen, "210,0 x 297.0 mm" becomes "210,0 x 297,0 mm". Whole
  // points have no separator and pass unchanged.
  if (auto dot = text.rfind(u'.'); dot != std::u16string::npos && length_text.find(u'.') != std::u16string::npos) {
    text.replace(dot, 1, comma);
  }
  return text;
}

std::u16string CSPElement::PaperPart(IDataMgr& data) const {
  std::u16string text;
  if (paper_size_ == "SpecifySize") {
    text = FormatCustomSize(custom_width_, custom_length_, units_, data);
  } else {
    text = OptionName(data, "SPPaperSize", paper_size_);
  }
  text += kPaperSeparator;
  // A colour keyword containing "Custom" gets the resource text in front of its display name; the
  // type below is treated likewise.
  if (paper_color_.find("Custom") != std::string::npos) text += ResourceText(data, kSPStrCustomColor);
  text += OptionName(data, "SPPaperColor", paper_color_);
  text += kPaperSeparator;
  if (paper_type_.find("Custom") != std::string::npos) text += ResourceText(data, kSPStrCustomType);
  text += OptionName(data, "SPPaperType", paper_type_);
  text += FormatTabNumberSuffix(data, paper_type_);
  return text;
}

// ---------------------------------------------------------------------------
// Covers

CSP_CoverElement::CSP_CoverElement(const std::string& cover_option, const std::string& paper_size,
                                   const std::string& paper_color, const std::string& paper_type,
                                   const std::string& printing_option, const std::string& tray8_inserter,
                                   const std::string& units, int32_t custom_length, int32_t custom_width, int32_t kind,
                                   int32_t selection_state)
    : CSPElement(paper_size, paper_color, paper_type, units, custom_length, custom_width, kind, selection_state),
      cover_option_(cover_option),
      printing_option_(printing_option),
      tray8_inserter_(tray8_inserter) {}

std::u16string CSP_CoverElement::GetPositionText(IDataMgr& data) const {
  // Any kind other than the front cover's reads as a back cover; the constructor takes the kind
  // unchecked.
  return ResourceText(data, GetKind() == kSPFrontCover ? kSPStrFrontCover : kSPStrBackCover);
}

std::u16string CSP_CoverElement::GetKindText(IDataMgr& data) const { return ResourceText(data, kSPStrCoverKind); }

std::u16string CSP_CoverElement::GetPaperText(IDataMgr& data) const {
  // The back cover's keywords are shown through the front cover's features.
  std::u16string text = OptionName(data, "CoverPrintingOptions", printing_option_) + kLeadSeparator;
  return text + InserterOrPaper(data, tray8_inserter_, PaperPart(data));
}

bool CSP_CoverElement::IsDifferent(const CSPElement* other) const {
  // Front and back covers share one class, so the kind tells them apart. This test must also stay
  // ahead of the unchecked cast below, which relies on cover kinds being given to cover elements
  // only.
  if (other == nullptr || other->GetKind() != GetKind()) return true;
  const auto& cover = static_cast<const CSP_CoverElement&>(*other);
  return cover_option_ != cover.cover_option_ || printing_option_ != cover.printing_option_ ||
         tray8_inserter_ != cover.tray8_inserter_ || !SamePaper(cover);
}

// The copy includes the selection state and belongs to the caller; later changes to either element
// don't touch the other.
std::unique_ptr<CSPElement> CSP_CoverElement::Clone() const { return std::make_unique<CSP_CoverElement>(*this); }

// ---------------------------------------------------------------------------
// Inserts

CSP_InsertElement::CSP_InsertElement(const std::string& insert_option, const std::string& paper_size,
                                     const std::string& paper_color, const std::string& paper_type,
                                     const std::string& tray8_inserter, const std::string& units, int32_t sheet_count,
                                     int32_t page, int32_t custom_length, int32_t custom_width, int32_t selection_state)
    : CSPElement(paper_size, paper_color, paper_type, units, custom_length, custom_width, kSPInsert, selection_state),
      insert_option_(insert_option),
      tray8_inserter_(tray8_inserter),
      sheet_count_(sheet_count),
      page_(page) {}

std::u16string CSP_InsertElement::GetPositionText(IDataMgr& data) const {
  // The page alone decides the text, not the insert option: page 3 shows "3", page 0 the display
  // name of "Before".
  if (page_ >= 1) return Decimal(page_);
  return OptionName(data, "InsertOptions", "Before");
}

std::u16string CSP_InsertElement::GetKindText(IDataMgr& data) const { return ResourceText(data, kSPStrInsertKind); }

std::u16string CSP_InsertElement::GetPaperText(IDataMgr& data) const {
  std::u16string text = ResourceText(data, kSPStrSheets) + Decimal(sheet_count_) + kLeadSeparator;
  return text + InserterOrPaper(data, tray8_inserter_, PaperPart(data));
}

bool CSP_InsertElement::IsDifferent(const CSPElement* other) const {
  if (other == nullptr || other->GetKind() != GetKind()) return true;
  const auto& insert = static_cast<const CSP_InsertElement&>(*other);
  // The insert option is compared although no column shows it, so two inserts with identical rows
  // can still differ.
  return insert_option_ != insert.insert_option_ || tray8_inserter_ != insert.tray8_inserter_ ||
         sheet_count_ != insert.sheet_count_ || page_ != insert.page_ || !SamePaper(insert);
}

std::unique_ptr<CSPElement> CSP_InsertElement::Clone() const { return std::make_unique<CSP_InsertElement>(*this); }

// ---------------------------------------------------------------------------
// Exception ranges

CSP_ExceptionElement::CSP_ExceptionElement(const std::string& paper_size, const std::string& paper_color,
                                           const std::string& paper_type, const std::string& units,
                                           int32_t custom_length, int32_t custom_width,
                                           const std::string& exception_duplex)
    : CSPElement(paper_size, paper_color, paper_type, units, custom_length, custom_width, kSPException, 0),
      exception_duplex_(exception_duplex) {}

std::u16string CSP_ExceptionElement::GetPositionText(IDataMgr&) const {
  std::u16string text = Decimal(first_page_);
  // Pages 5 to 7 show as "5-7"; a single page, with both ends 5, shows as "5".
  if (first_page_ < last_page_) text += u"-" + Decimal(last_page_);
  return text;
}

std::u16string CSP_ExceptionElement::GetKindText(IDataMgr& data) const {
  return ResourceText(data, kSPStrExceptionKind);
}

std::u16string CSP_ExceptionElement::GetPaperText(IDataMgr& data) const {
  std::u16string text = PaperPart(data);
  // The keyword "None" adds no lead part, so the row then shows the paper alone.
  if (exception_duplex_ != "None") {
    text = OptionName(data, "ExceptionDuplex", exception_duplex_) + kLeadSeparator + text;
  }
  return text;
}

bool CSP_ExceptionElement::IsDifferent(const CSPElement* other) const {
  if (other == nullptr || other->GetKind() != GetKind()) return true;
  const auto& range = static_cast<const CSP_ExceptionElement&>(*other);
  return exception_duplex_ != range.exception_duplex_ || first_page_ != range.first_page_ ||
         last_page_ != range.last_page_ || !SamePaper(range);
}

std::unique_ptr<CSPElement> CSP_ExceptionElement::Clone() const {
  return std::make_unique<CSP_ExceptionElement>(*this);
}

}  // namespace Qvpf
