// The numbered constraint and input messages of the dialogs.  Most of them
// are rows of one table (style, caption, lines with their inserts, what the
// show operation answers) run by CCstMessage_Numbered over the values that
// the message was made with and the arguments of its show operation; the
// others build their lines themselves.
//
// Terms of the inserts: the feature text is CCstMessage::GetFeatureDisplayText
// (or, with a variant key, that variant of the display name); minimum and
// maximum are the feature's length limits; half is the maximum halved
// (rounded down, 0 without a maximum).
#pragma once

#include <string>
#include <vector>

#include "constraints/cst_message.h"

namespace Qvpf {

// What a table row's lines insert.
enum class NumberedInsert { kFeatureText, kMinimum, kMaximum, kHalf, kNumber, kText };

// What a row's show operation answers: the box's answer, whether it
// accepted (1 or 6), or true whatever the answer.
enum class NumberedResult { kAnswer, kAccepts, kTrue };

struct NumberedLine {
  UINT id;  // 0: the text id given to the show operation
  std::vector<NumberedInsert> inserts;
};

struct NumberedRow {
  int number;
  UINT style;    // 0: given
  UINT caption;  // 0: given
  std::vector<NumberedLine> lines;
  NumberedResult result;
};

// The row of a message number; null for a number the table does not hold.
const NumberedRow* FindNumberedRow(int number);

// The values a row's inserts and given ids come from.
struct NumberedValues {
  std::string feature;
  std::string variant_key;  // empty: the plain feature text
  std::u16string text;
  long long number = 0;
  UINT caption = 0;
  UINT text_id = 0;
  UINT style = 0;
};

// Values of a feature (with its variant key), a text and a number.
inline NumberedValues MakeNumberedValues(const std::string& feature, const std::string& key = {},
                                         const std::u16string& text = {}, long long number = 0, UINT style = 0) {
  NumberedValues values;
  values.feature = feature;
  values.variant_key = key;
  values.text = text;
  values.number = number;
  values.style = style;
  return values;
}

class CCstMessage_Numbered : public CCstMessage {
 public:
  CCstMessage_Numbered(IDataMgr* data, std::u16string library, HWND parent, int number, NumberedValues values = {})
      : CCstMessage(data, std::move(library), parent), row_(FindNumberedRow(number)), values_(std::move(values)) {}

  // Rows whose show operation takes no arguments.
  int Show() override { return Run(values_); }

 protected:
  // Builds and shows the row's box with the values; its result.
  int Run(const NumberedValues& values);
  // Run with the given caption and text ids, or with the given text.
  int RunWithIds(UINT caption, UINT text);
  int RunWithText(const std::u16string& text);
  NumberedValues Values() const { return values_; }

 private:
  // The feature text of the values (their variant when they name one).
  std::u16string FeatureTextOf(const NumberedValues& values);

