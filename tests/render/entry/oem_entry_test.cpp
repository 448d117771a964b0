// The rendering plug-in's COM entry and PDEV objects: the class object and
// the plug-in object's answers, the hook tables, DriverDMS, the PDEV
// adjustment, and whole device contexts played by the core-driver harness
// on the sample printer.
#include "render/entry/oem_uni3.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/debug_log.h"
#include "constraints/cst_handler.h"
#include "ddm/device_model_mgr_ddm.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/timeapi.h"
#include "platform/spooler.h"
#include "render/core/rm_pdev.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "render/entry/oem_bridges.h"
#include "support/fake_model.h"
#include "support/forms_printer_util.h"
#include "support/installed_manager_util.h"
#include "support/description_test_util.h"
#include "support/render_harness/render_harness.h"

namespace qvtest {
namespace {

using Qvpf::COemPDEVUni;
using render::CoreDriverHarness;
using render::JobSpec;

// Attaches the render process state before each test and detaches it afterwards. Harnesses and
// plug-in objects are locals of the test bodies, so they are gone or released by the time of the
// detach.
class RenderEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { Qvpf::RenderProcessAttach(nullptr); }
  void TearDown() override { Qvpf::RenderProcessDetach(); }

  // A plug-in object made as the core makes it.
  IPrintOemUni3* Create() {
    // The class object is needed only to make the plug-in object and is released at once. The
    // caller receives one reference and must release it.
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IPrintOemUni3* plugin = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&plugin)), S_OK);
    factory->Release();
    return plugin;
  }

  JobSpec SampleSpec() {
    // The printer must be installed before a harness loads, and the name in the specification must
    // be the one the installation gives it.
    InstallSamplePrinter();
    JobSpec spec;
    spec.printer = u"QV Sample C3050";
    return spec;
  }
};

TEST_F(RenderEntryTest, TheClassObjectServesOnlyTheRenderingClass) {
  // A pointer that is not null shows that a refused call clears the output instead of leaving it
  // as it was.
  void* object = reinterpret_cast<void*>(1);
  const CLSID other = {0x12345678, 0x1, 0x2, {0, 1, 2, 3, 4, 5, 6, 7}};
  EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, nullptr), E_POINTER);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // The baseline for both counts below: a refused CreateInstance adds nothing, while a made object
  // adds one that its release does not take back.
  const LONG before = Qvpf::RenderObjectCount();
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(factory, IID_IPrintOemUni3, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Qvpf::RenderObjectCount(), before);

  IPrintOemUni3* plugin = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&plugin)), S_OK);
  factory->Release();
  void* older = reinterpret_cast<void*>(1);
  // The older interface is refused even though the newer one is served. The refusal takes no
  // reference, so the single Release below reaches 0.
  EXPECT_EQ(plugin->QueryInterface(IID_IPrintOemUni2, &older), E_NOINTERFACE);
  EXPECT_EQ(older, nullptr);
  EXPECT_EQ(plugin->Release(), 0u);
  // The count stays raised: the module stays loaded for the process.
  EXPECT_EQ(Qvpf::RenderObjectCount(), before + 1);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
}

