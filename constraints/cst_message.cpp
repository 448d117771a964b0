/*
 * Builds and shows the boxes that tell the user about constraint conflicts. CMessage gathers a
 * caption and lines with their inserts, formats the lines when shown and returns the answer of the
 * box. The CCstMessage classes fill it: they turn feature and option names into display texts and
 * add a line for a pair that has one. CCstMessageCreator picks the class by rule kind or warning
 * name. Caption and lines have to be in place before the box is shown.
 */
#include "constraints/cst_message.h"

#include <algorithm>
#include <cctype>

#include "common/code_page_conversion.h"
#include "common/os_generation.h"
#include "common/printer_data.h"
#include "common/text_transform.h"
#include "common/user_registry.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "settings/text_helpers.h"

namespace Qvpf {
namespace {

// The shell's message box with the check box, taken from its library by
// export number.
using MessageBoxCheckProc = int (*)(HWND, LPCWSTR, LPCWSTR, UINT, int, LPCWSTR);
constexpr WORD kMessageBoxCheckOrdinal = 191;

constexpr char16_t kDontShowAgainKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

// The features whose position options are named by "HFUserIDToPrint" "Off"
// when empty.
constexpr const char* kHeaderFooterPositions[] = {"HFUserNamePosition",   "HFUserIDPosition", "HFDocNamePosition",
                                                  "HFPageNumberPosition", "HFDatePosition",   "HFTimePosition"};

// The text with every insert placeholder numbered above `count` escaped, so
// that the formatter shows it as it stands.
std::u16string EscapeMissingInserts(const std::u16string& text, std::size_t count) {
  // FormatMessageW would fetch an argument for each placeholder it meets, beyond the end of the
  // array if there are too few. With one insert, "%1: %2" becomes "%1: %%2", and the user sees the
  // first value followed by a literal "%2".
  std::u16string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'%' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const char16_t next = text[i + 1];
    if (next >= u'1' && next <= u'9') {
      std::size_t end = i + 2;
      // Placeholders have one or two digits, so "%10" is number 10 and not "%1" followed by a
      // zero.
      if (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
      const std::size_t number = std::stoul(std::string(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                        text.begin() + static_cast<std::ptrdiff_t>(end)));
      if (number > count) out += u'%';
      out.append(text, i, end - i);
      i = end - 1;
      continue;
    }
    // "%%" and the other escapes pass whole.
    out += c;
    // Taking both characters together keeps the second percent sign of "%%1" from being read as
    // the start of placeholder 1.
    out += next;
    ++i;
  }
  return out;
}

std::u16string FormatLine(const CMessage::Line& line) {
  if (line.inserts.empty()) return line.text;
  const std::u16string pattern = EscapeMissingInserts(line.text, line.inserts.size());
  std::vector<DWORD_PTR> arguments;
  arguments.reserve(line.inserts.size());
  for (const std::u16string& insert : line.inserts) arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
  LPWSTR buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY, pattern.c_str(), 0,
      0, reinterpret_cast<LPWSTR>(&buffer), 0, reinterpret_cast<va_list*>(arguments.data()));
  // The formatter allocates the buffer; null means that it failed, and the unformatted text is
  // used instead.
  if (!buffer) return line.text;
  std::u16string text(buffer, length);
  LocalFree(buffer);
  return text;
}

bool IsHeaderFooterPosition(const std::string& feature) {
  return std::any_of(std::begin(kHeaderFooterPositions), std::end(kHeaderFooterPositions),
                     [&](const char* name) { return feature == name; });
}

std::u16string PlainText(const std::u16string& text) { return RemoveAccelerator(SelectTextVariant("", text)); }

}  // namespace

FeatureOptionPairs PairsOf(const std::vector<CWhyCstInfo::Record>& records) {
  FeatureOptionPairs pairs;
  pairs.reserve(records.size());
  for (const CWhyCstInfo::Record& record : records) pairs.emplace_back(record.feature, record.option);
  return pairs;
}

// ---------------------------------------------------------------------------
// CMessage
// ---------------------------------------------------------------------------

CMessage::CMessage(IDataMgr* data, std::u16string library, HWND parent, UINT style)
    : data_(data), library_(std::move(library)), parent_(parent), style_(style) {}

