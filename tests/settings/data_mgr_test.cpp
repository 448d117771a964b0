// The data manager over a device-model manager, a constraint handler and a
// layout handler, and the rule helpers that ask through it.
#include "settings/data_mgr.h"

#include <gtest/gtest.h>

#include <functional>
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
  // The first option of each feature is its default in these tests. CM_Size returns at the first
  // "*Return:" it reaches: A4 when Mode is Narrow, otherwise LIST(A4, A3).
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

// Puts a real manager and a real layout handler next to a scripted constraint handler, whose
// answers a test sets and whose questions it can read back. The data manager under test only
// connects the three.
class DataMgr : public ::testing::Test {
 protected:
  // The layout handler and the constraint handler both work on the description and manager of
  // setup_, so setup_ comes first; the data manager takes pointers to all of them and comes last.
  void SetUp() override {
    setup_ = qvtest::ManagerSetup::Uni(Description());
    layout_.Initialize(setup_->description.get(), setup_->manager.get());
    handler_ = std::make_unique<qvtest::ScriptedCstHandler>(setup_->description.get(), setup_->manager.get());
    data_ = std::make_unique<Qvpf::CDataMgr>(setup_->manager.get(), handler_.get(), &layout_);
  }
  Qvpf::CDeviceModelMgr& manager() { return *setup_->manager; }
  // Writes to the manager directly, past the data manager. A failed ASSERT here leaves only this
  // helper, and the calling test goes on with the failure recorded.
  void Set(const char* feature, const char* option) { ASSERT_EQ(manager().SetOptionString(feature, option), S_OK); }

  // Members are destroyed in reverse order, so data_ goes before the handler, the layout and the
  // manager it points to. Keep this order when adding members.
  std::unique_ptr<qvtest::ManagerSetup> setup_;
  Qvpf::CLayoutHandler layout_;
  std::unique_ptr<qvtest::ScriptedCstHandler> handler_;
  std::unique_ptr<Qvpf::CDataMgr> data_;
};

TEST_F(DataMgr, ForwardsToItsCollaborators) {
  // The preset text shows that a failed read leaves the caller's string as it was.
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
  // The features of both switch branches are collected, although Mode is Wide and only Cover
  // applies. They arrive in the reverse of their order in the description.
  EXPECT_TRUE(data_->CollectLayoutFeatures("CMB_Tray", features, 0));
  EXPECT_EQ(features, (Names{"Cover", "Tray"}));
  Names items;
  // Only the direct children are listed, so RAD_Size inside the group is absent. With false the
  // last child comes first; with true they follow the description.
  EXPECT_TRUE(data_->EnumLayout("TAB_Main", items, false));
  EXPECT_EQ(items, (Names{"RBG_Size", "CMB_Tray", "CHK_Punch"}));
  items.clear();
  EXPECT_TRUE(data_->EnumLayout("TAB_Main", items, true));
  EXPECT_EQ(items, (Names{"CHK_Punch", "CMB_Tray", "RBG_Size"}));
  // Size is a feature and not a layout element. That is an exception, not a false result, so
  // callers that may pass such a name have to be ready for it.
  EXPECT_THROW(data_->EnumLayout("Size", items, false), std::invalid_argument);
  // The script names one of the two options of Size, so a list of exactly one entry shows that the
  // answer comes from the handler.
  handler_->option_states["Size"] = {{"A3", Qvpf::kConstraintMarked}};
  Qvpf::CCstOptionsInfo info;
  EXPECT_TRUE(data_->GetOptionsInfo(nullptr, 0, "Size", info));
  ASSERT_EQ(info.GetList().size(), 1u);
  EXPECT_EQ(info.GetList()[0].option, "A3");
  // Compared with the manager's own answer, so the test fixes the forwarding and not a particular
  // error code.
  std::string value;
  EXPECT_EQ(data_->GetGlobalAttributeString("*NoSuchKeyword:", value),
            manager().GetGlobalAttributeString("*NoSuchKeyword:", value));
}

