/*
 * Routes the printing system's document events to their handlers, which keep a private DEVMODE
 * copy and a settings manager bound to it. That copy is refreshed over ExtEscape from the
 * rendering side, and a fresh copy reaches the manager through BindSettings. STARTDOC clears the
 * state of the previous document, fetches the devmode and runs the prompts; STARTDOCPOST completes
 * the job-owner block, sends the render data and only then counts the document as started. A later
 * RESETDC uses that flag and the document mode to decide whether to send the data again.
 */
#include "ui/docevent/doc_event.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/job_client_id.h"
#include "common/number_text.h"
#include "ddm/app_settings_session.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/hvb_info.h"
#include "platform/gdi.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/private_devmode.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"
#include "ui/devcaps/doc_prop_file.h"
#include "ui/docevent/render_send_data.h"

namespace Qvpf {

namespace {

constexpr char kCreateJobType[] = "DocEventCreateJobType";

}  // namespace

CDocEvent::CDocEvent(HANDLE printer, int driver_kind) : printer_(printer), driver_kind_(driver_kind) {}

CDocEvent::~CDocEvent() {
  // The session goes before the manager it may point into.
  app_settings_.reset();
  job_owner_.Release();
  FreePcFaxCoverSheetInfo(&fax_cover_sheet_);
}

// The device context is stored first because Escape sends on it. A core helper that differs from
// the last one is bound before the handler runs, so a new helper reaches the manager in time.
INT CDocEvent::Dispatch(INT event, HDC dc, ULONG in_size, PVOID in, ULONG out_size, PVOID out, IUnknown* core_helper) {
  dc_ = dc;
  if (core_helper != core_helper_) {
    core_helper_ = core_helper;
    BindSettings();
  }
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
      return OnCreateDCPre(in_size, in, out_size, out);
    case DOCUMENTEVENT_CREATEDCPOST:
      return OnCreateDCPost(in_size, in, out_size, out);
    case DOCUMENTEVENT_RESETDCPRE:
      return OnResetDCPre(in_size, in, out_size, out);
    case DOCUMENTEVENT_RESETDCPOST:
      return OnResetDCPost(in_size, in, out_size, out);
    case DOCUMENTEVENT_STARTDOC:
      return OnStartDoc(in_size, in, out_size, out);
    case DOCUMENTEVENT_STARTPAGE:
      return OnStartPage(in_size, in, out_size, out);
    case DOCUMENTEVENT_ENDPAGE:
      return OnEndPage(in_size, in, out_size, out);
    case DOCUMENTEVENT_ENDDOC:
      return OnEndDoc(in_size, in, out_size, out);
    case DOCUMENTEVENT_ABORTDOC:
      return OnAbortDoc(in_size, in, out_size, out);
    case DOCUMENTEVENT_DELETEDC:
      return OnDeleteDC(in_size, in, out_size, out);
    case DOCUMENTEVENT_ESCAPE:
      return OnEscape(in_size, in, out_size, out);
    case DOCUMENTEVENT_ENDDOCPOST:
      return OnEndDocPost(in_size, in, out_size, out);
    case DOCUMENTEVENT_STARTDOCPOST:
      return OnStartDocPost(in_size, in, out_size, out);
    default:
      return 0;
  }
}

// Without a device context the answer is 0, which the fetch methods take as no answer and so leave
// the stored state alone.
int CDocEvent::Escape(int code, const void* in, int in_size, void* out, int out_size) {
  if (!dc_) return 0;
  return ExtEscape(dc_, code, in_size, static_cast<LPCSTR>(in), out_size, static_cast<LPSTR>(out));
}

bool CDocEvent::ReadInt(const char* feature, int& value) { return manager_.GetOptionInt(feature, value) == S_OK; }

bool CDocEvent::IsOption(const char* feature, const char* option) {
  std::string current;
  return manager_.GetOptionString(feature, current) == S_OK && current == option;
}