void CMessage::LoadCaption(UINT id) {
  caption_.clear();
  if (data_) data_->LoadResourceString(library_, id, caption_);
}

void CMessage::AddText(const std::u16string& text, const MessageInserts& inserts) { lines_.push_back({text, inserts}); }

void CMessage::AddLine(UINT id, const MessageInserts& inserts) {
  std::u16string text;
  if (data_) data_->LoadResourceString(library_, id, text);
  lines_.push_back({std::move(text), inserts});
}

std::u16string CMessage::BuildText() const {
  std::u16string text;
  // The lines are joined with no separator, so line breaks have to come from the texts themselves.
  for (const Line& line : lines_) text += FormatLine(line);
  return text;
}

int CMessage::Show() {
  const std::u16string text = BuildText();
  return MessageBoxW(parent_, text.c_str(), caption_.c_str(), style_);
}

// Shows the box with a check box whose tick the shell remembers under value_name; once it is
// ticked, later calls return default_answer at once and show nothing. If the library or its export
// cannot be had, a plain box appears, and default_answer and value_name play no part.
int CMessage::ShowWithCheck(int default_answer, const std::u16string& value_name) {
  const std::u16string text = BuildText() + u"\n";
  MessageBoxCheckProc proc = nullptr;
  HMODULE shell = LoadLibraryW(u"shlwapi.dll");
  if (shell) {
    FARPROC found = GetProcAddress(shell, MAKEINTRESOURCEA(kMessageBoxCheckOrdinal));
    proc = reinterpret_cast<MessageBoxCheckProc>(reinterpret_cast<void*>(found));
  }
  const int answer = proc ? proc(parent_, text.c_str(), caption_.c_str(), style_, default_answer, value_name.c_str())
                          : MessageBoxW(parent_, text.c_str(), caption_.c_str(), style_);
  // The library is released only after the box has closed, since proc points into it.
  if (shell) FreeLibrary(shell);
  return answer;
}

// ---------------------------------------------------------------------------
// CCstMessage
// ---------------------------------------------------------------------------

CCstMessage::CCstMessage(IDataMgr* data, std::u16string library, HWND parent)
    : data_(data), library_(std::move(library)), parent_(parent) {}

std::unique_ptr<CMessage> CCstMessage::NewMessage(UINT style) const {
  return std::make_unique<CMessage>(data_, library_, parent_, style);
}

bool CCstMessage::GetFeatureDisplayText(const std::string& feature, std::u16string& text) {
  std::u16string name;
  if (!data_ || !data_->GetFeatureDisplayNameW(feature, name)) return false;
  text = PlainText(name);
  return true;
}

// Appends two inserts, the feature's text and then the option's, or returns false and appends
// nothing, on which callers leave out the line. An override of GetFeatureDisplayText must also
// fail without data_, because data_ is used unchecked after that call.
bool CCstMessage::GetOptionDisplayText(const std::string& feature, const std::string& option, MessageInserts& inserts) {
  std::u16string feature_text;
  if (!GetFeatureDisplayText(feature, feature_text)) return false;
  feature_text = LabelBeforePlaceholder(feature_text);
  if (feature_text.empty()) return false;
  std::vector<std::string> excluded;
  // The features the macro yields are kept out of messages; when it cannot be evaluated, none is.
  if (data_->EvaluateMacro("@CM_NoConstraintMessageFeatures", "", excluded) &&
      std::find(excluded.begin(), excluded.end(), feature) != excluded.end())
    return false;

  std::u16string option_text;
  if (feature == "wmName") {
    if (!option.empty()) {
      // For "wmName" the text comes from the current setting; `option` only decides between this
      // and the "None" text of "Watermark".
      data_->GetCurrentOptionW("wmName", option_text);
    } else {
      data_->GetOptionDisplayNameW("Watermark", "None", option_text);
    }
  } else if (IsHeaderFooterPosition(feature)) {
    if (!option.empty()) {
      data_->GetOptionDisplayNameW(feature, option, option_text);
    } else {
      data_->GetOptionDisplayNameW("HFUserIDToPrint", "Off", option_text);
    }
  } else if (feature == "HFFont") {
    option_text = Utf8ToWide(option);
  } else {
    data_->GetOptionDisplayNameW(feature, option, option_text);
  }
  inserts.push_back(RemoveAccelerator(feature_text));
  inserts.push_back(PlainText(option_text));
  return true;
}