TEST_F(DataMgr, ForwardsTheOtherReadsUnchanged) {
  // A3 is not the default, so the reads below cannot pass by returning the default.
  Set("Size", "A3");
  std::u16string wide;
  EXPECT_EQ(data_->GetCurrentOptionW("Size", wide), S_OK);
  EXPECT_EQ(wide, u"A3");
  EXPECT_EQ(data_->HasOptionString("Size", "A3"), 1u);
  // Size has the options A4 and A3, hence 2 for B5. A result other than zero therefore does not
  // mean that the option exists.
  EXPECT_EQ(data_->HasOption("Size", "B5"), 2u);  // the option count: not among them
  EXPECT_EQ(data_->GetFeatureType("Size"), manager().GetFeatureType("Size"));
  EXPECT_EQ(data_->GetFeatureInputType("Size"), manager().GetInputTypeString("Size"));
  auto settings = data_->GetCurrentSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->at("Size"), "A3");
  std::string feature;
  EXPECT_TRUE(data_->GetLayoutFeature("RAD_Size", feature));
  EXPECT_EQ(feature, "Size");
  EXPECT_EQ(data_->GetLayoutLevel("RAD_Size"), layout_.GetLayoutLevel("RAD_Size"));
  EXPECT_EQ(data_->GetLayoutTypeID("TAB_Main"), layout_.GetLayoutTypeID("TAB_Main"));
  Names tabs;
  // Gives the same features in the same order as CollectLayoutFeatures, again from both branches
  // of the switch.
  EXPECT_EQ(data_->GetLayoutFeatures("CMB_Tray", tabs), true);
  EXPECT_EQ(tabs, (Names{"Cover", "Tray"}));
  handler_->kinds["Size"] = Qvpf::kConstraintDimout;
  EXPECT_EQ(data_->GetConstraintKind("Size"), Qvpf::kConstraintDimout);
  data_->RefreshFeaturesInfo();
  // The scripted handler counts refreshes; exactly one shows that the call is passed on once.
  EXPECT_EQ(handler_->refreshes, 1);
  Strings results;
  // Mode is still at its default, Wide, so no case matches and the macro falls through to its last
  // return with both sizes.
  EXPECT_TRUE(data_->EvaluateMacro("@CM_Size", "Size", results));
  EXPECT_EQ(results, (Strings{"A4", "A3"}));
  // The final search runs on the data manager's handler.
  handler_->print_start = {{"Tray", "Tray1"}};
  Qvpf::CFinalSolutionsInfo solutions;
  // The search starts from the pair "Printing" and "START", which is no feature of the
  // description. The scripted handler records the request and answers with the options in
  // print_start.
  EXPECT_TRUE(data_->FindFinalSolutions(nullptr, 0, "Printing", "START", solutions));
  ASSERT_EQ(handler_->requests.size(), 1u);
  EXPECT_EQ(handler_->requests[0].feature, "Printing");
  EXPECT_TRUE(solutions.Contains("Tray", "Tray1"));
}

// Each kind of operation has its own way to fail without a collaborator: E_FAIL, false, a null
// pointer, zero or an empty string. None of the calls may throw or use the missing object.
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
  // Without a layout handler the result is false; the exception for an unknown name needs a
  // handler that can look it up.
  EXPECT_FALSE(empty.EnumLayout("TAB_Main", names, false));
  EXPECT_FALSE(empty.GetOptionsInfo(nullptr, 0, "Size", info));
  std::u16string wide;
  int number = 0;
  DWORD result = 0;
  Qvpf::CWhyCstInfo why;
  Qvpf::CFinalSolutionsInfo solutions;
  EXPECT_EQ(empty.GetCurrentOptionW("Size", wide), E_FAIL);
  EXPECT_EQ(empty.GetCurrentOptionInt("Size", number), E_FAIL);
  EXPECT_EQ(empty.SetOption("Size", "A3", &result), E_FAIL);
  EXPECT_EQ(empty.GetOptionAttribute("Size", "A3", "*Icon:", list), E_FAIL);
  EXPECT_EQ(empty.GetFeatureAttribute("Size", "*Bitmap:", list), E_FAIL);
  EXPECT_EQ(empty.GetCurrentSettings(), nullptr);
  EXPECT_EQ(empty.GetPrinterHandle(), nullptr);
  EXPECT_FALSE(empty.GetLoadMark());
  EXPECT_EQ(empty.HasOptionString("Size", "A3"), 0u);
  EXPECT_FALSE(empty.GetLayoutFeature("RAD_Size", text));
  EXPECT_EQ(empty.GetLayoutAttrID("RAD_Size", "*HelpTopic:"), "");
  EXPECT_FALSE(empty.CheckChangeAndClear(nullptr, 0, "Size", "A3", why));
  EXPECT_FALSE(empty.FindFinalSolutions(nullptr, 0, "Size", "A3", solutions));
  // Without rules a feature counts as unconstrained, which is the one answer here that does not
  // look like a failure.
  EXPECT_EQ(empty.GetConstraintKind("Size"), Qvpf::kConstraintNone);
  EXPECT_FALSE(empty.GetString(4011, wide));
  EXPECT_FALSE(empty.LoadResourceString(u"qvtest_str.dll", 4011, wide));
  EXPECT_EQ(empty.FindResourceModule(u"qvtest_str.dll", 0, nullptr, 0), nullptr);
  // The collaborators can also be set after construction, and the same object then works: Size
  // gives its default, A4.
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
  // Has to come before the first question about Size. Under Narrow the filter leaves only A4, so
  // the current A3 is not listed; asked first under Wide, the list would have kept both.
  Set("Mode", "Narrow");
  EXPECT_FALSE(Qvpf::IsCurrentOptionListed(data_.get(), "Size"));
  Set("Tray", "Tray1");
  EXPECT_TRUE(Qvpf::IsCurrentOptionListed(data_.get(), "Tray"));
  EXPECT_TRUE(Qvpf::IsCurrentOptionListed(data_.get(), "Mode"));
  // An unreadable current option is empty, which no list holds.
  EXPECT_FALSE(Qvpf::IsCurrentOptionListed(data_.get(), "NoSuchFeature"));
  // A null data manager is accepted and answers no.
  EXPECT_FALSE(Qvpf::IsCurrentOptionListed(nullptr, "Size"));
}