  const NumberedRow* row_;
  NumberedValues values_;
};

// Messages of one caption and one line without inserts.
template <int N>
class CCstMessage_Plain : public CCstMessage_Numbered {
 public:
  CCstMessage_Plain(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_Numbered(data, std::move(library), parent, N) {}
};
using CCstMessage_31 = CCstMessage_Plain<31>;
using CCstMessage_44 = CCstMessage_Plain<44>;
using CCstMessage_50 = CCstMessage_Plain<50>;
using CCstMessage_51 = CCstMessage_Plain<51>;
using CCstMessage_68 = CCstMessage_Plain<68>;
using CCstMessage_70 = CCstMessage_Plain<70>;
using CCstMessage_75 = CCstMessage_Plain<75>;
using CCstMessage_76 = CCstMessage_Plain<76>;
using CCstMessage_78 = CCstMessage_Plain<78>;
using CCstMessage_79 = CCstMessage_Plain<79>;
using CCstMessage_80 = CCstMessage_Plain<80>;
using CCstMessage_81 = CCstMessage_Plain<81>;
using CCstMessage_87 = CCstMessage_Plain<87>;
using CCstMessage_104 = CCstMessage_Plain<104>;
using CCstMessage_106 = CCstMessage_Plain<106>;
using CCstMessage_107 = CCstMessage_Plain<107>;
using CCstMessage_108 = CCstMessage_Plain<108>;
using CCstMessage_109 = CCstMessage_Plain<109>;
using CCstMessage_110 = CCstMessage_Plain<110>;
using CCstMessage_111 = CCstMessage_Plain<111>;
using CCstMessage_112 = CCstMessage_Plain<112>;
using CCstMessage_114 = CCstMessage_Plain<114>;
using CCstMessage_116 = CCstMessage_Plain<116>;
using CCstMessage_117 = CCstMessage_Plain<117>;

// Messages about one feature given at construction, shown without arguments:
// 24 (length limits and half), 41, 54 and 119 (length limits).
template <int N>
class CCstMessage_OfFeature : public CCstMessage_Numbered {
 public:
  CCstMessage_OfFeature(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature)
      : CCstMessage_Numbered(data, std::move(library), parent, N, MakeNumberedValues(feature)) {}
  // The feature text in the variant of `key`.
  CCstMessage_OfFeature(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature,
                        const std::string& key)
      : CCstMessage_Numbered(data, std::move(library), parent, N, MakeNumberedValues(feature, key)) {}
};
using CCstMessage_24 = CCstMessage_OfFeature<24>;
using CCstMessage_41 = CCstMessage_OfFeature<41>;
using CCstMessage_54 = CCstMessage_OfFeature<54>;
using CCstMessage_119 = CCstMessage_OfFeature<119>;

class CCstMessage_24_forRetrieveDocName : public CCstMessage_24 {
 public:
  using CCstMessage_24::CCstMessage_24;
};
class CCstMessage_119_forRetrieveDocName : public CCstMessage_119 {
 public:
  using CCstMessage_119::CCstMessage_119;
};

// 29: the feature and a number.
class CCstMessage_29 : public CCstMessage_Numbered {
 public:
  CCstMessage_29(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature, long long number)
      : CCstMessage_Numbered(data, std::move(library), parent, 29, MakeNumberedValues(feature, {}, {}, number)) {}
};

// 30 and 57: the feature and a text.
template <int N>
class CCstMessage_FeatureAndText : public CCstMessage_Numbered {
 public:
  CCstMessage_FeatureAndText(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature,
                             const std::u16string& text)
      : CCstMessage_Numbered(data, std::move(library), parent, N, MakeNumberedValues(feature, {}, text)) {}
};
using CCstMessage_30 = CCstMessage_FeatureAndText<30>;
using CCstMessage_57 = CCstMessage_FeatureAndText<57>;

// 32 (48), 94 (68), 102 (65): caption and text by id.
template <int N>
class CCstMessage_ByIds : public CCstMessage_Numbered {
 public:
  CCstMessage_ByIds(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_Numbered(data, std::move(library), parent, N) {}
  int ShowFor(UINT caption, UINT text) { return RunWithIds(caption, text); }
};
using CCstMessage_32 = CCstMessage_ByIds<32>;
using CCstMessage_94 = CCstMessage_ByIds<94>;
using CCstMessage_102 = CCstMessage_ByIds<102>;

// 90: caption and text by id, the text about the feature given.
class CCstMessage_90 : public CCstMessage_Numbered {
 public:
  CCstMessage_90(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature)
      : CCstMessage_Numbered(data, std::move(library), parent, 90, MakeNumberedValues(feature)) {}
  int ShowFor(UINT caption, UINT text);
};

// 10: caption and text by id, the text with the insert and style given.
class CCstMessage_10 : public CCstMessage_Numbered {
 public:
  CCstMessage_10(IDataMgr* data, std::u16string library, HWND parent, const std::u16string& insert, UINT style)
      : CCstMessage_Numbered(data, std::move(library), parent, 10, MakeNumberedValues({}, {}, insert, 0, style)) {}
  int ShowFor(UINT caption, UINT text);
};

// 97: caption and text by id, the text inserted.
class CCstMessage_97 : public CCstMessage_Numbered {
 public:
  CCstMessage_97(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_Numbered(data, std::move(library), parent, 97) {}
  int ShowFor(UINT caption, UINT text, const std::u16string& insert);
};

// 86: a size entry's refused value, with the feature, the text typed and
// the limit it is pulled to.
class CCstMessage_86 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int ShowFor(const std::string& feature, const std::u16string& text, const std::u16string& limit);
};

// 05: a text with the limits of the feature given; 98: a text.
class CCstMessage_05 : public CCstMessage_Numbered {
 public:
  CCstMessage_05(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature)
      : CCstMessage_Numbered(data, std::move(library), parent, 5, MakeNumberedValues(feature)) {}
  int ShowFor(const std::u16string& text);
};
class CCstMessage_98 : public CCstMessage_Numbered {
 public:
  CCstMessage_98(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_Numbered(data, std::move(library), parent, 98) {}
  int ShowFor(const std::u16string& text);
};

// 36: the feature's current option as its text.
class CCstMessage_36 : public CCstMessage_Numbered {
 public:
  CCstMessage_36(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature)
      : CCstMessage_Numbered(data, std::move(library), parent, 36, MakeNumberedValues(feature)) {}
  int Show() override;
  int ShowFor(const std::u16string& text);
};

// 55: a feature and a number with the feature's maximum; 96: a feature and
// its maximum.
class CCstMessage_55 : public CCstMessage_Numbered {
 public:
  CCstMessage_55(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_Numbered(data, std::move(library), parent, 55) {}
  int ShowFor(const std::string& feature, long long number);
};
class CCstMessage_96 : public CCstMessage_Numbered {
 public:
  CCstMessage_96(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_Numbered(data, std::move(library), parent, 96) {}
  int ShowFor(const std::string& feature);
};

// 01: a label and its range; a label holding its own range text
// ("[min～max]") is cut where that text begins; its first line break becomes
// a blank.
class CCstMessage_01 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int ShowFor(const std::u16string& label, const std::u16string& minimum, const std::u16string& maximum);
};

// 07_forNullUserID and 42_forNullMailboxNumber: the request, then the
// feature that must not be empty with its explanation.
class CCstMessage_NullValue : public CCstMessage {
 public:
  CCstMessage_NullValue(IDataMgr* data, std::u16string library, HWND parent, UINT caption, UINT text,
                        std::string empty_feature, UINT explanation)
      : CCstMessage(data, std::move(library), parent),
        caption_(caption),
        text_(text),
        empty_feature_(std::move(empty_feature)),
        explanation_(explanation) {}
  // Accepts; false without a box when the request has no display.
  bool ShowFor(const std::string& feature, const std::string& option);

