// The perfect-binding switch: its constraint handler names the duplex
// warning, its message creator makes it.
#include <algorithm>
#include <string>
#include <utility>

#include "constraints/cst_numbered_messages.h"
#include "settings/data_mgr.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace Qvpf {
namespace {

// The constraint handler writes this name into the conflict information and the message creator
// compares against it, so both must use this one constant; any other name falls through to the
// base creator.
constexpr char kDuplexWarning[] = "WARNING_118";
constexpr int kConfirmKind = 3;

}  // namespace

// Matches the conflict exactly: the count must be three and each expected pair must be found, so a
// fourth condition, or "Duplex" with an option other than "None", makes it false.
bool IsPerfectBindingDuplexConflict(const CWhyCstInfo& why) {
  if (why.GetKind() != kConfirmKind) return false;
  const auto& conflicts = why.GetConflicts();
  if (conflicts.size() != 3) return false;
  const std::pair<const char*, const char*> expected[] = {
      {"PDLKind", "PLW"}, {"Duplex", "None"}, {"DuplexOption", "True"}};
  // Each of the three once, in any order (a feature is listed once).
  return std::all_of(std::begin(expected), std::end(expected), [&](const auto& condition) {
    return std::any_of(conflicts.begin(), conflicts.end(), [&](const CWhyCstInfo::Record& record) {
      return record.feature == condition.first && record.option == condition.second;
    });
  });
}

bool CCstHandler_EnablePerfectBinding::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                           const std::string& option, CWhyCstInfo& why) {
  // The base check comes first because it fills in the kind and conflicts that the second test
  // reads; when it returns false the second test is skipped.
  if (CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why) &&
      IsPerfectBindingDuplexConflict(why)) {
    why.SetText(kDuplexWarning);
  }
  return false;
}

std::unique_ptr<CCstMessage> CCstMessageCreator_EnablePerfectBinding::CreateMessage(int kind, const std::string& name) {
  if (name == kDuplexWarning) {
    return std::make_unique<CCstMessage_118>(GetDataMgr(), GetResourceName(), GetParentWindow(), kMessageStyleYesNo);
  }
  // Names other than the duplex warning keep the base creator's message for their kind.
  return CCstMessageCreator::CreateMessage(kind, name);
}

std::unique_ptr<CCstMessageCreator> CCheckBox_PerfectBinding::CreateMessageCreator() {
  return std::make_unique<CCstMessageCreator_EnablePerfectBinding>(dataMgr, StringLibraryName(dataMgr), dialogWindow);
}

}  // namespace Qvpf
