// Whole job headers of the sample printer, one per PDL kind, against golden
// files: every command of the header over the sample's description and its
// constraint macros.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/dxd_tree.h"
#include "jobheader/pjl_maker.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/timeapi.h"
#include "settings/data_mgr.h"
#include "support/forms_printer_util.h"

namespace Qvpf {
namespace {

std::u16string SampleFile(const char* name) {
  return plat::UnmapPath(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/" + name);
}

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = 24;
    now.wHour = 18;
    now.wMinute = 30;
    now.wSecond = 5;
    plat::SetFixedClock(now);
    CDXDSingleton::GetInstance()->Reset();
    printer_ = qvtest::InstallSamplePrinter();
    manager_.SetPrinterHandle(printer_);
    CDxdTree tree(SampleFile("qvsample.dxd"));
    tree.AddDescriptionFile(SampleFile("qvsample_layout.dxdt"));
    tree.AddDescriptionFile(SampleFile("qvsample_rules.dxds"));
    description_ = std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDescriptionImage(tree));
    description_->SetSourceFolder(SampleFile("qvsample.dxd"));
    std::string error;
    uni_ = plat::CreateUniCoreHelper(SampleFile("qvsample_unidrv.json"), &error);
    ASSERT_NE(uni_, nullptr) << error;
    manager_.SetUniCoreHelper(uni_);
    manager_.SetDescription(description_.get());
    ASSERT_EQ(manager_.Initialize(true), S_OK);
    info_.SetDeviceModel(&manager_);
    info_.SetString(kJoiJobType, "NormalPrint");
    info_.SetString(kJoiDocumentName, "Quarterly Report");
    info_.SetString(kJoiUserName, "ann");
  }
  void TearDown() override {
    if (uni_) uni_->Release();
    if (printer_) ClosePrinter(printer_);
    CDXDSingleton::GetInstance()->Reset();
  }
  void Set(const std::vector<std::pair<std::string, std::string>>& options) {
    for (const auto& [feature, option] : options) {
      ASSERT_EQ(manager_.SetOptionString(feature, option), S_OK) << feature << "=" << option;
    }
  }
  // Makes the rules of the description act on the choices of Choose.
  void UseRules() {
    rules_ = CCstHandler::Create(description_.get(), &manager_);
    data_.SetDeviceModelMgr(&manager_);
    data_.SetConstraintHandler(rules_.get());
  }
  // A choice as a sheet's list makes it, through the constraint engine.
  bool Choose(const char* feature, const char* option) {
    return data_.ChangeOptionWithConstraints(feature, option, rules_.get(), nullptr);
  }
  std::string Header() {
    CPJLMaker maker(&manager_, &info_);
    std::string out;
    EXPECT_TRUE(maker.MakeHeader(out));
    return out;
  }

  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  IPrintCoreHelperUni* uni_ = nullptr;
  HANDLE printer_ = nullptr;
  CDeviceModelMgr manager_;
  CJobOwnerInfo info_;
  std::unique_ptr<CCstHandler> rules_;
  CDataMgr data_;
};

TEST_F(SampleHeader, PostScript) {
  Set({{"PDLKind", "PS"},
       {"OutputColor", "Gray"},
       {"Duplex", "DuplexLongEdge"},
       {"MultipleUp", "2Up"},
       {"Orientation", "Portrait"},
       {"StapleInMenu", "Staple2"},
       {"2Staple", "P_T_L_R"},
       {"PunchHoleInMenu", "CoilPunch"},
       {"PaperType", "Thick1"},
       {"InputBin", "Tray2"}});
  EXPECT_EQ(Header(), Golden("sample_header_ps.txt"));
}

TEST_F(SampleHeader, Pcl) {
  Set({{"PDLKind", "PCL"},
       {"pfsst_ImagerType", "Kestor"},
       {"ImageType", "Photo"},
       {"PaperType", "Recycled"},
       {"InputBin", "Tray3"},
       {"OutputBin", "SideTray"},
       {"Duplex", "DuplexShortEdge"},
       {"StapleInMenu", "Staple1"},
       {"1Staple", "P_TR_L_BR"},
       {"PunchHoleInMenu", "2Hole"},
       {"2Staple", "P_L_L_T"},
       {"Finisher", "Light"},
       {"PJLOutputBin", "SIDETRAY"},
       {"PageOrder", "BackToFront"},
       {"SeparatorOptions", "Printed"},
       {"OHPPaperTray", "Bypass"},
       {"PaperColor", "Blue"},
       {"SubstituteTray", "EqualLarger"}});
  EXPECT_EQ(Header(), Golden("sample_header_pcl.txt"));
}

