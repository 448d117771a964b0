/*
 * Carries a PCL job through its document events. The start events collect the document name and
 * the render core's answers, which SendRenderData packs into tagged blocks together with the job
 * settings. At each page end, and at the document's end once render settings were fetched,
 * StampPage asks the render core what to stamp and draws the watermark before the header and
 * footer. The header/footer stamp is shared by these steps and bound again to the current devmode
 * on each use.
 */
#include "ui/docevent/doc_event_pcl.h"

#include <cstring>

#include "constraints/cst_numbered_messages.h"
#include "ddm/hvb_handler.h"
#include "devmodel/hvb_info.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/private_devmode.h"
#include "settings/rule_helpers.h"
#include "ui/docevent/doc_event_data.h"
#include "ui/docevent/render_send_data.h"
#include "ui/docevent/watermark_stamp.h"
#include "ui/shell/sheet/model_data_context.h"

namespace Qvpf {

namespace {

// The Unidrv core keeps the section's offset 8 bytes into its driver-extra
// part.
constexpr std::size_t kPclOffsetWord = 8;
constexpr WORD kPclMinimumExtra = 11;
// The longest document name kept for the header and footer.
constexpr std::size_t kDocumentNameLimit = 260;
// The largest answer taken from the render core's data escapes.
constexpr DWORD kRenderCoreDataLimit = 16u << 20;

}  // namespace

CDocEventPCLPLW::CDocEventPCLPLW(HANDLE printer, int driver_kind) : CDocEvent(printer, driver_kind) {}

CDocEventPCLPLW::~CDocEventPCLPLW() = default;

CHeaderFooterStamp& CDocEventPCLPLW::HeaderFooterStamp() {
  // The stamp is kept between calls rather than made anew, because it carries the document name
  // from STARTDOC; only its bindings are renewed.
  if (!header_footer_)
    header_footer_ = std::make_unique<CHeaderFooterStamp>(&manager_, description_, devmode(), printer_);
  else
    header_footer_->Bind(&manager_, description_, devmode(), printer_);
  return *header_footer_;
}

const std::u16string& CDocEventPCLPLW::document_name() const {
  // A static empty string gives the returned reference something to refer to before the stamp
  // exists.
  static const std::u16string kNone;
  return header_footer_ ? header_footer_->documentName : kNone;
}

WORD CDocEventPCLPLW::GetPrivateDevmodeOffset() { return OffsetWordAt(kPclOffsetWord, kPclMinimumExtra); }

void CDocEventPCLPLW::LocatePrivateDevmode() { LocatePrivateSectionFor(kCoreKindUnidrv); }

INT CDocEventPCLPLW::OnStartDoc(ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  const INT result = CDocEvent::OnStartDoc(in_size, in, out_size, out);
  std::u16string& document_name = HeaderFooterStamp().documentName;
  // Emptied first, so that a document without a name does not show the name of the one before it.
  document_name.clear();
  if (in && in_size >= sizeof(const DOCINFOW*)) {
    const DOCINFOW* doc = nullptr;
    // The input holds a pointer to the DOCINFOW, not the structure itself; copying it out makes no
    // demand on the alignment of the input.
    std::memcpy(&doc, in, sizeof doc);
    if (doc && doc->lpszDocName) {
      // The scan stops at the limit, so a name of 300 characters keeps its first 260.
      std::size_t length = 0;
      while (length < kDocumentNameLimit && doc->lpszDocName[length]) ++length;
      document_name.assign(doc->lpszDocName, length);
    }
  }
  // Zeroed first because the answer of the escape is not checked; SendRenderData sends these bytes
  // either way.
  pesc_status_.fill(0);
  Escape(kPlwEscGetPescStatus, nullptr, 0, pesc_status_.data(), static_cast<int>(pesc_status_.size()));
  return result;
}

// Asks for the size and then for the bytes. A refusal, a size of 0 or one above the limit of 16
// MiB leaves the list as it was, which the later steps read as no data.
void CDocEventPCLPLW::FetchRenderCoreData(int escape, std::vector<BYTE>& list) {
  const WORD size_query = 0;
  DWORD size = 0;
  if (Escape(escape, &size_query, sizeof size_query, &size, sizeof size) <= 0 || size == 0) return;
  if (size > kRenderCoreDataLimit) return;
  std::vector<BYTE> buffer(size, 0);
  const WORD fetch = 1;
  if (Escape(escape, &fetch, sizeof fetch, buffer.data(), static_cast<int>(size)) > 0)
    list.insert(list.end(), buffer.begin(), buffer.end());
}

INT CDocEventPCLPLW::OnStartDocPost(ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  // Each document sends only its own answers.
  hvb_data_.clear();
  job_owner_data_.clear();
  FetchRenderCoreData(kPlwEscGetHvbData, hvb_data_);
  FetchRenderCoreData(kPlwEscGetJobOwnerInfo, job_owner_data_);
  const INT result = CDocEvent::OnStartDocPost(in_size, in, out_size, out);
  // A job that has already failed ends here, without message 111 on top.
  if (result == -1) return -1;
  if (IsStampingUnreachable()) {
    ShowUnreachableMessage();
    return -1;
  }
  return result;
}

// Applies only in splwow64 and outside kDocModeInStep. Header or footer items, a watermark, or a
// hidden watermark with interaction make the job unreachable.
bool CDocEventPCLPLW::IsStampingUnreachable() {
  if (!IsInSplwow64() || doc_mode_ == kDocModeInStep) return false;
  if (HasHeaderFooterItems(&manager_) || IsWatermarkSelected(&manager_)) return true;
  if (IsOption("PDLKind", "PLW") && IsOption("Halvion", "On")) {
    CHvbHandler hvb(printer_, &manager_);
    if (hvb.IsInteractionEnabled()) return true;
    // Without interaction the hidden watermark is switched off in the settings and the job goes
    // on, so this question can change the job.
    manager_.SetOptionString("Halvion", "Off");
  }
  return false;
}

void CDocEventPCLPLW::ShowUnreachableMessage() {
  CModelDataContext context(description_, &manager_);
  CCstMessage_111(context.data(), context.string_library(), context.parent()).Show();
}

INT CDocEventPCLPLW::OnResetDCPost(ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  const INT result = CDocEvent::OnResetDCPost(in_size, in, out_size, out);
  // Before the document has started, or without a stamp, there is no record to renew.
  if (doc_started_ && header_footer_) {
    if (Escape(kPlwEscSetHeaderFooter, &header_footer_->record, sizeof header_footer_->record, nullptr, 0) < 1)
      return -1;
  }
  return result;
}

INT CDocEventPCLPLW::SendRenderData() {
  CRenderSendData data;
  AddJobOwnerInfo(data);
  AddDeviceSettings(data);
  PutFaxCoverSheet(data);
  CHeaderFooterStamp& stamp = HeaderFooterStamp();
  BuildHeaderFooterRecord(stamp);
  data.AddBlock(kRenderTagHeaderFooter, sizeof stamp.record, &stamp.record);
  // A cancel is only noted here; the blocks are still transmitted, and the -1 is returned after
  // that.
  const INT hvb = AddHvbBlocks(data);
  data.AddBlock(kRenderTagEscapeStatus, static_cast<DWORD>(pesc_status_.size()), pesc_status_.data());
  if (!job_owner_data_.empty())
    data.AddBlock(kRenderTagJobOwnerData, static_cast<DWORD>(job_owner_data_.size()), job_owner_data_.data());
  TransmitRenderData(data);
  if (hvb != -1) return 1;
  // The cancellation stays what the printing system reads after the event.
  SetLastError(ERROR_PRINT_CANCELLED);
  return -1;
}

// Prefers the manager's settings and falls back to the data fetched at STARTDOCPOST. Without
// interaction, or with an empty blob, it adds nothing and still returns 1; -1 means that no output
// count was obtained.
INT CDocEventPCLPLW::AddHvbBlocks(CRenderSendData& data) {
  CHvbHandler hvb(printer_, &manager_);
  std::vector<BYTE> blob;
  if (!hvb_data_.empty() || IsOption("Halvion", "On")) {
    if (CHvbInfo* info = manager_.GetHvbInfo()) blob = info->GetInfo();
    if (blob.empty() && !hvb_data_.empty()) blob = hvb_data_;
  }
  if (!hvb.IsInteractionEnabled()) return 1;
  int outputs = 0;
  if (!hvb.GetNumOfOutputs(blob, hvb_data_, &outputs)) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return -1;
  }
  if (!blob.empty()) {
    data.AddBlock(kRenderTagHvbSettings, static_cast<DWORD>(blob.size()), blob.data());
    if (!hvb_data_.empty()) data.AddBlock(kRenderTagHvbData, static_cast<DWORD>(hvb_data_.size()), hvb_data_.data());
    // With 3 outputs the record holds 1 and 3.
    const std::int32_t record[2] = {1, outputs};
    data.AddBlock(kRenderTagHvbOutputs, sizeof record, record);
  }
  return 1;
}

