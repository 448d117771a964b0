/*
 * Holds a copy of what a control shows of one feature, so that each refresh can tell what has
 * changed. CreateDspInfo picks the class from the feature's options and limits, SetFeatureName
 * binds the feature, and the update methods re-read states and value and report differences.
 * Changes go back either through Apply, which writes the held value directly, or through
 * SelectIndex and SetValueWithConstraints, which pass the constraint handler along. Binding has to
 * come first, since states, limits and values are looked up by the feature name.
 */
#include "ui/controls/dsp_info.h"

#include <cerrno>
#include <cstdlib>

#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"

namespace Qvpf {
namespace {

// The leading decimal number of a limit text; 0 for no number.
int ParseLimit(const std::string& text) {
  // strtol does not clear errno, so an old ERANGE would spoil the check below. Trailing text is
  // ignored, "12mm" gives 12; the INT32 bounds matter where long is wider than 32 bits.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int>(value);
}

// The first value of a feature attribute; false when it has none.
bool FirstAttribute(IDataMgr* data_mgr, const std::string& feature, const char* attribute, std::string& value) {
  std::vector<std::string> values;
  if (data_mgr->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

// Warnings count as off unless the setting reads exactly "Show", also when it cannot be read.
bool WarningsShown(IDataMgr* data_mgr) {
  std::string value;
  return data_mgr->GetCurrentOption("WarningDisplaying", value) == S_OK && value == "Show";
}

// The states NextSelectableIndex may stop at; marked, not allowed, checked, dimmed and hidden
// options are passed over.
bool IsSelectable(DisplayState state) {
  return state == kStateNormal || state == kStateSilentChange || state == kStateChange ||
         state == kStateSelectionChange;
}

}  // namespace

// --- CDspInfo -----------------------------------------------------------------

bool CDspInfo::SetFeatureName(const std::string& name) {
  // Returning before the reset below lets the state survive repeated calls with the same name.
  if (name == featureName) return false;
  featureName = name;
  displayName.clear();
  if (!dataMgr->GetFeatureDisplayNameW(featureName, displayName)) displayName.clear();
  state = kStateNormal;
  return true;
}

// The object's own handler takes precedence; the data manager's is the fallback.
ICstHandler* CDspInfo::GetConstraintHandler() const {
  return cstHandler ? cstHandler : dataMgr->GetConstraintHandler();
}

bool CDspInfo::UpdateState() {
  ICstHandler* handler = GetConstraintHandler();
  if (!handler || featureName.empty()) return false;
  const DisplayState before = state;
  switch (handler->GetConstraintKind(featureName.c_str())) {
    case kConstraintNone:
    case kConstraintShow:
      state = kStateNormal;
      break;
    case kConstraintChecked:
      state = kStateChecked;
      break;
    case kConstraintDimout:
      state = kStateDimmed;
      break;
    case kConstraintHide:
      state = kStateHidden;
      break;
    // A kind not listed keeps the previous state and so reports no change.
    default:
      break;
  }
  return state != before;
}

// The results are stored before they are combined; joining the calls with || would skip the later
// updates as soon as one returned true.
bool CDspInfo::NeedsUpdate(const std::string& name) {
  const bool rebound = SetFeatureName(name);
  const bool state_changed = UpdateState();
  const bool options_changed = UpdateOptionStates();
  return rebound || state_changed || options_changed;
}

// --- CDspInfo_Select ----------------------------------------------------------

bool CDspInfo_Select::SetFeatureName(const std::string& name) {
  if (CDspInfo::SetFeatureName(name)) {
    RefreshOptionList();
    return true;
  }
  // Under an unchanged name the options may still differ. A NeedOptionUpdate attribute whose first
  // byte is 0 skips the re-read; otherwise the list is read again, and true means that it was
  // replaced.
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (dataMgr->GetFeatureAttributeData(featureName.c_str(), "NeedOptionUpdate", &type, &data, &size) == S_OK && data &&
      size > 0 && data[0] == 0) {
    return false;
  }
  return RefreshOptionList();
}

bool CDspInfo_Select::BuildOptionList(std::vector<Entry>& out) {
  std::vector<std::string> keywords;
  if (dataMgr->GetOptionNames(featureName, keywords, 0) != S_OK) return false;
  for (const std::string& keyword : keywords) {
    Entry entry{keyword, {}, kStateNormal};
    if (!dataMgr->GetOptionDisplayNameW(featureName, keyword, entry.displayName)) entry.displayName.clear();
    out.push_back(std::move(entry));
  }
  return true;
}

// Replaces the list only when a keyword, a display name or the order differs. Equal entries are
// kept with their states; fresh ones start as normal and need UpdateOptionStates afterwards.
bool CDspInfo_Select::RefreshOptionList() {
  std::vector<Entry> fresh;
  if (!BuildOptionList(fresh)) return false;
  bool same = fresh.size() == entries.size();
  for (std::size_t i = 0; same && i < fresh.size(); ++i) {
    same = fresh[i].keyword == entries[i].keyword && fresh[i].displayName == entries[i].displayName;
  }
  if (same) return false;
  entries = std::move(fresh);
  return true;
}

// Goes to the front, so the options already in the list move up by one index.
void CDspInfo_Select::AddOption(const std::string& keyword, const std::u16string& display_name, DisplayState s) {
  entries.insert(entries.begin(), Entry{keyword, display_name, s});
}

void CDspInfo_Select::ClearOptions() {
  if (entries.empty()) return;
  entries.clear();
  selectedIndex = 0;
}

bool CDspInfo_Select::UpdateOptionStates() {
  ICstHandler* handler = GetConstraintHandler();
  if (!handler || featureName.empty()) return false;
  CCstOptionsInfo info;
  handler->GetOptionsInfo(nullptr, 0, featureName, info);
  const bool warnings = WarningsShown(dataMgr);
  bool changed = false;
  for (Entry& entry : entries) {
    const CCstOptionsInfo::Record* record = nullptr;
    for (const auto& r : info.GetList()) {
      if (r.option == entry.keyword) {
        record = &r;
        break;
      }
    }
    DisplayState next = entry.state;
    // An option without a record is unconstrained, which lifts a restriction set by an earlier
    // pass.
    if (!record) {
      next = kStateNormal;
    } else {
      switch (record->state) {
        case kConstraintSilentChange:
          next = kStateSilentChange;
          break;
        case kConstraintChange:
          // With warnings off, a change that would be announced is shown as a silent one.
          next = warnings ? kStateChange : kStateSilentChange;
          break;
        case kConstraintSelectionChange:
          next = warnings ? kStateSelectionChange : kStateSilentChange;
          break;
        // Unlike the case above, this one does not depend on the warning setting.
        case kConstraintSelection:
          next = kStateSelectionChange;
          break;
        case kConstraintMarked:
          next = kStateMarked;
          break;
        case kConstraintNotAllow:
          next = kStateNotAllowed;
          break;
        case kConstraintShow:
          next = kStateNormal;
          break;
        case kConstraintDimout:
          next = kStateDimmed;
          break;
        // The braces limit the scope of customize, since a jump to a later label may not cross its
        // initialization. An option the customization locks the feature to keeps its state instead
        // of being hidden; without a model manager there is no such exception.
        case kConstraintHide: {
          CCustomizeInfo customize(dataMgr->GetDeviceModelMgr());
          if (!dataMgr->GetDeviceModelMgr() || !customize.IsLockedToOption(featureName, entry.keyword)) {
            next = kStateHidden;
          }
          break;
        }
        default:  // NORMAL and CHECKED keep the state
          break;
      }
    }
    if (next != entry.state) {
      entry.state = next;
      changed = true;
    }
  }
  return changed;
}

// Finds the index of the stored keyword; an unreadable or unknown one falls back to index 0. True
// means the index moved, not that the stored value was written.
bool CDspInfo_Select::UpdateValue() {
  std::string current;
  unsigned index = 0;
  if (dataMgr->GetCurrentOption(featureName, current) == S_OK) {
    for (unsigned i = 0; i < entries.size(); ++i) {
      if (entries[i].keyword == current) {
        index = i;
        break;
      }
    }
  }
  if (index == selectedIndex) return false;
  selectedIndex = index;
  return true;
}

// Writes the selected keyword without the constraint handler. False means nothing was written: the
// index is out of range or the option is already current.
bool CDspInfo_Select::Apply() {
  if (selectedIndex >= entries.size()) return false;
  std::string current;
  if (dataMgr->GetCurrentOption(featureName, current) == S_OK && current == entries[selectedIndex].keyword) {
    return false;
  }
  dataMgr->SetCurrentOption(featureName, entries[selectedIndex].keyword);
  return true;
}

// Takes a position in the visible list. With A, B (hidden) and C, position 1 becomes index 2. The
// index is set before the change is requested; if another option ends up stored, the next
// UpdateValue sees the mismatch and returns true.
bool CDspInfo_Select::SelectIndex(CCstMessageCreator* creator, unsigned position) {
  const unsigned index = IndexFromPosition(position);
  if (index == selectedIndex || index >= entries.size()) return false;
  selectedIndex = index;
  return dataMgr->ChangeOptionWithConstraints(featureName, entries[index].keyword, GetConstraintHandler(), creator);
}

std::string CDspInfo_Select::GetOptionKeyword(unsigned index) const {
  return index < entries.size() ? entries[index].keyword : std::string();
}

std::u16string CDspInfo_Select::GetOptionDisplayName(unsigned index) const {
  return index < entries.size() ? entries[index].displayName : std::u16string();
}

DisplayState CDspInfo_Select::GetOptionState(unsigned index) const {
  return index < entries.size() ? entries[index].state : kStateNormal;
}

// The reverse of IndexFromPosition: with A, B (hidden) and C, index 2 gives position 1. An index
// past the end counts all shown options.
unsigned CDspInfo_Select::CountShownBefore(unsigned index) const {
  unsigned count = 0;
  for (unsigned i = 0; i < index && i < entries.size(); ++i) {
    if (entries[i].state != kStateHidden) ++count;
  }
  return count;
}

// Skips hidden options while counting. A position beyond the last shown option answers 0, the same
// as the first option's index.
unsigned CDspInfo_Select::IndexFromPosition(unsigned position) const {
  unsigned shown = 0;
  for (unsigned i = 0; i < entries.size(); ++i) {
    if (entries[i].state == kStateHidden) continue;
    if (shown == position) return i;
    ++shown;
  }
  return 0;
}

// The first of several equal names wins; 0 means either the first option or no match, so the
// caller cannot tell them apart.
unsigned CDspInfo_Select::FindOptionByDisplayName(const std::u16string& name) const {
  for (unsigned i = 0; i < entries.size(); ++i) {
    if (entries[i].displayName == name) return i;
  }
  return 0;
}

// Searches forward from the selection and wraps around: with 4 options and index 3 it tries 0, 1,
// 2. An index past the end starts from the last option, so the remainder stays in range. Without a
// selectable option the current index is returned, as it is for an empty list.
unsigned CDspInfo_Select::NextSelectableIndex() const {
  const unsigned count = static_cast<unsigned>(entries.size());
  if (count == 0) return selectedIndex;
  const unsigned start = selectedIndex < count ? selectedIndex : count - 1;
  for (unsigned step = 1; step < count; ++step) {
    const unsigned i = (start + step) % count;
    if (IsSelectable(entries[i].state)) return i;
  }
  return selectedIndex;
}

// --- Texts --------------------------------------------------------------------

void TextLimits::Read(IDataMgr* data_mgr, const std::string& feature) {
  // The text of the previous feature is dropped, so the next UpdateValue compares against an empty
  // one. A limit that is missing or not a number becomes 0.
  text.clear();
  std::string value;
  maxLength = FirstAttribute(data_mgr, feature, "*MaxLength:", value) ? ParseLimit(value) : 0;
  minLength = FirstAttribute(data_mgr, feature, "*MinLength:", value) ? ParseLimit(value) : 0;
}

bool CDspInfo_Text::SetFeatureName(const std::string& name) {
  if (!CDspInfoTextOf<CDspInfo>::SetFeatureName(name)) return false;
  limits.Read(dataMgr, featureName);
  return true;
}

bool CDspInfo_Text::UpdateValue() {
  std::u16string current;
  // A value that cannot be read is treated as empty text, so text shown earlier is cleared and
  // reported as a change.
  if (dataMgr->GetCurrentOptionW(featureName.c_str(), current) != S_OK) current.clear();
  if (current == limits.text) return false;
  limits.text = current;
  return true;
}

namespace {
// Shared by both text classes. Skips the write when the stored text is already equal; a failed
// read does not count as equal, so the text is written then.
bool ApplyText(IDataMgr* data_mgr, const std::string& feature, const std::u16string& text) {
  std::u16string current;
  if (data_mgr->GetCurrentOptionW(feature.c_str(), current) == S_OK && current == text) return false;
  data_mgr->SetCurrentOptionW(feature.c_str(), text);
  return true;
}
}  // namespace

bool CDspInfo_Text::Apply() { return ApplyText(dataMgr, featureName, limits.text); }

bool CDspInfo_SelectText::SetFeatureName(const std::string& name) {
  if (!CDspInfoTextOf<CDspInfo_Select>::SetFeatureName(name)) return false;
  limits.Read(dataMgr, featureName);
  return true;
}

bool CDspInfo_SelectText::UpdateValue() {
  std::u16string current;
  if (dataMgr->GetCurrentOptionW(featureName.c_str(), current) != S_OK) current.clear();
  selectedIndex = GetOptionCount();
  if (current == limits.text) return false;
  limits.text = current;
  selectedIndex = GetOptionCount();
  for (unsigned i = 0; i < entries.size(); ++i) {
    // The match is made on the display name, not the keyword, because the setting holds the text
    // itself; of equal names the first is taken.
    if (entries[i].displayName == current) {
      selectedIndex = i;
      break;
    }
  }
  return true;
}

bool CDspInfo_SelectText::Apply() { return ApplyText(dataMgr, featureName, limits.text); }

// --- CDspInfo_Value -----------------------------------------------------------

bool CDspInfo_Value::SetFeatureName(const std::string& name) {
  if (!CDspInfo::SetFeatureName(name)) return false;
  // The limits go back to their defaults first, so a feature without these attributes does not
  // inherit those of the one bound before.
  maxValue = minValue = 0;
  maxDigits = minDigits = 1;
  std::string text;
  if (FirstAttribute(dataMgr, featureName, "*MaxValue:", text)) {
    maxValue = ParseLimit(text);
    maxDigits = static_cast<int>(text.size());
  }
  if (FirstAttribute(dataMgr, featureName, "*MinValue:", text)) {
    minValue = ParseLimit(text);
    // The digit count is the longer of the two texts, sign included: a maximum of "99" and a
    // minimum of "-100" give 4.
    if (static_cast<int>(text.size()) > maxDigits) maxDigits = static_cast<int>(text.size());
  }
  return true;
}

bool CDspInfo_Value::UpdateValue() {
  int current = 0;
  // An unreadable value counts as 0.
  if (dataMgr->GetCurrentOptionInt(featureName.c_str(), current) != S_OK) current = 0;
  if (current == value) return false;
  value = current;
  return true;
}

bool CDspInfo_Value::Apply() {
  int current = 0;
  // Only a value that was read and is equal suppresses the write; after a failed read the number
  // is written.
  if (dataMgr->GetCurrentOptionInt(featureName.c_str(), current) == S_OK && current == value) return false;
  dataMgr->SetCurrentOptionInt(featureName.c_str(), value);
  return true;
}

// The held value changes before the request is made; should another number end up stored, the next
// UpdateValue notices it and returns true.
bool CDspInfo_Value::SetValueWithConstraints(CCstMessageCreator* creator, int v) {
  if (v == value) return false;
  value = v;
  return dataMgr->ChangeOptionIntWithConstraints(featureName, v, GetConstraintHandler(), creator);
}

// --- Free helpers -------------------------------------------------------------

std::unique_ptr<CDspInfo> CreateDspInfo(IDataMgr* data_mgr, const std::string& feature, ICstHandler* cst_handler) {
  // The order of the tests decides. A feature with options becomes a list, with free text if it
  // also has "*MaxLength:"; without options, "*MaxValue:" is tried before "*MaxLength:", so a
  // feature with both is a number. An empty name or no match gives the plain base class. The name
  // is not passed to the object, so SetFeatureName has to follow.
  std::vector<std::string> options;
  std::string value;
  if (!feature.empty() && data_mgr->GetOptionNames(feature, options, 0) == S_OK && !options.empty()) {
    if (FirstAttribute(data_mgr, feature, "*MaxLength:", value)) {
      return std::make_unique<CDspInfo_SelectText>(data_mgr, cst_handler);
    }
    return std::make_unique<CDspInfo_Select>(data_mgr, cst_handler);
  }
  if (!feature.empty() && FirstAttribute(data_mgr, feature, "*MaxValue:", value)) {
    return std::make_unique<CDspInfo_Value>(data_mgr, cst_handler);
  }
  if (!feature.empty() && FirstAttribute(data_mgr, feature, "*MaxLength:", value)) {
    return std::make_unique<CDspInfo_Text>(data_mgr, cst_handler);
  }
  return std::make_unique<CDspInfo>(data_mgr, cst_handler);
}

bool IsFeatureOption(IDataMgr* data_mgr, const std::string& feature, const std::string& option) {
  std::string current;
  return data_mgr && data_mgr->GetCurrentOption(feature, current) == S_OK && current == option;
}

// Reads the setting named after the feature, for example "X_CustomName" for a feature "X". An
// empty value counts as none, and name is left untouched whenever the answer is false.
bool GetCustomDisplayName(IDataMgr* data_mgr, const std::string& feature, std::u16string& name) {
  if (!data_mgr) return false;
  std::u16string value;
  const std::string setting = feature + "_CustomName";
  if (data_mgr->GetCurrentOptionW(setting.c_str(), value) != S_OK || value.empty()) return false;
  name = value;
  return true;
}

}  // namespace Qvpf
