// The device-model manager over the sample printer: its description with its
// string library, and either of its cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "features/feature_plugin.h"
#include "platform/paths.h"
#include "support/forms_printer_util.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::Listed;
using qvtest::OptionOf;
using qvtest::OptionsOf;
using Strings = std::vector<std::string>;

// Joins the source directory and the sample folder into a host path, which UnmapPath then turns
// into the UTF-16 form the loaders here take.
std::u16string SampleFile(const char* name) {
  return plat::UnmapPath(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/" + name);
}

// The parameter picks the core under the manager: true runs a test over the PPD core, false over
// the Unidrv one, so a TEST_P here runs twice against the same sample description.
class SampleManager : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The sample printer is installed, so that its paper sizes meet the
    // spooler's forms.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    printer_ = qvtest::InstallSamplePrinter();
    manager_.SetPrinterHandle(printer_);
    Qvpf::CDxdTree tree(SampleFile("qvsample.dxd"));
    tree.AddDescriptionFile(SampleFile("qvsample_layout.dxdt"));
    tree.AddDescriptionFile(SampleFile("qvsample_rules.dxds"));
    // The fixture owns the description and the manager gets only a raw pointer to it, so the
    // object has to live as long as manager_ uses it.
    description_ = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    description_->SetSourceFolder(SampleFile("qvsample.dxd"));
    std::string error;
    if (PostScript()) {
      ps_ = plat::CreatePsCoreHelper(SampleFile("qvsample.ppd"), &error);
      ASSERT_NE(ps_, nullptr) << error;
      manager_.SetPsCoreHelper(ps_);
    } else {
      uni_ = plat::CreateUniCoreHelper(SampleFile("qvsample_unidrv.json"), &error);
      ASSERT_NE(uni_, nullptr) << error;
      manager_.SetUniCoreHelper(uni_);
    }
    manager_.SetDescription(description_.get());
    // Initialize comes last because it builds the feature objects from what the setters handed
    // over; it fails when the description or the core helper is still missing.
    ASSERT_EQ(manager_.Initialize(true), S_OK);
  }
  void TearDown() override {
    // SetUp creates just one of the two cores and may stop early at an ASSERT, so these pointers
    // and the printer handle can still be null here.
    if (ps_) ps_->Release();
    if (uni_) uni_->Release();
    if (printer_) ClosePrinter(printer_);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }
  bool PostScript() const { return GetParam(); }

  // Members are destroyed in reverse order: manager_, declared last, goes before the description_
  // it points to. Keep that order.
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  IPrintCoreHelperPS* ps_ = nullptr;
  IPrintCoreHelperUni* uni_ = nullptr;
  HANDLE printer_ = nullptr;
  Qvpf::CDeviceModelMgr manager_;
};

TEST_P(SampleManager, EveryListedFeatureAnswers) {
  const Strings listed = Listed(manager_);
  ASSERT_GT(listed.size(), 25u);
  // A set drops duplicates, so equal sizes prove that no keyword is listed twice.
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size()) << "a keyword twice";
  EXPECT_EQ(listed.front(), "RESDLL");  // the description's own resource list is a feature like any other
  EXPECT_EQ(listed.end(),
            std::find_if(listed.begin(), listed.end(), [](const std::string& k) { return !k.empty() && k[0] == '%'; }));
  for (const std::string& keyword : listed) {
    // The Unidrv core names none of its features.
    const bool core_feature = manager_.FindFeature(keyword)->GetModelKind() == 1;
    std::u16string name;
    // Model kind 1 marks a feature that comes from the core. The call must succeed except for a
    // core feature over Unidrv: PostScript gives true for both kinds, Unidrv gives true only for
    // described features.
    EXPECT_EQ(manager_.GetFeatureDisplayNameW(keyword, name), PostScript() || !core_feature) << keyword;
    const int input = manager_.GetInputType(keyword.c_str());
    // Integer and text features take free input and may have an empty option list; the other input
    // types must offer at least one option.
    if (input != Qvpf::kInputTypeInteger && input != Qvpf::kInputTypeText) {
      EXPECT_FALSE(OptionsOf(manager_, keyword).empty()) << keyword;
    }
    if (keyword == "RESDLL") continue;  // RESDLL lists libraries, it holds no value
    std::string option;
    EXPECT_EQ(manager_.GetOptionString(keyword, option), S_OK) << keyword;
  }
}

