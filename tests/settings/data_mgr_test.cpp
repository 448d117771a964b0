// The data manager over a device-model manager, a constraint handler and a
// layout handler, and the rule helpers that ask through it.
#include "settings/data_mgr.h"

#include <gtest/gtest.h>

#include <list>
#include <stdexcept>

#include "constraints/cst_handler.h"
#include "devmodel/layout_handler.h"
#include "settings/rule_helpers.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::OptionOf;
using qvtest::StoredFeature;
using Names = std::list<std::string>;
using Strings = std::vector<std::string>;

// Size offers A4 only while Mode is Narrow.  TAB_Main names Mode itself and
// holds a group with a radio button, a combo box with a switch and a check
// box; CMB_Loop is an item named like the tab it lies in.
std::string Description() {
  return StoredFeature("Mode", "OEMDM_MUST", {"Wide", "Narrow"}) + StoredFeature("Size", "OEMDM_MUST", {"A4", "A3"}) +
         StoredFeature("Tray", "OEMDM_MUST", {"Auto", "Tray1"}) +
         StoredFeature("Cover", "OEMDM_MUST", {"None", "Front"}) +
         StoredFeature("Stapling", "OEMDM_MUST", {"None", "TopLeft"}) +
         StoredFeature("Punch", "OEMDM_MUST", {"Off", "On"}) +
         "*ConstraintMacro: CM_Size\n{\n  *Switch: Mode\n  {\n    *Case: Narrow\n    {\n      *Return: A4\n    }\n"
         "  }\n  *Return: LIST(A4, A3)\n}\n"
         "*Tab: TAB_Main\n{\n"
         "  *Feature: Mode\n"
         "  *CheckBox: CHK_Punch\n  {\n    *Feature: Punch\n  }\n"
         "  *ComboBox: CMB_Tray\n  {\n"
         "    *Switch: Mode\n    {\n      *Case: Narrow\n      {\n        *Feature: Tray\n      }\n"
         "      *Default:\n      {\n        *Feature: Cover\n      }\n    }\n"
         "  }\n"
         "  *RadioButtonsWithGroup: RBG_Size\n  {\n"
         "    *RadioButton: RAD_Size\n    {\n      *Feature: Size\n    }\n"
         "  }\n"
         "}\n"
         "*Tab: TAB_Other\n{\n  *ComboBox: CMB_Stapling\n  {\n    *Feature: Stapling\n  }\n}\n"
         "*Tab: TAB_Loop\n{\n  *StaticTextWithGroup: TAB_Loop\n  {\n"
         "    *ComboBox: CMB_Loop\n    {\n      *Feature: Stapling\n    }\n  }\n}\n";
}

class DataMgr : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = qvtest::ManagerSetup::Uni(Description());
    layout_.Initialize(setup_->description.get(), setup_->manager.get());
    handler_ = std::make_unique<qvtest::ScriptedCstHandler>(setup_->description.get(), setup_->manager.get());
    data_ = std::make_unique<Qvpf::CDataMgr>(setup_->manager.get(), handler_.get(), &layout_);
  }
  Qvpf::CDeviceModelMgr& manager() { return *setup_->manager; }
  void Set(const char* feature, const char* option) { ASSERT_EQ(manager().SetOptionString(feature, option), S_OK); }

  std::unique_ptr<qvtest::ManagerSetup> setup_;
  Qvpf::CLayoutHandler layout_;
  std::unique_ptr<qvtest::ScriptedCstHandler> handler_;
  std::unique_ptr<Qvpf::CDataMgr> data_;
};

