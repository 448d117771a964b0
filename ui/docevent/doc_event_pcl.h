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
#include "ui/docevent/stamp_layout.h"

namespace Qvpf {

// Render-core escapes of the PCL handler.
inline constexpr int kPlwEscGetSetStampMode = 0x5003;
inline constexpr int kPlwEscSetHeaderFooter = 0x5007;
inline constexpr int kPlwEscGetPescStatus = 0x5028;
inline constexpr int kPlwEscGetHvbData = 0x502E;
inline constexpr int kPlwEscGetJobOwnerInfo = 0x5034;
inline constexpr int kPlwEscGetSetCallStartPage = 0x5044;

inline constexpr std::size_t kHeaderFooterRecordSize = 768;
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
  const std::u16string& document_name() const { return document_name_; }
  const std::array<BYTE, kHeaderFooterRecordSize>& header_footer_record() const { return header_footer_; }

 protected:
  // The drawing of the stamps.  The header/footer record and the drawing
  // into the page belong to the stamping code; until it is there the record
  // stays zero and nothing is drawn (both report success).
  virtual void BuildHeaderFooterRecord() {}
  virtual bool DrawWatermarkGdi(const PageInfoRecord& /*page*/) { return true; }
  virtual INT DrawHeaderFooterGdi(const PageInfoRecord& /*page*/, std::int32_t /*end_of_document*/) { return 1; }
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

  bool header_footer_made_ = false;
  std::array<BYTE, kHeaderFooterRecordSize> header_footer_{};
  std::u16string document_name_;
  std::array<BYTE, kPescStatusSize> pesc_status_{};
  std::vector<BYTE> hvb_data_;
  std::vector<BYTE> job_owner_data_;
};

}  // namespace Qvpf