TEST_F(DataMgr, CurrentOptionMarkedByAConstraint) {
  // Both options have a state, but only that of A4 is kConstraintMarked. Being in the handler's
  // list is not enough to count as marked.
  handler_->option_states["Size"] = {{"A4", Qvpf::kConstraintMarked}, {"A3", 6}};
  EXPECT_TRUE(Qvpf::IsCurrentOptionMarkedByConstraint(data_.get(), "Size"));
  EXPECT_TRUE(Qvpf::IsOptionMarkedByConstraint(data_.get(), "Size", "A4"));
  EXPECT_FALSE(Qvpf::IsOptionMarkedByConstraint(data_.get(), "Size", "A3"));
  // The rules stay the same and only the current option moves to A3, so the answer has to follow
  // the current option.
  Set("Size", "A3");
  EXPECT_FALSE(Qvpf::IsCurrentOptionMarkedByConstraint(data_.get(), "Size"));
  EXPECT_FALSE(Qvpf::IsCurrentOptionMarkedByConstraint(data_.get(), "Tray"));
  // No current option, no question to the rules.
  handler_->asked_options.clear();
  // The recorded questions were cleared just before, so an empty list proves that the helper
  // stopped before asking the handler.
  EXPECT_FALSE(Qvpf::IsCurrentOptionMarkedByConstraint(data_.get(), "NoSuchFeature"));
  EXPECT_TRUE(handler_->asked_options.empty());
  // Without a constraint handler there are no states, so no option is marked.
  Qvpf::CDataMgr without_rules(setup_->manager.get(), nullptr, &layout_);
  EXPECT_FALSE(Qvpf::IsOptionMarkedByConstraint(&without_rules, "Size", "A3"));
}

TEST_F(DataMgr, DefaultsBelowALayoutItemWhateverTheCurrentOptions) {
  // Every feature is moved off its default first, so an untouched one can be told from a reset
  // one. With Mode at Narrow the switch selects Tray, which makes Cover the branch that is not
  // active.
  Set("Size", "A3");
  Set("Tray", "Tray1");
  Set("Cover", "Front");
  Set("Punch", "On");
  Set("Stapling", "TopLeft");
  Set("Mode", "Narrow");
  // The walk goes down through the items, so Size is reached through the group and its radio
  // button, two levels below the tab.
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
  // The caller gets true in all three cases here, also for a null data manager: nothing to reset
  // is no failure. Size is the name for which EnumLayout throws, and the walk has to cope with it.
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "RAD_Size"));
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "Size"));
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(nullptr, "TAB_Main"));
  EXPECT_EQ(OptionOf(manager(), "Size"), "A3");
  // One level above RAD_Size the radio button is a child, so its feature is reset.
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "RBG_Size"));
  EXPECT_EQ(OptionOf(manager(), "Size"), "A4");
}