TEST_F(DataMgr, ForwardsToItsCollaborators) {
  std::string option = "untouched";
  EXPECT_EQ(data_->GetCurrentOption("NoSuchFeature", option), E_FAIL);
  EXPECT_EQ(option, "untouched");
  EXPECT_EQ(data_->SetCurrentOption("Size", "A3"), S_OK);
  EXPECT_EQ(data_->GetCurrentOption("Size", option), S_OK);
  EXPECT_EQ(option, "A3");
  Strings options;
  EXPECT_EQ(data_->GetOptionNames("Size", options, 0), S_OK);
  EXPECT_EQ(options, (Strings{"A4", "A3"}));
  Strings values;
  EXPECT_EQ(data_->GetFeatureAttribute("Tray", "DefaultOption", values), S_OK);
  EXPECT_EQ(values, Strings{"Auto"});
  Names features;
  EXPECT_TRUE(data_->CollectLayoutFeatures("CMB_Tray", features, 0));
  EXPECT_EQ(features, (Names{"Cover", "Tray"}));
  Names items;
  EXPECT_TRUE(data_->EnumLayout("TAB_Main", items, false));
  EXPECT_EQ(items, (Names{"RBG_Size", "CMB_Tray", "CHK_Punch"}));
  items.clear();
  EXPECT_TRUE(data_->EnumLayout("TAB_Main", items, true));
  EXPECT_EQ(items, (Names{"CHK_Punch", "CMB_Tray", "RBG_Size"}));
  EXPECT_THROW(data_->EnumLayout("Size", items, false), std::invalid_argument);
  handler_->option_states["Size"] = {{"A3", Qvpf::kConstraintMarked}};
  Qvpf::CCstOptionsInfo info;
  EXPECT_TRUE(data_->GetOptionsInfo(nullptr, 0, "Size", info));
  ASSERT_EQ(info.GetList().size(), 1u);
  EXPECT_EQ(info.GetList()[0].option, "A3");
  std::string value;
  EXPECT_EQ(data_->GetGlobalAttributeString("*NoSuchKeyword:", value),
            manager().GetGlobalAttributeString("*NoSuchKeyword:", value));
}

TEST_F(DataMgr, AnOperationWithoutItsCollaboratorFails) {
  Qvpf::CDataMgr empty;
  std::string text;
  Strings list;
  Names names;
  Qvpf::CCstOptionsInfo info;
  EXPECT_EQ(empty.GetCurrentOption("Size", text), E_FAIL);
  EXPECT_EQ(empty.SetCurrentOption("Size", "A3"), E_FAIL);
  EXPECT_EQ(empty.GetGlobalAttributeString("*ModelName:", text), E_FAIL);
  EXPECT_EQ(empty.GetOptionNames("Size", list, 0), E_FAIL);
  EXPECT_EQ(empty.GetFeatureAttribute("Size", "DefaultOption", list), E_FAIL);
  EXPECT_FALSE(empty.CollectLayoutFeatures("TAB_Main", names, 0));
  EXPECT_FALSE(empty.EnumLayout("TAB_Main", names, false));
  EXPECT_FALSE(empty.GetOptionsInfo(nullptr, 0, "Size", info));
  empty.SetDeviceModelMgr(setup_->manager.get());
  empty.SetLayoutHandler(&layout_);
  empty.SetConstraintHandler(handler_.get());
  EXPECT_EQ(empty.GetDeviceModelMgr(), setup_->manager.get());
  EXPECT_EQ(empty.GetLayoutHandler(), &layout_);
  EXPECT_EQ(empty.GetConstraintHandler(), handler_.get());
  EXPECT_EQ(empty.GetCurrentOption("Size", text), S_OK);
  EXPECT_EQ(text, "A4");
}

TEST_F(DataMgr, CurrentOptionListedAmongTheOffered) {
  // A feature filters its options once, on the first question.
  Set("Size", "A3");
  Set("Mode", "Narrow");
  EXPECT_FALSE(Qvpf::IsCurrentOptionListed(data_.get(), "Size"));
  Set("Tray", "Tray1");
  EXPECT_TRUE(Qvpf::IsCurrentOptionListed(data_.get(), "Tray"));
  EXPECT_TRUE(Qvpf::IsCurrentOptionListed(data_.get(), "Mode"));
  // An unreadable current option is empty, which no list holds.
  EXPECT_FALSE(Qvpf::IsCurrentOptionListed(data_.get(), "NoSuchFeature"));
  EXPECT_FALSE(Qvpf::IsCurrentOptionListed(nullptr, "Size"));
}

