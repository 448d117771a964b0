#include "ui/shell/commands/dsp_creator.h"

#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "settings/data_mgr.h"
#include "ui/shell/commands/display_classes.h"

namespace Qvpf {
namespace {

template <class Base>
using Maker = std::function<std::unique_ptr<Base>(CSystemUIInfo*, IDataMgr*, const std::string&, bool)>;

template <class Base, class Class>
Maker<Base> Make() {
  return [](CSystemUIInfo* owner, IDataMgr* data_mgr, const std::string& name, bool editable) {
    return std::unique_ptr<Base>(std::make_unique<Class>(owner, data_mgr, name, editable));
  };
}

template <class Class>
Maker<CDspBase> MakeTreeTab() {
  return [](CSystemUIInfo* owner, IDataMgr* data_mgr, const std::string& name, bool editable) {
    auto tab = std::make_unique<Class>(owner, data_mgr, name, editable);
    tab->LoadTitles();
    return std::unique_ptr<CDspBase>(std::move(tab));
  };
}

const std::unordered_map<std::string, Maker<CDspBase>>& TabTable() {
  static const auto* table = new std::unordered_map<std::string, Maker<CDspBase>>{
      {"TAB_T003_PaperOutput", Make<CDspBase, CTabPaperOutput>()},
      {"TAB_T019_General", Make<CDspBase, CTabGeneral>()},
      {"TAB_T007_Advanced", MakeTreeTab<CDspAdvanced>()},
      {"TAB_T007_Advanced_Mono", MakeTreeTab<CDspAdvanced>()},
      {"TAB_T008_AdvancedConfiguration", MakeTreeTab<CDspAdvancedConfiguration>()},
      {"TAB_T010_SpecialPages", Make<CDspBase, CTabSepcialPage>()},
      {"TAB_T006_LayoutWatermark", Make<CDspBase, CTabLayoutWatermark>()},
      {"TAB_T013_Basic", Make<CDspBase, CTabBasic>()},
      {"TAB_T013_Basic_Pellan", Make<CDspBase, CTabBasic>()},
      {"TAB_T014_WatermarkForm", Make<CDspBase, CTabWatermarkForm>()},
      {"TAB_T012_Fax", Make<CDspBase, CTabFax>()},
      {"TAB_T001_Configuration", Make<CDspBase, CTabConfiguration>()},
      {"TAB_T016_TrayOutput", Make<CDspBase, CTabTrayOutput>()},
      {"TAB_T016_TrayOutput_Pellan", Make<CDspBase, CTabTrayOutput>()},
      {"TAB_T018_PerfectBinding", Make<CDspBase, CTabPerfectBinding>()},
  };
  return *table;
}

const std::unordered_map<std::string, Maker<CDspDlg>>& DialogTable() {
  static const auto* table = new std::unordered_map<std::string, Maker<CDspDlg>>{
      {"DLG_D066_AdvancedTraySelection", Make<CDspDlg, CDlgAdvancedTraySelection>()},
      {"DLG_D008_SeparatorsCovers", Make<CDspDlg, CDlgSeparatorsCovers>()},
      {"DLG_D009_TransparencySeparators", Make<CDspDlg, CDlgTransparencySeparators>()},
      {"DLG_D060_TransparencySeparators", Make<CDspDlg, CDlgTransparencySeparators>()},
      {"DLG_D018_SaveSetting", Make<CDspDlg, CDlgSaveSetting>()},
      {"DLG_D019_LoadSetting", Make<CDspDlg, CDlgLoadSetting>()},
      {"DLG_D026_EditWatermark", Make<CDspDlg, CDlgEditWatermark>()},
      {"DLG_D029_About", Make<CDspDlg, CDlgAbout>()},
      {"DLG_D029_About_QV", Make<CDspDlg, CDlgAbout>()},
      {"DLG_D029_About_KVJ", Make<CDspDlg, CDlgAbout>()},
      {"DLG_D030_EnterUserDetails", Make<CDspDlg, CDlgEnterUserDetails>()},
      {"DLG_D035_AddCovers", Make<CDspDlg, CDlgAddCovers>()},
      {"DLG_D036_AddInserts", Make<CDspDlg, CDlgAddInserts>()},
      {"DLG_D037_AddExceptions", Make<CDspDlg, CDlgAddExceptions>()},
      {"DLG_D034_SpecifyPaperSize", Make<CDspDlg, CDlgSpecifyPaperSize>()},
      {"DLG_D010_MixedSizeSettings", Make<CDspDlg, CDlgMixedSizeSettings>()},
      {"DLG_D010_MixedSizeSettings_Second", Make<CDspDlg, CDlgMixedSizeSettings>()},
      // Written without the "DLG_" prefix that every other dialog carries.
      {"D032_InstallableOptions", Make<CDspDlg, CDlgSpecifyPaperSize>()},
      {"DLG_D045_SpecialPages", Make<CDspDlg, CDlgSepcialPage>()},
      {"DLG_D040_SPSpecifyPaperSize", Make<CDspDlg, CDlgSPSpecifyPaperSize>()},
      {"DLG_D040_SPSpecifyPaperSize2nd", Make<CDspDlg, CDlgSPSpecifyPaperSize2nd>()},
      {"DLG_D052_CustomForm", Make<CDspDlg, CDlgCustomForm>()},
      {"DLG_D016_BookletCreation", Make<CDspDlg, CDlgBookletCreation>()},
      {"DLG_D025_BookletFinishing", Make<CDspDlg, CDlgBookletCreation>()},
      {"DLG_D048_EditSetting", Make<CDspDlg, CDlgEditSetting>()},
      {"DLG_D058_SaveSetting", Make<CDspDlg, CDlgFavoriteSaveSetting>()},
      {"DLG_D059_TrimmerSquareFold", Make<CDspDlg, CDlgTrimmerSquareFold>()},
      {"DLG_D014_Folding", Make<CDspDlg, CDlgFolding>()},
      {"DLG_D014_FoldingWithTrimmer", Make<CDspDlg, CDlgFolding>()},
      {"DLG_D061_PosterBooklet", Make<CDspDlg, CDlgPosterBooklet>()},
      {"DLG_D061_PosterBookletWithTrimmer", Make<CDspDlg, CDlgPosterBooklet>()},
      {"DLG_D061_PosterBooklet_Creep", Make<CDspDlg, CDlgPosterBooklet>()},
      {"DLG_D061_PosterBookletWithTrimmer_Creep", Make<CDspDlg, CDlgPosterBooklet>()},
      {"DLG_D001_Accounting", Make<CDspDlg, CDlgAccounting>()},
      {"DLG_D002_SecurePrint", Make<CDspDlg, CDlgSecurePrint>()},
      {"DLG_D003_SamplePrint", Make<CDspDlg, CDlgSamplePrint>()},
      {"DLG_D081_Navi", Make<CDspDlg, CDlgNavi>()},
  };
  return *table;
}

const std::unordered_map<std::string, Maker<CDspPropPage>>& PageTable() {
  static const auto* table = new std::unordered_map<std::string, Maker<CDspPropPage>>{
      {"CTAB_C002_ProFileSettings", Make<CDspPropPage, CDlgProFileSettings>()},
      {"CTAB_C004_EdgeErase", Make<CDspPropPage, CPropPageEdgeErase>()},
      {"CTAB_C008_BodyFinishingSettings", Make<CDspPropPage, CDlgBodyFinishingSettings>()},
  };
  return *table;
}

// The layout's type; 0 for a name the layout does not know.
DWORD LayoutType(IDataMgr* data_mgr, const std::string& name) {
  try {
    return data_mgr->GetLayoutTypeID(name);
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

}  // namespace

std::unique_ptr<CDspBase> CDspCreator::CreateTab(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable,
                                                 const std::string& name) {
  if (!data_mgr) return nullptr;
  const auto& table = TabTable();
  if (auto it = table.find(name); it != table.end()) return it->second(owner, data_mgr, name, editable);
  if (LayoutType(data_mgr, name) == kLayoutTypeTab) return std::make_unique<CDspTab>(owner, data_mgr, name, editable);
  return nullptr;
}

std::unique_ptr<CDspDlg> CDspCreator::CreateDialog(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable,
                                                   const std::string& name) {
  if (!data_mgr) return nullptr;
  const auto& table = DialogTable();
  if (auto it = table.find(name); it != table.end()) return it->second(owner, data_mgr, name, editable);
  switch (LayoutType(data_mgr, name)) {
    case kLayoutTypeSheet: {
      auto sheet = std::make_unique<CDspPropSheet>(owner, data_mgr, name, editable);
      sheet->CreatePages();
      return sheet;
    }
    case kLayoutTypeDialog:
      return std::make_unique<CDspDlg>(owner, data_mgr, name, editable);
    default:
      return nullptr;
  }
}

std::unique_ptr<CDspPropPage> CDspCreator::CreatePropPage(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable,
                                                          const std::string& name) {
  if (!data_mgr) return nullptr;
  const DWORD type = LayoutType(data_mgr, name);
  const auto& table = PageTable();
  if (auto it = table.find(name); it != table.end()) return it->second(owner, data_mgr, name, editable);
  if (type == kLayoutTypePage) return std::make_unique<CDspPropPage>(owner, data_mgr, name, editable);
  return nullptr;
}

}  // namespace Qvpf
