/*
 * Checks the objects that CreateDspInfo builds to describe how a feature is shown, with a fake
 * data manager as the only source of data. A test fills in features, attributes, option kinds and
 * settings by name, creates the object, binds it with SetFeatureName or NeedsUpdate, then edits
 * the fake and calls an Update method to see what the object picks up. The Update methods report
 * whether anything changed, so the order of edits, updates and expectations matters. Writes go the
 * other way, through SetValueWithConstraints, SelectIndex or Apply, and are read back from the
 * fake's settings or its list of changes.
 */
#include "ui/controls/dsp_info.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/controls_fakes.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeFeature;

// Each keyword also serves as its own display text. No attributes are set, so a feature made here
// has options but no limits until a test adds them.
FakeFeature Options(std::vector<std::string> keywords) {
  FakeFeature f;
  f.display = u"Feature";
  for (const auto& k : keywords) f.options.push_back({k, Qvpf::Utf8ToWide(k)});
  return f;
}

// The features overlap on purpose to show which attribute decides. "SelText" has options and a
// maximum length and becomes the combined class; "Num" has both a maximum value and a maximum
// length, and the value wins.
TEST(CreateDspInfo, ChoosesTheClassByTheDescription) {
  FakeDataMgr data;
  data.features["Sel"] = Options({"A", "B"});
  data.features["SelText"] = Options({"A"});
  data.features["SelText"].attributes["*MaxLength:"] = {"20"};
  data.features["Num"].attributes = {{"*MaxValue:", {"99"}}, {"*MaxLength:", {"5"}}};
  data.features["Txt"].attributes["*MaxLength:"] = {"5"};
  // The bare subscript inserts a feature with no description, while "Missing" never enters the
  // map. Both must give the base class, not a null pointer, because the loop dereferences the
  // result.
  data.features["Plain"];
  struct Case {
    const char* feature;
    const std::type_info& type;
  } cases[] = {{"Sel", typeid(Qvpf::CDspInfo_Select)}, {"SelText", typeid(Qvpf::CDspInfo_SelectText)},
               {"Num", typeid(Qvpf::CDspInfo_Value)},  {"Txt", typeid(Qvpf::CDspInfo_Text)},
               {"Plain", typeid(Qvpf::CDspInfo)},      {"Missing", typeid(Qvpf::CDspInfo)}};
  for (const auto& c : cases) {
    auto info = Qvpf::CreateDspInfo(&data, c.feature, nullptr);
    // Applied to a reference to a polymorphic object, typeid gives the dynamic type; applied to
    // `info` it would name the pointer type for every case.
    const auto& made = *info;
    EXPECT_EQ(typeid(made), c.type) << c.feature;
    EXPECT_EQ(info->GetFeatureName(), "") << "bound only by SetFeatureName";
  }
}

// The length is that of the longer limit as text, minus sign included: "9999" and "-100" both have
// 4 characters, so N gets 4, while "-1000" has 5, so M gets 5. The text is counted even where it
// is no number: "abc" gives the value 0 but the length 3.
TEST(CDspInfoValue, DigitsFollowTheLongerLimitText) {
  FakeDataMgr data;
  data.features["N"].attributes = {{"*MaxValue:", {"9999"}}, {"*MinValue:", {"-100"}}};
  data.features["M"].attributes = {{"*MaxValue:", {"9999"}}, {"*MinValue:", {"-1000"}}};
  data.features["X"].attributes = {{"*MaxValue:", {"abc"}}};
  auto n = Qvpf::CreateDspInfo(&data, "N", nullptr);
  // Creating the object for "N" does not load its limits yet; the length is 1 until SetFeatureName
  // binds it.
  EXPECT_EQ(n->GetMaxLength(), 1);
  ASSERT_TRUE(n->SetFeatureName("N"));
  EXPECT_EQ(n->GetMaxLength(), 4);
  EXPECT_EQ(n->GetMinLength(), 1);
  EXPECT_EQ(n->GetMaxValue(), 9999);
  EXPECT_EQ(n->GetMinValue(), -100);
  auto m = Qvpf::CreateDspInfo(&data, "M", nullptr);
  m->SetFeatureName("M");
  EXPECT_EQ(m->GetMaxLength(), 5);
  auto x = Qvpf::CreateDspInfo(&data, "X", nullptr);
  x->SetFeatureName("X");
  EXPECT_EQ(x->GetMaxValue(), 0) << "no number gives 0";
  EXPECT_EQ(x->GetMaxLength(), 3);

  // The stored text is read only on UpdateValue. The first call takes 42 and reports a change, the
  // second finds the same value and reports none.
  data.settings["N"] = "42";
  EXPECT_TRUE(n->UpdateValue());
  EXPECT_EQ(n->GetValue(), 42);
  EXPECT_FALSE(n->UpdateValue());
  EXPECT_TRUE(n->SetValueWithConstraints(nullptr, 7));
  EXPECT_EQ(data.changes.back(), "N=7");
  EXPECT_FALSE(n->SetValueWithConstraints(nullptr, 7)) << "the held value";
}