TEST_F(RenderEntryTest, GetInfoAnswersByMode) {
  IPrintOemUni3* plugin = Create();
  // Each row gives the mode and buffer size, then the expected result, value, needed size and last
  // error. 0xEEEE is what the loop puts in beforehand, so it means "not written": mode 1 with 3
  // bytes leaves the value alone but reports 4 needed bytes.
  const struct {
    DWORD mode;
    DWORD size;
    HRESULT hr;
    DWORD value;
    DWORD needed;
    DWORD error;
  } cases[] = {
      {1, 4, S_OK, 0x51565046, 4, 0},
      {3, 4, S_OK, 0x6C040000, 4, 0},
      {5, 4, S_OK, 1, 4, 0},
      {1, 3, E_FAIL, 0xEEEE, 4, ERROR_INSUFFICIENT_BUFFER},
      {2, 4, E_FAIL, 0xEEEE, 0xEEEE, ERROR_INVALID_PARAMETER},
      {4, 4, E_FAIL, 0xEEEE, 0, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    DWORD value = 0xEEEE, needed = 0xEEEE;
    // The last error outlives a call, so it is cleared for every row. A successful row expects to
    // find it still 0.
    SetLastError(0);
    EXPECT_EQ(plugin->GetInfo(c.mode, &value, c.size, &needed), c.hr) << c.mode;
    EXPECT_EQ(value, c.value) << c.mode;
    EXPECT_EQ(needed, c.needed) << c.mode;
    EXPECT_EQ(GetLastError(), c.error) << c.mode;
  }
  DWORD value = 0;
  SetLastError(0);
  // The needed size is not optional: without a place for it, even mode 1 with a large enough
  // buffer fails.
  EXPECT_EQ(plugin->GetInfo(1, &value, 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  plugin->Release();
}

TEST_F(RenderEntryTest, EnableDriverGivesTheTwentyOneEntryTable) {
  IPrintOemUni3* plugin = Create();
  DRVENABLEDATA data{};
  // The call asks with version 0x20000 and gets 0x10000 back, so the version is the plug-in's own
  // answer and no echo.
  ASSERT_EQ(plugin->EnableDriver(0x20000, sizeof(data), &data), S_OK);
  EXPECT_EQ(data.iDriverVersion, 0x10000u);
  ASSERT_EQ(data.c, 21u);
  // The position of each function index is checked as well as its presence, so reordering the
  // table fails this test.
  const ULONG expected[21] = {71, 18, 19, 15, 37, 53, 26, 28, 27, 12, 20, 69, 16, 14, 23, 74, 35, 34, 33, 32, 24};
  for (ULONG i = 0; i < 21; ++i) {
    EXPECT_EQ(data.pdrvfn[i].iFunc, expected[i]) << i;
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr);
  }
  ULONG count = 0;
  // The argument true selects the longer table, with 25 entries against the 21 above.
  const DRVFN* special = Qvpf::RenderHookTable(true, &count);
  ASSERT_EQ(count, 25u);
  EXPECT_EQ(special[3].iFunc, 13u);               // DitherColor
  EXPECT_EQ(special[24].iFunc, 24u);              // Escape
  EXPECT_EQ(special[1].pfn, data.pdrvfn[1].pfn);  // shared entries are the same function
  plugin->Release();
}

TEST_F(RenderEntryTest, SmallAnswersOfThePluginObject) {
  IPrintOemUni3* plugin = Create();
  EXPECT_EQ(plugin->GetImplementedMethod(const_cast<PSTR>("FilterGraphics")), S_FALSE);
  // The 5 makes the 0 below a value that the call wrote.
  INT result = 5;
  EXPECT_EQ(plugin->CommandCallback(nullptr, 1, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(plugin->Compression(nullptr, nullptr, nullptr, 0, 0, nullptr), E_NOTIMPL);

  DWORD needed = 0;
  // Without a buffer the call fails but still reports the 4 bytes it needs, so a caller can ask
  // for the size first.
  EXPECT_EQ(plugin->DriverDMS(nullptr, nullptr, 0, &needed), E_NOTIMPL);
  EXPECT_EQ(needed, 4u);
  DWORD dms = 0;
  // A null device object is accepted and gives the basic hooks, the same 0x24EB that an unreadable
  // transparency setting gives.
  EXPECT_EQ(plugin->DriverDMS(nullptr, &dms, 4, &needed), S_OK);
  EXPECT_EQ(dms, 0x24EBu);

  DEVOBJ devobj{};
  DWORD buffer[4] = {};
  BOOL handled = FALSE;
  // Only type 8 is a surface-size request, and it needs all four values, 16 bytes. Types 1 and 16
  // are declined whatever the buffer, and the 12 bytes are too few for type 8.
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, 1, buffer, sizeof(buffer), &handled), S_FALSE);
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, 8, buffer, 12, &handled), S_FALSE);  // short buffer
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, 16, buffer, 4, &handled), S_FALSE);
  EXPECT_FALSE(handled);

  // DevMode and FilterGraphics need what the core gives them.
  EXPECT_EQ(plugin->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
  BYTE band[3] = {1, 2, 3};
  EXPECT_EQ(plugin->FilterGraphics(&devobj, band, 3), E_FAIL);  // no helper yet
  plugin->Release();
}

