// The debug log's dump of the private devmode over a device model and over
// the device-model manager.
#include "devmodel/private_devmode_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "devmodel/device_model.h"
#include "support/installed_manager_util.h"

namespace Qvpf {
namespace {

using qvtest::FeatureText;
using qvtest::ManagerSetup;

// A final line break adds no empty entry, so the expected lists hold the visible lines alone.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The name is filled up to 25 columns: "OutputBin" has 9 characters and gets 16 spaces. A name
// longer than 25 would make the unsigned difference wrap, so it must not be passed here.
std::string Padded(const std::string& name, const std::string& value) {
  return name + std::string(25 - name.size(), ' ') + "=  " + value;
}

// A model with fixed current options and a "DefaultOption" of "PDLKind".
class FakeModel : public CDeviceModel {
 public:
  // The model hands out pointers into these strings, so they must not be changed while a result is
  // in use.
  std::map<std::string, std::string> options;
  std::string pdl_default;  // empty: the attribute cannot be read

  HRESULT GetOption(const char* feature, const char** option) override {
    auto it = options.find(feature);
    // A feature left out of the map is how a test brings about a failing read.
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override {
    // Any other feature or attribute fails, so the dump gets a value for exactly this pair. The
    // size set below counts the terminating null.
    if (pdl_default.empty() || std::strcmp(feature, "PDLKind") != 0 || std::strcmp(attribute, "DefaultOption") != 0)
      return E_FAIL;
    *type = 5;
    *data = reinterpret_cast<const BYTE*>(pdl_default.c_str());
    *size = static_cast<DWORD>(pdl_default.size() + 1);
    return S_OK;
  }
};

TEST(DebugLogDump, PrivateDevmodeListsTheOutputSettings) {
  FakeModel model;
  // OutputMethod is left out on purpose: the dump has to write a failure line for it and go on
  // with the next setting.
  model.options = {{"OutputBin", "Tray1"}, {"OutputColor", "Mono"}, {"BypassPaperType", "Plain"}};
  const struct {
    const char* pdl;
    std::vector<std::string> lines;
  } cases[] = {
      {"PCL",
       {"<PrivateDevmode>", Padded("OutputBin", "Tray1"), "Failed to get the setting of OutputMethod",
        Padded("OutputColor", "Mono"), Padded("BypassPaperType", "Plain")}},
      {"",
       {"<PrivateDevmode>", Padded("OutputBin", "Tray1"), "Failed to get the setting of OutputMethod",
        Padded("OutputColor", "Mono"), Padded("BypassPaperType", "Plain")}},
      {"PS",
       {"<PrivateDevmode>", Padded("OutputBin", "Tray1"), "Failed to get the setting of OutputMethod",
        Padded("OutputColor", "Mono")}},
  };
  // The options stay the same throughout, so a difference in the output comes from the default of
  // PDLKind. BypassPaperType is dumped for PCL and when the default cannot be read, and left out
  // for PS.
  for (const auto& c : cases) {
    model.pdl_default = c.pdl;
    std::ostringstream out;
    DumpPrivateDevmode(out, model);
    EXPECT_EQ(Lines(out.str()), c.lines) << c.pdl;
  }
}
TEST(DebugLogDump, PrivateDevmodeThroughTheManager) {
  // The description has neither OutputMethod nor BypassPaperType. The first gives a failure line;
  // the second gives none, because with PS as the default it is not asked for.
  auto setup = ManagerSetup::Uni(
      "*RegSubKey: \"QV\\Dump Test\"\n" +
      FeatureText("OutputBin", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Tray1"}, {"Tray1", "Tray2"}) +
      FeatureText("OutputColor", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Mono"}, {"Mono", "Color"}) +
      FeatureText("PDLKind", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: PS"}, {"PS", "PCL"}));
  std::ostringstream out;
  DumpPrivateDevmode(out, static_cast<IDeviceModelMgr&>(*setup->manager));
  // Compares the whole text, and with it the line breaks that Lines drops in the test above.
  EXPECT_EQ(out.str(),
            "<PrivateDevmode>\n"
            "OutputBin                =  Tray1\n"
            "Failed to get the setting of OutputMethod\n"
            "OutputColor              =  Mono\n");
}

}  // namespace
}  // namespace Qvpf
