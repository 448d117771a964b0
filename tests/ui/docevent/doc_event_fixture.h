// A printer of a small description with the settings the document events
// read, a whole devmode of it, a printer device context on it whose escapes
// reach a scripted rendering side, and the events of a job played through the
// entry as the printing system plays them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/process_objects.h"
#include "platform/environment.h"
#include "platform/gdi.h"
#include "platform/spooler.h"
#include "support/doc_event_harness.h"
#include "support/escape_devmode.h"
#include "support/installed_manager_util.h"
#include "ui/watermark/watermark_fixture.h"
#include "ui/docevent/doc_event.h"
#include "ui/docevent/doc_event_entry.h"

namespace qvtest {

inline std::string DocEventPick(const std::string& keyword, const std::vector<std::string>& options,
                                const std::string& type = "OEMDM_MUST") {
  return FeatureText(keyword, {"*OEMDataType: " + type, "*DefaultOption: " + options.front()}, options);
}

// A text setting with its default value.
inline std::string DocEventText(const char* keyword, const char* value = "") {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(64)",
                               std::string("*DefaultOption: \"") + value + "\""});
}

// The description; `more` adds lines, `pdl` is the default "PDLKind".
inline std::string DocEventDescription(const std::string& pdl = "PCL", const std::string& more = {}) {
  std::vector<std::string> pdls = {pdl};
  for (const char* other : {"PCL", "PLW", "PS"})
    if (pdl != other) pdls.push_back(other);
  return "*RegSubKey: \"QV\\Doc Event Test\"\n" + DocEventPick("PDLKind", pdls) +
         FeatureText("DocEventCreateJobType", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DataType: LONG",
                                               "*MinValue: 0", "*MaxValue: 1", "*DefaultOption: 0"}) +
         WatermarkDescription() + WatermarkPickFeature("WatermarkOptions", {"Background", "Transparency"}) +
         FeatureText("JobMon_IF_Version", {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(16)",
                                           "*DefaultOption: \"255\""}) +
         DocEventPick("HFUserNameToPrint", {"Off", "On"}) + DocEventPick("Halvion", {"Off", "On"}) +
         DocEventPick("PageOrderEx", {"FrontToBack", "BackToFront"}) +
         DocEventPick("ImageOrderEx", {"Regular_Horz", "Reverse_Horz"}) +
         DocEventPick("Staple", {"Off", "TopLeft"}, "OEMDM") + DocEventPick("Banner", {"On", "Off"}, "OEMDM") +
         FeatureText(
             "DeviceDisk",
             {"*OEMDataType: EXTERNAL_PRINTERDATA", "*FeatureProperty: DEVICE_OPTIONS", "*DefaultOption: False"},
             {"False", "True"}) +
         FeatureText("PlainExternal", {"*OEMDataType: EXTERNAL_PRINTERDATA", "*DefaultOption: A"}, {"A", "B"}) + more;
}

class DocEventTest : public ::testing::Test {
 protected:
  void Install(const std::string& description = DocEventDescription(), const std::string& cfg = {},
               const std::vector<std::u16string>& extra_files = {}) {
    printer_ = std::make_unique<InstalledPrinter>(description, cfg, extra_files);
    devmode = BuildWholeDevmode(printer(), printer_->core(), printer_->description());
    ASSERT_FALSE(devmode.empty());
    side = std::make_shared<ScriptedRenderSide>();
    side->devmode = devmode;
    plat::gdi::SetPrintHook(side);
  }
  void TearDown() override {
    if (printer_) {
      Qvpf::CCriticalSectionLock hold(Qvpf::DocEventLock());
      Qvpf::DeleteDocEvent(printer());
    }
    if (dc) DeleteDC(dc);
    plat::gdi::SetPrintHook(nullptr);
    printer_.reset();
  }

  // Ends a table case's printer so that the next case installs its own.
  void Next() {
    TearDown();
    dc = nullptr;
    plat::spooler::RemovePrinter(PrinterName());
  }

  HANDLE printer() const { return printer_->handle(); }
  IUnknown* core() const { return static_cast<IUnknown*>(static_cast<IPrintCoreHelper*>(printer_->core())); }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
  std::u16string PrinterName() const { return u"QV Final Solutions printer"; }

  INT Event(INT event, ULONG in_size = 0, PVOID in = nullptr, ULONG out_size = 0, PVOID out = nullptr) {
    return Qvpf::HandleDocumentEvent(printer(), dc, event, in_size, in, out_size, out, core(), kind);
  }
  Qvpf::CDocEvent* Handler() { return Qvpf::FindDocEvent(printer()); }
  void Attach(Qvpf::CDeviceModelMgr& manager) { printer_->Attach(manager); }
  // Sets an option in the devmode the rendering side answers.
  void SetInRenderDevmode(const char* feature, const char* option) {
    Qvpf::CDeviceModelMgr manager;
    Attach(manager);
    ASSERT_EQ(manager.SetOptionInDevmode(reinterpret_cast<DEVMODEW*>(side->devmode.data()),
                                         static_cast<DWORD>(side->devmode.size()), feature, option),
              S_OK);
  }

  // CREATEDCPRE and CREATEDCPOST on a new printer context.
  void CreateDc() {
    dc = CreateDCW(u"WINSPOOL", PrinterName().c_str(), nullptr, dm());
    ASSERT_NE(dc, nullptr);
    DOCEVENT_CREATEDCPRE pre = CreateDcPreRecord(dm());
    ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPOST), 1);
  }
  // STARTDOC, the context's document, STARTDOCPOST; STARTDOCPOST's result.
  INT StartDoc(const char16_t* name = u"Report") {
    DOCINFOW doc{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
    const DOCINFOW* pointer = &doc;
    start_doc_result = Event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer);
    job_id = static_cast<DWORD>(StartDocW(dc, &doc));
    return Event(DOCUMENTEVENT_STARTDOCPOST, sizeof job_id, &job_id);
  }
  // One page: StartPage, the page events of the kind, EndPage; the ENDPAGE
  // (or STARTPAGE) result.
  INT Page() {
    StartPage(dc);
    INT result = 1;
    if (kind == 1) result = Event(DOCUMENTEVENT_STARTPAGE);
    if (kind == 3) result = Event(DOCUMENTEVENT_ENDPAGE);
    EndPage(dc);
    return result;
  }
  INT EndDocument() {
    const INT result = kind == 3 ? Event(DOCUMENTEVENT_ENDDOC) : 1;
    EndDoc(dc);
    return result;
  }
  INT DeleteContext() {
    const INT result = Event(DOCUMENTEVENT_DELETEDC);
    DeleteDC(dc);
    dc = nullptr;
    return result;
  }

  int kind = 3;
  HDC dc = nullptr;
  DWORD job_id = 0;
  INT start_doc_result = 0;
  std::vector<BYTE> devmode;
  std::shared_ptr<ScriptedRenderSide> side;

 private:
  std::unique_ptr<InstalledPrinter> printer_;
};

}  // namespace qvtest
