/*
 * Prepares the special-pages lists when the tab is entered and runs the constraint check when it
 * is left; both hooks do nothing without a data manager.
 */
#include "ui/specialpages/sp_tab_hooks.h"

#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_constraint_mgr.h"
#include "ui/specialpages/sp_display_info.h"

namespace Qvpf {

void OnSpecialPagesTabActivate(IDataMgr* data) {
  if (!data) return;
  CSPConstraintMgr::GetInstance()->Update(*data);
  GetSPDisplayInfo(GetSPDisplayInfoMap(), 0)->LoadFromSummary(*data);
}

void OnSpecialPagesTabLeave(IDataMgr* data) {
  if (!data) return;
  CSPConstraintChecker checker(*data);
  checker.CheckAll();
}

}  // namespace Qvpf