// StoreDevmode replaces the buffer, so the fetching handlers call this afterwards to pass on the
// new pointers. Initialisation is skipped while no private section is located, and the result is
// then still 1; -1 comes only from a failed Initialize.
INT CDocEvent::BindSettings() {
  if (!description_) {
    try {
      description_ = CDXDSingleton::GetInstance()->GetDescription(printer_);
    } catch (const std::invalid_argument&) {
      // A null description is not remembered as final: the next call finds it null and asks the
      // singleton again.
      description_ = nullptr;
    }
    manager_.SetDescription(description_);
    manager_.SetPrinterHandle(printer_);
  }
  if (core_helper_) {
    // The casts rely on driver_kind_ matching the helper's real interface: 1 is the PostScript
    // core, 3 the Unidrv core. Another kind binds no helper.
    if (driver_kind_ == 1)
      manager_.SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(core_helper_));
    else if (driver_kind_ == 3)
      manager_.SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(core_helper_));
  }
  if (devmode_) manager_.SetPublicDevmode(devmode());
  if (private_devmode_) manager_.SetPrivateDevmode(private_devmode_);
  INT result = 1;
  if (devmode_ && private_devmode_) {
    if (FAILED(manager_.Initialize(true))) {
      result = -1;
    } else if (!settings_saved_) {
      // Once per handler: the stores of the document events are read (the
      // printer's device options, which the render data carries, among
      // them), the job's settings go to them, and the hidden-watermark blob
      // comes from them.
      manager_.LoadSettings(printer_, static_cast<SettingsKind>(kDocEventStore), false, false);
      manager_.SaveSettings(printer_, static_cast<SettingsKind>(kDocEventStore));
      // Set only after a successful Initialize, so a failed one leaves the load and save to a
      // later call.
      settings_saved_ = true;
      if (CHvbInfo* hvb = manager_.GetHvbInfo()) hvb->Load(printer_, kDocEventStore);
    }
  }
  settings_bound_ = true;
  return result;
}

// With dmSize 220 and `at` 4, bytes 224 and 225 of the copy are read; memcpy copes with an odd
// address. `minimum` must be at least `at` + 2, because only `minimum` is compared with
// dmDriverExtra.
WORD CDocEvent::OffsetWordAt(std::size_t at, WORD minimum) const {
  const DEVMODEW* dm = devmode();
  if (!dm || dm->dmDriverExtra < minimum) return 0;
  WORD offset = 0;
  std::memcpy(&offset, devmode_.get() + dm->dmSize + at, 2);
  return offset;
}

void CDocEvent::LocatePrivateSectionFor(int core_kind) {
  private_devmode_ = devmode_ ? FindPrivateDevmodeSection(devmode(), core_kind) : nullptr;
}

// Builds the whole copy before the old one is released, so the source may lie in the current copy.
// With keep_private but no located section to keep, private_devmode_ stays null and BindSettings
// skips initialisation until a store that does not keep the private part.
DWORD CDocEvent::StoreDevmode(const DEVMODEW* devmode_in, bool keep_private) {
  if (!devmode_in) return 0;
  const DWORD size = DWORD{devmode_in->dmSize} + devmode_in->dmDriverExtra;
  auto copy = std::make_unique<BYTE[]>(size);
  std::memcpy(copy.get(), devmode_in, size);
  auto* fresh = reinterpret_cast<DEVMODEW*>(copy.get());
  if (devmode_) {
    if (private_devmode_ && keep_private) {
      // The public part comes from the new devmode, the private settings
      // stay as they were.
      const DEVMODEW* old = devmode();
      // The old private bytes fit only when both driver-extra parts have the same size, say 1000
      // and 1000; with 1000 and 1200 the new devmode's own private bytes stand.
      if (old->dmDriverExtra == fresh->dmDriverExtra)
        std::memcpy(copy.get() + fresh->dmSize, devmode_.get() + old->dmSize, fresh->dmDriverExtra);
      // Cleared so that the section is located again below, in the new buffer.
      keep_private = false;
    }
  }
  // The old pointer leads into the buffer that the next line frees.
  private_devmode_ = nullptr;
  devmode_ = std::move(copy);
  devmode_size_ = size;
  if (keep_private) return size;
  if (GetPrivateDevmodeOffset() < devmode()->dmDriverExtra) LocatePrivateDevmode();
  return size;
}

// Asks twice: without a buffer for the size, then with one for the bytes. A short answer, or one
// whose length changed between the calls, leaves the stored devmode as it was.
void CDocEvent::FetchRenderDevmode(bool keep_private) {
  const DWORD query[2] = {GetDevmodeQueryCode(), 0};
  const int needed = Escape(kEscQuery, query, sizeof query, nullptr, 0);
  if (needed < static_cast<int>(kMinRenderDevmodeSize)) return;
  std::vector<BYTE> buffer(static_cast<std::size_t>(needed), 0);
  if (Escape(kEscQuery, query, sizeof query, buffer.data(), needed) != needed) return;
  // Kept only when the devmode's own sizes cover exactly what came.
  const auto* dm = reinterpret_cast<const DEVMODEW*>(buffer.data());
  if (DWORD{dm->dmSize} + dm->dmDriverExtra != static_cast<DWORD>(needed)) return;
  StoreDevmode(dm, keep_private);
}

