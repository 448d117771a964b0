// The three device models over the sample printer: its description with its
// string library, its PPD and its Unidrv table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devmodel/device_model_container.h"
#include "devmodel/device_model_gpdppd.h"
#include "devmodel/device_model_plugin.h"
#include "devmodel/device_model_public.h"
#include "platform/paths.h"
#include "support/model_test_util.h"

namespace {

using qvtest::Ref;

// UnmapPath turns the host path of a sample file into the UTF-16 form that the description tree
// and the core helpers take.
std::u16string SampleFile(const char* name) {
  return plat::UnmapPath(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/" + name);
}

// Owns what the models under test only borrow: the description and one reference to each core
// helper. The models are locals of the test bodies, so they are gone before TearDown releases the
// helpers.
class SampleModels : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::CDxdTree tree(SampleFile("qvsample.dxd"));
    // The layout and rules files must join the tree before the image is built from it, since the
    // description is made from that image.
    tree.AddDescriptionFile(SampleFile("qvsample_layout.dxdt"));
    tree.AddDescriptionFile(SampleFile("qvsample_rules.dxds"));
    description_ = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    description_->SetSourceFolder(SampleFile("qvsample.dxd"));
    std::string error;
    ps_ = plat::CreatePsCoreHelper(SampleFile("qvsample.ppd"), &error);
    // A failed assertion leaves SetUp at once and GoogleTest skips the test body, but TearDown
    // still runs. That is why TearDown checks both pointers: uni_ is still null if the PPD could
    // not be loaded.
    ASSERT_NE(ps_, nullptr) << error;
    uni_ = plat::CreateUniCoreHelper(SampleFile("qvsample_unidrv.json"), &error);
    ASSERT_NE(uni_, nullptr) << error;
  }
  void TearDown() override {
    if (ps_) ps_->Release();
    if (uni_) uni_->Release();
  }

  // The core keyword each plug-in feature maps onto with `map_key`.
  std::vector<std::pair<std::string, std::string>> Mapped(Qvpf::CDeviceModel_PlugIn& plugin, const char* map_key) {
    std::vector<Qvpf::NodeHandle> nodes;
    EXPECT_EQ(plugin.EnumFeatureNodes(nodes), S_OK);
    std::vector<std::pair<std::string, std::string>> mapped;
    for (const Qvpf::NodeHandle& node : nodes) {
      DWORD type = 0, size = 0;
      const BYTE* data = nullptr;
      // A feature without the map keyword does not answer S_OK and is left out, so the result
      // holds just the mapped features, each paired with its core keyword.
      if (plugin.GetFeatureAttributeOfNode(&node, map_key, &type, &data, &size) == S_OK) {
        mapped.emplace_back(description_->GetNodeValue(&node), qvtest::TextAnswer(data));
      }
    }
    return mapped;
  }
  static std::vector<std::string> CoreFeatures(Qvpf::CDeviceModel& core) {
    const char* const* features = nullptr;
    DWORD count = 0;
    EXPECT_EQ(core.EnumFeatures(&features, &count), S_OK);
    // Copies the names into strings, so the lists can be compared without relying on the model's
    // own array.
    return std::vector<std::string>(features, features + count);
  }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  IPrintCoreHelperPS* ps_ = nullptr;
  IPrintCoreHelperUni* uni_ = nullptr;
};

