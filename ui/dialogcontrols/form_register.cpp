/*
 * Sends a form file to the printer as a spooler job and, once the user confirms, makes its name
 * the current overlay name. RegisterForm drives the steps: the file dialog gives a path, the
 * command opens that file and hands it to a CFormPrinter, and a message follows a successful job.
 * The printer object asks for accounting details, fills the command's job owner record, and writes
 * header, body and trailer in that order. Header and trailer are both made from that one record,
 * so it has to be filled before the first write.
 */
#include "ui/dialogcontrols/form_register.h"

#include <cstring>
#include <vector>

#include "common/printer_info.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/feature_computed_default.h"
#include "jobheader/pjl_maker.h"
#include "platform/dialog.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/shell/commands/user_details.h"
#include "ui/shell/sheet/job_monitor_client.h"
#include "ui/shell/sheet/job_owner_services.h"

namespace Qvpf {
namespace {

constexpr DWORD kEntryDocument = 2, kEntryServer = 4, kEntryPrinter = 7, kEntryNup = 8, kEntryFormName = 11,
                kEntryJobType = 17;

std::u16string String(IDataMgr* data_mgr, UINT id) {
  std::u16string library, text;
  if (!data_mgr) return {};
  data_mgr->GetResourceDllName(u"String", library);
  data_mgr->LoadResourceString(library, id, text);
  return text;
}

std::u16string FeatureDisplayName(IDataMgr* data_mgr, const char* feature) {
  std::u16string name;
  if (data_mgr) data_mgr->GetFeatureDisplayNameW(feature, name);
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// CUICmd_RegisterForm
// ---------------------------------------------------------------------------
CUICmd_RegisterForm::CUICmd_RegisterForm(IDataMgr* data_mgr, HWND owner, std::u16string path)
    : data_mgr_(data_mgr), owner_(owner), path_(std::move(path)) {}

CUICmd_RegisterForm::~CUICmd_RegisterForm() { job_owner.Release(); }

int CUICmd_RegisterForm::Execute() {
  const std::u16string filter = FeatureDisplayName(data_mgr_, "FormBrowseFilter");
  // Dropping the pattern's first character turns "*.qvf" into ".qvf", the four-character form
  // GetDocumentName needs to strip it.
  const std::u16string extension = filter.empty() ? std::u16string() : filter.substr(1);
  CQvFormFile form;
  if (!form.Open(path_, 0, extension)) return 0;
  CFormPrinter printer;
  return printer.Print(*this, data_mgr_ ? data_mgr_->GetDeviceModelMgr() : nullptr, form) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// CFormPrinter
// ---------------------------------------------------------------------------
CFormPrinter::~CFormPrinter() {
  if (!printer_) return;
  // open_ is still set only when Print gave up after opening the printer, so a finished job is
  // never aborted here.
  if (open_) AbortPrinter(printer_);
  ClosePrinter(printer_);
}

int CFormPrinter::Print(CUICmd_RegisterForm& command, IDeviceModelMgr* manager, CQvFormFile& form) {
  if (!manager) return -1;
  PrinterInfoHolder info(manager->GetPrinterHandle(), 2);
  if (!info.Load() || !info.As<PRINTER_INFO_2W>()->pPrinterName) return -1;
  std::u16string name = info.As<PRINTER_INFO_2W>()->pPrinterName;
  // OpenPrinterW takes a writable string, hence the copy of the name. After a failure the handle
  // is cleared so that the destructor does not close it.
  if (!OpenPrinterW(name.data(), &printer_, nullptr) || !printer_) {
    printer_ = nullptr;
    return -1;
  }
  // From here on an early return needs no cleanup of its own: the destructor aborts the job and
  // closes the handle.
  open_ = true;
  // Accounting comes before StartDocPrinterW, so a user who cancels leaves no job in the spooler.
  // It also sets tool_used, which FillJobOwnerInfo reads.
  if (!CheckAccounting(command)) return -1;
  const std::u16string document = form.GetDocumentName();
  DOC_INFO_1W doc{};
  // The spooler structure only points into document, so that string must live until
  // StartDocPrinterW returns.
  doc.pDocName = const_cast<LPWSTR>(document.c_str());
  FillJobOwnerInfo(command, manager, document);
  if (StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) return -1;
  started_ = true;
  if (StartPagePrinter(printer_) != TRUE) return -1;
  std::unique_ptr<JobMonitorRecord> record;
  if (IsJobMonitorEnabled(manager)) {
    record = std::make_unique<JobMonitorRecord>();
    InitJobMonitorRecord(*record);
    FillJobMonitorRecord(*record, command.job_owner, manager);
    if (record->loader) CommitJobMonitorRecord(*record);
  }
  StoreJobClientId(manager->GetPrinterHandle(), manager, command.job_owner);
  if (!WriteHeader(manager, command.job_owner)) return -1;
  if (!WriteFormData(form)) return -1;
  // kind() is valid only now, because WriteFormData runs Analyse. A kind 3 body reaches to the end
  // of the file and so already carries its own ending; a second trailer must not follow it.
  if (form.kind() != 3 && !WriteTrailer(manager, command.job_owner)) return -1;
  if (EndPagePrinter(printer_)) EndDocPrinter(printer_);
  // If closing fails, the handle is kept and the destructor closes it again, but without aborting
  // since open_ is cleared either way.
  if (ClosePrinter(printer_)) printer_ = nullptr;
  open_ = false;
  if (record) {
    if (record->set_result() == 1) OrnlibLoader_Send(record->loader);
    ResetJobMonitorRecord(*record);
  }
  return 0;
}

// Returns false only when the user has to be taken to have declined: the account tool's dialog did
// not succeed, or the user details dialog returned 2. An unreadable "AccountingSystem", another
// value of it, or "UseTool" without its component lets the job go on.
bool CFormPrinter::CheckAccounting(CUICmd_RegisterForm& command) {
  IDataMgr* data = command.data_mgr();
  std::string system;
  if (!data || data->GetCurrentOption("AccountingSystem", system) != S_OK) return true;
  if (system == "UseTool") {
    if (!ProbeAccountingComponent()) return true;
    int cancelled = 0;
    command.tool_used = RunAccountToolDialog(command.tool_details, cancelled);
    return command.tool_used;
  }
  if (system == "Standard" && NeedsUserDetailsDialog(data->GetDeviceModelMgr(), "Form")) {
    std::u16string library;
    data->GetResourceDllName(u"String", library);
    return ShowUserDetailsDialog(data, library, command.owner()) != 2;
  }
  return true;
}

void CFormPrinter::FillJobOwnerInfo(CUICmd_RegisterForm& command, IDeviceModelMgr* manager,
                                    const std::u16string& document) {
  CJobOwnerInfo& owner = command.job_owner;
  owner.SetDeviceModel(manager);
  owner.SetUtf8Mode(IsPjlUtf8Setting(manager));
  if (!owner.HasBuffer()) owner.InitBuffer();
  if (command.tool_used) MarkAccountFromTool(owner);
  PrinterInfoHolder info(manager->GetPrinterHandle(), 2);
  // Without printer information the record keeps just the model, the text mode, its buffer and the
  // tool mark; the job itself still goes on.
  if (!info.Load()) return;
  const auto* printer = info.As<PRINTER_INFO_2W>();
  if (printer->pPrinterName) owner.SetWideString(kEntryPrinter, printer->pPrinterName);
  if (printer->pServerName) owner.SetWideString(kEntryServer, printer->pServerName);
  owner.SetWideString(kEntryFormName, document);
  owner.SetWideString(kEntryDocument, document);
  owner.FillFromSettings();
  owner.FillJobOwnerName();
  owner.SetString(kEntryJobType, "Form");
  // The entry is overwritten with 1 only if the record holds it as a word, so that the two bytes
  // written match its type.
  if (owner.GetType(kEntryNup) == kJoiTypeWord) {
    const WORD one = 1;
    owner.SetBytes(kEntryNup, &one, sizeof one);
  }
  if (command.tool_used) PutToolDetailsInAccount(owner, command.tool_details);
}

bool CFormPrinter::WriteAll(const void* data, DWORD size) {
  DWORD written = 0;
  // A short write counts as a failure, since a job with a gap in it must not be completed.
  return WritePrinter(printer_, const_cast<void*>(data), size, &written) && written == size;
}

bool CFormPrinter::WriteHeader(IDeviceModelMgr* manager, CJobOwnerInfo& job_owner) {
  CPJLMaker maker(manager, &job_owner);
  std::string header;
  return maker.MakeHeader(header) && WriteAll(header.data(), static_cast<DWORD>(header.size()));
}

bool CFormPrinter::WriteTrailer(IDeviceModelMgr* manager, CJobOwnerInfo& job_owner) {
  CPJLMaker maker(manager, &job_owner);
  std::string trailer;
  return maker.MakeTrailer(trailer) && WriteAll(trailer.data(), static_cast<DWORD>(trailer.size()));
}

bool CFormPrinter::WriteFormData(CQvFormFile& form) {
  if (!form.Analyse()) return false;
  // Analyse has left the file pointer in the tail, so the body's start must be sought again.
  if (SetFilePointer(form.Handle(), static_cast<LONG>(form.data_start()), nullptr, FILE_BEGIN) ==
      INVALID_SET_FILE_POINTER)
    return false;
  DWORD left = form.BodySize();
  if (left == 0) return false;
  BYTE piece[kFormPieceSize];
  while (left > 0) {
    // A body of 1300 bytes goes out as pieces of 512, 512 and 276. A short read fails the job, as
    // the file no longer matches the size Analyse saw.
    const DWORD n = std::min(left, kFormPieceSize);
    if (form.Read(piece, n) != n || !WriteAll(piece, n)) return false;
    left -= n;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The file dialog and the message
// ---------------------------------------------------------------------------
bool CCommOpenFileDlg_SubmitForm::FillOpenFileName(OpenFileNameRecord& record) {
  if (!CCommOpenFileDlg::FillOpenFileName(record)) return false;
  record.ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
  record.ofn.lpfnHook = &CCommOpenFileDlg_SubmitForm::Hook;
  // The static hook finds its object through this value, so the dialog object must outlive the
  // open dialog; PickFormFile keeps it on its stack for that time.
  record.ofn.lCustData = reinterpret_cast<LPARAM>(this);
  return true;
}

UINT_PTR CCommOpenFileDlg_SubmitForm::Hook(HWND window, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lparam);
    // Keeps the object in the window, because later notifications do not bring the custom data
    // along.
    SetWindowLongPtrW(window, DWLP_USER, ofn ? ofn->lCustData : 0);
    return 0;
  }
  if (message == WM_NOTIFY && lparam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (header->code != CDN_INITDONE) return 0;
    auto* self = reinterpret_cast<CCommOpenFileDlg_SubmitForm*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return 0;
    const std::u16string caption = String(self->GetDataMgr(), kFormOkButtonId);
    // An Explorer-style hook gets a child window of the file dialog; the OK button belongs to the
    // parent. CDN_INITDONE is awaited so that the dialog has finished arranging its controls.
    HWND ok = GetDlgItem(GetParent(window), IDOK);
    if (!caption.empty() && ok) SetWindowTextW(ok, caption.c_str());
  }
  return 0;
}

int CCstMessage_Completed::ShowForFile(const std::u16string& file_name) {
  CMessage message(GetDataMgr(), GetResourceName(), GetParentWindow(), MB_OKCANCEL | MB_ICONINFORMATION);
  message.LoadCaption(kFormCompletedCaptionId);
  message.AddLine(kFormCompletedTextId, {file_name});
  return message.Show();
}

void PrepareFormFileDialog(IDataMgr* data_mgr, CCommOpenFileDlg& picker) {
  const std::u16string pattern = FeatureDisplayName(data_mgr, "FormBrowseFilter");
  std::u16string description = String(data_mgr, kFormFilterDescriptionId);
  const std::size_t insert = description.find(u"%s");
  // "Forms (%s)" with the pattern "*.qvf" becomes "Forms (*.qvf)". Only the first marker is
  // replaced, and a text without one is used as it is.
  if (insert != std::u16string::npos) description.replace(insert, 2, pattern);
  picker.AddFilter(description, pattern);
  std::u16string folder;
  if (!data_mgr || data_mgr->GetCurrentOptionW("FormFolder", folder) != S_OK) folder.clear();
  picker.SetInitialFolder(folder);
  picker.SetTitle(FeatureDisplayName(data_mgr, "FormBrowseTitle"));
}

std::u16string FormNameOfFile(const std::u16string& file_name) {
  // Unlike GetDocumentName, this cuts at the last dot whatever follows it: "a.b" gives "a" here,
  // but stays "a.b" there when the form extension is ".qvf".
  const std::size_t dot = file_name.find_last_of(u'.');
  return dot == std::u16string::npos ? file_name : file_name.substr(0, dot);
}

bool PickFormFile(IDataMgr* data_mgr, HWND dialog, std::u16string& path, std::u16string& file_name) {
  CCommOpenFileDlg_SubmitForm picker(dialog, data_mgr);
  PrepareFormFileDialog(data_mgr, picker);
  picker.SetFlags(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
  std::u16string chosen_folder;
  if (!picker.Open(chosen_folder, file_name)) return false;
  // Nothing is put between the two parts, so the chosen folder has to end with its backslash.
  path = chosen_folder + file_name;
  return true;
}

bool RegisterForm(IDataMgr* data_mgr, HWND dialog, HWND owner) {
  std::u16string path, file_name;
  if (!PickFormFile(data_mgr, dialog, path, file_name)) return false;
  CUICmd_RegisterForm command(data_mgr, owner, path);
  if (command.Execute() != 1) return false;
  std::u16string library;
  if (data_mgr) data_mgr->GetResourceDllName(u"String", library);
  // Any answer but OK gives false and leaves "FormOverlayName" as it was, although the job has
  // already been sent.
  if (CCstMessage_Completed(data_mgr, library, dialog).ShowForFile(file_name) != IDOK) return false;
  // data_mgr cannot be null here: Execute returns 1 only if Print received a device model manager
  // from it.
  data_mgr->SetCurrentOptionW("FormOverlayName", FormNameOfFile(file_name));
  return true;
}

}  // namespace Qvpf
