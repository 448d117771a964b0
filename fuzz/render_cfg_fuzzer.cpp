// libFuzzer target of the driver's ".cfg" file as the render core reads it:
// the trace switches and setting list of its section "LOG" (with a settings
// dump over them), and the overrides and switches of a model's section or
// "default".  The first part is the file, the second the model name.
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "platform/layer.h"
#include "render/core/rm_base.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_profile.h"
#include "render/core/rm_trace.h"
#include "support/description_test_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  RmCreateLocks();
  const auto parts = qvfuzz::SplitParts(data, size, 2);
  const std::u16string path = u"C:\\drv\\fuzz.cfg";
  qvtest::WriteWindowsFile(path, parts[0]);
  RmSetTraceConfigPath(path.c_str());
  RmPDEV pdev{};
  RmSignPdev(&pdev);
  // Debugger output only, so that no trace file grows over the run.
  if (RmGetTraceFlags() < 0) {
    RmTraceSettings(0x10000, "<OUTPUT DEVMODE>", &pdev);
    RmTraceIn("DrvStartPage");
    RmTraceOut("DrvStartPage RetValue = %d", 1);
    RmTraceTime("DrvStartPage");
  }
  const std::u16string model = plat::ToUtf16(parts[1]);
  RmFree(RmGetProfileSectionName(model.c_str(), path.c_str()));
  RmOverrideData* overrides = RmReadProfileOverrides(model.c_str(), path.c_str());
  if (overrides) {
    RmProfile profile{};
    profile.overrides = overrides;
    for (WORD id : {16, 270, 320, 4129, 4359, 5153}) RmFindOverride(&profile, id, nullptr, nullptr);
    RmFreeOverrides(overrides);
  }
  return 0;
}