TEST(CDspInfoSelect, PositionsSkipHiddenEntriesAndTheStepWraps) {
  FakeDataMgr data;
  data.features["F"] = Options({"A", "B", "C"});
  data.features["F"].option_kinds = {{"B", Qvpf::kConstraintHide}};
  auto info = Qvpf::CreateDspInfo(&data, "F", nullptr);
  // NeedsUpdate comes first because it is what lists the options here; the calls below read that
  // list without a SetFeatureName.
  EXPECT_TRUE(info->NeedsUpdate("F"));
  EXPECT_EQ(info->GetOptionState(1), Qvpf::kStateHidden);
  // With B hidden the shown entries are A at position 0 and C at position 1, so position 1 maps to
  // index 2, and only A is counted before index 2.
  EXPECT_EQ(info->IndexFromPosition(1), 2u);
  EXPECT_EQ(info->IndexFromPosition(5), 0u) << "no such position";
  EXPECT_EQ(info->CountShownBefore(2), 1u);

  // The assignment replaces the whole map, so B changes from hidden to dimmed and A is the one
  // option left to step to.
  data.features["F"].option_kinds = {{"B", Qvpf::kConstraintDimout}, {"C", Qvpf::kConstraintDimout}};
  EXPECT_TRUE(info->UpdateOptionStates());
  data.settings["F"] = "C";
  EXPECT_TRUE(info->UpdateValue());
  EXPECT_EQ(info->GetSelectedIndex(), 2u);
  EXPECT_EQ(info->NextSelectableIndex(), 0u) << "wraps to the first";
  // With no selectable option the step has to end and return the current index, 2, instead of
  // circling on.
  data.features["F"].option_kinds = {
      {"A", Qvpf::kConstraintDimout}, {"B", Qvpf::kConstraintDimout}, {"C", Qvpf::kConstraintDimout}};
  info->UpdateOptionStates();
  EXPECT_EQ(info->NextSelectableIndex(), 2u) << "all dimmed: stays";

  data.settings["F"] = "Z";
  EXPECT_TRUE(info->UpdateValue());
  EXPECT_EQ(info->GetSelectedIndex(), 0u) << "unknown option falls back to the first";
}

TEST(CDspInfoSelect, ChangeRulesShowOnlyWhileWarningsAreShown) {
  FakeDataMgr data;
  data.features["F"] = Options({"A", "B", "C", "D"});
  // The first two kinds have separate states while warnings are shown and fall together into the
  // silent state when they are hidden. kConstraintSelection keeps its state either way.
  data.features["F"].option_kinds = {{"A", Qvpf::kConstraintChange},
                                     {"B", Qvpf::kConstraintSelectionChange},
                                     {"C", Qvpf::kConstraintSelection},
                                     {"D", Qvpf::kConstraintNotAllow}};
  data.settings["WarningDisplaying"] = "Show";
  auto info = Qvpf::CreateDspInfo(&data, "F", nullptr);
  info->NeedsUpdate("F");
  EXPECT_EQ(info->GetOptionState(0), Qvpf::kStateChange);
  EXPECT_EQ(info->GetOptionState(1), Qvpf::kStateSelectionChange);
  EXPECT_EQ(info->GetOptionState(2), Qvpf::kStateSelectionChange);
  EXPECT_EQ(info->GetOptionState(3), Qvpf::kStateNotAllowed);
  data.settings["WarningDisplaying"] = "Hide";
  // The kinds are untouched since the last reading. The setting alone alters the states, so a
  // change of it also needs UpdateOptionStates.
  EXPECT_TRUE(info->UpdateOptionStates());
  EXPECT_EQ(info->GetOptionState(0), Qvpf::kStateSilentChange);
  EXPECT_EQ(info->GetOptionState(1), Qvpf::kStateSilentChange);
  EXPECT_EQ(info->GetOptionState(2), Qvpf::kStateSelectionChange);
  EXPECT_FALSE(info->UpdateOptionStates());
}

