#include "ui/shell/display/page_services.h"

#include <vector>

#include "common/number_text.h"
#include "platform/layer.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"

namespace Qvpf {
namespace {

PosterCheck& InstalledPosterCheck() {
  static PosterCheck* check = new PosterCheck;
  return *check;
}
const plat::ResetRegistration kPosterCheckReset("ui.shell.poster_check", plat::ResetRank::kCaches,
                                                [] { InstalledPosterCheck() = nullptr; });

std::string EntryName(int entry, const char* part) { return "MarginsEntry" + std::to_string(entry) + part; }

}  // namespace

std::string CMargins::GetPaperSize(int entry) {
  std::string paper;
  if (!data_mgr_ || data_mgr_->GetCurrentOption(EntryName(entry, "_PaperSize"), paper) != S_OK) return "NotDefined";
  return paper;
}

bool CMargins::GetMargins(int entry, long& left, long& top, long& right, long& bottom) {
  struct Side {
    const char* part;
    long* value;
  };
  const Side sides[] = {{"_Left", &left}, {"_Top", &top}, {"_Right", &right}, {"_Bottom", &bottom}};
  for (const Side& side : sides) {
    std::string text;
    LONG value = 0;
    if (!data_mgr_ || data_mgr_->GetCurrentOption(EntryName(entry, side.part), text) != S_OK ||
        !ParseSignedDecimal(text, &value)) {
      return false;
    }
    *side.value = value;
  }
  return true;
}

void CMargins::SetDefault(int entry) {
  if (!data_mgr_) return;
  for (const char* part : {"_Left", "_Right", "_Top", "_Bottom"}) {
    std::vector<std::string> defaults;
    const std::string feature = EntryName(entry, part);
    if (data_mgr_->GetFeatureAttribute(feature, "DefaultOption", defaults) == S_OK && !defaults.empty()) {
      data_mgr_->SetCurrentOption(feature, defaults.front());
    }
  }
}

void SetPosterCheck(PosterCheck check) { InstalledPosterCheck() = std::move(check); }

bool CCstPosterChecker::SaveState(const std::string&, const std::string&) {
  saved_ = data_mgr_ != nullptr;
  return saved_;
}

void CCstPosterChecker::NotifyChanges(const std::string& feature, const std::string& option) {
  if (saved_ && InstalledPosterCheck()) InstalledPosterCheck()(data_mgr_, parent_, feature, option);
}

int GetMinDigitPasscode(IDataMgr* data_mgr) {
  std::string text;
  DWORD value = 0;
  if (!data_mgr || data_mgr->GetCurrentOption("MinDigitPasscode", text) != S_OK || text.empty() ||
      !ParseUnsignedDecimal(text, &value) || value > 12) {
    return 0;
  }
  return static_cast<int>(value);
}

bool IsBidiCommunicationOn(IDataMgr* data_mgr) {
  if (!data_mgr || IsCurrentOption(data_mgr, "IsIEProtectedProcess", "True")) return false;
  std::string feature;
  return CanGetTrayInformation(data_mgr, feature) == S_OK && IsCurrentOption(data_mgr, feature, "On");
}

}  // namespace Qvpf
