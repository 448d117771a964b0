/*
 * Builds and shows the numbered message boxes and turns their answers into results. Messages held
 * in the table share one path: a ShowFor fills a copy of the stored values, and Run finds the
 * row's style, caption and inserts, adds the lines and shows the box. The remaining classes
 * assemble a CMessage themselves, mostly from display texts, length limits and lists of feature
 * and option pairs. In both cases the caption and lines are added before the box is shown, and the
 * order of the inserts decides which placeholder each one fills.
 */
#include "constraints/cst_numbered_messages.h"

#include <algorithm>
#include <array>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/os_generation.h"
#include "common/text_transform.h"
#include "settings/data_mgr.h"
#include "settings/text_helpers.h"

namespace Qvpf {
namespace {

using I = NumberedInsert;
using R = NumberedResult;

constexpr UINT kWarning = kMessageStyleWarning;
constexpr UINT kOkCancel = kMessageStyleOkCancel;
constexpr UINT kYesNo = kMessageStyleYesNo;

// A caption and one line without inserts, answered by the box.
NumberedRow Plain(int number, UINT style, UINT caption, UINT text) {
  return {number, style, caption, {{text, {}}}, R::kAnswer};
}

const std::vector<NumberedRow>& Rows() {
  // Built on first use and never changed afterwards, so the row pointers that messages keep stay
  // valid. A style, caption or line id of 0 is filled from the NumberedValues at show time: row 97
  // fixes only its style, and row 10 takes all three from the values. The order of the inserts in
  // a line must match the placeholders of its resource string.
  static const std::vector<NumberedRow> rows = {
      {5, kWarning, 4125, {{4126, {I::kText, I::kMinimum, I::kMaximum}}}, R::kAnswer},
      {10, 0, 0, {{0, {I::kText}}}, R::kAnswer},
      {24, kWarning, 4016, {{4017, {I::kFeatureText, I::kMinimum, I::kMaximum, I::kHalf}}}, R::kAnswer},
      {29, kWarning, 4018, {{4019, {I::kFeatureText, I::kNumber}}}, R::kAnswer},
      {30, kOkCancel, 4020, {{4021, {I::kFeatureText, I::kText}}}, R::kAnswer},
      Plain(31, kOkCancel, 4061, 4062),
      {32, kWarning, 0, {{0, {}}}, R::kAnswer},
      {36, kOkCancel, 4022, {{4023, {I::kText}}}, R::kAnswer},
      {41, kWarning, 4067, {{4068, {I::kFeatureText, I::kMinimum, I::kMaximum}}}, R::kAnswer},
      Plain(44, kOkCancel, 4113, 4114),
      Plain(50, kWarning, 4107, 4108),
      Plain(51, kWarning, 4109, 4110),
      {54, kWarning, 4024, {{4025, {I::kFeatureText, I::kMinimum, I::kMaximum}}}, R::kAnswer},
      {55, kWarning, 4026, {{4027, {I::kFeatureText, I::kNumber, I::kMaximum}}}, R::kAnswer},
      {57, kWarning, 4099, {{4105, {I::kFeatureText, I::kText}}}, R::kAnswer},
      Plain(68, kWarning, 4043, 4044),
      Plain(70, kWarning, 4045, 4046),
      Plain(75, kWarning, 4036, 4037),
      Plain(76, kWarning, 4028, 4029),
      Plain(78, kOkCancel, 4032, 4033),
      Plain(79, kWarning, 4034, 4035),
      Plain(80, kWarning, 4073, 4074),
      Plain(81, kWarning, 4071, 4072),
      Plain(87, kWarning, 4047, 4048),
      {90, kWarning, 0, {{0, {I::kFeatureText}}}, R::kAnswer},
      {94, kYesNo, 0, {{0, {}}}, R::kAnswer},
      {96, kWarning, 4095, {{4096, {I::kFeatureText, I::kMaximum}}}, R::kAnswer},
      {97, kYesNo, 0, {{0, {I::kText}}}, R::kAnswer},
      {98, kWarning, 4077, {{4078, {I::kText}}}, R::kAnswer},
      {102, kOkCancel, 0, {{0, {}}}, R::kAnswer},
      Plain(104, kWarning, 4119, 4120),
      Plain(106, kWarning, 4144, 4145),
      Plain(107, kWarning, 4150, 4151),
      Plain(108, kWarning, 4152, 4153),
      Plain(109, kWarning, 4154, 4155),
      Plain(110, kWarning, 4156, 4157),
      Plain(111, kWarning, 4148, 4149),
      Plain(112, kWarning, 4166, 4167),
      Plain(114, kWarning, 4164, 4165),
      Plain(116, kWarning, 4162, 4163),
      Plain(117, kWarning, 4168, 4169),
      {119, kWarning, 4172, {{4173, {I::kFeatureText, I::kMinimum, I::kMaximum}}}, R::kAnswer},
  };
  return rows;
}

std::u16string Decimal(long long value) {
  // std::to_string yields only ASCII digits and perhaps a minus sign, so widening each char gives
  // the right UTF-16 text.
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// The maximum halved, rounded down; 0 for an empty or unreadable maximum.
std::u16string HalfOf(const std::u16string& maximum) {
  long long value = 0;
  for (char16_t c : maximum) {
    // Reading stops at the first character that is no digit: "255" gives 127, "12 x" gives 6, and
    // an empty text leaves 0.
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
  }
  return Decimal(value / 2);
}

// A description keyword's value read as a decimal number, written back in
// decimal (0 when it is missing).
std::u16string LimitOf(IDataMgr* data, const char* keyword) {
  std::string value;
  long long number = 0;
  // A null data manager or a failed read skips the parsing, so the message shows "0" as its limit.
  if (data && SUCCEEDED(data->GetGlobalAttributeString(keyword, value))) {
    for (char c : value) {
      if (c < '0' || c > '9') break;
      number = number * 10 + (c - '0');
    }
  }
  return Decimal(number);
}

// With kAccepts, Yes (6) becomes 1 and Cancel (2) becomes 0, whereas kAnswer hands the box's
// number through unchanged.
int ResultOf(NumberedResult result, int answer) {
  switch (result) {
    case R::kAccepts:
      return IsAcceptingAnswer(answer) ? 1 : 0;
    case R::kTrue:
      return 1;
    case R::kAnswer:
      break;
  }
  return answer;
}

}  // namespace

// Searches by message number, not by position, since the numbers have gaps. The pointer refers
// into the static table and must not be freed.
const NumberedRow* FindNumberedRow(int number) {
  const auto& rows = Rows();
  auto it = std::find_if(rows.begin(), rows.end(), [&](const NumberedRow& row) { return row.number == number; });
  return it == rows.end() ? nullptr : &*it;
}

// ---------------------------------------------------------------------------
// The table's messages
// ---------------------------------------------------------------------------

std::u16string CCstMessage_Numbered::FeatureTextOf(const NumberedValues& values) {
  std::u16string text;
  // Without a key the virtual GetFeatureDisplayText decides, so a derived class can change the
  // name. With a key the data manager is asked directly, because the variant has to be picked from
  // the full display name before the accelerator is removed; this branch needs a data manager that
  // is not null.
  if (values.variant_key.empty()) {
    GetFeatureDisplayText(values.feature, text);
  } else if (GetDataMgr()->GetFeatureDisplayNameW(values.feature, text)) {
    text = RemoveAccelerator(SelectTextVariant(values.variant_key, text));
  }
  return text;
}

int CCstMessage_Numbered::RunWithIds(UINT caption, UINT text) {
  // Works on a copy, so that ids given for one box do not carry over to the next. They take effect
  // only where the row holds 0.
  NumberedValues values = values_;
  values.caption = caption;
  values.text_id = text;
  return Run(values);
}

int CCstMessage_Numbered::RunWithText(const std::u16string& text) {
  // Only kText inserts pick this up; the feature and the other stored values stay as constructed.
  NumberedValues values = values_;
  values.text = text;
  return Run(values);
}

int CCstMessage_Numbered::Run(const NumberedValues& values) {
  // A number the table does not hold gives 0 without a box.
  if (!row_) return 0;
  std::u16string minimum, maximum;
  // The limits are read on the first insert that needs them and at most once per box. Rows without
  // such inserts do not query them at all.
  bool limits_read = false;
  auto limits = [&] {
    // Without a maximum the text stays empty, so kMaximum inserts nothing and kHalf inserts "0".
    if (!limits_read) GetLengthLimits(values.feature, minimum, maximum);
    limits_read = true;
  };
  // The row's own style and caption win; the values count only where the row has 0.
  std::unique_ptr<CMessage> message = NewMessage(row_->style ? row_->style : values.style);
  message->LoadCaption(row_->caption ? row_->caption : values.caption);
  for (const NumberedLine& line : row_->lines) {
    MessageInserts inserts;
    // Inserts are pushed in row order, the first one filling "%1". For row 24 with limits 0 and
    // 255 they are the feature text, "0", "255" and "127".
    for (NumberedInsert insert : line.inserts) {
      switch (insert) {
        case I::kFeatureText:
          inserts.push_back(FeatureTextOf(values));
          break;
        case I::kMinimum:
          limits();
          inserts.push_back(minimum);
          break;
        case I::kMaximum:
          limits();
          inserts.push_back(maximum);
          break;
        case I::kHalf:
          limits();
          inserts.push_back(HalfOf(maximum));
          break;
        case I::kNumber:
          inserts.push_back(Decimal(values.number));
          break;
        case I::kText:
          inserts.push_back(values.text);
          break;
      }
    }
    // The given text id replaces a line id of 0, so a row with several such lines would repeat the
    // same text.
    message->AddLine(line.id ? line.id : values.text_id, inserts);
  }
  return ResultOf(row_->result, message->Show());
}

int CCstMessage_90::ShowFor(UINT caption, UINT text) { return RunWithIds(caption, text); }

int CCstMessage_10::ShowFor(UINT caption, UINT text) { return RunWithIds(caption, text); }

int CCstMessage_97::ShowFor(UINT caption, UINT text, const std::u16string& insert) {
  // Sets ids and insert together, which neither RunWithIds nor RunWithText does alone.
  NumberedValues values = Values();
  values.caption = caption;
  values.text_id = text;
  values.text = insert;
  return Run(values);
}

int CCstMessage_05::ShowFor(const std::u16string& text) { return RunWithText(text); }

int CCstMessage_98::ShowFor(const std::u16string& text) { return RunWithText(text); }

int CCstMessage_36::Show() {
  std::u16string current;
  // The option is shown as the data manager returns it, not as a display name. The box appears
  // whether or not the read succeeds.
  GetDataMgr()->GetCurrentOptionW(Values().feature.c_str(), current);
  return ShowFor(current);
}

int CCstMessage_36::ShowFor(const std::u16string& text) { return RunWithText(text); }

int CCstMessage_55::ShowFor(const std::string& feature, long long number) {
  // The constructor takes no feature, so it has to be set here: Run uses it both for the feature
  // text and for looking up the maximum.
  NumberedValues values = Values();
  values.feature = feature;
  values.number = number;
  return Run(values);
}

int CCstMessage_96::ShowFor(const std::string& feature) {
  // The row's maximum is looked up for this feature, so one object can serve several features in
  // turn.
  NumberedValues values = Values();
  values.feature = feature;
  return Run(values);
}

// ---------------------------------------------------------------------------
// The messages that build their own lines
// ---------------------------------------------------------------------------

int CCstMessage_01::ShowFor(const std::u16string& label, const std::u16string& minimum, const std::u16string& maximum) {
  std::u16string text = label;
  // The range must match the label's spelling exactly, full-width tilde included. With "1" and
  // "99", a label "Copies [1～99]" becomes "Copies ", since everything from the bracket on is
  // erased and the blank before it stays. A label without that range is kept whole. The cut avoids
  // naming the range twice, as the limits are inserts of their own.
  const std::u16string range = u"[" + minimum + u"\uFF5E" + maximum + u"]";
  if (const std::size_t at = text.find(range); at != std::u16string::npos) text.erase(at);
  if (const std::size_t at = text.find(u'\n'); at != std::u16string::npos) text[at] = u' ';
  std::unique_ptr<CMessage> message = NewMessage(kWarning);
  message->LoadCaption(4030);
  message->AddLine(4031, {text, minimum, maximum});
  return message->Show();
}

bool CCstMessage_NullValue::ShowFor(const std::string& feature, const std::string& option) {
  MessageInserts request;
  // Asked first, because the request's two texts are the inserts of the main line; without them
  // there is nothing to show.
  if (!GetOptionDisplayText(feature, option, request)) return false;
  std::u16string empty_text, explanation;
  GetFeatureDisplayText(empty_feature_, empty_text);
  GetDataMgr()->LoadResourceString(GetResourceName(), explanation_, explanation);
  std::unique_ptr<CMessage> message = NewMessage(kWarning);
  message->LoadCaption(caption_);
  message->AddLine(text_, request);
  // Borrows the feature and option line: the explanation stands where an option name would, beside
  // the feature that is empty.
  message->AddLine(kFeatureOptionLine, {empty_text, explanation});
  return IsAcceptingAnswer(message->Show());
}

bool CCstMessage_42_forNullDocName::ShowFor(UINT text, const std::string& feature) {
  // Gives the display name of `of` in the variant `key`, without accelerators. Both names in this
  // box need a variant, so the plain GetFeatureDisplayText is not used.
  auto variant = [&](const std::string& of, const std::string& key) {
    std::u16string name;
    if (GetDataMgr()->GetFeatureDisplayNameW(of, name)) name = RemoveAccelerator(SelectTextVariant(key, name));
    return name;
  };
  std::u16string kind, explanation;
  GetDataMgr()->LoadResourceString(GetResourceName(), text, kind);
  GetDataMgr()->LoadResourceString(GetResourceName(), 4042, explanation);
  std::unique_ptr<CMessage> message = NewMessage(kWarning);
  message->LoadCaption(4038);
  message->AddLine(4039, {kind, variant(feature, "CMB_D005_RetrieveDocType")});
  message->AddLine(kFeatureOptionLine, {variant("RetrieveDocName", "EDT_D005_RetrieveDocName"), explanation});
  return IsAcceptingAnswer(message->Show());
}

int CCstMessage_25::ShowFor(UINT caption, UINT text, const std::string& feature, const std::string& option,
                            const FeatureOptionPairs& pairs) {
  MessageInserts request;
  // 0 is neither OK nor Yes, so a caller testing with IsAcceptingAnswer sees a refusal.
  if (!GetOptionDisplayText(feature, option, request)) return 0;
  std::unique_ptr<CMessage> message = NewMessage(kWarning);
  message->LoadCaption(caption);
  message->AddLine(text, request);
  // No feature is skipped, so a pair of the requested feature is listed too if it has a display.
  AddListLines(*message, pairs);
  return message->Show();
}

int CCstMessage_26::ShowFor(const std::string& feature, const std::string& option, const FeatureOptionPairs& pairs) {
  // A temporary CCstMessage_25 does the work with this message's data manager, library and window;
  // only the ids differ.
  CCstMessage_25 message(GetDataMgr(), GetResourceName(), GetParentWindow());
  return message.ShowFor(4133, 4134, feature, option, pairs);
}

bool CCstMessage_Records::ShowForItem(const FeatureOptionPairs& records) {
  std::u16string feature_text;
  GetFeatureDisplayText(feature_, feature_text);
  std::unique_ptr<CMessage> message = NewMessage(style_);
  message->LoadCaption(caption_);
  // The text is the second insert here but the first in the closing line below, so the two
  // resource strings number it differently.
  message->AddLine(line_, {feature_text, text_});
  AddListLines(*message, records);
  // 0 means no closing line: CCstMessage_59 ends with 4141, while 60 and 61 end with the records.
  if (last_line_) message->AddLine(last_line_, {text_});
  const int answer = message->Show();
  // Where the box is only a notice, the result is true even if the user closes it.
  return accepts_ ? IsAcceptingAnswer(answer) : true;
}

int CCstMessage_48::Show() {
  std::u16string minimum, maximum, name_maximum;
  GetLengthLimits("FormFolder", minimum, maximum);
  // GetLengthLimits fills both limits, but only the maximum of "FormName" is shown; its minimum
  // goes into a separate variable so that the one of "FormFolder" is not overwritten.
  std::u16string ignored;
  GetLengthLimits("FormName", ignored, name_maximum);
  std::unique_ptr<CMessage> message = NewMessage(kWarning);
  message->LoadCaption(4069);
  // Four inserts: both folder limits, half of the folder's maximum, then the name's maximum. A
  // folder maximum of 200 gives "100" as the third.
  message->AddLine(4070, {minimum, maximum, HalfOf(maximum), name_maximum});
  return message->Show();
}

int CCstMessage_86::ShowFor(const std::string& feature, const std::u16string& text, const std::u16string& limit) {
  std::u16string feature_text;
  GetFeatureDisplayText(feature, feature_text);
  std::unique_ptr<CMessage> message = NewMessage(kWarning);
  message->LoadCaption(4097);
  // The limit arrives as finished text from the caller; no length limits are read here.
  message->AddLine(4098, {feature_text, text, limit});
  return message->Show();
}

// The request and the records play no part; the box depends on the description's limit alone, and
// OK is what lets the caller go on.
bool CCstMessage_99::ShowConflict(const std::string&, const std::string&, const FeatureOptionPairs&) {
  std::unique_ptr<CMessage> message = NewMessage(kOkCancel);
  message->LoadCaption(4079);
  message->AddLine(4080, {LimitOf(GetDataMgr(), "*MaxCommonForm:")});
  return IsAcceptingAnswer(message->Show());
}

bool CCstMessage_100::ShowConflict(const std::string& feature, const std::string& option, const FeatureOptionPairs&) {
  std::string sharing;
  if (!GetDataMgr() || FAILED(GetDataMgr()->GetCurrentOption("ShareCustomForm", sharing))) return false;
  // A request for this very feature counts over the current setting. If the current option is
  // "Off" and another one is requested, the text quotes "*MaxCommonForm:" rather than
  // "*MaxLocalForm:".
  if (feature == "ShareCustomForm") sharing = option;
  std::unique_ptr<CMessage> message = NewMessage(kWarning);
  message->LoadCaption(4081);
  message->AddLine(4082, {LimitOf(GetDataMgr(), sharing == "Off" ? "*MaxLocalForm:" : "*MaxCommonForm:")});
  // The answer is dropped because this box informs only; false is kept for the case where the
  // setting could not be read.
  message->Show();
  return true;
}

bool CCstMessage_118::ShowFor(const std::string& feature, const std::string&, const FeatureOptionPairs&,
                              const FeatureOptionPairs& changes) {
  // Unlike the refusal messages, this one does not ask for the request's display text, so the box
  // appears even if the requested feature has none.
  std::unique_ptr<CMessage> message = NewMessage(style_);
  message->LoadCaption(4170);
  message->AddLine(4171, {});
  // The requested feature is left out, so the list holds only the changes that follow from it.
  AddListLines(*message, changes, feature);
  // Added last so that the blank lines end the text; later generations get none.
  if (GetOsGeneration() < 4) message->AddText(u"\n\n", {});
  // Present is virtual and shows the finished box, here with the inherited check box, so every
  // line must have been added before this call.
  return IsAcceptingAnswer(Present(*message));
}

}  // namespace Qvpf