TEST_F(SampleModels, PlugInModelReadsTheSampleAndItsStrings) {
  // The model is built here from the description alone, with null for its other two arguments;
  // that is enough for reading attributes and fonts.
  Qvpf::CDeviceModel_PlugIn plugin(description_.get(), nullptr, nullptr);
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  // Display names come back as wide text, the default option as narrow text, and ColorDevice as a
  // raw byte, so each answer needs the matching reader.
  ASSERT_EQ(plugin.GetFeatureAttribute("PaperSize", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::WideAnswer(data), u"Paper Size");
  ASSERT_EQ(plugin.GetFeatureAttribute("PaperSize", "DefaultOption", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::TextAnswer(data), "A4");
  ASSERT_EQ(plugin.GetGlobalAttribute("ColorDevice", &type, &data, &size), S_OK);
  EXPECT_EQ(data[0], 1);
  ASSERT_EQ(plugin.GetGlobalAttribute("Product", &type, &data, &size), S_OK);
  EXPECT_EQ(size, 3u);
  ASSERT_EQ(plugin.GetDeviceFontAttribute("QVSans", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(qvtest::WideAnswer(data), u"QV Sans");

  const char* const* fonts = nullptr;
  DWORD count = 0;
  ASSERT_EQ(plugin.EnumDeviceFonts(&fonts, &count), S_OK);
  EXPECT_EQ(count, 3u);
}

// Guards the sample files against drifting apart: a keyword map in the description that names a
// feature the PPD or the Unidrv table does not list would send a setting nowhere.
TEST_F(SampleModels, MappedFeaturesExistInBothCores) {
  Qvpf::CDeviceModel_PlugIn plugin(description_.get(), nullptr, nullptr);
  Qvpf::CDeviceModel_Ppd ppd(ps_);
  Qvpf::CDeviceModel_Gpd gpd(uni_);
  const std::vector<std::string> ppd_features = CoreFeatures(ppd);
  const std::vector<std::string> gpd_features = CoreFeatures(gpd);

  const auto ppd_mapped = Mapped(plugin, "*PPDKeywordMap:");
  const auto gpd_mapped = Mapped(plugin, "*GPDKeywordMap:");
  // Without these two checks the loops below would pass on empty lists and prove nothing.
  EXPECT_FALSE(ppd_mapped.empty());
  EXPECT_FALSE(gpd_mapped.empty());
  for (const auto& [feature, core] : ppd_mapped) {
    // The name printed on failure is the plug-in feature, which is where the wrong map entry has
    // to be looked for.
    EXPECT_NE(std::find(ppd_features.begin(), ppd_features.end(), core), ppd_features.end()) << feature;
  }
  for (const auto& [feature, core] : gpd_mapped) {
    EXPECT_NE(std::find(gpd_features.begin(), gpd_features.end(), core), gpd_features.end()) << feature;
  }
  // Mapped features keep their values in the core driver, not in a store.
  EXPECT_EQ(plugin.QueryStoreFeature(Qvpf::SettingsStore::DevmodeMust, "PaperSize"), Qvpf::kStoreFeatureAbsent);
}

TEST_F(SampleModels, ContainerOfThePostScriptVariant) {
  Qvpf::CDeviceModelContainer container;
  // These bytes back the public model created below, so the vector must stay alive and keep its
  // size while the container's models are in use.
  std::vector<BYTE> devmode = plat::CoreHelperControlOf(ps_)->MakeDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  // Landscape is set before the model is created and read back through the container below, which
  // shows that the public model works on this very block.
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  container.CreatePublicModel(dm);
  container.CreatePpdModel(ps_);
  ASSERT_EQ(container.CreatePlugInModel(description_.get(), nullptr, nullptr), S_OK);
  // The container was given a PPD model, so it must not report the GPD variant, although both
  // kinds share the slot kModelGpdPpd.
  EXPECT_FALSE(container.IsGpd());

  const char* option = nullptr;
  ASSERT_EQ(container.GetModel(Qvpf::kModelPublic)->GetOption("Orientation", &option), S_OK);
  EXPECT_STREQ(option, "Landscape");
  ASSERT_EQ(container.GetModel(Qvpf::kModelGpdPpd)->GetOption("PageSize", &option), S_OK);
  EXPECT_STREQ(option, "A4");

  // The cast is unchecked. It holds because CreatePpdModel filled this slot; GetModel returns the
  // general model type, which is cast here to reach GetDocumentFeatureNames.
  auto* ppd = static_cast<Qvpf::CDeviceModel_GpdPpd*>(container.GetModel(Qvpf::kModelGpdPpd));
  std::vector<std::string> names;
  ASSERT_TRUE(ppd->GetDocumentFeatureNames(names));
  // Orientation, answered by the public model above, must not show up among the core's document
  // features as well, while PageSize must be listed exactly once.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Orientation"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "PageSize"), 1);
}

}  // namespace