TEST_F(RenderEntryTest, FilterGraphicsPassesTheBandAndAnswersAShortWriteWithSFalse) {
  IPrintOemUni3* plugin = Create();
  auto* helper = new plat::ddi::OemDriverHelper;
  // FilterGraphics writes through the helper published here, so this call must come first.
  ASSERT_EQ(plugin->PublishDriverInterface(static_cast<IUnknown*>(helper)), S_OK);
  DEVOBJ devobj{};
  BYTE band[3] = {1, 2, 3};
  EXPECT_EQ(plugin->FilterGraphics(&devobj, band, 3), S_OK);
  helper->ShortWrite(2, 1);
  // Fewer bytes written is no failed call.
  EXPECT_EQ(plugin->FilterGraphics(&devobj, band, 3), S_FALSE);
  // The first call delivers 1, 2, 3 and the shortened second one only its first byte, 1. The rest
  // of that band is not sent again.
  EXPECT_EQ(helper->Spooled(), (std::vector<BYTE>{1, 2, 3, 1}));
  plugin->Release();
  helper->Release();
}

// A PostScript-core model made earlier in the process leaves the flag at 1;
// the Unidrv core's helper sets it back, so that the plug-in finds its
// section at the Unidrv offset.  Without the core helper it stays.
TEST_F(RenderEntryTest, PublishingTheUnidrvCoreHelperSelectsTheUnidrvCore) {
  // The flag belongs to the process and not to the plug-in object, so a value set before the
  // object exists still counts.
  Qvpf::SetPostScriptFlag(1);
  IPrintOemUni3* plugin = Create();
  auto* driver_helper = new plat::ddi::OemDriverHelper;
  plugin->PublishDriverInterface(static_cast<IUnknown*>(driver_helper));
  EXPECT_EQ(Qvpf::GetPostScriptFlag(), 1);
  IPrintCoreHelperUni* core = MakeUniCore();
  ASSERT_NE(core, nullptr);
  plugin->PublishDriverInterface(core);
  EXPECT_EQ(Qvpf::GetPostScriptFlag(), 0);
  plugin->Release();
  driver_helper->Release();
  core->Release();
}

TEST_F(RenderEntryTest, AWholeDeviceContextOnTheSamplePrinterLeavesNothingBehind) {
  JobSpec spec = SampleSpec();
  // Counted after the printer is installed and before the harness exists, so any difference comes
  // from the device context.
  const std::size_t heaps = plat::PrivateHeapCount();
  {
    // The block destroys the harness before the final counts, so nothing it holds can hide or
    // imitate something left behind.
    CoreDriverHarness harness(DllGetClassObject, spec);
    ASSERT_TRUE(harness.Load()) << harness.Error();
    ASSERT_TRUE(harness.EnablePDEV()) << harness.Error();
    auto* object = static_cast<COemPDEVUni*>(harness.devobj()->pdevOEM);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(RmIsValidPdev(object->GetRenderPdev()));
    // The link runs both ways: the object leads to its render PDEV, and that PDEV names the object
    // as its plug-in.
    EXPECT_EQ(object->GetRenderPdev()->plugin, object);
    EXPECT_NE(object->GetDeviceModelMgr(), nullptr);
    // An enabled context owns exactly one private heap, and the count must return to the baseline
    // once the context is gone.
    EXPECT_EQ(plat::PrivateHeapCount(), heaps + 1);
    // The surface size asked before EnablePDEV is cleared by it.
    ASSERT_TRUE(harness.DisablePDEV()) << harness.Error();
    ASSERT_TRUE(harness.Unload()) << harness.Error();
  }
  EXPECT_EQ(plat::PrivateHeapCount(), heaps);
  EXPECT_EQ(plat::ddi::LivePalettes(), 0);
}