TEST_P(SampleManager, PaperSizeMapsOntoTheCore) {
  // The cast succeeds only when the description's object answers for PaperSize. That object
  // carries the mapped core keyword, which differs between the cores.
  auto* paper = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager_.FindFeature("PaperSize"));
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->GetCoreKeyword(), PostScript() ? "PageSize" : "PaperSize");
  EXPECT_EQ(OptionOf(manager_, "PaperSize"), "A4");
  const Strings options = OptionsOf(manager_, "PaperSize");
  EXPECT_EQ(options.size(), 15u);
  EXPECT_EQ(options.front(), "Letter");
  DWORD result = 0;
  ASSERT_EQ(manager_.SetOption("PaperSize", "Env10", &result), S_OK);
  EXPECT_EQ(OptionOf(manager_, "PaperSize"), "Env10");
  // Both arms of the conditional need one type, so the PostScript pointer is cast to IUnknown and
  // the Unidrv one converts to it.
  plat::CoreHelperControl& core = *plat::CoreHelperControlOf(ps_ ? static_cast<IUnknown*>(ps_) : uni_);
  // The null devmode asks for the core's own current option. The plug-in option Env10 arrives
  // there under the core's name, ENV_10 on Unidrv.
  EXPECT_EQ(core.CurrentOption(nullptr, 0, PostScript() ? "PageSize" : "PaperSize"), PostScript() ? "Env10" : "ENV_10");

  std::u16string name;
  ASSERT_TRUE(manager_.GetFeatureDisplayNameW("PaperSize", name));
  EXPECT_EQ(name, u"Paper Size");
  ASSERT_TRUE(manager_.GetOptionDisplayNameW("PaperSize", "B4", name, 0));
  EXPECT_EQ(name, u"B4 (JIS)");
  EXPECT_EQ(manager_.GetInputType("CustomPageWidth"), Qvpf::kInputTypeInteger);
  EXPECT_EQ(OptionOf(manager_, "PluginType"), PostScript() ? "PScript" : "UniDrv");
}

TEST_P(SampleManager, CoreOnlyFeatures) {
  const Strings listed = Listed(manager_);
  const auto listed_has = [&](const char* k) { return std::find(listed.begin(), listed.end(), k) != listed.end(); };
  if (PostScript()) {
    // Installable options of the PPD that the description does not describe.
    EXPECT_TRUE(listed_has("InstalledMemory"));
    EXPECT_EQ(manager_.GetFeatureType("InstalledMemory"), Qvpf::kFeatureTypePrinter);
    EXPECT_FALSE(listed_has("PageSize"));    // listed under PaperSize
    EXPECT_FALSE(listed_has("PageRegion"));  // not a feature of the core's list
    // A keyword with a leading percent sign is not listed, yet the PostScript core still answers
    // for it through the manager's fallback.
    EXPECT_EQ(OptionOf(manager_, "%PageOrder"), "FrontToBack");
  } else {
    EXPECT_TRUE(listed_has("ColorMode"));
    EXPECT_FALSE(listed_has("MediaType"));  // listed under PaperType
    EXPECT_EQ(OptionOf(manager_, "ColorMode"), "Color");
  }
}

// The generator turns the bool into a readable suffix, so a failure names the core it ran on, not
// an index.
INSTANTIATE_TEST_SUITE_P(Cores, SampleManager, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& core) {
                           return core.param ? std::string("PostScript") : std::string("Unidrv");
                         });

}  // namespace
