// Constraint messages: message boxes whose captions and lines come from the
// driver's string resource library by id.
//
// CMessage is one box under construction: a caption and lines, each line a
// text with its own inserts ("%1", "%2", ...), shown as a plain message box
// or as the shell's box with a "do not show again" check box.  CCstMessage is
// the base of the numbered messages (CCstMessage_07, CCstMessage_08, ...):
// it knows the data manager, the resource library and the parent window and
// turns features and options into display texts.  CCstMessageCreator hands
// out the message for an action kind or a named warning.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "constraints/cst_info.h"
#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

// Message box styles: OK with a warning icon; OK and Cancel, Yes and No with
// an information icon.
inline constexpr UINT kMessageStyleWarning = 48;
inline constexpr UINT kMessageStyleOkCancel = 65;
inline constexpr UINT kMessageStyleYesNo = 68;

// The common line that lists one feature and its option (two inserts).
inline constexpr UINT kFeatureOptionLine = 4106;

// OK (1) or Yes (6).
inline bool IsAcceptingAnswer(int answer) { return answer == 1 || answer == 6; }

using MessageInserts = std::vector<std::u16string>;
// (feature, option) records: conflicts of a check, solutions of a search or
// a message's own change list.
using FeatureOptionPairs = std::vector<std::pair<std::string, std::string>>;

// The conflicts of a check as (feature, option) records.
FeatureOptionPairs PairsOf(const std::vector<CWhyCstInfo::Record>& records);

// Empties a (feature, option) pair record.
inline void InitFeatureOptionPair(std::pair<std::string, std::string>& pair) {
  pair.first.clear();
  pair.second.clear();
}

class CMessage {
 public:
  struct Line {
    std::u16string text;
    MessageInserts inserts;
  };

  CMessage(IDataMgr* data, std::u16string library, HWND parent, UINT style);
  CMessage(const CMessage&) = delete;
  CMessage& operator=(const CMessage&) = delete;
  virtual ~CMessage() = default;

  virtual void SetCaption(const std::u16string& caption) { caption_ = caption; }
  virtual void LoadCaption(UINT id);
  virtual void AddText(const std::u16string& text, const MessageInserts& inserts);
  virtual void AddLine(UINT id, const MessageInserts& inserts);
  // MessageBoxW with the built text; the answer.
  virtual int Show();
  // The shell's box with the check box: the built text and one "\n"; the
  // default answer without a box once the user ticked it for `value_name`.
  virtual int ShowWithCheck(int default_answer, const std::u16string& value_name);

  // Every line in order, a line with inserts formatted with them; joined
  // with nothing between.  A placeholder beyond the last insert stays as it
  // stands.
  std::u16string BuildText() const;
  const std::u16string& GetCaption() const { return caption_; }
  const std::vector<Line>& GetLines() const { return lines_; }
  UINT GetStyle() const { return style_; }

 private:
  IDataMgr* data_;
  std::u16string library_;
  HWND parent_;
  UINT style_;
  std::u16string caption_;
  std::vector<Line> lines_;
};

class CCstMessage {
 public:
  CCstMessage(IDataMgr* data, std::u16string library, HWND parent);
  CCstMessage(const CCstMessage&) = delete;
  CCstMessage& operator=(const CCstMessage&) = delete;
  virtual ~CCstMessage() = default;

  // The base shows nothing: 0, true and true.
  virtual int Show() { return 0; }
  virtual bool ShowForItem(const FeatureOptionPairs&) { return true; }
  virtual bool ShowConflict(const std::string&, const std::string&, const FeatureOptionPairs&) { return true; }
  // Appends the feature text and the option text; false when the feature
  // has no text or is one of "@CM_NoConstraintMessageFeatures".
  virtual bool GetOptionDisplayText(const std::string& feature, const std::string& option, MessageInserts& inserts);
  // The feature's display name, plain variant, accelerators removed; false
  // without one.
  virtual bool GetFeatureDisplayText(const std::string& feature, std::u16string& text);
  // The first "*MinLength:" value ("0" without one) and the first
  // "*MaxLength:" value; false (maximum untouched) without a maximum.
  virtual bool GetLengthLimits(const std::string& feature, std::u16string& minimum, std::u16string& maximum);
  virtual IDataMgr* GetDataMgr() const { return data_; }
  virtual const std::u16string& GetResourceName() const { return library_; }
  virtual HWND GetParentWindow() const { return parent_; }

 protected:
  // A box of this message's data manager, library and window.
  std::unique_ptr<CMessage> NewMessage(UINT style) const;
  // The display of each record that has one as a line 4106, skipping the
  // records of `skip_feature` (when not empty).
  void AddListLines(CMessage& message, const FeatureOptionPairs& records, const std::string& skip_feature = {});
  // The base's feature text, "wmName" named by the display name of
  // "Watermark".
  bool GetWatermarkNamedText(const std::string& feature, std::u16string& text);

