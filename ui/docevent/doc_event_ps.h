#pragma once

#include "ui/docevent/doc_event.h"

namespace Qvpf {

// CDocEventPS: the document-event handler of the PostScript driver.  Its
// private section and devmode query are the PostScript core's; at each page
// start it brings its settings up to date (the watermark injection of
// PostScript pages is the injection code's).
class CDocEventPS : public CDocEvent {
 public:
  CDocEventPS(HANDLE printer, int driver_kind) : CDocEvent(printer, driver_kind) {}

  INT OnStartPage(ULONG in_size, PVOID in, ULONG out_size, PVOID out) override;
  void LocatePrivateDevmode() override;
  WORD GetPrivateDevmodeOffset() override;
  DWORD GetDevmodeQueryCode() override { return kQueryDevmodePs; }

  WORD page_index() const { return page_index_; }

 protected:
  // The watermark texts of the page; nothing until the injection code is there.
  virtual bool InjectPostScriptStamps() { return false; }

 private:
  WORD page_index_ = 0;
};

}  // namespace Qvpf
