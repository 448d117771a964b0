// CDocEventPCLPLW: the document-event handler of the PCL driver (the Unidrv
// core; "PDLKind" "PCL" or "PLW").  Over CDocEvent it talks to the render
// core of the rendering plug-in through the render-core escapes: the
// private-escape status at STARTDOC, the hidden-watermark and job-owner data
// at STARTDOCPOST, the header/footer record after a reset, the PCL blocks of
// the render data, the refusal of a job whose stamps cannot reach the
// rendering side (message 111), and at each page end (and once more at the
// document's end) the question where and whether to stamp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/docevent/doc_event.h"
#include "ui/docevent/header_footer_stamp.h"
#include "ui/docevent/stamp_layout.h"

namespace Qvpf {

// Render-core escapes of the PCL handler.
inline constexpr int kPlwEscGetSetStampMode = 0x5003;
inline constexpr int kPlwEscGetPescStatus = 0x5028;
inline constexpr int kPlwEscGetHvbData = 0x502E;
inline constexpr int kPlwEscGetJobOwnerInfo = 0x5034;
inline constexpr int kPlwEscGetSetCallStartPage = 0x5044;

inline constexpr std::size_t kPescStatusSize = 12;

class CDocEventPCLPLW : public CDocEvent {
 public:
  CDocEventPCLPLW(HANDLE printer, int driver_kind);
  ~CDocEventPCLPLW() override;

  INT OnResetDCPost(ULONG in_size, PVOID in, ULONG out_size, PVOID out) override;
  INT OnStartDoc(ULONG in_size, PVOID in, ULONG out_size, PVOID out) override;
  INT OnStartDocPost(ULONG in_size, PVOID in, ULONG out_size, PVOID out) override;
  INT OnEndPage(ULONG in_size, PVOID in, ULONG out_size, PVOID out) override;
  INT OnEndDoc(ULONG in_size, PVOID in, ULONG out_size, PVOID out) override;
  void LocatePrivateDevmode() override;
  WORD GetPrivateDevmodeOffset() override;
  DWORD GetDevmodeQueryCode() override { return kQueryDevmodePcl; }
  INT SendRenderData() override;

  // The page-end stamping (`end_of_document` 1 at ENDDOC); 1 or -1.
  INT StampPage(std::int32_t end_of_document);
  INT DrawWatermarkOnPage(const PageInfoRecord& page);
  INT AddHvbBlocks(CRenderSendData& data);
  bool IsStampingUnreachable();

  const std::array<BYTE, kPescStatusSize>& pesc_status() const { return pesc_status_; }
  const std::vector<BYTE>& hvb_data() const { return hvb_data_; }
  const std::vector<BYTE>& job_owner_data() const { return job_owner_data_; }
  const std::u16string& document_name() const;
  // The header/footer stamp, null until first needed.
  CHeaderFooterStamp* header_footer() const { return header_footer_.get(); }

 protected:
  // The drawing of the watermark into the page.
  virtual bool DrawWatermarkGdi(const PageInfoRecord& page);
  // Message 111: the job's stamps cannot reach the rendering side.
  virtual void ShowUnreachableMessage();

 private:
  // The size query (input 0) and fetch (input 1) of a render-core answer,
  // appended to `list`.
  void FetchRenderCoreData(int escape, std::vector<BYTE>& list);
  // StartPage and the render core's mark; false (the page ended again) when
  // the mark is refused.
  bool StartOwnPage();
  void EndOwnPage();

  // Creates the header/footer stamp when there is none; binds it to the
  // handler's current manager, description, devmode and printer.
  CHeaderFooterStamp& HeaderFooterStamp();

  std::unique_ptr<CHeaderFooterStamp> header_footer_;
  std::array<BYTE, kPescStatusSize> pesc_status_{};
  std::vector<BYTE> hvb_data_;
  std::vector<BYTE> job_owner_data_;
};

}  // namespace Qvpf