 private:
  IDataMgr* data_;
  std::u16string library_;
  HWND parent_;
};

// A message of one caption and one text line without inserts.
class CCstMessage_Text : public CCstMessage {
 public:
  CCstMessage_Text(IDataMgr* data, std::u16string library, HWND parent, UINT style, UINT caption, UINT text)
      : CCstMessage(data, std::move(library), parent), style_(style), caption_(caption), text_(text) {}
  int Show() override;

 private:
  UINT style_;
  UINT caption_;
  UINT text_;
};

// The refusal: caption 4011, line 4012 with the request, then each
// conflicting feature once (4106).
class CCstMessage_07 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  // Accepts; false without a box when the request has no display.
  bool ShowConflict(const std::string& feature, const std::string& option,
                    const FeatureOptionPairs& conflicts) override;
};

// The yes/no confirmation of a change and its follow-on changes.
class CCstMessage_08 : public CCstMessage {
 public:
  CCstMessage_08(IDataMgr* data, std::u16string library, HWND parent, UINT style = kMessageStyleYesNo)
      : CCstMessage(data, std::move(library), parent), style_(style) {}
  // Caption 4013; 4014 with the request; 4106 for each conflict and then,
  // after 4015, for each change whose feature is not the requested one;
  // "\n\n" last before Windows 6.0.  Accepts on 1 or 6; false without a box
  // when the request has no display.
  virtual bool ShowFor(const std::string& feature, const std::string& option, const FeatureOptionPairs& conflicts,
                       const FeatureOptionPairs& changes);
  // Shows the prepared box: the plain message box here.
  virtual int Present(CMessage& message) { return message.Show(); }

 protected:
  UINT style_;
};

// The confirmation with the "do not show again" check box, remembered per
// printer; a "No" after ticking switches "WarningDisplaying" to "NotShow".
class CCstMessage_08_WithCheck : public CCstMessage_08 {
 public:
  using CCstMessage_08::CCstMessage_08;
  int Present(CMessage& message) override;
  // "wmName" is named by the display name of "Watermark".
  bool GetFeatureDisplayText(const std::string& feature, std::u16string& text) override;
};

// The report of the changes made: caption 4127, 4128, one 4106 per change.
class CCstMessage_16 : public CCstMessage {
 public:
  CCstMessage_16(IDataMgr* data, std::u16string library, HWND parent, FeatureOptionPairs changes = {})
      : CCstMessage(data, std::move(library), parent), changes_(std::move(changes)) {}
  ~CCstMessage_16() override;
  // Every change that differs from the request; true whatever the answer.
  bool ShowConflict(const std::string& feature, const std::string& option, const FeatureOptionPairs& changes) override;
  // Caption and text by id, then one 4106 per pair; the answer.
  virtual int ShowFor(UINT caption, UINT text, const FeatureOptionPairs& pairs);
  // Its own change list under 4127 and 4128.
  int Show() override { return ShowFor(4127, 4128, changes_); }
  bool GetFeatureDisplayText(const std::string& feature, std::u16string& text) override;

 private:
  FeatureOptionPairs changes_;
};

// The warnings of a search that locked features of a customised driver
// blocked: 4158/4159, and 4160/4161 when an installable option is involved.
class CCstMessage_113 : public CCstMessage_Text {
 public:
  CCstMessage_113(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_Text(data, std::move(library), parent, kMessageStyleWarning, 4158, 4159) {}
};

class CCstMessage_115 : public CCstMessage_Text {
 public:
  CCstMessage_115(IDataMgr* data, std::u16string library, HWND parent)
      : CCstMessage_Text(data, std::move(library), parent, kMessageStyleWarning, 4160, 4161) {}
};

class CCstMessageCreator {
 public:
  CCstMessageCreator(IDataMgr* data, std::u16string library, HWND parent)
      : data_(data), library_(std::move(library)), parent_(parent) {}
  CCstMessageCreator(const CCstMessageCreator&) = delete;
  CCstMessageCreator& operator=(const CCstMessageCreator&) = delete;
  virtual ~CCstMessageCreator() = default;

  // "WARNING_113" and "WARNING_115"; any other name a message that shows
  // nothing.
  virtual std::unique_ptr<CCstMessage> CreateWarningMessage(const std::string& name);
  // Kind 2: CCstMessage_16 (empty change list); 3: CCstMessage_08_WithCheck;
  // 4: CCstMessage_08; 6: CCstMessage_07; any other kind a message that
  // shows nothing.  The message name (the rule's) is not looked at here.
  virtual std::unique_ptr<CCstMessage> CreateMessage(int kind, const std::string& name);

  IDataMgr* GetDataMgr() const { return data_; }
  const std::u16string& GetResourceName() const { return library_; }
  HWND GetParentWindow() const { return parent_; }

 private:
  IDataMgr* data_;
  std::u16string library_;
  HWND parent_;
};

}  // namespace Qvpf
