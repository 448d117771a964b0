// CDocEvent: the document-event handler of one printing device context (one
// printer handle), from CREATEDCPRE to DELETEDC.  It keeps its own copy of the
// job's DEVMODE with a device-model manager bound to it, keeps that copy in
// step with the rendering plug-in through the private escapes, marks the
// start of each document for the rendering side and, at STARTDOCPOST, sends
// the job's render data (render_send_data.h).  CDocEventPCLPLW (the Unidrv
// core's PCL driver) and CDocEventPS (the PostScript core) derive from it.
//
// The events of one device context arrive one after another on one thread;
// a handler takes no lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "jobheader/job_owner_info.h"
#include "platform/wintypes.h"
#include "ui/docevent/pc_fax_cover_sheet_info.h"
#include "ui/shell/sheet/account_tool.h"
#include "ui/shell/sheet/job_owner_services.h"

struct IUnknown;

namespace Qvpf {

class AppSettingsSession;
class IDataMgr;
class CRenderSendData;

// The private escapes between the two plug-ins (ExtEscape codes on the job's
// device context; read as four little-endian bytes they spell "jKRW" ...).
inline constexpr int kEscRenderData = 0x57524B6A;   // the render data buffer
inline constexpr int kEscStartMark = 0x57524B6C;    // {1, 0}: the document was started here
inline constexpr int kEscQuery = 0x57524B6D;        // {code, 0}: the rendering side's answers
inline constexpr int kEscJobInfoFile = 0x57524B6E;  // the job-information file's name
inline constexpr int kEscPsInjection = 0x57524B6F;  // a PostScript injection record

// Query codes of kEscQuery.
inline constexpr DWORD kQueryStartMark = 2;   // 2 in the first output word: the mark was seen
inline constexpr DWORD kQueryDevmodePcl = 3;  // the rendering side's DEVMODE (PCL handler)
inline constexpr DWORD kQueryDevmodePs = 4;   // the same for the PostScript handler
inline constexpr DWORD kQuerySettings = 5;    // feature/option keyword pairs
inline constexpr DWORD kQueryDocStarted = 6;  // 1 in the first output word: its document has started

// Render-core escape sent by the base handler.
inline constexpr int kPlwEscDisableFormFile = 0x502B;

// The smallest devmode answer taken from the rendering side.
inline constexpr DWORD kMinRenderDevmodeSize = 220;

// Document modes.
inline constexpr BYTE kDocModeNone = 0;
inline constexpr BYTE kDocModeStarted = 1;      // after STARTDOC
inline constexpr BYTE kDocModeUnconfirmed = 2;  // STARTDOCPOST without the rendering side's confirmation
inline constexpr BYTE kDocModeInStep = 3;       // the rendering side answers in step with the events

// The user-only document settings store of the document events.
inline constexpr int kDocEventStore = 4;

class CDocEvent {
 public:
  CDocEvent(HANDLE printer, int driver_kind);
  virtual ~CDocEvent();
  CDocEvent(const CDocEvent&) = delete;
  CDocEvent& operator=(const CDocEvent&) = delete;

  // The event's operation; its result goes to the printing system (1
  // success, -1 failure, 0 not handled).
  INT Dispatch(INT event, HDC dc, ULONG in_size, PVOID in, ULONG out_size, PVOID out, IUnknown* core_helper);