TEST_F(RenderEntryTest, TheAdjustmentsObjectIsTakenByEnablePdevOnItsThreadOnly) {
  JobSpec spec = SampleSpec();
  // The test makes the adjustment call itself, so it can look at the parked object before
  // EnablePDEV takes it.
  spec.pdev_adjustment = false;
  CoreDriverHarness harness(DllGetClassObject, spec);
  ASSERT_TRUE(harness.Load()) << harness.Error();
  IPrintOemUni3* plugin = harness.plugin();
  DEVOBJ* devobj = harness.devobj();

  DWORD size[4] = {};
  BOOL handled = FALSE;
  // The buffer starts at zero, which differs from the computed size, so the call fills it and
  // reports the change as handled.
  ASSERT_EQ(plugin->GetPDEVAdjustment(devobj, 8, size, sizeof(size), &handled), S_OK);
  ASSERT_TRUE(handled);
  EXPECT_GT(size[2], 0u);
  // The object made for the adjustment waits in a thread-local slot. Only an EnablePDEV on this
  // same thread can find it there.
  auto* parked = static_cast<COemPDEVUni*>(TlsGetValue(Qvpf::HandOverSlot()));
  ASSERT_NE(parked, nullptr);
  // With the values it computed the call changes nothing.
  handled = FALSE;
  EXPECT_EQ(plugin->GetPDEVAdjustment(devobj, 8, size, sizeof(size), &handled), S_OK);
  EXPECT_FALSE(handled);

  // EnablePDEV on another thread makes an object of its own.
  std::thread([&] {
    // A copy keeps the harness's device object free of the pointer this thread stores in its own.
    DEVOBJ other = *devobj;
    GDIINFO gdi{};
    DEVINFO dev{};
    PDEVOEM made = nullptr;
    EXPECT_EQ(TlsGetValue(Qvpf::HandOverSlot()), nullptr);
    // A failed ASSERT returns only from this lambda, so the thread still ends and can be joined.
    ASSERT_EQ(plugin->EnablePDEV(&other, const_cast<PWSTR>(u"QV Sample C3050"), 0, nullptr, sizeof(gdi), &gdi,
                                 sizeof(dev), &dev, nullptr, &made),
              S_OK);
    EXPECT_NE(made, nullptr);
    EXPECT_NE(made, static_cast<PDEVOEM>(parked));
    EXPECT_EQ(gdi.ulVersion, 0x400u);
    // DisablePDEV finds the object through this field, so it must be filled in first.
    other.pdevOEM = made;
    EXPECT_EQ(plugin->DisablePDEV(&other), S_OK);
  }).join();

  ASSERT_TRUE(harness.EnablePDEV()) << harness.Error();
  // The other thread's context has come and gone without touching this thread's slot. EnablePDEV
  // now takes the parked object and empties the slot, so it cannot be used twice.
  EXPECT_EQ(harness.devobj()->pdevOEM, parked);
  EXPECT_EQ(TlsGetValue(Qvpf::HandOverSlot()), nullptr);
  ASSERT_TRUE(harness.DisablePDEV());
  ASSERT_TRUE(harness.Unload());
}

// A PDEV object over a manager whose settings the test sets.
class FakeManagerPdev : public COemPDEVUni {
 public:
  Qvpf::test::FakeModel model;
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
};

TEST_F(RenderEntryTest, DriverDmsAddsTheTransparencyHooksOfTheSetting) {
  IPrintOemUni3* plugin = Create();
  FakeManagerPdev object;
  DEVOBJ devobj{};
  // The field is an untyped pointer that is read back as COemPDEVUni, so it must hold the address
  // of that base.
  devobj.pdevOEM = static_cast<COemPDEVUni*>(&object);
  const struct {
    const char* method;
    // Over the basic 0x24EB, Type1 adds 0x10000 and Type3 adds 0x8000. Type2 adds both, giving
    // 0x1A4EB, and Type4 adds nothing.
    DWORD dms;
  } cases[] = {{"Type1", 0x124EB}, {"Type2", 0x1A4EB}, {"Type3", 0xA4EB}, {"Type4", 0x24EB}, {nullptr, 0x24EB}};
  for (const auto& c : cases) {
    // One model serves all the cases, so the row without a method must remove the setting, or it
    // would still read the "Type4" of the row before.
    if (c.method)
      object.model.Set("TransparentProcessMethod", c.method);
    else
      object.model.Remove("TransparentProcessMethod");
    DWORD dms = 0, needed = 0;
    EXPECT_EQ(plugin->DriverDMS(&devobj, &dms, 4, &needed), S_OK);
    EXPECT_EQ(dms, c.dms) << (c.method ? c.method : "unreadable");
  }
  plugin->Release();
}

