// The rendering plug-in's DevMode merge: after the private section is
// merged, a pre-configured driver's device-mode rules reach the section
// while "DevmodeEmulation" is on, and a failed merge goes no further.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/debug_log.h"
#include "devmodel/device_model_plugin.h"
#include "devmodel/dxd_loader.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/timeapi.h"
#include "platform/spooler.h"
#include "render/entry/oem_pdev.h"
#include "render/entry/oem_uni3.h"
#include "settings/devmode_handler.h"
#include "settings/private_devmode.h"
#include "support/description_test_util.h"
#include "support/installed_manager_util.h"

namespace {

const std::u16string kPrinter = u"QV Render Merge printer";

// The settings the merge's fix-ups read, and a devmode feature of colour.
std::string Description() {
  const auto printer_data = [](const std::string& name, const std::vector<std::string>& options) {
    return qvtest::FeatureText(name, {"*OEMDataType: PRINTERDATA", "*DefaultOption: " + options.front()}, options);
  };
  return printer_data("PDLKind", {"PCL", "PS"}) + printer_data("DevmodeEmulation", {"Off", "On"}) +
         qvtest::FeatureText("OutputColor", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 1", "*DefaultOption: Color"},
                             {"Auto", "Color", "Gray"});
}

class RenderMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::RenderProcessAttach(nullptr);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    qvtest::WriteWindowsFile(folder + u"main.dxd", Description());
    // A monochrome application DEVMODE selects gray output.
    qvtest::WriteWindowsFile(folder + u"merge.cfg", "[DEFAULT]\r\n[DME,1]\r\ncolor.mode=1\r\n");
    printer_ = qvtest::InstallDriverPrinter(u"QV Render Merge", kPrinter, {u"main.dxd", u"merge.cfg"}, true);
    plat::UniCoreTable table;
    table.model = "Render Merge";
    table.features = {{"PaperSize", {"A4", "Letter"}, "A4"}};
    core_ = qvtest::MakeUniCore(table);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&plugin_)), S_OK);
    factory->Release();
    // The core helper is taken; it is no driver helper (E_NOINTERFACE).
    plugin_->PublishDriverInterface(core_);

    OEMDMPARAM size{};
    size.cbSize = sizeof size;
    size.hPrinter = printer_;
    ASSERT_EQ(plugin_->DevMode(OEMDM_SIZE, &size), S_OK);
    section_size_ = size.cbBufSize;
    ASSERT_GE(section_size_, 32u);
    in_ = control().MakeDevmode(static_cast<WORD>(section_size_));
    ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(Section(in_), section_size_, std::nullopt));
    out_ = in_;
    Public(in_)->dmFields |= DM_COLOR;
    Public(in_)->dmColor = DMCOLOR_MONOCHROME;
    Public(out_)->dmColor = DMCOLOR_COLOR;
  }
  void TearDown() override {
    if (plugin_) plugin_->Release();
    if (core_) core_->Release();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (printer_) ClosePrinter(printer_);
    Qvpf::RenderProcessDetach();
  }

  plat::CoreHelperControl& control() const { return *plat::CoreHelperControlOf(core_); }
  static DEVMODEW* Public(std::vector<BYTE>& devmode) { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
  BYTE* Section(std::vector<BYTE>& devmode) {
    return devmode.data() + Public(devmode)->dmSize + control().PrivateSize();
  }

  HRESULT Merge() { return MergeInto(out_, true); }
  // The merge alone, by a devmode handler of the rendering side.
  HRESULT MergeOnly(std::vector<BYTE>& out) { return MergeInto(out, false); }
  // The DevMode parameters from the input devmode into `out`.
  OEMDMPARAM Param(std::vector<BYTE>& out) {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    param.pPublicDMIn = Public(in_);
    param.pPublicDMOut = Public(out);
    param.pOEMDMIn = Section(in_);
    param.pOEMDMOut = Section(out);
    param.cbBufSize = section_size_;
    return param;
  }
  HRESULT MergeInto(std::vector<BYTE>& out, bool plugin) {
    OEMDMPARAM param = Param(out);
    if (plugin) return plugin_->DevMode(OEMDM_MERGE, &param);
    return Qvpf::CDevmodeHandler(printer_, Qvpf::kDevmodeHandlerSideRender).MergePrivateDevmode(&param);
  }
  std::string OutputColor() {
    Qvpf::CDeviceModel_PlugIn model(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_), Section(out_),
                                    printer_);
    const char* option = nullptr;
    if (model.GetOption("OutputColor", &option) != S_OK || !option) return "<none>";
    return option;
  }

  HANDLE printer_ = nullptr;
  IPrintCoreHelperUni* core_ = nullptr;
  IPrintOemUni3* plugin_ = nullptr;
  DWORD section_size_ = 0;
  std::vector<BYTE> in_;
  std::vector<BYTE> out_;
};