  virtual INT OnCreateDCPre(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnCreateDCPost(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnResetDCPre(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnResetDCPost(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnStartDoc(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnStartDocPost(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnStartPage(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnEndPage(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnEscape(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnAbortDoc(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnEndDoc(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnEndDocPost(ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  virtual INT OnDeleteDC(ULONG in_size, PVOID in, ULONG out_size, PVOID out);

  // Where the driver keeps its private section and how the rendering side
  // is asked for its devmode.
  virtual void LocatePrivateDevmode() = 0;
  virtual WORD GetPrivateDevmodeOffset() = 0;
  virtual DWORD GetDevmodeQueryCode() = 0;

  // The render data: the job-owner block, the device settings and the cover
  // sheet, transmitted by one of the three roads.  1, or -1 for a failure the
  // printing system must see.
  virtual INT SendRenderData();
  virtual INT AddDeviceSettings(CRenderSendData& data);
  virtual INT AddJobOwnerInfo(CRenderSendData& data);
  virtual bool CollectDeviceSettings(std::vector<BYTE>& list);
  virtual INT PutFaxCoverSheet(CRenderSendData& data);
  virtual INT TransmitRenderData(CRenderSendData& data);

  // 1, or -1 when the device-model manager cannot be initialised.
  INT BindSettings();
  // Keeps a copy of the devmode (dmSize + dmDriverExtra bytes); its size, or
  // 0 for none.
  DWORD StoreDevmode(const DEVMODEW* devmode, bool keep_private);
  void FetchRenderDevmode(bool keep_private);
  void FetchRenderSettings();
  bool IsInSplwow64();

  // --- State, for the derived handlers and the tests -------------------------
  HANDLE printer() const { return printer_; }
  HDC dc() const { return dc_; }
  int driver_kind() const { return driver_kind_; }
  CDeviceModelMgr& manager() { return manager_; }
  CJobOwnerInfo& job_owner() { return job_owner_; }
  DEVMODEW* devmode() const { return reinterpret_cast<DEVMODEW*>(devmode_.get()); }
  DWORD devmode_size() const { return devmode_size_; }
  BYTE* private_devmode() const { return private_devmode_; }
  BYTE doc_mode() const { return doc_mode_; }
  bool doc_started() const { return doc_started_; }
  bool render_devmode_fetched() const { return render_devmode_fetched_; }
  bool refresh_pending() const { return refresh_pending_; }
  bool render_settings_fetched() const { return render_settings_fetched_; }
  DWORD job_id() const { return job_id_; }
  bool settings_bound() const { return settings_bound_; }
  // The fax cover-sheet information block, owned by the handler through this
  // holder (CopyPcFaxCoverSheetInfo fills it); set by the fax job's
  // preparation, kept across documents, freed with the handler.
  PcFaxCoverSheetInfo** fax_cover_sheet_holder() { return &fax_cover_sheet_; }
  const PcFaxCoverSheetInfo* fax_cover_sheet() const { return fax_cover_sheet_; }

  // ExtEscape on the event's device context.
  int Escape(int code, const void* in, int in_size, void* out, int out_size);
  // An integer setting; false when it cannot be read.
  bool ReadInt(const char* feature, int& value);
  // The setting's current option equals `option` (an unreadable setting
  // matches nothing).
  bool IsOption(const char* feature, const char* option);

 protected:
  // The private section at `offset` into the driver-extra part of the copy,
  // accepted by the private devmode's rules for the core kind.
  void LocatePrivateSectionFor(int core_kind);
  // The 16-bit offset word at `at` bytes into the driver-extra part, 0 when
  // dmDriverExtra is below `minimum`.
  WORD OffsetWordAt(std::size_t at, WORD minimum) const;
  // The job-type steps of STARTDOC (doc_event_job_type.cpp): the print type
  // and the fax, secure-print and accounting prompts, then the entries the
  // type needs; 1 or -1.
  virtual INT RunAccountingTool();
  virtual INT RunJobTypeChecks();
  // The completion of STARTDOCPOST before the render data
  // (doc_event_completion.cpp): the form confirmation, the job-owner block
  // and the job-monitor report; 1 or -1.
  virtual INT CompleteJob();
  // After the render data, once the document counts as started: the
  // customer-specific name checks; 1 or -1.
  virtual INT FinishStartedJob();
  // A form print in step with the rendering side on a printer both shared
  // and on the network.
  virtual bool IsSharedFormPrint();

 public:
  // The steps of the job-type checks, for the tests.
  bool ResolvePrintType(std::string& type);
  void SetPrintType();
  bool TakeOneTimeFaxFile();
  bool PrepareFaxJob(IDataMgr* data, HWND parent, bool& cancelled);
  static bool NeedsSecurePrintUserId(IDataMgr* data, const std::string& type);
  bool CheckSecurePrintEntries(IDataMgr* data, const std::u16string& library, HWND parent);
  // The parent of the prompts: none for a 32-bit application's window while
  // the plug-in runs in splwow64.
  HWND JobTypeParentWindow(HWND parent);
  // The completion steps.
  bool ConfirmFormOnSharedPrinter();
  void CompleteJobOwnerBlock(DWORD job_id);
  void SetOutputDestination();
  void ApplyDefaultMailboxBin();
  bool IsJobMonitorApplicable();
  void ReportJobToMonitor();
  bool LaunchAccountWebPage();
  bool CheckCustomerName(const char* setting);
  void SetToolAnswers(const AccountToolDetails& details) {
    tool_details_ = details;
    accounting_tool_used_ = true;
  }
  bool accounting_tool_used() const { return accounting_tool_used_; }
  const AccountToolDetails& tool_details() const { return tool_details_; }
  bool print_type_enforced() const { return print_type_enforced_; }

 protected:
  BYTE* private_devmode_ = nullptr;
  std::unique_ptr<BYTE[]> devmode_;
  DWORD devmode_size_ = 0;
  HANDLE printer_;
  HDC dc_ = nullptr;
  CDeviceDescription_PlugIn* description_ = nullptr;
  CDeviceModelMgr manager_;
  IUnknown* core_helper_ = nullptr;
  bool doc_started_ = false;
  bool render_devmode_fetched_ = false;
  bool refresh_pending_ = false;
  bool print_type_enforced_ = false;
  BYTE doc_mode_ = kDocModeNone;
  BYTE splwow64_ = 0;  // 0 not known, 1 no, 2 yes
  int driver_kind_;
  CJobOwnerInfo job_owner_;
  bool accounting_tool_used_ = false;
  AccountToolDetails tool_details_{};
  PcFaxCoverSheetInfo* fax_cover_sheet_ = nullptr;
  DWORD job_id_ = 0;
  bool settings_bound_ = false;
  bool settings_saved_ = false;  // the settings went to the document events' store
  bool render_settings_fetched_ = false;
  std::unique_ptr<AppSettingsSession> app_settings_;
};

}  // namespace Qvpf