INT CDocEventPCLPLW::OnEndPage(ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  // The base result is dropped; the outcome of the page is that of the stamping.
  CDocEvent::OnEndPage(in_size, in, out_size, out);
  FetchRenderSettings();
  return StampPage(0);
}

INT CDocEventPCLPLW::OnEndDoc(ULONG, PVOID, ULONG, PVOID) { return render_devmode_fetched_ ? StampPage(1) : 1; }

bool CDocEventPCLPLW::StartOwnPage() {
  StartPage(dc_);
  const std::int32_t on = 1;
  // The mark is set after StartPage; if it is refused, EndOwnPage closes the page and clears the
  // mark, so the caller has nothing to undo.
  if (Escape(kPlwEscGetSetCallStartPage, &on, sizeof on, nullptr, 0) >= 1) return true;
  EndOwnPage();
  return false;
}

void CDocEventPCLPLW::EndOwnPage() {
  EndPage(dc_);
  const std::int32_t off = 0;
  Escape(kPlwEscGetSetCallStartPage, &off, sizeof off, nullptr, 0);
}

// Flags 0 and 1 ask for the watermark and flag 2 for the header and footer. At the document's end,
// flags 0 and 2 need a page to draw on, so one is opened here.
INT CDocEventPCLPLW::StampPage(std::int32_t end_of_document) {
  if (!dc_) return -1;
  PageInfoRecord page{};
  // A render core that does not answer has nothing stamped, and that is no failure.
  if (Escape(kPlwEscGetPageInfo, &end_of_document, sizeof end_of_document, &page, sizeof page) < 1) return 1;
  INT result = 1;
  bool own_page = false;
  if (IsWatermarkSelected(&manager_)) {
    if (page.flags[1]) result = DrawWatermarkOnPage(page);
    if (page.flags[0]) {
      if (end_of_document == 1) {
        if (!StartOwnPage()) return result;
        own_page = true;
      }
      result = DrawWatermarkOnPage(page);
    }
  }
  if (page.flags[2]) {
    CHeaderFooterStamp& stamp = HeaderFooterStamp();
    // A page opened for the watermark is used again, so the document's end adds at most one page.
    if (end_of_document == 1 && !own_page) {
      if (!StartOwnPage()) return result;
      own_page = true;
    }
    // A watermark that failed keeps the page failed.
    const INT header_footer = DrawHeaderFooterGdi(stamp, dc_, page, end_of_document);
    if (result == 1) result = header_footer;
  }
  if (own_page) EndOwnPage();
  return result;
}

// Drawing happens between switching the stamp mode on and off. The mode is switched off even when
// switching it on was refused, and the result is 1 only if both the drawing and the final switch
// succeed.
INT CDocEventPCLPLW::DrawWatermarkOnPage(const PageInfoRecord& page) {
  std::int32_t mode = 1;
  std::int32_t answer = 0;
  if (Escape(kPlwEscGetSetStampMode, &mode, sizeof mode, &answer, sizeof answer) <= 0) {
    mode = 0;
    Escape(kPlwEscGetSetStampMode, &mode, sizeof mode, &answer, sizeof answer);
    return -1;
  }
  const bool drawn = DrawWatermarkGdi(page);
  mode = 0;
  const int off = Escape(kPlwEscGetSetStampMode, &mode, sizeof mode, &answer, sizeof answer);
  return drawn && off > 0 ? 1 : -1;
}

bool CDocEventPCLPLW::DrawWatermarkGdi(const PageInfoRecord& page) {
  // The namespace is spelled out because the member of the same name would hide the free function.
  return Qvpf::DrawWatermarkGdi(WatermarkStampContext{&manager_, devmode(), dc_}, page);
}

}  // namespace Qvpf