TEST_F(RenderEntryTest, ResetPdevCopiesTheTrueTypeFieldsOnlyOfFullDevmodes) {
  CoreDriverHarness first(DllGetClassObject, SampleSpec());
  ASSERT_TRUE(first.Load() && first.EnablePDEV()) << first.Error();
  // The copies share the plug-in object of the first context, so the calls below test the public
  // fields without moving a document.
  DEVOBJ copy = *first.devobj();
  DEVMODEW old_dm = *first.devobj()->pPublicDM;
  DEVMODEW new_dm = old_dm;
  old_dm.dmTTOption = 3;
  old_dm.dmICMMethod = 4;
  new_dm.dmTTOption = 1;
  new_dm.dmICMMethod = 1;
  // This size is below the full structure, so the old fields do not count as present and the new
  // devmode keeps its own 1.
  old_dm.dmSize = 156;
  DEVOBJ old_devobj = copy;
  old_devobj.pPublicDM = &old_dm;
  DEVOBJ new_devobj = copy;
  new_devobj.pPublicDM = &new_dm;
  EXPECT_EQ(first.plugin()->ResetPDEV(&old_devobj, &new_devobj), S_OK);  // the same object: nothing to take over
  EXPECT_EQ(new_dm.dmTTOption, 1);
  // Only the declared size changes between the two calls. With the full size, the old values 3 and
  // 4 replace both ones.
  old_dm.dmSize = sizeof(DEVMODEW);
  EXPECT_EQ(first.plugin()->ResetPDEV(&old_devobj, &new_devobj), S_OK);
  EXPECT_EQ(new_dm.dmTTOption, 3);
  EXPECT_EQ(new_dm.dmICMMethod, 4);
  // An old device context without a plug-in object is no error for ResetPDEV.
  DEVOBJ none = copy;
  none.pdevOEM = nullptr;
  EXPECT_EQ(first.plugin()->ResetPDEV(&none, &new_devobj), S_OK);
  ASSERT_TRUE(first.DisablePDEV());
  ASSERT_TRUE(first.Unload());
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

TEST_F(RenderEntryTest, TheDebugLogDumpsTheDevmodesOfEnablePdevByItsSwitch) {
  constexpr std::int64_t kNow = 1700000000;
  // The clock is fixed so that the time given to the log settings, 3600 seconds later, lies ahead
  // of it whenever the test runs.
  plat::SetFixedClock(plat::FileTimeFromUnix(kNow, 0));
  WriteWindowsFile(u"C:\\ProgramData\\qv\\enabler.cfg", "[LOG_ENABLER]\n");
  std::filesystem::create_directories(plat::MapPath(u"C:\\logs"));
  const std::string path = plat::MapPath(u"C:\\logs\\DEBUG_LOG\\DEBUG_LOG.txt");
  const JobSpec spec = SampleSpec();
  // The first set asks for both dumps without the PDEV switch and must log nothing of EnablePDEV.
  // The second adds that switch, so the dumps depend on it.
  for (const LONG flags : {Qvpf::kLogDumpPublicDevmode | Qvpf::kLogDumpPrivateDevmode,
                           Qvpf::kLogRenderPdev | Qvpf::kLogDumpPublicDevmode | Qvpf::kLogDumpPrivateDevmode}) {
    // Each pass starts without a log, so lines of an earlier pass cannot satisfy or spoil the
    // searches.
    std::filesystem::remove(path);
    Qvpf::SetLogSettings(u"C:\\logs", flags, kNow + 3600, u"C:\\ProgramData\\qv\\enabler.cfg");
    CoreDriverHarness harness(DllGetClassObject, spec);
    ASSERT_TRUE(harness.Load() && harness.EnablePDEV() && harness.DisablePDEV()) << harness.Error();
    // If no log was written, the stream does not open and the text is empty, which the first pass
    // accepts.
    std::ifstream in(path, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    if (!(flags & Qvpf::kLogRenderPdev)) {
      EXPECT_EQ(log.find("EnablePDEV"), std::string::npos);
      continue;
    }
    const auto adjustment = log.find("<COemUni3::GetPDEVAdjustment> in\n");
    const auto in_at = log.find("<COemUni3::EnablePDEV> in\n");
    const auto out_at = log.find("<COemUni3::EnablePDEV> out\n");
    ASSERT_NE(adjustment, std::string::npos) << log;
    ASSERT_NE(in_at, std::string::npos) << log;
    ASSERT_NE(out_at, std::string::npos) << log;
    // The adjustment runs before EnablePDEV begins. The searches below start at these positions,
    // so the public fields must appear after the "in" line and the private section after the "out"
    // line.
    EXPECT_LT(adjustment, in_at);
    EXPECT_LT(in_at, out_at);
    EXPECT_NE(log.find("dmPrintQuality", in_at), std::string::npos);
    EXPECT_NE(log.find("<PrivateDevmode>", out_at), std::string::npos);
  }
}

TEST_F(RenderEntryTest, TheConstraintHandlerMovesToTheNewObjectsManager) {
  CoreDriverHarness harness(DllGetClassObject, SampleSpec());
  ASSERT_TRUE(harness.Load() && harness.EnablePDEV()) << harness.Error();
  auto* old_object = static_cast<COemPDEVUni*>(harness.devobj()->pdevOEM);
  COemPDEVUni new_object;
  // The second object is bound to the same device, so the handler has another manager to move to
  // while the first context is still enabled.
  ASSERT_TRUE(Qvpf::BindPdevToPrinter(&new_object, harness.devobj(), nullptr));
  EXPECT_FALSE(new_object.TakeOverConstraintHandler(old_object));  // none made yet
  old_object->Manager()->IsFeatureEnabled("PaperSize");            // makes it
  EXPECT_TRUE(new_object.TakeOverConstraintHandler(old_object));
  // The move leaves the old manager with no handler, so just one of the two managers owns it.
  EXPECT_EQ(old_object->Manager()->ReleaseConstraintHandler(), nullptr);
  // Releasing hands ownership to the test, which must give the handler back for the manager to use
  // it again.
  std::unique_ptr<Qvpf::CCstHandler> handler = new_object.Manager()->ReleaseConstraintHandler();
  ASSERT_NE(handler, nullptr);
  // Given back, it answers over the new manager.
  new_object.Manager()->AdoptConstraintHandler(std::move(handler));
  EXPECT_TRUE(new_object.Manager()->IsFeatureEnabled("PaperSize"));
  EXPECT_FALSE(new_object.TakeOverConstraintHandler(nullptr));
  ASSERT_TRUE(harness.DisablePDEV());
  ASSERT_TRUE(harness.Unload());
}

// The PDEV object answers whether the output colour is pre-configured from
// what its manager read at set-up: as a fresh read of the printer's file
// answers, for a file that enforces a colour and for one that only sets a
// default; the render core's PDEV takes that answer.
TEST_F(RenderEntryTest, PreConfiguredOutputColourAnswersAsThePrintersFileDoes) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_preconfig_colour_" + std::to_string(::getpid()));
  for (const bool enforced : {true, false}) {
    SCOPED_TRACE(enforced ? "enforced" : "default only");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const std::string& file : qvtest::SampleDriverFiles()) {
      std::filesystem::copy_file(file, folder / std::filesystem::path(file).filename());
    }
    // Replaces the copied configuration completely. The two passes differ only in the key,
    // ColorMode.enforced against ColorMode.default, with the same value 2.
    std::ofstream(folder / "qvsample.cfg", std::ios::binary | std::ios::trunc)
        << "[LOG]\r\nLog=0\r\n[DEFAULT]\r\n"
        << (enforced ? "ColorMode.enforced=2" : "ColorMode.default=2") << "\r\n";
    // A fresh spooler and process state for each printer, as between tests.
    Qvpf::RenderProcessDetach();
    plat::ResetAll();
    Qvpf::RenderProcessAttach(nullptr);
    ASSERT_TRUE(qvtest::InstallSampleDriver(qvtest::SampleDriverFiles(folder.string())));
    JobSpec spec;
    spec.printer = u"QV Sample C3050";
    CoreDriverHarness harness(DllGetClassObject, spec);
    ASSERT_TRUE(harness.Load() && harness.EnablePDEV()) << harness.Error();
    auto* object = static_cast<COemPDEVUni*>(harness.devobj()->pdevOEM);
    ASSERT_NE(object, nullptr);
    HANDLE printer = harness.devobj()->hPrinter;
    // The first answer reads the printer's file afresh, the second is what the object kept from
    // set-up, and the third is the render core's copy. All three must agree in both passes.
    EXPECT_EQ(Qvpf::OemIsOutputColorPreConfigured(printer), enforced);
    EXPECT_EQ(object->IsOutputColorPreConfigured(printer), enforced);
    ASSERT_NE(object->GetRenderPdev(), nullptr);
    EXPECT_EQ(object->GetRenderPdev()->output_color_preconfigured, enforced ? 1 : 0);
    ASSERT_TRUE(harness.DisablePDEV());
    ASSERT_TRUE(harness.Unload());
  }
  std::filesystem::remove_all(folder);
}

