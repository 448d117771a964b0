// The sample printer under the PostScript core: its whole DEVMODE (A4,
// portrait, 600 dpi) with settings the test writes into it, a
// device-model manager bound to that DEVMODE, and a printer context whose
// escapes reach a scripted rendering side that answers "PDLKind" "PS".
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/dxd_loader.h"
#include "platform/gdi.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/private_devmode.h"
#include "support/doc_event_harness.h"
#include "support/escape_devmode.h"
#include "support/forms_printer_util.h"
#include "ui/docevent/doc_event.h"
#include "ui/docevent/doc_event_entry.h"

namespace qvtest {

class SamplePsPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    printer_ = InstallSamplePrinter();
    ASSERT_NE(printer_, nullptr);
    std::ifstream in(SampleFolder() + "/qvsample.ppd", std::ios::binary);
    const std::string ppd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    core_ = plat::CreatePsCoreHelperFromText(ppd, &error);
    ASSERT_NE(core_, nullptr) << error;
    devmode = BuildWholePsDevmode(printer_, core_, Description());
    ASSERT_FALSE(devmode.empty());
    dm()->dmPrintQuality = 600;
    dm()->dmOrientation = DMORIENT_PORTRAIT;
    dm()->dmPaperWidth = 2100;
    dm()->dmPaperLength = 2970;
    side = std::make_shared<ScriptedRenderSide>();
    // The sample keeps its language for the job only: the rendering side of
    // the PostScript driver answers it with its settings.
    SideSettings({{"PDLKind", "PS"}});
    plat::gdi::SetPrintHook(side);
  }
  void TearDown() override {
    manager_.reset();
    plat::gdi::SetPrintHook(nullptr);
    if (core_) core_->Release();
    if (printer_) ClosePrinter(printer_);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }

  Qvpf::CDeviceDescription_PlugIn* Description() {
    return Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_);
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
  HANDLE printer() const { return printer_; }
  IUnknown* core() const { return static_cast<IUnknown*>(static_cast<IPrintCoreHelper*>(core_)); }

  // A manager bound to the DEVMODE as it is now (made anew after each Set).
  Qvpf::CDeviceModelMgr& Manager() {
    if (!manager_) {
      manager_ = std::make_unique<Qvpf::CDeviceModelMgr>();
      manager_->SetDescription(Description());
      manager_->SetPrinterHandle(printer_);
      manager_->SetPsCoreHelper(core_);
      manager_->SetPublicDevmode(dm());
      manager_->SetPrivateDevmode(Qvpf::FindPrivateDevmodeSection(dm(), Qvpf::kCoreKindPostScript));
      EXPECT_EQ(manager_->Initialize(true), S_OK);
    }
    return *manager_;
  }
  void Set(const char* feature, const std::string& option) {
    ASSERT_EQ(Manager().SetOptionInDevmode(dm(), static_cast<DWORD>(devmode.size()), feature, option.c_str()), S_OK)
        << feature << " = " << option;
    manager_.reset();
  }
  // The feature/option pairs the rendering side answers.
  void SideSettings(const std::vector<std::pair<std::string, std::string>>& pairs) {
    side->settings.clear();
    for (const auto& [feature, option] : pairs) {
      side->settings.insert(side->settings.end(), feature.begin(), feature.end());
      side->settings.push_back(0);
      side->settings.insert(side->settings.end(), option.begin(), option.end());
      side->settings.push_back(0);
    }
    side->settings.push_back(0);
  }
  // A text watermark of the user's ("TOP" in the sample's settings).
  void SelectTextWatermark(const char* type = "Text") {
    Set("wmName", "Test Mark");
    Set("wmType", type);
    Set("wmText", "TOP");
  }

  std::vector<BYTE> devmode;
  std::shared_ptr<ScriptedRenderSide> side;

 private:
  HANDLE printer_ = nullptr;
  IPrintCoreHelperPS* core_ = nullptr;
  std::unique_ptr<Qvpf::CDeviceModelMgr> manager_;
};

// A job of the PostScript core through the entry, as the printing system
// plays it: two documents on one context.
class SamplePsJob : public SamplePsPrinter {
 protected:
  INT Event(INT event, ULONG in_size = 0, PVOID in = nullptr) {
    return Qvpf::HandleDocumentEvent(printer(), dc, event, in_size, in, 0, nullptr, core(), 1);
  }
  void Document(int pages) {
    DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    const DOCINFOW* pointer = &doc;
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), 1);
    DWORD job = static_cast<DWORD>(StartDocW(dc, &doc));
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job), 1);
    for (int i = 0; i < pages; ++i) {
      StartPage(dc);
      EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
      EndPage(dc);
    }
    EndDoc(dc);
  }
  void Run(int first, int second) {
    side->devmode = devmode;
    dc = CreateDCW(u"WINSPOOL", qvtest::kSamplePrinterName, nullptr, dm());
    ASSERT_NE(dc, nullptr);
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, dm(), FALSE};
    ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
    if (after_create) after_create(*Qvpf::FindDocEvent(printer()));
    Document(first);
    if (second > 0) Document(second);
    Event(DOCUMENTEVENT_DELETEDC);
    DeleteDC(dc);
    dc = nullptr;
  }
  HDC dc = nullptr;
  // Runs on the handler once it is made.
  std::function<void(Qvpf::CDocEvent&)> after_create;
};

}  // namespace qvtest