TEST_F(DataMgr, AnItemNamedLikeAnElementItLiesInEndsTheWalk) {
  // The name stands for the tab in the layout's index, so the group and its
  // combo box cannot be reached; the walk ends instead of going round.
  Set("Stapling", "TopLeft");
  // The tab's child has the tab's own name, so a walk that simply followed names would find the
  // tab again without end. It returns true, and Stapling below the group keeps TopLeft.
  EXPECT_TRUE(Qvpf::ApplyDefaultOptionsRecursively(data_.get(), "TAB_Loop"));
  EXPECT_EQ(OptionOf(manager(), "Stapling"), "TopLeft");
}

TEST_F(DataMgr, DefaultOptionOfOneFeature) {
  Set("Tray", "Tray1");
  EXPECT_TRUE(Qvpf::ApplyDefaultOption(data_.get(), "Tray"));
  EXPECT_EQ(OptionOf(manager(), "Tray"), "Auto");
  // Unlike the recursive helper, this one reports a failure when there is no such feature or no
  // data manager.
  EXPECT_FALSE(Qvpf::ApplyDefaultOption(data_.get(), "NoSuchFeature"));
  EXPECT_FALSE(Qvpf::ApplyDefaultOption(nullptr, "Tray"));
}

}  // namespace

// ---------------------------------------------------------------------------
// "UsedPSMemory" and the image attributes
// ---------------------------------------------------------------------------

namespace {

using namespace std::string_literals;

// "UsedPSMemory" is also a feature of the device model, so that a write that
// reached it would show.
std::string PsMemoryDescription() {
  // UsedPSMemoryX and usedpsmemory are there to catch a comparison by prefix or without case.
  // CM_Nothing returns something only under Narrow, and Mode starts as Wide, so it has no result.
  // RESDLL.BitmapRes leads to the file name bmpA.dll.
  return StoredFeature("UsedPSMemory", "OEMDM_MUST", {"0", "1024", "2048"}) +
         StoredFeature("UsedPSMemoryX", "OEMDM_MUST", {"0", "1024"}) +
         StoredFeature("usedpsmemory", "OEMDM_MUST", {"0", "1024"}) +
         StoredFeature("Duplex", "OEMDM_MUST", {"None", "LongEdge"}) +
         StoredFeature("Mode", "OEMDM_MUST", {"Wide", "Narrow"}) +
         "*ConstraintMacro: CM_Image\n{\n  *Return: LIST(img301, img302)\n}\n"
         "*ConstraintMacro: CM_Nothing\n{\n  *Switch: Mode\n  {\n    *Case: Narrow\n    {\n      *Return: imgN\n"
         "    }\n  }\n}\n"
         "*Feature: RESDLL\n{\n  *Option: BitmapRes\n  {\n    *Name: \"bmpA.dll\"\n  }\n}\n" +
         qvtest::FeatureText("Pictured",
                             {"*OEMDataType: OEMDM_MUST", "*DefaultOption: One", "*Bitmap: RESDLL.BitmapRes.@CM_Image",
                              "*Bitmap2: RESDLL.BitmapRes.@CM_Nothing", "*Icon: RESDLL.BitmapRes.@CM_Image"},
                             {"One|*Icon: RESDLL.BitmapRes.@CM_Image", "Four|*Bitmap: RESDLL.BitmapRes.@CM_Nothing",
                              "Five|*Bitmap2: RESDLL.BitmapRes.K=@CM_Image", "Plain", "Pair"});
}

// Option pictures that the description cannot give: one without "=" and
// one of two values.
class PictureManager : public Qvpf::CDeviceModelMgr {
 public:
  // Answers for Plain and Pair whatever the feature and attribute, and appends to the list without
  // clearing it. All other options go to the real manager.
  HRESULT GetOptionAttributeValues(const char* feature, const char* option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    if (std::string(option) == "Plain") {
      values.push_back("plain");
      return S_OK;
    }
    if (std::string(option) == "Pair") {
      values.insert(values.end(), {"A", "B"});
      return S_OK;
    }
    return CDeviceModelMgr::GetOptionAttributeValues(feature, option, attribute, values);
  }
};

// Uses the real constraint handler, because the image attributes run macros, and a core UI helper
// whose control object records the calls it gets.
class DataMgrPsMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    description_ = qvtest::MakeDescription(PsMemoryDescription());
    uni_ = qvtest::MakeUniCore();
    manager_.SetDescription(description_.get());
    manager_.SetUniCoreHelper(uni_);
    // The manager is initialised after it has its description and core helper, and before the
    // constraint handler is created on top of it.
    ASSERT_EQ(manager_.Initialize(true), S_OK);
    handler_ = Qvpf::CCstHandler::Create(description_.get(), &manager_);
    data_.SetDeviceModelMgr(&manager_);
    data_.SetConstraintHandler(handler_.get());
    core_ui_ = plat::CreateCoreUIHelper(&control_);
    data_.SetCoreUIHelper(core_ui_, object_);
  }
  // The constraint handler goes while the manager it was built on and the core helper are still
  // there.
  void TearDown() override {
    core_ui_->Release();
    handler_.reset();
    uni_->Release();
  }
  Qvpf::CDeviceModelMgr& manager() { return manager_; }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn> description_;
  IPrintCoreHelperUni* uni_ = nullptr;
  PictureManager manager_;
  std::unique_ptr<Qvpf::CCstHandler> handler_;
  Qvpf::CDataMgr data_;
  IPrintCoreUI2* core_ui_ = nullptr;
  plat::CoreUIControl* control_ = nullptr;
  // Not a real object: the value is only passed through and compared with what the core received,
  // so nothing may read through it.
  POEMUIOBJ object_ = reinterpret_cast<POEMUIOBJ>(0x5678);
};

