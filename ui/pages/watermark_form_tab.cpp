/*
 * Settles a pending watermark edit whenever the tab is activated, and raises an open flag that is
 * dealt with again when the tab is left.
 */
#include "ui/pages/watermark_form_tab.h"

#include "settings/data_mgr.h"
#include "ui/shell/commands/display_classes.h"
#include "ui/watermark/watermark_list.h"

namespace Qvpf {
namespace {

constexpr char kOpenFlag[] = "IsOpenWatermarkFormTab";

}  // namespace

LRESULT CTabWatermarkForm::OnSetActive(CMsgInfo& message) {
  if (data_mgr_) {
    // The pending edit is settled before the preview defaults are applied, so these work on the
    // final watermark settings.
    SaveEditedWatermark(data_mgr_, window_);
    ApplyWatermarkPreviewDefaults(data_mgr_);
    data_mgr_->SetCurrentOption(kOpenFlag, "True");
  }
  return CDspTab::OnSetActive(message);
}

LRESULT CTabWatermarkForm::OnKillActive(CMsgInfo& message) {
  return ClearOpenFlagOnLeave(data_mgr_, kOpenFlag, CDspTab::OnKillActive(message));
}

}  // namespace Qvpf