TEST_F(DataMgr, CurrentOptionMarkedByAConstraint) {
  handler_->option_states["Size"] = {{"A4", Qvpf::kConstraintMarked}, {"A3", 6}};
  EXPECT_TRUE(Qvpf::IsCurrentOptionMarkedByConstraint(data_.get(), "Size"));
  EXPECT_TRUE(Qvpf::IsOptionMarkedByConstraint(data_.get(), "Size", "A4"));
  EXPECT_FALSE(Qvpf::IsOptionMarkedByConstraint(data_.get(), "Size", "A3"));
  Set("Size", "A3");
  EXPECT_FALSE(Qvpf::IsCurrentOptionMarkedByConstraint(data_.get(), "Size"));
  EXPECT_FALSE(Qvpf::IsCurrentOptionMarkedByConstraint(data_.get(), "Tray"));
  // No current option, no question to the rules.
  handler_->asked_options.clear();
  EXPECT_FALSE(Qvpf::IsCurrentOptionMarkedByConstraint(data_.get(), "NoSuchFeature"));
  EXPECT_TRUE(handler_->asked_options.empty());
  Qvpf::CDataMgr without_rules(setup_->manager.get(), nullptr, &layout_);
  EXPECT_FALSE(Qvpf::IsOptionMarkedByConstraint(&without_rules, "Size", "A3"));
}

TEST_F(DataMgr, DefaultsBelowALayoutItemWhateverTheCurrentOptions) {
  Set("Size", "A3");
  Set("Tray", "Tray1");
  Set("Cover", "Front");
  Set("Punch", "On");
  Set("Stapling", "TopLeft");
  Set("Mode", "Narrow");
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "TAB_Main"));
  // Every feature of every item below the tab, both branches of the switch
  // included; not Mode, which the tab names itself, nor the other tab's.
  EXPECT_EQ(OptionOf(manager(), "Size"), "A4");
  EXPECT_EQ(OptionOf(manager(), "Tray"), "Auto");
  EXPECT_EQ(OptionOf(manager(), "Cover"), "None");
  EXPECT_EQ(OptionOf(manager(), "Punch"), "Off");
  EXPECT_EQ(OptionOf(manager(), "Mode"), "Narrow");
  EXPECT_EQ(OptionOf(manager(), "Stapling"), "TopLeft");
  // Below a control there is nothing; a name that is no layout element has
  // nothing below it.
  Set("Size", "A3");
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "RAD_Size"));
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "Size"));
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(nullptr, "TAB_Main"));
  EXPECT_EQ(OptionOf(manager(), "Size"), "A3");
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "RBG_Size"));
  EXPECT_EQ(OptionOf(manager(), "Size"), "A4");
}

TEST_F(DataMgr, AnItemNamedLikeAnElementItLiesInEndsTheWalk) {
  // The name stands for the tab in the layout's index, so the group and its
  // combo box cannot be reached; the walk ends instead of going round.
  Set("Stapling", "TopLeft");
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "TAB_Loop"));
  EXPECT_EQ(OptionOf(manager(), "Stapling"), "TopLeft");
}

TEST_F(DataMgr, DefaultOptionOfOneFeature) {
  Set("Tray", "Tray1");
  EXPECT_TRUE(Qvpf::ApplyDefaultOption(data_.get(), "Tray"));
  EXPECT_EQ(OptionOf(manager(), "Tray"), "Auto");
  EXPECT_FALSE(Qvpf::ApplyDefaultOption(data_.get(), "NoSuchFeature"));
  EXPECT_FALSE(Qvpf::ApplyDefaultOption(nullptr, "Tray"));
}

}  // namespace