// Runs one write through each setter and expects the same single call to the core from all of
// them, while the feature of the same name in the device model stays untouched.
TEST_F(DataMgrPsMemory, EachSetterSendsTheValueToTheCore) {
  const struct {
    const char* name;
    std::function<HRESULT(Qvpf::CDataMgr&, DWORD*)> set;
    bool result_passed;
  } setters[] = {
      {"SetCurrentOption", [](Qvpf::CDataMgr& d, DWORD*) { return d.SetCurrentOption("UsedPSMemory", "1024"); }, true},
      {"SetOption", [](Qvpf::CDataMgr& d, DWORD* r) { return d.SetOption("UsedPSMemory", "1024", r); }, true},
      {"SetOptionPair",
       [](Qvpf::CDataMgr& d, DWORD* r) {
         return d.SetOptionPair({"UsedPSMemory", "1024"}, r);
       },
       true},
      {"SetOptions",
       [](Qvpf::CDataMgr& d, DWORD* r) {
         // UsedPSMemory comes first and takes over the whole call: Duplex is not written, and the
         // call still returns S_OK.
         const PRINT_FEATURE_OPTION pairs[] = {{"UsedPSMemory", "1024"}, {"Duplex", "LongEdge"}};
         DWORD written = 0;
         return d.SetOptions(nullptr, 0, FALSE, pairs, 2, &written, r);
       },
       true},
  };
  for (const auto& setter : setters) {
    SCOPED_TRACE(setter.name);
    // The record grows over the loop, so each setter is measured against the count before it.
    const std::size_t before = control_->Calls().size();
    DWORD result = 99;
    EXPECT_EQ(setter.set(data_, &result), S_OK);
    const auto calls = control_->Calls();
    ASSERT_EQ(calls.size(), before + 1);
    // The suffix s keeps the embedded zero bytes, at the first of which a plain literal would end.
    // The two literals stay apart because "\01024" in one would be read as the octal escape \010
    // followed by "24".
    EXPECT_EQ(calls.back().bytes,
              "%PSMemory\0"s
              "1024\0\0"s);
    // Name and zero take 9 + 1 = 10 bytes, the value and its two zeros 4 + 2 = 6.
    EXPECT_EQ(calls.back().bytes.size(), 16u);
    EXPECT_EQ(calls.back().flags, static_cast<DWORD>(SETOPTIONS_FLAG_KEEP_CONFLICT));
    EXPECT_EQ(calls.back().object, object_);
    // SetCurrentOption has no result parameter for its caller, yet the core is given one there
    // too.
    EXPECT_TRUE(calls.back().has_result);
    EXPECT_EQ(control_->CurrentOption(object_, "%PSMemory"), "1024");
    // Nothing reaches the device model, not even the other pair of the call.
    EXPECT_EQ(OptionOf(manager(), "UsedPSMemory"), "0");
    EXPECT_EQ(OptionOf(manager(), "Duplex"), "None");
  }
}

