// Form registration: the watermark and form tab's button picks a form file,
// which is sent to the printer as a job of type "Form" wrapped in the
// driver's PJL job header (and trailer, unless the file brings its own job
// information), so that the printer stores it; afterwards the form's name
// becomes the current "FormOverlayName".
#pragma once

#include <memory>
#include <string>

#include "constraints/cst_message.h"
#include "jobheader/job_owner_info.h"
#include "ui/controls/comm_file_dlg.h"
#include "ui/dialogcontrols/form_file.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/sheet/account_tool.h"

namespace Qvpf {

class IDataMgr;
class IDeviceModelMgr;

// The pieces the form body is copied in.
inline constexpr DWORD kFormPieceSize = 512;
// String ids of the registration.
inline constexpr UINT kFormFilterDescriptionId = 20413;
inline constexpr UINT kFormOkButtonId = 23083;
inline constexpr UINT kFormCompletedCaptionId = 23084;
inline constexpr UINT kFormCompletedTextId = 23085;

class CUICmd_RegisterForm : public CUICommand {
 public:
  CUICmd_RegisterForm(IDataMgr* data_mgr, HWND owner, std::u16string path);
  ~CUICmd_RegisterForm() override;
  // 1 when the form was sent, else 0.
  int Execute() override;

  IDataMgr* data_mgr() const { return data_mgr_; }
  HWND owner() const { return owner_; }
  const std::u16string& path() const { return path_; }
  bool tool_used = false;
  CJobOwnerInfo job_owner;
  AccountToolDetails tool_details{};

 private:
  IDataMgr* data_mgr_;
  HWND owner_;
  std::u16string path_;
};

// The print job that carries a form.
class CFormPrinter {
 public:
  CFormPrinter() = default;
  ~CFormPrinter();
  CFormPrinter(const CFormPrinter&) = delete;
  CFormPrinter& operator=(const CFormPrinter&) = delete;

  // 0 sent, -1 not (a started job is aborted).
  int Print(CUICmd_RegisterForm& command, IDeviceModelMgr* manager, CQvFormFile& form);
  bool CheckAccounting(CUICmd_RegisterForm& command);
  void FillJobOwnerInfo(CUICmd_RegisterForm& command, IDeviceModelMgr* manager, const std::u16string& document);
  bool WriteHeader(IDeviceModelMgr* manager, CJobOwnerInfo& job_owner);
  bool WriteFormData(CQvFormFile& form);
  bool WriteTrailer(IDeviceModelMgr* manager, CJobOwnerInfo& job_owner);

 private:
  bool WriteAll(const void* data, DWORD size);

  HANDLE printer_ = nullptr;
  bool open_ = false;
  bool started_ = false;
};

// The open-file dialog of the registration: its hook captions the OK button.
class CCommOpenFileDlg_SubmitForm : public CCommOpenFileDlg {
 public:
  using CCommOpenFileDlg::CCommOpenFileDlg;
  bool FillOpenFileName(OpenFileNameRecord& record) override;
  static UINT_PTR Hook(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  IDataMgr* GetDataMgr() const { return dataMgr; }
};

// The message after a form was sent; its insert is the form file's name.
class CCstMessage_Completed : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int ShowForFile(const std::u16string& file_name);
};

// The form file dialog's filter (string 20413 naming the "FormBrowseFilter"
// pattern, and that pattern), its start in the current "FormFolder" and its
// "FormBrowseTitle" title.
void PrepareFormFileDialog(IDataMgr* data_mgr, CCommOpenFileDlg& picker);
// A form's name: its file's name without the last extension ("a.b.qvf" is
// "a.b", "abc" stays "abc").
std::u16string FormNameOfFile(const std::u16string& file_name);
// The file dialog: true with the full path and the file name.
bool PickFormFile(IDataMgr* data_mgr, HWND dialog, std::u16string& path, std::u16string& file_name);
// The whole registration behind the button; true when the form was sent.
bool RegisterForm(IDataMgr* data_mgr, HWND dialog, HWND owner);

}  // namespace Qvpf