TEST_F(SampleHeader, Plw) {
  Set({{"PDLKind", "PLW"},
       {"pfsst_ImagerType", "ZERO"},
       {"ImageType", "Presentation"},
       {"OutputColor", "Auto"},
       {"LumefoldPrint", "On"},
       {"PrintAsGray", "On"},
       {"BypassPaperType", "EnvelopeBackside"},
       {"InputBin", "Bypass"},
       {"PaperType", "Plain"},
       {"PageLayout", "Booklet"},
       {"BookletFinishing", "FoldAndStaple"},
       {"Divide", "AutoSubsets"},
       {"OutputOption", "FaceDown"},
       {"PJLCollate", "Off"},
       {"SkipBlankPages", "On"},
       {"TonerSave", "On"}});
  EXPECT_EQ(Header(), Golden("sample_header_plw.txt"));
}

// The staple chosen on the finishing tab (through the constraint engine, as
// the tab's list sets it) is the staple line of the job.
TEST_F(SampleHeader, TheStaplingChoiceIsTheJobsStaple) {
  Set({{"PDLKind", "PCL"}, {"FinisherType", "FinisherWren"}, {"Orientation", "Portrait"}});
  UseRules();
  const struct {
    const char* stapling;
    const char* line;
  } rows[] = {{"TopLeft", "@PJL SET STAPLE=TOPLEFT"},
              {"TopRight", "@PJL SET STAPLE=TOPRIGHT"},
              {"DualLeft", "@PJL SET STAPLE=LEFTDUAL"},
              {"DualTop", "@PJL SET STAPLE=TOPDUAL"},
              {"Off", "@PJL SET STAPLE=NONE"}};
  for (const auto& row : rows) {
    ASSERT_TRUE(Choose("Stapling", row.stapling)) << row.stapling;
    const std::string header = Header();
    EXPECT_NE(header.find(std::string(row.line) + "\n"), std::string::npos) << row.stapling << "\n" << header;
  }
}

// The finisher chosen on the device sheet is the finisher model the job
// header's finisher switch and the output-bin check read: a finishing choice
// switches the finisher on, and a stapled job on the office finisher goes to
// the finisher's tray, whose bin word the job names when it starts.
TEST_F(SampleHeader, TheInstalledFinisherFinishesTheJobInItsTray) {
  Set({{"PDLKind", "PCL"}, {"Orientation", "Portrait"}});
  UseRules();
  const struct {
    const char* finisher_type;
    const char* stapling;
    const char* finisher;  // the model the finisher choice brings
    const char* finish;
    const char* bin;
  } rows[] = {
      {"None", "Off", "None", "@PJL SET FINISH=NONE", "@PJL SET OUTBIN=MAINTRAY"},
      // Installed but nothing to finish: no offset and no fold by default.
      {"LightFinisher", "Off", "Light", "@PJL SET FINISH=NONE", "@PJL SET OUTBIN=MAINTRAY"},
      {"LightFinisher", "TopLeft", "Light", "@PJL SET FINISH=ON", "@PJL SET OUTBIN=OUTBIN1"},
      // A finisher model the output-bin check does not list keeps the centre
      // tray.
      {"FinisherWren", "DualLeft", "WrenFinisher", "@PJL SET FINISH=ON", "@PJL SET OUTBIN=MAINTRAY"},
      {"None", "Off", "None", "@PJL SET FINISH=NONE", "@PJL SET OUTBIN=MAINTRAY"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.finisher_type) + " " + row.stapling);
    ASSERT_TRUE(Choose("FinisherType", row.finisher_type));
    std::string finisher;
    ASSERT_EQ(manager_.GetOptionString("Finisher", finisher), S_OK);
    EXPECT_EQ(finisher, row.finisher);
    ASSERT_TRUE(Choose("Stapling", row.stapling));
    // What the job's start applies: the output-bin check, then the rules of
    // the print start.
    CFinalSolutionsInfo solutions;
    ASSERT_TRUE(manager_.CollectFinalSolutions(solutions));
    manager_.ApplySolutionSettings(solutions);
    const std::string header = Header();
    EXPECT_NE(header.find(std::string(row.finish) + "\n"), std::string::npos) << header;
    EXPECT_NE(header.find(std::string(row.bin) + "\n"), std::string::npos) << header;
  }
}

}  // namespace
}  // namespace Qvpf
