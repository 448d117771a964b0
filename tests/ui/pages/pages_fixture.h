// The printer of the tab and job-type check tests: an installed driver whose
// description has the job-type settings, the settings the main tabs read,
// the favourite list with "Previous" and the user-details dialog's layout,
// with a string library whose message texts show their inserts; a
// device-model manager, the layout, constraint and resource handlers and a
// data manager over them.  The feature dialogs are test dialogs installed by
// name that record how they were opened and answer as the test says.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "devmodel/device_description.h"
#include "devmodel/layout_handler.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "support/installed_manager_util.h"
#include "ui/pages/sheet_tabs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"

namespace qvtest {

inline std::string PagesDescription(const std::string& more = {}) {
  auto pick = [](const std::string& keyword, const std::vector<std::string>& options) {
    return FeatureText(keyword,
                       {"*OEMDataType: OEMDM_MUST", "*Name: \"" + keyword + "\"",
                        "*DefaultOption: " + options.front().substr(0, options.front().find('|'))},
                       options);
  };
  auto text = [](const std::string& keyword, const std::string& value = {}) {
    return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*Name: \"" + keyword + "\"", "*InputType: Text",
                                 "*DataType: STR(64)", "*DefaultOption: \"" + value + "\""});
  };
  auto temporary = [](const std::string& keyword, const std::vector<std::string>& options) {
    return FeatureText(keyword, {"*OEMDataType: TEMPORARY", "*DefaultOption: " + options.front()}, options);
  };
  return StringLibraryLines() + "*BidiEXE: \"qvbidi.exe\"\n" +
         pick("JobType", {"NormalPrint|*Name: \"Normal Print\"", "SecurePrint|*Name: \"Secure Print\"",
                          "SamplePrint|*Name: \"Sample Print\"", "SaveToMailBox|*Name: \"Save to Mailbox\"",
                          "Form|*Name: \"Create Form\""}) +
         FeatureText("MailboxNumber", {"*OEMDataType: OEMDM_MUST", "*Name: \"Mailbox\"", "*InputType: Integer",
                                       "*DataType: DWORD", "*MinValue: 0", "*MaxValue: 999", "*DefaultOption: 0"}) +
         pick("RetrieveDocType", {"Auto", "Manual"}) + text("RetrieveDocName") + text("SecurePrintUserID") +
         text("SecurePrintPasscode") + text("FormName") + text("NetworkAddress", "192.0.2.7") +
         text("CommunityName", "public") + text("MinDigitPasscode", "0") + pick("PDLKind", {"PCL", "PS", "PLW"}) +
         pick("Duplex", {"None", "LongEdge"}) + pick("Staple", {"Off", "On"}) +
         temporary("pfsst_OEM", {"QV", "Morvel"}) + temporary("pfsst_AccountingType", {"Standard", "Simple"}) +
         temporary("pfsst_FeatureSet", {"QV", "KHN", "MN", "XX"}) +
         temporary("SpecifySecurePrintUserID", {"Specify", "LoginName"}) +
         temporary("IsIEProtectedProcess", {"False", "True"}) + temporary("BiDirectionalCommunication", {"Off", "On"}) +
         temporary("GetTrayInfomation", {"Off", "On"}) + temporary("Finisher", {"None", "Inner"}) +
         temporary("CoilPunch", {"False", "True"}) + temporary("CoilPunchPro", {"False", "True"}) +
         temporary("DisplayPreviousAccountSettings_Admin", {"True", "False"}) +
         temporary("DisplayPreviousAccountSettings_User", {"True", "False"}) +
         temporary("IsOpenEdgeErasePropPage", {"False", "True"}) + temporary("pfsst_UseToolTip", {"On", "Off"}) +
         FeatureText("CurrentDisplay",
                     {"*OEMDataType: TEMPORARY", "*InputType: Text", "*DataType: STR(64)", "*DefaultOption: \"\""}) +
         // The user-details pop-up's settings.
         temporary("AccountID_Popup", {"Empty", "Kept"}) + temporary("BillingID_Popup", {"None", "Given"}) +
         FeatureText("FavoriteDefaultList", {"*OEMDataType: TEMPORARY", "*DefaultOption: Standard"},
                     {"Standard|*Name: \"Standard\"|*ID: 1", "Previous|*Name: \"Previous Settings\"|*ID: 2"}) +
         "*Dialog: DLG_D030_EnterUserDetails\n{\n"
         "  *EditBox: EDT_D030_AccountID_Popup\n  {\n    *Feature: AccountID_Popup\n  }\n"
         "  *EditBox: EDT_D030_BillingID_Popup\n  {\n    *Feature: BillingID_Popup\n  }\n}\n" +
         more;
}

