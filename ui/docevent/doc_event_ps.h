#pragma once

#include <memory>
#include <string>

#include "ui/docevent/doc_event.h"

namespace Qvpf {

// The PostScript injection record: the input of kEscPsInjection, always
// 65548 bytes, little-endian.
//   0   int32  0 for a text's first record, 1 for each following one
//   4   int32  0x10000, the size of the text area
//   8   uint16 the injection point (17, 102 or 105)
//   10  uint16 the page index
//   12  the text area: up to 65535 text bytes, then zeros (the text ends at
//       its first zero byte; the last byte is always zero)
inline constexpr std::size_t kPsInjectionRecordSize = 65548;
inline constexpr std::size_t kPsInjectionHeaderSize = 12;
inline constexpr std::size_t kPsInjectionTextArea = 0x10000;
inline constexpr std::size_t kPsInjectionPiece = 65535;

// CDocEventPS: the document-event handler of the PostScript driver.  Its
// private section and devmode query are the PostScript core's; at each page
// start it brings its settings up to date and hands the rendering side the
// watermark texts of the page, each tagged with its injection point.
class CDocEventPS : public CDocEvent {
 public:
  CDocEventPS(HANDLE printer, int driver_kind) : CDocEvent(printer, driver_kind) {}
  ~CDocEventPS() override;

  INT OnStartPage(ULONG in_size, PVOID in, ULONG out_size, PVOID out) override;
  void LocatePrivateDevmode() override;
  WORD GetPrivateDevmodeOffset() override;
  DWORD GetDevmodeQueryCode() override { return kQueryDevmodePs; }

  // The text in records of at most 65535 bytes (an empty text: one record).
  void InjectPostScript(WORD point, const std::string& text, WORD page_index);

  WORD page_index() const { return page_index_; }

 protected:
  // The page's watermark texts at 102, 17 (page index 0) and 105; true when a
  // watermark was injected.
  virtual bool InjectPostScriptStamps();

 private:
  WORD page_index_ = 0;
  std::unique_ptr<BYTE[]> injection_;
};

}  // namespace Qvpf
