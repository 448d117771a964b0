/*
 * Fills the display factory with makers for the sheets' tabs, pages and dialogs, keyed by layout
 * name, and connects the job-type checks to the displays. No display is built during the
 * installation: a maker is called later with the owner, the data manager, the layout name and the
 * editable flag. Item-tree tabs use a maker of their own, because they need a second step after
 * construction.
 */
#include "ui/pages/sheet_tabs.h"

#include "ui/dialogs/feature_dialogs.h"
#include "ui/pages/advanced_tabs.h"
#include "ui/pages/job_type_checks.h"
#include "ui/pages/main_tabs.h"
#include "ui/pages/perfect_binding_pages.h"
#include "ui/pages/profile_page.h"
#include "ui/pages/watermark_form_tab.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/display_control.h"
#include "ui/shell/display/dsp_base.h"

namespace Qvpf {
namespace {

// An item-tree tab builds its lines when it is made.
template <class Class>
DisplayMaker<CDspBase> MakeTreeTab() {
  return [](CSystemUIInfo* owner, IDataMgr* data_mgr, const std::string& name, bool editable) {
    auto tab = std::make_unique<Class>(owner, data_mgr, name, editable);
    // Done while the concrete type is still at hand; the caller receives only a CDspBase, with its
    // lines already loaded.
    tab->LoadTitles();
    return std::unique_ptr<CDspBase>(std::move(tab));
  };
}

}  // namespace

void InstallSheetTabs() {
  InstallFeatureDialogs();
  // Each tab class of this layer, by the layout names it shows.
  InstallTabMaker("TAB_T013_Basic", MakeDisplay<CDspBase, CTabBasic>());
  // Two layout names may share one class; the name passed to the maker tells the objects apart.
  InstallTabMaker("TAB_T013_Basic_Pellan", MakeDisplay<CDspBase, CTabBasic>());
  InstallTabMaker("TAB_T003_PaperOutput", MakeDisplay<CDspBase, CTabPaperOutput>());
  InstallTabMaker("TAB_T019_General", MakeDisplay<CDspBase, CTabGeneral>());
  InstallTabMaker("TAB_T001_Configuration", MakeDisplay<CDspBase, CTabConfiguration>());
  // The install function must match the base class of the display: CDspBase for tabs, CDspPropPage
  // for pages inside a tab and CDspDlg for dialogs.
  InstallPropPageMaker("CTAB_C004_EdgeErase", MakeDisplay<CDspPropPage, CPropPageEdgeErase>());
  InstallTabMaker("TAB_T014_WatermarkForm", MakeDisplay<CDspBase, CTabWatermarkForm>());
  InstallTabMaker("TAB_T018_PerfectBinding", MakeDisplay<CDspBase, CTabPerfectBinding>());
  InstallDialogMaker("DLG_D066_AdvancedTraySelection", MakeDisplay<CDspDlg, CDlgAdvancedTraySelection>());
  InstallPropPageMaker("CTAB_C008_BodyFinishingSettings", MakeDisplay<CDspPropPage, CDlgBodyFinishingSettings>());
  InstallPropPageMaker("CTAB_C002_ProFileSettings", MakeDisplay<CDspPropPage, CDlgProFileSettings>());
  InstallTabMaker("TAB_T007_Advanced", MakeTreeTab<CDspAdvanced>());
  InstallTabMaker("TAB_T007_Advanced_Mono", MakeTreeTab<CDspAdvanced>());
  InstallTabMaker("TAB_T008_AdvancedConfiguration", MakeTreeTab<CDspAdvancedConfiguration>());
  // The displays check the job type's entries through this layer.
  SetJobTypeValidator(&CheckJobTypeSettings);
}

}  // namespace Qvpf
