/*
 * Keeps the perfect-binding settings consistent while their pages open and are applied. Two tests
 * are used: whether the current option is still listed, and whether a constraint marks it. Opening
 * the body-finishing page uses both and repairs, while applying it uses only the constraint test
 * and refuses. The tab itself runs the special-pages hooks at most once in its lifetime.
 */
#include "ui/pages/perfect_binding_pages.h"

#include <list>
#include <vector>

#include "constraints/cst_numbered_messages.h"
#include "platform/prsht.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/rule_helpers.h"
#include "ui/controls/ctrl_base.h"

namespace Qvpf {
namespace {

// The order matters: when several sizes fail the same test, the first one here is the one
// reported.
constexpr const char* kBindingSizes[] = {"FinishingSize", "BodyPaperSize", "CoverPaperSize"};
constexpr char kBindingTab[] = "TAB_T018_PerfectBinding";

// The summary block of the special pages is stored (not empty).
bool HasSpecialPages(IDataMgr* data_mgr) {
  std::vector<BYTE> buffer(16384, 0);
  // The size goes in as the buffer's capacity, 16384, and is read back as the stored length; a
  // successful read of length 0 counts as no special pages.
  DWORD size = static_cast<DWORD>(buffer.size());
  return data_mgr->GetCurrentValue("SpecialPagesSummary", buffer.data(), &size) == S_OK && size > 0;
}

std::string MarkedBindingSize(IDataMgr* data_mgr) {
  for (const char* feature : kBindingSizes) {
    if (IsCurrentOptionMarkedByConstraint(data_mgr, feature)) return feature;
  }
  return {};
}

bool IsInvalidOption(IDataMgr* data_mgr, const std::string& feature) {
  return !IsCurrentOptionListed(data_mgr, feature) || IsCurrentOptionMarkedByConstraint(data_mgr, feature);
}

}  // namespace

std::string FindInvalidBindingSize(IDataMgr* data_mgr) {
  if (!data_mgr) return {};
  // All three sizes are tested for being listed before one is tested for a mark. With
  // "FinishingSize" marked and "CoverPaperSize" unlisted, the answer is "CoverPaperSize".
  for (const char* feature : kBindingSizes) {
    if (!IsCurrentOptionListed(data_mgr, feature)) return feature;
  }
  return MarkedBindingSize(data_mgr);
}

LRESULT CTabPerfectBinding::OnSetActive(CMsgInfo& message) {
  if (!specialPagesChecked && data_mgr_) {
    std::string pdl;
    // A "PDLKind" that cannot be read counts as not "PLW", so the check still runs.
    const bool plw = data_mgr_->GetCurrentOption("PDLKind", pdl) == S_OK && pdl == "PLW";
    if (!plw && HasSpecialPages(data_mgr_)) {
      // The rules brought up to date and the list re-read, then every check.
      const SpecialPagesHooks hooks = GetSpecialPagesHooks();
      if (hooks.on_activate) hooks.on_activate(data_mgr_);
      if (hooks.on_leave) hooks.on_leave(data_mgr_);
    }
    // Set even when there was nothing to check, so special pages added later do not trigger the
    // hooks from this tab object. Without a data manager it stays false and the next activation
    // tries again.
    specialPagesChecked = true;
  }
  return CDspTab::OnSetActive(message);
}

LRESULT CDlgBodyFinishingSettings::OnInitDialog(CMsgInfo& message) {
  if (data_mgr_) {
    std::string body;
    // The centre size follows the body size before the validity test, so the constraints are
    // judged with both in place.
    if (data_mgr_->GetCurrentOption("BodyPaperSize", body) == S_OK)
      data_mgr_->SetCurrentOption("CenterPaperSize", body);
    // Only the three sizes start the repair, but the repair then covers the whole tab; another
    // invalid option alone does not start it.
    if (!FindInvalidBindingSize(data_mgr_).empty()) {
      // Every feature of the perfect-binding tab whose option is no longer
      // valid goes back to its default.
      std::list<std::string> features;
      CLayoutQuery(data_mgr_).CollectLayoutFeatures(kBindingTab, features);
      for (const std::string& feature : features) {
        // Each feature is tested at its turn, so the resets of earlier features already count.
        if (!IsInvalidOption(data_mgr_, feature)) continue;
        std::vector<std::string> values;
        if (data_mgr_->GetFeatureAttribute(feature, "DefaultOption", values) == S_OK && !values.empty()) {
          data_mgr_->SetCurrentOption(feature, values.front());
        }
      }
    }
  }
  return CDspTab::OnInitDialog(message);
}

LRESULT CDlgBodyFinishingSettings::OnApply(CMsgInfo& message) {
  if (!data_mgr_) return CDspPropPage::OnApply(message);
  if (!MarkedBindingSize(data_mgr_).empty()) {
    const std::u16string library = StringLibraryName(data_mgr_);
    if (!library.empty()) CCstMessage_117(data_mgr_, library, window_).Show();
    // The sheet takes the refusal from the message result, so it is set even when no string
    // library was found and no message appeared.
    SetMsgResult(PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
  }
  int length = 0;
  int width = 0;
  // A length of 210 with a width of 297 is stored as 297 by 210; equal values stay untouched, and
  // a refused apply does not get here.
  if (data_mgr_->GetCurrentOptionInt("FinishingSizeLength", length) == S_OK &&
      data_mgr_->GetCurrentOptionInt("FinishingSizeWidth", width) == S_OK && length < width) {
    data_mgr_->SetCurrentOptionInt("FinishingSizeLength", width);
    data_mgr_->SetCurrentOptionInt("FinishingSizeWidth", length);
  }
  return CDspPropPage::OnApply(message);
}

}  // namespace Qvpf
