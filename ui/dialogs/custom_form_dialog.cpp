#include "ui/dialogs/custom_form_dialog.h"

#include <algorithm>
#include <vector>

#include "constraints/cst_numbered_messages.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/form.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/controls/ctrl_base.h"
#include "ui/dialogcontrols/custom_form_controls.h"
#include "ui/shell/display/poster_checker.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

// The option selection that lists the stored forms among the paper sizes.
constexpr DWORD kFormOptionSelection = 28;

bool Read(IDataMgr* data, const char* feature, std::string& value) {
  return data && data->GetCurrentOption(feature, value) == S_OK;
}

}  // namespace

CDlgCustomForm::CDlgCustomForm(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDspDlg(owner, data_mgr, std::move(name), editable) {
  IDeviceModelMgr* manager = data_mgr_ ? data_mgr_->GetDeviceModelMgr() : nullptr;
  if (manager) forms_ = CForm::GetInstance(manager);
}

void CDlgCustomForm::InitNewFormSettings() {
  IDataMgr* data = data_mgr_;
  data->SetCurrentOptionW("CustomFormName", LibraryString(data, kNewFormNameString));
  int width = 2100;
  int length = 2970;
  std::string paper;
  if (Read(data, "PaperSize", paper) && paper == "SpecifySize") {
    int w = 0;
    int l = 0;
    if (data->GetCurrentOptionInt("CustomPageWidth", w) == S_OK &&
        data->GetCurrentOptionInt("CustomPageLength", l) == S_OK) {
      width = w;
      length = l;
    }
  }
  data->SetCurrentOptionInt("CustomFormWidth", width);
  data->SetCurrentOptionInt("CustomFormLength", length);
  data->SetCurrentOption("ShareCustomForm", "On");
  data->SetCurrentOption("CustomFormListView", "None");
  data->SetCurrentOptionW("CustomFormSizeInfo", u"");
  data->SetCurrentOption("PaperType_CustomForm", "None");
  std::string add = "Off";
  const bool document_sheet = !owner_ || owner_->SheetKind() == kSheetKindDocument;
  if (document_sheet && forms_) {
    if (static_cast<long long>(forms_->GetCommonFormCount()) < forms_->GetMaxCommonForm(data)) add = "On";
    if (forms_->GetAccessRights() == kFormRightsNone) data->SetCurrentOption("ShareCustomForm", "Off");
  }
  data->SetCurrentOption("AddCustomForm", add);
}

LRESULT CDlgCustomForm::OnInitDialog(CMsgInfo& message) {
  if (data_mgr_) {
    std::string paper;
    FormInfo form;
    if (Read(data_mgr_, "PaperSize", paper) && forms_ && forms_->FindByKeyword(paper, form)) {
      StoreFormInSettings(data_mgr_, form);
    } else {
      InitNewFormSettings();
    }
  }
  return CDspDlg::OnInitDialog(message);
}

bool CDlgCustomForm::ChangePaperSize(const std::string& option) {
  return data_mgr_->ChangeOptionInteractive("PaperSize", option, data_mgr_->GetConstraintHandler(), window_);
}

LRESULT CDlgCustomForm::OnOK(CMsgInfo& message) {
  if (!data_mgr_ || !Validate()) return 0;
  if (!CheckFormOrientation(data_mgr_, window_)) {
    message.PostRefresh();
    return 0;
  }
  std::string selected;
  if (!Read(data_mgr_, "CustomFormListView", selected)) return 0;
  std::string previous;
  std::vector<std::string> defaults;
  IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
  const bool has_default = manager ? manager->GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults) == S_OK
                                   : data_mgr_->GetFeatureAttribute("PaperSize", "DefaultOption", defaults) == S_OK;
  if (has_default && !Read(data_mgr_, "PaperSize", previous) && !defaults.empty()) ChangePaperSize(defaults[0]);
  auto restore = [&](const std::string& chosen) {
    if (!previous.empty() && chosen != previous) ChangePaperSize(previous);
  };
  if (selected != "None") {
    std::vector<std::string> options;
    data_mgr_->GetOptionNames("PaperSize", options, kFormOptionSelection);
    if (std::find(options.begin(), options.end(), selected) != options.end() && !ChangePaperSize(selected)) {
      restore(selected);
      return 0;
    }
    data_mgr_->ChangeOptionInteractive("IsCustomDlgReadyToClose", "True", data_mgr_->GetConstraintHandler(), window_);
    data_mgr_->SetCurrentOption("IsCustomDlgReadyToClose", "False");
    std::string output;
    if (Read(data_mgr_, "OutputPaperSize", output)) {
      data_mgr_->ChangeOptionInteractive("OutputPaperSize", output, data_mgr_->GetConstraintHandler(), window_);
    }
  } else {
    CCstMessage_102 question(data_mgr_, StringLibraryName(data_mgr_), window_);
    if (question.ShowFor(4085, 4086) != IDOK) {
      restore("");
      return 0;
    }
    int width = 0;
    int length = 0;
    data_mgr_->GetCurrentOptionInt("CustomFormWidth", width);
    data_mgr_->GetCurrentOptionInt("CustomFormLength", length);
    data_mgr_->ChangeOptionIntInteractive("CustomPageWidth", width, data_mgr_->GetConstraintHandler(), window_);
    data_mgr_->ChangeOptionIntInteractive("CustomPageLength", length, data_mgr_->GetConstraintHandler(), window_);
    if (!ChangePaperSize("SpecifySize")) {
      restore("SpecifySize");
      return 0;
    }
  }
  std::string paper;
  if (Read(data_mgr_, "PaperSize", paper)) {
    CCstPosterChecker checker(data_mgr_, nullptr);
    checker.SaveState("PaperSize", paper);
    checker.NotifyChanges("PaperSize", paper);
  }
  EndDialog(window_, IDOK);
  return 0;
}

void InstallCustomFormDialog() { InstallDialogMaker("DLG_D052_CustomForm", MakeDisplay<CDspDlg, CDlgCustomForm>()); }

}  // namespace Qvpf
