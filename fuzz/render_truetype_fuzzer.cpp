// libFuzzer target of the TrueType reader of downloaded fonts: the input is
// the font data an application's font gives (a font or a collection).  Its
// tables are located, and the font header and the characters of its first
// glyphs (with their components and metrics) are written to a stream;
// nothing may be read outside the data.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_util.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_stream.h"
#include "render/core/text/rm_font_list.h"
#include "render/core/text/rm_truetype.h"

namespace {

// A plug-in that asks for the characters with their metrics.
class MetricsPlugin : public IRmPluginPdev {
 public:
  bool GetDeviceKeyword(const char* keyword, WORD size, char* out) override {
    if (std::strcmp(keyword, "*CapSupport_FONTHDR_WO_METRICS:") != 0 || size < 5) return false;
    std::memcpy(out, "True", 5);
    return true;
  }
  bool GetFeatureAttribute(const char*, const char*, WORD, char*) override { return false; }
  bool GetResourceStringDllPath(WCHAR*) override { return false; }
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  if (size > 1 << 20) return 0;
  // A copy of exactly the input's size, so that a read past it is seen.
  std::vector<BYTE> font(data, data + size);
  RmTtFontInfo info{};
  RmTtReadTables(font.data(), static_cast<DWORD>(size), u"DejaVu Sans", &info);

  MetricsPlugin plugin;
  RmPDEV pdev{};
  RmSignPdev(&pdev);
  if (size && (data[size - 1] & 1)) pdev.plugin = &plugin;
  if (RmCreateOutputStream(&pdev) != 0) return 0;
  if (RmStreamOpenFile(pdev.stream, u"C:\\font.out") == 0) {
    RmRunFont run{};
    std::strcpy(run.font_name, "Fuzz:OL");
    run.symbol_set = 590;
    RmXlDownloadFontHeader(&pdev, 1024, &run, &info);
    const WORD glyphs = info.glyph_count < 64 ? info.glyph_count : 64;
    for (WORD g = 0; g <= glyphs; ++g) {
      WORD advance = 0;
      SHORT bearing = 0;
      RmTtHorizontalMetrics(&info, g, &advance, &bearing);
      RmXlDownloadGlyph(&pdev, g, g, &run, &info);
    }
    RmStreamCloseFile(pdev.stream);
  }
  RmFreeOutputStream(&pdev);
  return 0;
}