TEST_F(RenderMerge, PreConfiguredColourRuleAppliesOnlyWithDevmodeEmulation) {
  std::vector<BYTE> merged_only = out_;
  ASSERT_EQ(MergeOnly(merged_only), S_OK);
  ASSERT_EQ(Merge(), S_OK);
  EXPECT_EQ(out_, merged_only) << "\"DevmodeEmulation\" is off: the merge alone";

  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData\\DriverSettings", u"DevmodeEmulation", REG_SZ,
                                            {'O', 0, 'n', 0, 0, 0}));
  ASSERT_EQ(Merge(), S_OK);
  EXPECT_EQ(OutputColor(), "Gray");
}

TEST_F(RenderMerge, AFailedMergeLeavesTheOutputAlone) {
  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData\\DriverSettings", u"DevmodeEmulation", REG_SZ,
                                            {'O', 0, 'n', 0, 0, 0}));
  const std::vector<BYTE> before = out_;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  param.pPublicDMIn = Public(in_);
  param.pPublicDMOut = Public(out_);
  param.pOEMDMIn = Section(in_);
  param.pOEMDMOut = nullptr;  // nowhere to merge into
  param.cbBufSize = section_size_;
  EXPECT_TRUE(FAILED(plugin_->DevMode(OEMDM_MERGE, &param)));
  EXPECT_EQ(out_, before);
}

// The rendering plug-in never checks the region of the stored default: a
// default still pending its first-use defaults and written in the letter
// region reaches a job in the A4 region as stored, and is not rebuilt and
// rewritten (even though the user may administer the printer).
TEST_F(RenderMerge, DefaultOfTheOtherRegionIsTakenAsStored) {
  std::vector<BYTE> stored(section_size_, 0x5A);
  ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(stored.data(), section_size_, std::nullopt));
  stored[28] = 1;  // still pending its first-use defaults
  stored[29] = 1;  // written in the letter region
  ASSERT_TRUE(
      plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"Default OEM DevMode", REG_BINARY, stored));
  const plat::SystemProfile profile = plat::GetSystemProfile();
  qvtest::SetLocale(0, 49);  // Germany: A4

  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IPrintOemUni3* plugin = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&plugin)), S_OK);
  factory->Release();
  plugin->PublishDriverInterface(core_);
  std::vector<BYTE> out(section_size_, 0);
  OEMDMPARAM param = Param(out_);
  param.pOEMDMIn = nullptr;
  param.pOEMDMOut = out.data();
  EXPECT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
  plugin->Release();
  plat::SetSystemProfile(profile);

  EXPECT_EQ(out, stored);
  const auto value = plat::spooler::GetPrinterData(kPrinter, u"PrinterDriverData", u"Default OEM DevMode");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->data, stored);
}

}  // namespace

// The debug log's switches 0x20000 and 0x10000 write CONVERT's input and
// MERGE's output DEVMODEs with their private sections read as settings; a
// section that does not lie inside its DEVMODE is not read.
TEST_F(RenderMerge, TheDebugLogDumpsTheSectionsOfConvertAndMerge) {
  constexpr std::int64_t kNow = 1700000000;
  plat::SetFixedClock(plat::FileTimeFromUnix(kNow, 0));
  qvtest::WriteWindowsFile(u"C:\\ProgramData\\qv\\enabler.cfg", "[LOG_ENABLER]\n");
  std::filesystem::create_directories(plat::MapPath(u"C:\\logs"));
  const std::string path = plat::MapPath(u"C:\\logs\\DEBUG_LOG\\DEBUG_LOG.txt");
  const auto read_log = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  Qvpf::SetLogSettings(u"C:\\logs", Qvpf::kLogRenderConvertIn | Qvpf::kLogRenderMergeOut, kNow + 3600,
                       u"C:\\ProgramData\\qv\\enabler.cfg");

  ASSERT_EQ(Merge(), S_OK);
  std::string log = read_log();
  const auto merge = log.find("<COemUni3::DevMode OEMDM_MERGE> out\n");
  ASSERT_NE(merge, std::string::npos) << log;
  const auto in_at = log.find("OEMDMIn:\n<PrivateDevmode>\n", merge);
  const auto out_at = log.find("OEMDMOut:\n<PrivateDevmode>\n", merge);
  ASSERT_NE(in_at, std::string::npos) << log;
  ASSERT_NE(out_at, std::string::npos) << log;
  EXPECT_LT(in_at, out_at);
  EXPECT_NE(log.find("OutputColor", in_at), std::string::npos) << log;
  EXPECT_NE(log.find("OutputColor", out_at), std::string::npos) << log;

  std::filesystem::remove(path);
  OEMDMPARAM param = Param(out_);
  plugin_->DevMode(OEMDM_CONVERT, &param);
  log = read_log();
  const auto convert = log.find("<COemUni3::DevMode OEMDM_CONVERT> in\n");
  ASSERT_NE(convert, std::string::npos) << log;
  EXPECT_NE(log.find("<PrivateDevmode>\n", convert), std::string::npos) << log;

  // The input's section claims more bytes than its DEVMODE holds.
  std::filesystem::remove(path);
  Public(in_)->dmDriverExtra = static_cast<WORD>(Public(in_)->dmDriverExtra - 8);
  plugin_->DevMode(OEMDM_CONVERT, &param);
  log = read_log();
  EXPECT_NE(log.find("lpOEMDevmode is not valid\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("<PrivateDevmode>"), std::string::npos) << log;
}