// The message texts: captions "C<id>"; lines that show their inserts.
inline std::map<UINT, std::u16string> PagesStrings() {
  return {{4011, u"C4011"},
          {4012, u"%1 %2 needs:"},
          {4040, u"a user ID"},
          {4106, u"%1: %2"},
          {4038, u"C4038"},
          {4039, u"%1 in %2 needs:"},
          {4041, u"a mailbox"},
          {4042, u"a document name"},
          {12300, u"Manual retrieval"},
          {4026, u"C4026"},
          {4027, u"%1 takes %2 or more"},
          {4067, u"C4067"},
          {4068, u"%1 is empty"},
          {352501, u" 12 units"},
          // The item-tree tabs' button suffix and number units.
          {4, u"..."},
          {8235, u" copies"},
          {35230, u" KB"},
          {35231, u" s"},
          {35232, u" pt"}};
}

// What a test dialog saw when it was opened.
struct OpenedDialog {
  std::string name;
  std::string focus;
  HWND parent = nullptr;
};

// The dialogs opened, and how the next one answers (IDCANCEL when none is
// set); `during` runs while it is open (the user's edits).
struct DialogScript {
  std::vector<OpenedDialog> opened;
  std::vector<INT_PTR> answers;
  std::function<void(Qvpf::IDataMgr*)> during;
};
inline DialogScript& Dialogs() {
  static DialogScript script;
  return script;
}

class ScriptedDialog : public Qvpf::CDspDlg {
 public:
  using Qvpf::CDspDlg::CDspDlg;
  INT_PTR Open() override {
    DialogScript& script = Dialogs();
    script.opened.push_back({name_, focus_item_, GetParentWindow()});
    if (script.during) script.during(data_mgr_);
    if (script.answers.empty()) return IDCANCEL;
    const INT_PTR answer = script.answers.front();
    script.answers.erase(script.answers.begin());
    return answer;
  }
};

inline void InstallScriptedDialogs() {
  Dialogs() = DialogScript{};
  for (const char* name :
       {"DLG_D002_SecurePrint", "DLG_D003_SamplePrint", "DLG_D005_SaveToMailbox", "DLG_D047_CreateBackgroundForm"}) {
    Qvpf::InstallDialogMaker(name, Qvpf::MakeDisplay<Qvpf::CDspDlg, ScriptedDialog>());
  }
}

// The printer with its settings bound as the sheets bind them.
class PagesPrinter {
  static InstalledManager::Options Options(const std::string& cfg) {
    InstalledManager::Options options = InstalledManager::Options::Strings(PagesStrings());
    options.cfg = cfg;
    return options;
  }
  // First made, last gone.
  InstalledManager installed_;

 public:
  explicit PagesPrinter(const std::string& more = {}, const std::string& cfg = {})
      : installed_(PagesDescription(more), Options(cfg)) {
    Qvpf::CDeviceModelMgr& manager = *installed_.manager;
    layout.Initialize(manager.GetDescription(), &manager);
    constraints = Qvpf::CCstHandler::Create(manager.GetDescription(), &manager);
    std::u16string folder;
    manager.GetDescription()->GetSourceFolder(folder);
    resources = std::make_unique<Qvpf::CResourceHandler>(folder);
    data.SetDeviceModelMgr(&manager);
    data.SetLayoutHandler(&layout);
    data.SetConstraintHandler(constraints.get());
    data.SetResourceHandler(resources.get());
    // Marked as loaded: the tabs' settings preparation leaves them alone.
    manager.LoadSettings(installed_.printer(), Qvpf::SettingsKind::PrintingPreferences, true, false);
    Qvpf::InstallSheetTabs();
    InstallScriptedDialogs();
  }
  ~PagesPrinter() { constraints.reset(); }
  PagesPrinter(const PagesPrinter&) = delete;
  PagesPrinter& operator=(const PagesPrinter&) = delete;

  void Set(const std::string& feature, const std::string& option) {
    ASSERT_EQ(data.SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
  std::string Get(const std::string& feature) {
    std::string option;
    return data.GetCurrentOption(feature, option) == S_OK ? option : "<unreadable>";
  }
  HANDLE printer() const { return installed_.printer(); }
  Qvpf::CDeviceModelMgr& manager() { return *installed_.manager; }

  Qvpf::CLayoutHandler layout;
  std::unique_ptr<Qvpf::CCstHandler> constraints;
  std::unique_ptr<Qvpf::CResourceHandler> resources;
  Qvpf::CDataMgr data;
};

}  // namespace qvtest
