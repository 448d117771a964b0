// libFuzzer target of the render core's escapes: any application can send
// any escape code with any input block and output buffer.  The input picks
// an escape of the table (or takes its code as given), the output size and
// the input block, each in a buffer of exactly its size, over a PDEV whose
// private escapes are on; a few escapes follow each other on one PDEV so
// that stored blocks are read back and replaced.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_util.h"
#include "render/core/job/rm_escape.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_pdev.h"

namespace {

// A plug-in PDEV of this driver's PCL family without a device model.
class EscapePlugin : public IRmPluginPdev {
 public:
  bool GetDeviceKeyword(const char*, WORD, char*) override { return false; }
  bool GetFeatureAttribute(const char*, const char*, WORD, char*) override { return false; }
  bool GetResourceStringDllPath(WCHAR*) override { return false; }
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return nullptr; }
  bool GetSettingValue(const char* setting, WORD size, char* out) override {
    const char* value = std::strcmp(setting, "pfsst_FeatureSet") == 0 ? "QV" : "PCLXL";
    if (size < 6) return false;
    std::strcpy(out, value);
    return true;
  }
  bool EncodePassword(const char* password, char* out) override {
    std::memset(out, 0, 17);
    std::strncpy(out, password, 16);
    return true;
  }
};

constexpr ULONG kCodes[] = {
    kRmEscQuerySupport,     kRmEscSetCopyCount,       kRmEscPassThrough,      kRmEscGetTechnology,
    kRmEscPrivateGate,      kRmEscDirectBlt,          kRmEscSetPageColorMode, kRmEscLayout,
    kRmEscHvbInteraction,   kRmEscJobOwner,           kRmEscAccountId,        kRmEscJobOwnerPassword,
    kRmEscBillingId,        kRmEscBillingPassword,    kRmEscLoginName,        kRmEscDocName,
    kRmEscGetPageInfo,      kRmEscHeaderFooterPageNum, kRmEscGetPescStatus,   kRmEscSetPescStatus,
    kRmEscDisableFormFile,  kRmEscGetHvbData,         kRmEscSetJobOwnerInfo,  kRmEscGetJobOwnerInfo,
    kRmEscGetJobId,         kRmEscCallStartPage,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  if (size > 1 << 17) return 0;
  EscapePlugin plugin;
  RmPDEV pdev{};
  RmSignPdev(&pdev);
  pdev.plugin = &plugin;
  RmPrivateEscapeState& state = pdev.private_escapes;
  state.enabled = 1;
  state.version = 0x2010000;
  state.color = 1;
  state.setting_4103 = 1;
  RmResetEscapeJobState(&pdev);
  // Calls of [selector, output size (2 bytes), input size (2 bytes), input].
  std::size_t at = 0;
  for (int call = 0; call < 8 && size - at >= 5; ++call) {
    const std::uint8_t selector = data[at];
    const std::size_t out_size = data[at + 1] | data[at + 2] << 8;
    std::size_t in_size = data[at + 3] | data[at + 4] << 8;
    at += 5;
    if (in_size > size - at) in_size = size - at;
    const ULONG code = selector < sizeof(kCodes) / sizeof(kCodes[0]) ? kCodes[selector] : selector | 0x1000u;
    std::vector<std::uint8_t> input(data + at, data + at + in_size);
    at += in_size;
    std::vector<std::uint8_t> output(out_size);
    RmEscapePdev(&pdev, code, static_cast<ULONG>(input.size()), input.empty() ? nullptr : input.data(),
                 static_cast<ULONG>(output.size()), output.empty() ? nullptr : output.data());
    // The stored block is never larger than the escape allows.
    if (state.hvb_size > kRmHvbMaxSize || (state.hvb_size != 0) != (state.hvb_block != nullptr)) __builtin_trap();
  }
  RmFreeEscapeData(&pdev);
  return 0;
}