TEST_F(RenderEntryTest, APrinterWithoutDeviceDataFailsEnablePdevAtOnce) {
  const std::size_t heaps = plat::PrivateHeapCount();
  JobSpec spec;  // a bare printer: no description and no device-data files
  DEVMODEW dm{};
  dm.dmSize = sizeof(dm);
  dm.dmPrintQuality = 600;
  // The bytes of the structure become the job's devmode, because this bare printer has no driver
  // to supply one. They hold the public part only, without a private section.
  spec.devmode.assign(reinterpret_cast<BYTE*>(&dm), reinterpret_cast<BYTE*>(&dm) + sizeof(dm));
  CoreDriverHarness harness(DllGetClassObject, spec);
  ASSERT_TRUE(harness.Load()) << harness.Error();
  EXPECT_FALSE(harness.EnablePDEV());
  // 0x80004005 is E_FAIL, so the failure comes from the plug-in's own EnablePDEV and not from an
  // earlier step.
  EXPECT_EQ(harness.Error(), "EnablePDEV answered 0x80004005");
  // A failed EnablePDEV must free whatever heap it had made, and the module must still unload
  // normally after it.
  EXPECT_EQ(plat::PrivateHeapCount(), heaps);
  ASSERT_TRUE(harness.Unload());
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

// A device context reads the device-data pair twice: once for the surface
// size of GetPDEVAdjustment and once for the PDEV (the font substitution
// table is built from the PDEV's own profile).
TEST_F(RenderEntryTest, ADeviceContextReadsTheDeviceDataPairAtMostThreeTimes) {
  const JobSpec spec = SampleSpec();
  const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
  const std::u16string ddd = folder + u"qvsample.ddd", cdd = folder + u"qvsample.cdd";
  // The read counters keep growing, so each context is measured as the difference between two
  // sums.
  const auto pair_read = [&] { return plat::FileBytesRead(ddd) + plat::FileBytesRead(cdd); };
  // The file sizes come from the host's file system, so the Windows paths must be mapped first.
  const std::uint64_t pair =
      std::filesystem::file_size(plat::MapPath(ddd)) + std::filesystem::file_size(plat::MapPath(cdd));
  CoreDriverHarness harness(DllGetClassObject, spec);
  ASSERT_TRUE(harness.Load()) << harness.Error();
  // Both contexts run on one loaded plug-in. The second must read just as much as the first, so a
  // cache kept between contexts would change the expected figure.
  for (int context = 0; context < 2; ++context) {
    const std::uint64_t before = pair_read();
    ASSERT_TRUE(harness.EnablePDEV() && harness.DisablePDEV()) << harness.Error();
    const std::uint64_t read = pair_read() - before;
    // Exactly two full reads are expected: one for the adjustment's surface size and one for the
    // PDEV. A partial extra read would already fail here, before the wider limit of three is
    // reached.
    EXPECT_EQ(read, 2 * pair) << "context " << context;
    EXPECT_LE(read, 3 * pair);
  }
  ASSERT_TRUE(harness.Unload());
}

}  // namespace
}  // namespace qvtest
