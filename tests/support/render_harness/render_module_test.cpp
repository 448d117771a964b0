// The harness loads the rendering plug-in module "qvrender" itself, by its
// DllGetClassObject, and plays a device context on the sample printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/memory.h"
#include "platform/spooler.h"
#include "platform/winddi.h"
#include "support/render_harness/render_harness.h"
#include "support/sample_driver.h"

namespace qvtest::render {
namespace {

namespace spl = plat::spooler;

// The sample driver's files (all but its README and PPD) and its printer.
void InstallSampleDriver() { ASSERT_TRUE(qvtest::InstallSampleDriver(qvtest::SampleDriverFiles())); }

TEST(RenderModule, TheLoadedPluginEnablesAndDisablesAPdevOnTheSamplePrinter) {
  InstallSampleDriver();
  const PluginModule module(QV_QVRENDER_MODULE, spl::DriverFolder() + u"\\qvrender.dll");
  ASSERT_TRUE(module.get_class_object()) << module.Error();
  const std::size_t heaps = plat::PrivateHeapCount();
  JobSpec spec;
  spec.printer = u"QV Sample C3050";
  spec.dpi = 600;
  {
    CoreDriverHarness harness(module.get_class_object(), spec);
    ASSERT_TRUE(harness.Load()) << harness.Error();
    ASSERT_TRUE(harness.EnablePDEV()) << harness.Error();
    EXPECT_NE(harness.devobj()->pdevOEM, nullptr);
    EXPECT_EQ(plat::PrivateHeapCount(), heaps + 1);
    ASSERT_TRUE(harness.DisablePDEV()) << harness.Error();
    ASSERT_TRUE(harness.Unload()) << harness.Error();
  }
  EXPECT_EQ(plat::PrivateHeapCount(), heaps);
  EXPECT_EQ(plat::ddi::LivePalettes(), 0);
  // The module stays loaded once it made a plug-in object.
  auto can_unload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module.handle(), "DllCanUnloadNow"));
  ASSERT_NE(can_unload, nullptr);
  EXPECT_EQ(can_unload(), S_FALSE);
}

TEST(RenderModule, AWholeJobRunsThroughTheHookedEntryPoints) {
  InstallSampleDriver();
  const PluginModule module(QV_QVRENDER_MODULE, spl::DriverFolder() + u"\\qvrender.dll");
  ASSERT_TRUE(module.get_class_object()) << module.Error();
  JobSpec spec;
  spec.printer = u"QV Sample C3050";
  CoreDriverHarness harness(module.get_class_object(), spec);
  const JobResult job = harness.Run({nullptr, nullptr});
  ASSERT_TRUE(job.ok) << job.error;
  // The core's calls, in its order; the document and page entries answer.
  const std::vector<std::string> expected = {"EnablePDEV",  "DrvStartDoc",  "DrvStartPage",
                                             "DrvSendPage", "DrvStartPage", "DrvSendPage",
                                             "DrvEndDoc",   "DisablePDEV",  "DisableDriver"};
  std::vector<std::string> seen;
  for (const auto& call : job.calls)
    if (std::find(expected.begin(), expected.end(), call) != expected.end()) seen.push_back(call);
  EXPECT_EQ(seen, expected);
  EXPECT_NE(harness.job_id(), 0u);
}

}  // namespace
}  // namespace qvtest::render