// Reads both limits as text from the feature's attributes. A missing minimum counts as "0", but a
// missing maximum makes the call fail, by which time `minimum` has already been written.
bool CCstMessage::GetLengthLimits(const std::string& feature, std::u16string& minimum, std::u16string& maximum) {
  std::vector<std::string> values;
  if (data_ && SUCCEEDED(data_->GetFeatureAttribute(feature, "*MinLength:", values)) && !values.empty()) {
    minimum = Utf8ToWide(values.front());
  } else {
    minimum = u"0";
  }
  values.clear();
  if (!data_ || FAILED(data_->GetFeatureAttribute(feature, "*MaxLength:", values)) || values.empty()) return false;
  maximum = Utf8ToWide(values.front());
  return true;
}

bool CCstMessage::GetWatermarkNamedText(const std::string& feature, std::u16string& text) {
  // The qualified call runs the base lookup; an unqualified one could lead back to the subclass
  // version that called this function.
  return CCstMessage::GetFeatureDisplayText(feature == "wmName" ? "Watermark" : feature, text);
}

// Callers pass the requested feature as skip_feature when a line above the list names it already;
// an empty one leaves out nothing.
void CCstMessage::AddListLines(CMessage& message, const FeatureOptionPairs& records, const std::string& skip_feature) {
  for (const auto& [feature, option] : records) {
    if (!skip_feature.empty() && feature == skip_feature) continue;
    MessageInserts inserts;
    if (GetOptionDisplayText(feature, option, inserts)) message.AddLine(kFeatureOptionLine, inserts);
  }
}

int CCstMessage_Text::Show() {
  std::unique_ptr<CMessage> message = NewMessage(style_);
  message->LoadCaption(caption_);
  message->AddLine(text_, {});
  return message->Show();
}

// ---------------------------------------------------------------------------
// The messages of the actions
// ---------------------------------------------------------------------------

bool CCstMessage_07::ShowConflict(const std::string& feature, const std::string& option,
                                  const FeatureOptionPairs& conflicts) {
  MessageInserts request;
  if (!GetOptionDisplayText(feature, option, request)) return false;
  std::unique_ptr<CMessage> message = NewMessage(kMessageStyleWarning);
  message->LoadCaption(4011);
  message->AddLine(4012, request);
  // Starting with the requested feature keeps it out of the list. A feature is noted even if it
  // has no display text, so of several conflicts on one feature only the first is considered.
  std::vector<std::string> listed{feature};
  for (const auto& [conflict, current] : conflicts) {
    if (std::find(listed.begin(), listed.end(), conflict) != listed.end()) continue;
    listed.push_back(conflict);
    MessageInserts inserts;
    if (GetOptionDisplayText(conflict, current, inserts)) message->AddLine(kFeatureOptionLine, inserts);
  }
  return IsAcceptingAnswer(message->Show());
}

// Names the request, the conflicting settings and then the changes, and returns whether the user
// accepted. Without a display text for the request it returns false and shows nothing. Present is
// the step a subclass replaces to show the same message in another way.
bool CCstMessage_08::ShowFor(const std::string& feature, const std::string& option, const FeatureOptionPairs& conflicts,
                             const FeatureOptionPairs& changes) {
  MessageInserts request;
  if (!GetOptionDisplayText(feature, option, request)) return false;
  std::unique_ptr<CMessage> message = NewMessage(style_);
  message->LoadCaption(4013);
  message->AddLine(4014, request);
  AddListLines(*message, conflicts, feature);
  message->AddLine(4015, {});
  AddListLines(*message, changes, feature);
  if (GetOsGeneration() < 4) message->AddText(u"\n\n", {});
  return IsAcceptingAnswer(Present(*message));
}