// The devmode is fetched and bound before the keyword pairs, so the pairs apply on top of the
// rendering side's settings.
void CDocEvent::FetchRenderSettings() {
  if (!render_devmode_fetched_) {
    FetchRenderDevmode(false);
    BindSettings();
    render_devmode_fetched_ = true;
  }
  if (render_settings_fetched_) return;
  const DWORD query[2] = {kQuerySettings, 0};
  const int needed = Escape(kEscQuery, query, sizeof query, nullptr, 0);
  // Leaves before the flag is set, so a later call asks again.
  if (needed < 1) return;
  std::vector<char> buffer(static_cast<std::size_t>(needed), 0);
  const int got = Escape(kEscQuery, query, sizeof query, buffer.data(), needed);
  // The pairs apply within the bytes received.
  if (got >= 1) ApplyFeatureOptionPairs(&manager_, buffer.data(), std::min<std::size_t>(buffer.size(), got));
  render_settings_fetched_ = true;
}

bool CDocEvent::IsInSplwow64() {
  if (splwow64_ == 0) splwow64_ = IsSplwow64Process() ? 2 : 1;
  return splwow64_ == 2;
}

// Answers 1 even for a missing or short record; a devmode without driver-extra bytes is not
// stored, as it has no private part.
INT CDocEvent::OnCreateDCPre(ULONG in_size, PVOID in, ULONG, PVOID) {
  if (!in || in_size < sizeof(DOCEVENT_CREATEDCPRE)) return 1;
  const auto* record = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
  if (record->pdm && record->pdm->dmDriverExtra > 0) StoreDevmode(record->pdm, true);
  return 1;
}

INT CDocEvent::OnCreateDCPost(ULONG, PVOID, ULONG, PVOID) { return 1; }
INT CDocEvent::OnResetDCPre(ULONG, PVOID, ULONG, PVOID) { return 0; }

INT CDocEvent::OnResetDCPost(ULONG, PVOID, ULONG, PVOID) {
  if (render_devmode_fetched_) {
    // Once the rendering side's devmode has been taken, a reset only notes that a refresh is due;
    // OnEndPage fetches it.
    refresh_pending_ = true;
  } else {
    const DWORD query[2] = {kQueryDocStarted, 0};
    DWORD answer[2] = {0, 0};
    Escape(kEscQuery, query, sizeof query, answer, sizeof answer);
    // A document already started over there makes its whole devmode count. Otherwise the private
    // settings kept here survive and only the public part is taken over.
    if (answer[0] == 1) {
      render_devmode_fetched_ = true;
      doc_mode_ = kDocModeInStep;
      FetchRenderDevmode(false);
    } else {
      FetchRenderDevmode(true);
    }
  }
  BindSettings();
  // Before STARTDOCPOST has finished there is no earlier render data to renew.
  if (!doc_started_) return 1;
  INT result = 1;
  if (doc_mode_ == kDocModeInStep && !IsInSplwow64()) {
    int create_job_type = 0;
    if (!ReadInt(kCreateJobType, create_job_type)) {
      result = -1;
    } else if (create_job_type == 0 && SendRenderData() == -1) {
      return -1;
    }
  }
  if (!IsOption("PDLKind", "PCL") && IsSharedFormPrint()) {
    const std::int32_t on = 1;
    // The escape reports success with a positive value, so 0 counts as failure too.
    if (Escape(kPlwEscDisableFormFile, &on, sizeof on, nullptr, 0) <= 0) result = -1;
  }
  return result;
}