 private:
  UINT caption_, text_;
  std::string empty_feature_;
  UINT explanation_;
};
class CCstMessage_07_forNullUserID : public CCstMessage_NullValue {
 public:
  CCstMessage_07_forNullUserID(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_NullValue(data, std::move(library), parent, 4011, 4012, "SecurePrintUserID", 4040) {}
};
class CCstMessage_42_forNullMailboxNumber : public CCstMessage_NullValue {
 public:
  CCstMessage_42_forNullMailboxNumber(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_NullValue(data, std::move(library), parent, 4038, 4039, "MailboxNumber", 4041) {}
};

// 42_forNullDocName: the kind of document named, and the document name
// that must not be empty.
class CCstMessage_42_forNullDocName : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  bool ShowFor(UINT text, const std::string& feature);
};

// 25: the request and the pairs; 0 without a box when the request has no
// display.  Slot 11 takes caption 4129 and text 4132.
class CCstMessage_25 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowFor(UINT caption, UINT text, const std::string& feature, const std::string& option,
                      const FeatureOptionPairs& pairs);
  virtual int ShowForDefault(const std::string& feature, const std::string& option, const FeatureOptionPairs& pairs) {
    return ShowFor(4129, 4132, feature, option, pairs);
  }
};

// 26: CCstMessage_25 with caption 4133 and text 4134.
class CCstMessage_26 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int ShowFor(const std::string& feature, const std::string& option, const FeatureOptionPairs& pairs);
};

// 34 and 35: the pairs under their caption and text (through a
// CCstMessage_16).
template <UINT Caption, UINT Text>
class CCstMessage_PairList : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int ShowFor(const FeatureOptionPairs& pairs) {
    CCstMessage_16 list(GetDataMgr(), GetResourceName(), GetParentWindow());
    return list.ShowFor(Caption, Text, pairs);
  }
};
using CCstMessage_34 = CCstMessage_PairList<4135, 4136>;
using CCstMessage_35 = CCstMessage_PairList<4137, 4138>;

// 59, 60 and 61: the feature given, a text and the records.
class CCstMessage_Records : public CCstMessage {
 public:
  CCstMessage_Records(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature,
                      const std::u16string& text, UINT style, UINT caption, UINT line, UINT last_line, bool accepts)
      : CCstMessage(data, std::move(library), parent),
        feature_(feature),
        text_(text),
        style_(style),
        caption_(caption),
        line_(line),
        last_line_(last_line),
        accepts_(accepts) {}
  bool ShowForItem(const FeatureOptionPairs& records) override;

 private:
  std::string feature_;
  std::u16string text_;
  UINT style_, caption_, line_, last_line_;
  bool accepts_;
};
class CCstMessage_59 : public CCstMessage_Records {
 public:
  CCstMessage_59(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature,
                 const std::u16string& text)
      : CCstMessage_Records(data, std::move(library), parent, feature, text, kMessageStyleOkCancel, 4139, 4140, 4141,
                            true) {}
};
class CCstMessage_60 : public CCstMessage_Records {
 public:
  CCstMessage_60(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature,
                 const std::u16string& text)
      : CCstMessage_Records(data, std::move(library), parent, feature, text, kMessageStyleWarning, 4142, 4143, 0,
                            false) {}
};
class CCstMessage_61 : public CCstMessage_Records {
 public:
  CCstMessage_61(IDataMgr* data, std::u16string library, HWND parent, const std::string& feature,
                 const std::u16string& text)
      : CCstMessage_Records(data, std::move(library), parent, feature, text, kMessageStyleWarning, 4146, 4147, 0,
                            false) {}
};

// 48: the limits of "FormFolder" and the maximum of "FormName".
class CCstMessage_48 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int Show() override;
};

// 99 and 100: the form limits of the description.
class CCstMessage_99 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  bool ShowConflict(const std::string& feature, const std::string& option, const FeatureOptionPairs& records) override;
};
class CCstMessage_100 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  // True; false without a box when "ShareCustomForm" cannot be read.
  bool ShowConflict(const std::string& feature, const std::string& option, const FeatureOptionPairs& records) override;
};

// 118: the changes of a request, with the do-not-show-again box.
class CCstMessage_118 : public CCstMessage_08_WithCheck {
 public:
  using CCstMessage_08_WithCheck::CCstMessage_08_WithCheck;
  bool ShowFor(const std::string& feature, const std::string& option, const FeatureOptionPairs& conflicts,
               const FeatureOptionPairs& changes) override;
};

}  // namespace Qvpf
