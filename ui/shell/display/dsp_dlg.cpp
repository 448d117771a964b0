/*
 * Runs modal dialogs and modal property sheets and reduces their outcome to IDOK or IDCANCEL.
 * CDspDlg::Open passes the display to DialogProc, whose WM_INITDIALOG brings control to
 * OnInitDialog to build the controls; OK closes the dialog only after Validate, Cancel without it.
 * A sheet needs CreatePages, then FindStartPage, then Open, because CreatePages resets the start
 * page and Open takes both as they stand.
 */
#include "ui/shell/display/dsp_dlg.h"

#include <list>

#include "devmodel/layout_handler.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {

LRESULT CDspDlg::OnMessage(CMsgInfo& message) {
  if (message.message == WM_INITDIALOG) return OnInitDialog(message);
  return CDspBasic::OnMessage(message);
}

LRESULT CDspDlg::OnInitDialog(CMsgInfo& message) {
  // Set before anything else so that ValidateControls sees this display as the shown one.
  if (data_mgr_) data_mgr_->SetCurrentOption("CurrentDisplay", name_);
  ApplyUnitsDefault();
  SetWindowTextW(window_, title_.c_str());
  CreateControls();
  // Comes before InitControls so the controls start from refreshed features.
  if (data_mgr_) data_mgr_->RefreshFeaturesInfo();
  return InitControls(message);
}

LRESULT CDspDlg::OnCommand(CMsgInfo& message) {
  switch (MessageItemId(message)) {
    case IDOK:
      return OnOK(message);
    case IDCANCEL:
      return OnCancel(message);
    default:
      return CDspBasic::OnCommand(message);
  }
}

LRESULT CDspDlg::OnOK(CMsgInfo&) {
  if (Validate()) EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDspDlg::OnCancel(CMsgInfo& message) {
  LeaveControls(message);
  EndDialog(window_, IDCANCEL);
  return 0;
}

INT_PTR CDspDlg::Open() {
  HMODULE module = FindTemplateModule();
  INT_PTR result = 0;
  {
    CDisplayActivation activation;
    result = DialogBoxParamW(module, MAKEINTRESOURCEW(GetTemplateId()), GetParentWindow(), &CDspBasic::DialogProc,
                             reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(this)));
  }
  // A dialog that could not be created was not accepted.
  return result == IDOK ? IDOK : IDCANCEL;
}

CDspPropSheet::~CDspPropSheet() {
  // Destroys the pages first to last, before the base class members go.
  for (auto& page : pages_) page.reset();
}

void CDspPropSheet::CreatePages() {
  start_page_ = 0;
  pages_.clear();
  if (!data_mgr_ || !data_mgr_->GetLayoutHandler()) return;
  std::list<std::string> names;
  if (!CLayoutQuery(data_mgr_).EnumHierarchyDescendants(name_, names, false)) return;
  // The owner's permission is what the pages are made with; the sheet's own flag serves only
  // without an owner.
  const bool permission = owner_ ? owner_->HasPermission() : editable_;
  CDspCreator creator;
  for (const std::string& name : names) {
    std::unique_ptr<CDspPropPage> page = creator.CreatePropPage(owner_, data_mgr_, permission, name);
    if (page) pages_.push_back(std::move(page));
  }
}

void CDspPropSheet::FindStartPage(const std::string& name) {
  start_page_ = 0;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i]->GetName() == name) {
      start_page_ = static_cast<UINT>(i);
      return;
    }
  }
}

INT_PTR CDspPropSheet::Open() {
  // header.ppsp points into this vector, so it must live until PropertySheetW returns. pages_[i]
  // fills templates[i], so start_page_ is valid as an index into both.
  std::vector<PROPSHEETPAGEW> templates(pages_.size());
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->FillPageTemplate(templates[i]);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(PROPSHEETHEADERW);
  // PSH_PROPSHEETPAGE makes the sheet read ppsp as an array of templates, not of page handles.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = GetParentWindow();
  header.hInstance = FindTemplateModule();
  header.pszCaption = title_.c_str();
  header.nPages = static_cast<UINT>(templates.size());
  header.nStartPage = start_page_;
  header.ppsp = templates.empty() ? nullptr : templates.data();
  INT_PTR result = 0;
  {
    CDisplayActivation activation;
    result = PropertySheetW(&header);
  }
  // Only a sheet that was accepted (OK or an Apply) counts as OK; a failed
  // sheet was cancelled.
  return result > 0 ? IDOK : IDCANCEL;
}

}  // namespace Qvpf