// Uses the printer's id as the value name, so that a tick holds for one printer. A plain box is
// shown when there is no id to store the tick under, or when "WarningDisplaying" is locked to
// "Show" and the user may not switch the warning off.
int CCstMessage_08_WithCheck::Present(CMessage& message) {
  std::u16string printer_id;
  if (!GetPrinterId(GetDataMgr()->GetPrinterHandle(), &printer_id)) return message.Show();
  if (IDeviceModelMgr* manager = GetDataMgr()->GetDeviceModelMgr()) {
    CCustomizeInfo customize(manager);
    if (customize.IsLockedToOption("WarningDisplaying", "Show")) return message.Show();
  }
  const int answer = message.ShowWithCheck(1, printer_id);
  // 1 was handed in as the default, so it is what comes back when an earlier tick suppresses the
  // box. With another answer, a value stored under the printer's id means that the box is ticked,
  // and the setting is changed to match.
  if (answer != 1) {
    std::u16string ticked;
    if (CCurrentUserRegAccess(kDontShowAgainKey).ReadString(printer_id, ticked) && GetDataMgr())
      GetDataMgr()->SetCurrentOption("WarningDisplaying", "NotShow");
  }
  return answer;
}

bool CCstMessage_08_WithCheck::GetFeatureDisplayText(const std::string& feature, std::u16string& text) {
  return GetWatermarkNamedText(feature, text);
}

CCstMessage_16::~CCstMessage_16() {
  for (auto& pair : changes_) InitFeatureOptionPair(pair);
}

bool CCstMessage_16::ShowConflict(const std::string& feature, const std::string& option,
                                  const FeatureOptionPairs& changes) {
  std::unique_ptr<CMessage> message = NewMessage(kMessageStyleWarning);
  message->LoadCaption(4127);
  message->AddLine(4128, {});
  for (const auto& [changed, to] : changes) {
    // Only the exact request is dropped. With a request of A=1, the change A=1 is skipped, while
    // A=2 would still be listed.
    if (changed == feature && to == option) continue;
    MessageInserts inserts;
    if (GetOptionDisplayText(changed, to, inserts)) message->AddLine(kFeatureOptionLine, inserts);
  }
  message->Show();
  // The answer is not used: the box only informs, and the caller gets true whichever button closes
  // it.
  return true;
}

int CCstMessage_16::ShowFor(UINT caption, UINT text, const FeatureOptionPairs& pairs) {
  std::unique_ptr<CMessage> message = NewMessage(kMessageStyleWarning);
  message->LoadCaption(caption);
  message->AddLine(text, {});
  AddListLines(*message, pairs);
  return message->Show();
}

bool CCstMessage_16::GetFeatureDisplayText(const std::string& feature, std::u16string& text) {
  return GetWatermarkNamedText(feature, text);
}

// ---------------------------------------------------------------------------
// CCstMessageCreator
// ---------------------------------------------------------------------------

std::unique_ptr<CCstMessage> CCstMessageCreator::CreateWarningMessage(const std::string& name) {
  if (name == "WARNING_113") return std::make_unique<CCstMessage_113>(data_, library_, parent_);
  if (name == "WARNING_115") return std::make_unique<CCstMessage_115>(data_, library_, parent_);
  return std::make_unique<CCstMessage>(data_, library_, parent_);
}

// Kinds 3 and 4 ask for consent with the same text, but only 3 offers the check box that silences
// it; 2 informs and 6 lists the conflicts. Kinds without a case, such as 9, get the base class, so
// the result is never null. The second argument is not used.
std::unique_ptr<CCstMessage> CCstMessageCreator::CreateMessage(int kind, const std::string&) {
  switch (kind) {
    case kConstraintChange:
      return std::make_unique<CCstMessage_16>(data_, library_, parent_);
    case kConstraintSelectionChange:
      return std::make_unique<CCstMessage_08_WithCheck>(data_, library_, parent_, kMessageStyleYesNo);
    case kConstraintSelection:
      return std::make_unique<CCstMessage_08>(data_, library_, parent_, kMessageStyleYesNo);
    case kConstraintNotAllow:
      return std::make_unique<CCstMessage_07>(data_, library_, parent_);
    default:
      return std::make_unique<CCstMessage>(data_, library_, parent_);
  }
}

}  // namespace Qvpf
