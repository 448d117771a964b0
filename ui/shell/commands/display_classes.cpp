/*
 * Ties certain pages and dialogs to state outside themselves as they open and close. The
 * special-pages tab runs a replaceable pair of hooks, kept in one global under a mutex, before its
 * base handles the message. The fax tab and the flagged dialogs write an open flag through the
 * data manager, and the fax tab clears its flag only after the base has agreed to leave.
 */
#include "ui/shell/commands/display_classes.h"

#include <mutex>

#include "platform/layer.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/specialpages/sp_tab_hooks.h"

namespace Qvpf {
namespace {

// The special-pages tab runs the special-pages layer's own steps unless a
// test puts others in their place.
SpecialPagesHooks DefaultSpecialPagesHooks() { return {&OnSpecialPagesTabActivate, &OnSpecialPagesTabLeave}; }

std::mutex g_mutex;
SpecialPagesHooks g_special_pages = DefaultSpecialPagesHooks();

plat::ResetRegistration g_reset("Qvpf.DisplayClasses", plat::ResetRank::kCachedAnswers, [] {
  std::lock_guard lock(g_mutex);
  g_special_pages = DefaultSpecialPagesHooks();
});

// Without a data manager the flag is skipped, so the handlers still reach their base.
void SetFlag(IDataMgr* data_mgr, const char* flag, bool on) {
  if (data_mgr) data_mgr->SetCurrentOption(flag, on ? "True" : "False");
}

}  // namespace

SpecialPagesHooks GetSpecialPagesHooks() {
  std::lock_guard lock(g_mutex);
  return g_special_pages;
}

void SetSpecialPagesHooks(SpecialPagesHooks hooks) {
  std::lock_guard lock(g_mutex);
  g_special_pages = std::move(hooks);
}

LRESULT CTabSepcialPage::OnSetActive(CMsgInfo& message) {
  // The hooks are copied under the lock and run after its release; g_mutex is not recursive, so a
  // hook that set or read the hooks would otherwise deadlock.
  const SpecialPagesHooks hooks = GetSpecialPagesHooks();
  if (hooks.on_activate) hooks.on_activate(data_mgr_);
  return CDspTab::OnSetActive(message);
}

LRESULT CTabSepcialPage::OnKillActive(CMsgInfo& message) {
  const SpecialPagesHooks hooks = GetSpecialPagesHooks();
  if (hooks.on_leave) hooks.on_leave(data_mgr_);
  return CDspTab::OnKillActive(message);
}

LRESULT CTabFax::OnSetActive(CMsgInfo& message) {
  SetFlag(data_mgr_, "IsOpenFaxTab", true);
  return CDspTab::OnSetActive(message);
}

LRESULT CTabFax::OnKillActive(CMsgInfo& message) {
  return ClearOpenFlagOnLeave(data_mgr_, "IsOpenFaxTab", CDspTab::OnKillActive(message));
}

LRESULT ClearOpenFlagOnLeave(IDataMgr* data_mgr, const char* flag, LRESULT answer) {
  if (answer != 0) return answer;  // the page stays, and so does the flag
  SetFlag(data_mgr, flag, false);
  return 0;
}

CFlaggedDlg::~CFlaggedDlg() { SetFlag(data_mgr_, flag_, false); }

LRESULT CFlaggedDlg::OnInitDialog(CMsgInfo& message) {
  SetFlag(data_mgr_, flag_, true);
  return CDspDlg::OnInitDialog(message);
}

}  // namespace Qvpf