TEST(CDspInfoSelect, FeatureStatesAndSelection) {
  FakeDataMgr data;
  data.features["F"] = Options({"A", "B"});
  data.settings["F"] = "A";
  auto info = Qvpf::CreateDspInfo(&data, "F", nullptr);
  info->NeedsUpdate("F");
  info->UpdateValue();
  EXPECT_EQ(info->GetDisplayName(), u"Feature");
  // kConstraintShow stands last so that the loop leaves the feature in the normal state for the
  // selection steps that follow.
  const std::pair<int, Qvpf::DisplayState> kinds[] = {{Qvpf::kConstraintDimout, Qvpf::kStateDimmed},
                                                      {Qvpf::kConstraintHide, Qvpf::kStateHidden},
                                                      {Qvpf::kConstraintChecked, Qvpf::kStateChecked},
                                                      {Qvpf::kConstraintMarked, Qvpf::kStateChecked},
                                                      {Qvpf::kConstraintShow, Qvpf::kStateNormal}};
  for (const auto& [kind, state] : kinds) {
    data.features["F"].kind = kind;
    info->UpdateState();
    EXPECT_EQ(info->GetState(), state) << kind;
  }
  EXPECT_FALSE(info->SelectIndex(nullptr, 0)) << "already selected";
  EXPECT_TRUE(data.changes.empty());
  // The data manager turns this change down, so the setting stays "A". The object still has to be
  // brought back in line, which is why the UpdateValue below reports a change.
  data.refused.insert("F=B");
  EXPECT_FALSE(info->SelectIndex(nullptr, 1));
  EXPECT_EQ(data.settings["F"], "A");
  EXPECT_TRUE(info->UpdateValue()) << "the refused choice is corrected";
  EXPECT_EQ(info->GetSelectedIndex(), 0u);

  // SetSelectedIndex sets the choice in the object and Apply carries it to the settings. A second
  // Apply has nothing left to write and returns false.
  info->SetSelectedIndex(1);
  EXPECT_TRUE(info->Apply());
  EXPECT_EQ(data.settings["F"], "B");
  EXPECT_FALSE(info->Apply());
}

TEST(CDspInfoSelect, FixedListsAreNotRelisted) {
  FakeDataMgr data;
  data.features["F"] = Options({"A"});
  auto info = Qvpf::CreateDspInfo(&data, "F", nullptr);
  info->SetFeatureName("F");
  data.features["F"].options.push_back({"B", u"B"});
  // Binding the same name again rereads the options only if this attribute is 1. With 0 the list
  // keeps its one entry although the feature now has two.
  data.features["F"].need_option_update = {0};
  EXPECT_FALSE(info->SetFeatureName("F"));
  EXPECT_EQ(info->GetOptionCount(), 1u);
  data.features["F"].need_option_update = {1};
  EXPECT_TRUE(info->SetFeatureName("F"));
  EXPECT_EQ(info->GetOptionCount(), 2u);
  EXPECT_FALSE(info->SetFeatureName("F"));
}

TEST(CDspInfoSelectText, FreeTextSelectsNoEntry) {
  FakeDataMgr data;
  data.features["F"] = Options({"10", "12"});
  data.features["F"].attributes = {{"*MaxLength:", {"8"}}, {"*MinLength:", {"1"}}};
  data.settings["F"] = "12";
  auto info = Qvpf::CreateDspInfo(&data, "F", nullptr);
  info->SetFeatureName("F");
  EXPECT_EQ(info->GetMaxLength(), 8);
  EXPECT_EQ(info->GetMinLength(), 1);
  EXPECT_TRUE(info->UpdateValue());
  EXPECT_EQ(info->GetSelectedIndex(), 1u);
  data.settings["F"] = "11.5";
  EXPECT_TRUE(info->UpdateValue());
  // An index equal to the option count means that the text matches no entry, so callers must
  // compare it with GetOptionCount before using it to look up an option.
  EXPECT_EQ(info->GetSelectedIndex(), 2u) << "the option count";
  info->SetText(u"9");
  EXPECT_TRUE(info->Apply());
  EXPECT_EQ(data.settings["F"], "9");
}

TEST(DspInfoHelpers, FeatureOptionAndCustomName) {
  FakeDataMgr data;
  data.settings["F"] = "A";
  EXPECT_TRUE(Qvpf::IsFeatureOption(&data, "F", "A"));
  EXPECT_FALSE(Qvpf::IsFeatureOption(&data, "F", "B"));
  EXPECT_FALSE(Qvpf::IsFeatureOption(&data, "G", "A"));
  std::u16string name = u"keep";
  EXPECT_FALSE(Qvpf::GetCustomDisplayName(&data, "F", name));
  // An empty custom name counts as none, and the caller's string must stay untouched in both
  // failing cases.
  data.settings["F_CustomName"] = "";
  EXPECT_FALSE(Qvpf::GetCustomDisplayName(&data, "F", name));
  EXPECT_EQ(name, u"keep");
  data.settings["F_CustomName"] = "Mine";
  EXPECT_TRUE(Qvpf::GetCustomDisplayName(&data, "F", name));
  EXPECT_EQ(name, u"Mine");
}

}  // namespace