INT CDocEvent::OnStartDoc(ULONG, PVOID, ULONG, PVOID) {
  doc_started_ = false;
  render_settings_fetched_ = false;
  refresh_pending_ = false;
  // Set ahead of the fetch below, so FetchRenderSettings does not fetch the devmode a second time
  // and a reset during the document takes the postponed refresh.
  render_devmode_fetched_ = true;
  CDocPropFile(printer_).SweepStaleFiles();
  const DWORD mark[2] = {1, 0};
  Escape(kEscStartMark, mark, sizeof mark, nullptr, 0);
  doc_mode_ = kDocModeStarted;
  FetchRenderDevmode(false);
  // The binding comes before the job owner and the settings read below, which work through the
  // manager.
  INT result = BindSettings();
  job_owner_.SetDeviceModel(&manager_);
  job_owner_.SetUtf8Mode(IsPjlUtf8Setting(&manager_));
  int create_job_type = 0;
  if (!ReadInt(kCreateJobType, create_job_type)) create_job_type = 0;
  // Jobs with a non-zero type skip the tool and the prompts; OnStartDocPost likewise skips
  // completion and sending for them.
  if (create_job_type != 0) return result;
  result = RunAccountingTool();
  // The checks run only when the accounting tool's step returned 1, so its failure ends the event
  // without further prompts.
  if (result == 1) result = RunJobTypeChecks();
  return result;
}

INT CDocEvent::OnStartDocPost(ULONG in_size, PVOID in, ULONG, PVOID) {
  const DWORD query[2] = {kQueryStartMark, 0};
  DWORD answer[2] = {0, 0};
  Escape(kEscQuery, query, sizeof query, answer, sizeof answer);
  // The answer starts as zeros, so a query that nobody answers ends as unconfirmed. Only in-step
  // mode allows the resend in OnResetDCPost and the shared-form handling.
  doc_mode_ = answer[0] == 2 ? kDocModeInStep : kDocModeUnconfirmed;
  if (in && in_size >= 4) std::memcpy(&job_id_, in, 4);
  int create_job_type = 0;
  if (!ReadInt(kCreateJobType, create_job_type)) create_job_type = 0;
  if (create_job_type == 0) {
    // The order matters: CompleteJob puts job_id_ into the job-owner block that SendRenderData
    // then transmits. A -1 here leaves doc_started_ false, so later resets send nothing.
    if (CompleteJob() == -1) return -1;
    StoreJobClientId(printer_, &manager_, job_owner_);
    if (SendRenderData() == -1) return -1;
    if (IsOption("LaunchWebBrowser", "On")) LaunchAccountWebPage();
  }
  // Set after the web page call, because LaunchAccountWebPage refuses once the document counts as
  // started.
  doc_started_ = true;
  if (create_job_type == 0 && FinishStartedJob() == -1) return -1;
  return 1;
}

INT CDocEvent::OnStartPage(ULONG, PVOID, ULONG, PVOID) { return 0; }

INT CDocEvent::OnEndPage(ULONG, PVOID, ULONG, PVOID) {
  if (refresh_pending_) {
    // Carries out the refresh that OnResetDCPost postponed, taking the private settings as well.
    FetchRenderDevmode(false);
    BindSettings();
    refresh_pending_ = false;
  }
  return 1;
}

INT CDocEvent::OnEscape(ULONG in_size, PVOID in, ULONG, PVOID) {
  if (!in || in_size < sizeof(DOCEVENT_ESCAPE)) return 0;
  const auto* record = static_cast<const DOCEVENT_ESCAPE*>(in);
  auto* core = static_cast<IPrintCoreHelper*>(core_helper_);
  auto* data = static_cast<BYTE*>(record->pvInData);
  // A negative length is treated as no data, which avoids a huge unsigned size.
  const DWORD size = record->cjInput > 0 ? static_cast<DWORD>(record->cjInput) : 0;
  // The first escape opens the session and is answered by the opening itself; while opening fails,
  // the next escape tries again. Later escapes go to the open session.
  if (!app_settings_) {
    app_settings_ = OpenAppSettingsSession(printer_, core, record->iEscape, data, size);
    return app_settings_ ? 1 : 0;
  }
  return HandleAppSettingsEscape(app_settings_.get(), core, record->iEscape, data, size, driver_kind_ == 1) ? 1 : 0;
}

INT CDocEvent::OnAbortDoc(ULONG, PVOID, ULONG, PVOID) { return 0; }
INT CDocEvent::OnEndDoc(ULONG, PVOID, ULONG, PVOID) { return 0; }
INT CDocEvent::OnEndDocPost(ULONG, PVOID, ULONG, PVOID) { return 0; }
INT CDocEvent::OnDeleteDC(ULONG, PVOID, ULONG, PVOID) { return 0; }

}  // namespace Qvpf