TEST_F(DataMgrPsMemory, OtherFeaturesAndLaterPairsAreOrdinary) {
  // With another feature first the device model takes the call.
  const PRINT_FEATURE_OPTION pairs[] = {{"Duplex", "LongEdge"}, {"UsedPSMemory", "2048"}};
  DWORD written = 0, result = 0;
  EXPECT_EQ(data_.SetOptions(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(OptionOf(manager(), "Duplex"), "LongEdge");
  // The name has to match exactly: one more letter or another case makes it an ordinary feature of
  // the device model.
  EXPECT_EQ(data_.SetCurrentOption("UsedPSMemoryX", "1024"), S_OK);
  EXPECT_EQ(data_.SetOption("usedpsmemory", "1024", &result), S_OK);
  EXPECT_EQ(OptionOf(manager(), "UsedPSMemoryX"), "1024");
  EXPECT_EQ(OptionOf(manager(), "usedpsmemory"), "1024");
  EXPECT_TRUE(control_->Calls().empty());
}

TEST_F(DataMgrPsMemory, TheBufferTakesTheValuesLength) {
  // Longer than the 52 bytes a fixed 64-byte buffer would hold.
  const std::string value(100, '9');
  DWORD result = 0;
  EXPECT_EQ(data_.SetPSMemory(value, &result), S_OK);
  ASSERT_EQ(control_->Calls().size(), 1u);
  EXPECT_EQ(control_->Calls()[0].bytes, "%PSMemory\0"s + value + "\0\0"s);
  EXPECT_EQ(control_->CurrentOption(object_, "%PSMemory"), value);
  // The core's answer is the answer.
  control_->SetAnswer(E_ACCESSDENIED);
  // The error reaches the caller unchanged and is not replaced by E_FAIL.
  EXPECT_EQ(data_.SetCurrentOption("UsedPSMemory", "1024"), E_ACCESSDENIED);
  // Without the core's helper.
  Qvpf::CDataMgr without(&manager_, nullptr, nullptr);
  // Without the core's helper the write fails; it does not fall back to the device model, where
  // the feature keeps 0.
  EXPECT_EQ(without.SetOption("UsedPSMemory", "1024", &result), E_FAIL);
  EXPECT_EQ(OptionOf(manager(), "UsedPSMemory"), "0");
}

// An image attribute becomes two values, module and picture. For One, RESDLL.BitmapRes turns into
// bmpA.dll, and @CM_Image gives img301, the first of its two results. A single value without "="
// is used for both, and two values from the manager fail.
TEST_F(DataMgrPsMemory, ImageAttributesResolveTheirMacros) {
  const struct {
    // Also selects the call: null goes to GetFeatureAttribute, a name to GetOptionAttribute.
    const char* option;  // null: the feature's attribute
    const char* attribute;
    HRESULT hr;
    Strings values;
  } cases[] = {
      {"One", "*Icon:", S_OK, {"bmpA.dll", "img301"}},
      {"Plain", "*Icon:", S_OK, {"plain", "plain"}},
      {"Pair", "*Icon:", E_FAIL, {}},
      // A macro without a result keeps its name.
      {"Four", "*Bitmap:", S_OK, {"bmpA.dll", "@CM_Nothing"}},
      // Split at the first "=".
      {"Five", "*Bitmap2:", S_OK, {"bmpA.dll", "K=@CM_Image"}},
      {nullptr, "*Bitmap:", S_OK, {"bmpA.dll", "img301"}},
      {nullptr, "*Bitmap2:", S_OK, {"bmpA.dll", "@CM_Nothing"}},
      // The feature's icon is not resolved.
      {nullptr, "*Icon:", S_OK, {"RESDLL.BitmapRes.@CM_Image"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option ? c.option : "feature") + " " + c.attribute);
    // Appended to what the list holds.
    Strings values = {"kept"};
    // The list starts with one entry, so the check shows both that results are appended and that
    // the failing Pair adds nothing.
    const HRESULT hr = c.option ? data_.GetOptionAttribute("Pictured", c.option, c.attribute, values)
                                : data_.GetFeatureAttribute("Pictured", c.attribute, values);
    EXPECT_EQ(hr, c.hr);
    Strings expected = {"kept"};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(values, expected);
  }
  // A feature attribute of fewer than two values.
  Strings values;
  // The default option is a single value. For an option that would be doubled; for a feature it is
  // a failure, and the list stays empty.
  EXPECT_EQ(data_.ResolveFeatureImageAttribute("Pictured", "DefaultOption", values), E_FAIL);
  EXPECT_TRUE(values.empty());
  // When the manager cannot read the attribute, its own error is passed on.
  EXPECT_EQ(data_.ResolveFeatureImageAttribute("NoSuchFeature", "*Bitmap:", values),
            manager().GetFeatureAttributeValues("NoSuchFeature", "*Bitmap:", values));
}

}  // namespace
