// A job's document events on the sample printer whose printer context
// reaches the loaded rendering plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/resource_handler.h"
#include "devmodel/dxd_loader.h"
#include "platform/layer.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "support/escape_devmode.h"
#include "support/forms_printer_util.h"
#include "support/render_plugin_side.h"
#include "ui/docevent/doc_event.h"
#include "ui/docevent/doc_event_entry.h"

namespace {

TEST(DocEventRenderPlugin, EveryEscapeOfAJobReachesThePluginsDrvEscape) {
  Qvpf::CDXDSingleton::GetInstance()->Reset();
  HANDLE printer = qvtest::InstallSamplePrinter();
  ASSERT_NE(printer, nullptr);
  const qvtest::render::PluginModule module(QV_QVRENDER_MODULE, plat::spooler::DriverFolder() + u"\\qvrender.dll");
  ASSERT_TRUE(module.get_class_object()) << module.Error();
  std::string error;
  IPrintCoreHelperUni* core = plat::CreateUniCoreHelper(qvtest::SampleWindowsFile("qvsample_unidrv.json"), &error);
  ASSERT_NE(core, nullptr) << error;
  std::vector<BYTE> devmode =
      qvtest::BuildWholeDevmode(printer, core, Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer));
  ASSERT_FALSE(devmode.empty());
  auto side = std::make_shared<qvtest::RenderPluginSide>(module.get_class_object());
  plat::gdi::SetPrintHook(side);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  HDC dc = CreateDCW(u"WINSPOOL", u"QV Sample C3050", nullptr, dm);
  ASSERT_NE(dc, nullptr);
  auto* helper = static_cast<IUnknown*>(static_cast<IPrintCoreHelper*>(core));
  auto event = [&](INT code, ULONG in_size = 0, PVOID in = nullptr) {
    return Qvpf::HandleDocumentEvent(printer, dc, code, in_size, in, 0, nullptr, helper, 3);
  };
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, dm, FALSE};
  EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
  DOCINFOW doc{sizeof(DOCINFOW), u"Through the plug-in", nullptr, nullptr, 0};
  const DOCINFOW* pointer = &doc;
  EXPECT_EQ(event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), 1);
  DWORD job = static_cast<DWORD>(StartDocW(dc, &doc));
  EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job), 1);
  StartPage(dc);
  EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1);
  EndPage(dc);
  EXPECT_EQ(event(DOCUMENTEVENT_ENDDOC), 1);
  EndDoc(dc);
  EXPECT_EQ(event(DOCUMENTEVENT_DELETEDC), 1);
  DeleteDC(dc);
  plat::gdi::SetPrintHook(nullptr);
  EXPECT_EQ(side->error, "");
  // The start mark, the queries, the render data and the page information
  // went to the plug-in's DrvEscape, in the events' order.
  const std::vector<std::string> calls = side->Calls(dc);
  auto at = [&](int code) {
    return std::find(calls.begin(), calls.end(), "DrvEscape(" + std::to_string(code) + ")") - calls.begin();
  };
  const auto start_mark = at(Qvpf::kEscStartMark);
  const auto render_data = at(Qvpf::kEscRenderData);
  const auto page_info = at(0x5001);
  ASSERT_LT(page_info, static_cast<long>(calls.size()));
  EXPECT_LT(start_mark, render_data);
  EXPECT_LT(render_data, page_info);
  ASSERT_FALSE(side->log.empty());
  EXPECT_EQ(side->log.front().code, Qvpf::kEscStartMark);
  core->Release();
  ClosePrinter(printer);
  Qvpf::CDXDSingleton::GetInstance()->Reset();
}

// The plug-in module links its own copy of the framework, whose objects
// register their resets under the names the process's own objects use.  The
// process's objects are still reset after the module was loaded: here the
// library lists remembered per description, which a later test's
// description at the same address would otherwise find.
TEST(DocEventRenderPlugin, TheProcesssOwnObjectsAreStillResetOnceTheModuleIsLoaded) {
  HANDLE printer = qvtest::InstallSamplePrinter();
  ASSERT_NE(printer, nullptr);
  ClosePrinter(printer);
  const qvtest::render::PluginModule module(QV_QVRENDER_MODULE, plat::spooler::DriverFolder() + u"\\qvrender.dll");
  ASSERT_TRUE(module.get_class_object()) << module.Error();
  const int somewhere = 0;
  const auto* description = reinterpret_cast<const Qvpf::CDeviceDescription_PlugIn*>(&somewhere);
  int reads = 0;
  auto read = [&reads](const std::string&, std::u16string& out) {
    ++reads;
    out = u"first.dll";
    return true;
  };
  std::u16string list;
  ASSERT_TRUE(Qvpf::RememberLibraryList(description, u"String", read, list));
  ASSERT_TRUE(Qvpf::RememberLibraryList(description, u"String", read, list));
  EXPECT_EQ(reads, 1);
  plat::ResetAll();
  ASSERT_TRUE(Qvpf::RememberLibraryList(description, u"String", read, list));
  EXPECT_EQ(reads, 2);
  Qvpf::ForgetResourceLists(description);
}

}  // namespace
