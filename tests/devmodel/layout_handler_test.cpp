/*
 * Checks the answers of the layout handler about the windows and controls of a description: their
 * features, resources, children, types, levels and place in the layout lists. The fixture writes a
 * description text to a file, parses it into a tree, builds the binary image from it and
 * initialises the handler with that image and a fake source of current options. Tests then change
 * the fake's options between questions, with no new Initialize, because switches are resolved when
 * a question is asked. Most expectations rest on details of the one shared layout text, so a
 * change there can affect several tests.
 */
#include "devmodel/layout_handler.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devmodel/dxd_tree.h"
#include "support/description_test_util.h"

namespace {

using Names = std::list<std::string>;

// Current options as a test sets them; every question is recorded.
class FakeOptions : public Qvpf::ICurrentOptionSource {
 public:
  // The question is recorded before the lookup, so failed ones count too. An unknown feature
  // clears the option and fails, which the handler must tell apart from an option that merely fits
  // no case.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    asked.push_back(feature);
    auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  std::map<std::string, std::string> options;
  std::vector<std::string> asked;
};

// The shared layout. Several oddities are deliberate: "DUP_Window" is written three times,
// "PSH_Job" stands in both layout lists, "TAB_Loop" contains itself, two "RESDLL" options name the
// same library and "CMB_Hidden" exists only inside a switch branch. The order of the blocks
// matters as well, since some tests expect names as written and others expect them sorted.
const char kLayout[] = R"(*DefaultStringDLL: StringRes
*DefaultLayoutDLL: LayoutRes
*Feature: RESDLL
{
  *Option: StringRes
  {
    *Name: "str.dll"
  }
  *Option: LayoutRes
  {
    *Name: "lay.dll,lay2.dll"
  }
  *Option: BitmapRes
  {
    *Name: "str.dll"
  }
  *Option: Unnamed
  {
  }
}
*Feature: ColorCorrection
{
  *Option: Photo
  {
  }
}
*LayoutHierarchy: DOCPROP
{
  *Tab: TAB_Basic
  {
    *PropSheet: PSH_Job
    {
      *PropPage: PPG_Secure
      {
      }
      *PropPage: PPG_Account
      {
      }
    }
  }
  *Tab: TAB_Advanced
  {
  }
  *Dialog: DLG_Only_In_Hierarchy
  {
  }
}
*LayoutHierarchy: DEVPROP
{
  *Tab: TAB_Device
  {
    *PropSheet: PSH_Job
    {
    }
  }
  *Tab: TAB_Loop
  {
    *Tab: TAB_Loop
    {
    }
  }
}
*Dialog: DUP_Window
{
  *HelpTopic: dialog
}
*Tab: DUP_Window
{
  *HelpTopic: tab
}
*Tab: TAB_Basic
{
  *Resource: RESDLL.LayoutRes.1203
  *Title: RESDLL.LayoutRes.abc
  *rcNameID: RESDLL.Missing.5
  *FavoriteName: RESDLL.Unnamed.7
  *SubResource: LayoutRes.12
  *DefaultFocus: CHK_Collate
  *HelpTopic: 1300
  *ComboBox: CMB_Correction
  {
    *Resource: RESDLL.LayoutRes.101
    *Switch: ColorMode
    {
      *Case: Color
      {
        *Feature: ColorCorrection
        *HelpTopic: 1310
      }
      *Default:
      {
        *Feature: GrayCorrection
      }
    }
  }
  *StaticText: STC_Copies
  {
  }
  *CheckBox: CHK_Collate
  {
    *Feature: Collate
  }
  *RadioButtonsWithGroup: GRP_Orientation
  {
    *Feature: Orientation
    *RadioButton: RAD_Portrait
    {
    }
    *RadioButton: RAD_Landscape
    {
    }
  }
  *StaticText: STC_Summary
  {
  }
  *Menu: MN_Inside
  {
    *MenuItem: MI_First
    {
    }
    *MenuSeparator: MS_One
    {
    }
  }
  *ComboBox: DUP_Window
  {
  }
}
*Tab: TAB_Advanced
{
  *ComboBox: CMB_Direct
  {
    *Feature: Direct
    *Switch: ColorMode
    {
      *Case: Color
      {
        *Feature: Switched
      }
    }
  }
  *ComboBox: CMB_Unknown
  {
    *Switch: NoSuchFeature
    {
      *Default:
      {
        *Feature: Fallback
        *HelpTopic: 9
      }
    }
  }
  *ComboBox: CMB_Nested
  {
    *Switch: ColorMode
    {
      *Case: Color
      {
        *Switch: Resolution
        {
          *Case: 600dpi
          {
            *Feature: Fine
          }
          *Case: 300dpi
          {
            *Feature: Coarse
          }
        }
      }
      *Case: Mono
      {
        *Feature: Coarse
      }
    }
    *Switch: Resolution
    {
      *Default:
      {
        *HelpTopic: 77
      }
    }
  }
  *ComboBox: CMB_CaseOnly
  {
    *Switch: ColorMode
    {
      *Case: Color
      {
        *Feature: OnlyInColor
        *ComboBox: CMB_Hidden
        {
        }
      }
    }
  }
}
*Dialog: DLG_About
{
  *StaticText: STC_Version
  {
  }
}
*Menu: MN_Top
{
  *MenuItem: MI_Top
  {
  }
}
*PropSheet: PSH_Job
{
}
*PropPage: PPG_Secure
{
}
*PropPage: PPG_Account
{
}
*Tab: TAB_Device
{
}
*Tab: TAB_Loop
{
}
)";

// Owns what the handler points to. The handler is declared last and so destroyed first, before the
// description and the options it was given.
class LayoutHandler : public ::testing::Test {
 protected:
  void SetUp() override { Load(kLayout); }

  // Can be called again within a test to swap the layout. Assigning description_ destroys the old
  // description while the handler still points to it, so Initialize has to follow before any
  // question is asked.
  void Load(const std::string& text) {
    qvtest::WriteWindowsFile(u"C:\\drv\\layout.dxdt", text);
    // The tree serves only to build the image and is gone when Load returns; the handler works on
    // the description alone.
    Qvpf::CDxdTree tree(u"C:\\drv\\layout.dxdt");
    description_ = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    ASSERT_TRUE(handler_.Initialize(description_.get(), &options_));
  }

  std::string Feature(const std::string& element) {
    std::string feature;
    return handler_.GetFeature(element, feature) ? feature : "<none>";
  }
  // Drops the result of the call; the case of an element without features is checked directly
  // where the result matters.
  Names Features(const std::string& element) {
    Names features;
    handler_.CollectLayoutFeatures(element, features);
    return features;
  }
  // Expects success even when the list stays empty: an element without children is a valid
  // question, unlike an unknown element, which throws.
  Names Items(const std::string& element, bool description_order) {
    Names items;
    EXPECT_TRUE(handler_.EnumLayout(element, items, description_order));
    return items;
  }

  FakeOptions options_;
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  Qvpf::CLayoutHandler handler_;
};

TEST_F(LayoutHandler, ColorModeSwitchSelectsTheFeatureByTheCurrentColourMode) {
  options_.options["ColorMode"] = "Color";
  EXPECT_EQ(Feature("CMB_Correction"), "ColorCorrection");
  EXPECT_EQ(handler_.GetLayoutAttrID("CMB_Correction", "*HelpTopic:"), "1310");
  // Only the option changes. "Mono" fits no case of the switch, so its default branch answers with
  // "GrayCorrection".
  options_.options["ColorMode"] = "Mono";
  EXPECT_EQ(Feature("CMB_Correction"), "GrayCorrection");
  // The default branch has no help topic and neither has the combo box itself. The result is empty
  // and does not fall back to the 1300 of the tab around it.
  EXPECT_EQ(handler_.GetLayoutAttrID("CMB_Correction", "*HelpTopic:"), "");
  // Whatever the settings: both, sorted.
  EXPECT_EQ(Features("CMB_Correction"), (Names{"ColorCorrection", "GrayCorrection"}));
  // With no options known the collected features stay the same, because collecting walks all
  // branches instead of choosing one.
  options_.options.clear();
  EXPECT_EQ(Features("CMB_Correction"), (Names{"ColorCorrection", "GrayCorrection"}));
  // Without an answer for the switch's feature there is no branch, not even
  // the default.
  EXPECT_EQ(Feature("CMB_Correction"), "<none>");
}

TEST_F(LayoutHandler, SwitchesAreResolvedAtEveryQuestion) {
  struct Case {
    const char* element;
    const char* color_mode;  // null: not known
    const char* resolution;
    const char* feature;
  };
  // Traced for "CMB_Nested" with Color and 1200dpi: the first switch enters the Color case, whose
  // inner switch has neither a 1200dpi case nor a default. The second switch on the element
  // reaches its default, but that holds only a help topic, so no feature is found.
  const Case cases[] = {
      // A direct feature wins over any switch.
      {"CMB_Direct", "Color", nullptr, "Direct"},
      // A switch on a feature the manager does not know yields nothing.
      {"CMB_Unknown", "Color", "600dpi", "<none>"},
      // Switches nest; a branch without the key lets the next switch answer.
      {"CMB_Nested", "Color", "600dpi", "Fine"},
      {"CMB_Nested", "Color", "300dpi", "Coarse"},
      {"CMB_Nested", "Color", "1200dpi", "<none>"},
      {"CMB_Nested", "Mono", "600dpi", "Coarse"},
      {"CMB_Nested", nullptr, "600dpi", "<none>"},
      // No case fits and there is no default.
      {"CMB_CaseOnly", "Mono", nullptr, "<none>"},
      {"CMB_CaseOnly", "Color", nullptr, "OnlyInColor"},
      // Options are compared exactly.
      {"CMB_CaseOnly", "color", nullptr, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " " + (c.color_mode ? c.color_mode : "-") + " " +
                 (c.resolution ? c.resolution : "-"));
    // Cleared for each case, so that a null entry means an unknown feature and not the value left
    // by the case before.
    options_.options.clear();
    if (c.color_mode) options_.options["ColorMode"] = c.color_mode;
    if (c.resolution) options_.options["Resolution"] = c.resolution;
    EXPECT_EQ(Feature(c.element), c.feature);
  }
  // The feature "Switched" in the switch of this element is not collected, since the direct
  // feature always wins and the branch could never answer.
  EXPECT_EQ(Features("CMB_Direct"), Names{"Direct"});
  // "Coarse" stands in two branches, under Color with 300dpi and under Mono, but is listed once.
  EXPECT_EQ(Features("CMB_Nested"), (Names{"Coarse", "Fine"}));
  // The fallback is collected although the switch's feature is unknown and GetFeature finds
  // nothing for this element.
  EXPECT_EQ(Features("CMB_Unknown"), Names{"Fallback"});
  Names none;
  EXPECT_FALSE(handler_.CollectLayoutFeatures("STC_Copies", none));
  EXPECT_TRUE(none.empty());

  // Attributes go through the same search: the first switch whose branch has
  // the key answers.
  options_.options = {{"ColorMode", "Mono"}, {"Resolution", "600dpi"}};
  // The Mono branch of the first switch has a feature but no help topic, so the search goes on to
  // the second switch, where 600dpi fits no case and the default gives 77.
  EXPECT_EQ(handler_.GetLayoutAttrID("CMB_Nested", "*HelpTopic:"), "77");
  EXPECT_EQ(handler_.GetLayoutAttrID("TAB_Basic", "*HelpTopic:"), "1300");
  // The default branch does hold a help topic, 9, but a switch whose feature has no answer is
  // skipped as a whole.
  EXPECT_EQ(handler_.GetLayoutAttrID("CMB_Unknown", "*HelpTopic:"), "");
  EXPECT_EQ(handler_.GetLayoutAttrID("TAB_Basic", "*NoSuchKey:"), "");
  // The direct key is read without asking for any option.
  options_.asked.clear();
  EXPECT_EQ(Feature("CHK_Collate"), "Collate");
  EXPECT_TRUE(options_.asked.empty());
}

TEST_F(LayoutHandler, GetResourceReadsTheElementsOwnReference) {
  struct Case {
    const char* element;
    const char* kind;
    bool result;
    DWORD id;
    std::u16string libraries;  // as it is after the call; it starts as "before"
  };
  // Traced for the first case: "RESDLL.LayoutRes.1203" names the option "LayoutRes" of the feature
  // "RESDLL", whose "*Name:" gives the library list, and the last part becomes the identifier
  // 1203.
  const Case cases[] = {
      {"TAB_Basic", "Resource", true, 1203, u"lay.dll,lay2.dll"},
      // Not a decimal identifier.
      {"TAB_Basic", "Title", false, 0, u"before"},
      // An option that "RESDLL" does not have.
      {"TAB_Basic", "Name", false, 0, u"before"},
      // An option without "*Name:" leaves the list as it was.
      {"TAB_Basic", "FavoriteName", true, 7, u"before"},
      // No "RESDLL." in the value.
      {"TAB_Basic", "SubResource", false, 0, u"before"},
      {"CMB_Correction", "Resource", true, 101, u"lay.dll,lay2.dll"},
      {"CMB_Correction", "Title", false, 0, u"before"},
      {"STC_Copies", "Resource", false, 0, u"before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " " + c.kind);
    std::u16string libraries = u"before";
    // Neither 0 nor an expected identifier, so a 0 afterwards shows that a failing call resets it,
    // whereas the library list is left alone.
    DWORD id = 99;
    EXPECT_EQ(handler_.GetResource(c.element, c.kind, libraries, id), c.result);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(libraries, c.libraries);
  }
  std::u16string libraries;
  DWORD id = 5;
  try {
    // A kind the handler does not know is an error of the caller and throws, unlike a known kind
    // that the element lacks, which returns false.
    handler_.GetResource("TAB_Basic", "Bitmap", libraries, id);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "CDXDInterpreter::GetResource");
  }
  // The identifier is reset before the kind is checked, so it is 0 even when the call throws.
  EXPECT_EQ(id, 0u);
}

TEST_F(LayoutHandler, UnknownElementsThrow) {
  // Compares the message too, because the same exception type comes from different places. A
  // missing exception is recorded without ending the test, so the remaining calls are still
  // checked.
  auto expect_throw = [](const char* what, auto call) {
    try {
      call();
      ADD_FAILURE() << "no exception, expected " << what;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), what);
    }
  };
  const char* kGetInterpreter = "CLayoutHandler::GetInterpreter()";
  // Not indexed: unknown, only in a layout list, inside a switch branch.
  for (const char* name : {"NO_SUCH_ELEMENT", "DLG_Only_In_Hierarchy", "CMB_Hidden", "Root", ""}) {
    SCOPED_TRACE(name);
    Names list;
    std::string text;
    std::u16string libraries;
    DWORD id = 0;
    expect_throw(kGetInterpreter, [&] { handler_.EnumLayout(name, list, false); });
    expect_throw(kGetInterpreter, [&] { handler_.EnumHierarchyDescendants(name, list, true); });
    expect_throw(kGetInterpreter, [&] { handler_.GetResource(name, "Resource", libraries, id); });
    expect_throw(kGetInterpreter, [&] { handler_.GetFeature(name, text); });
    expect_throw(kGetInterpreter, [&] { handler_.CollectLayoutFeatures(name, list); });
    expect_throw(kGetInterpreter, [&] { handler_.GetLayoutAttrID(name, "*HelpTopic:"); });
    expect_throw(kGetInterpreter, [&] { handler_.GetLayoutLevel(name); });
    // The type lookup reports an unknown name with a message of its own.
    expect_throw("CLayoutHandler::GetLayoutTypeID()", [&] { handler_.GetLayoutTypeID(name); });
  }
  Names list;
  // The names of the layout lists are compared exactly, so "docprop" in lower case is an unknown
  // list and throws.
  expect_throw("CRootInterpreter::EnumTabs", [&] { handler_.EnumTabs("docprop", list); });
  expect_throw("CRootInterpreter::EnumTopLevels", [&] { handler_.EnumTopLevels("Root", list); });
}

TEST_F(LayoutHandler, TabsKeepDescriptionOrderTopLevelsAreSorted) {
  // The entry already in the list must survive: both calls append, and sorting covers only the
  // names they add.
  Names tabs{"kept"};
  ASSERT_TRUE(handler_.EnumTabs("DOCPROP", tabs));
  EXPECT_EQ(tabs, (Names{"kept", "TAB_Basic", "TAB_Advanced"}));
  Names top{"kept"};
  ASSERT_TRUE(handler_.EnumTopLevels("DOCPROP", top));
  // Every window-level element the list names, at any depth.
  EXPECT_EQ(top, (Names{"kept", "DLG_Only_In_Hierarchy", "PPG_Account", "PPG_Secure", "PSH_Job", "TAB_Advanced",
                        "TAB_Basic"}));
  top.clear();
  ASSERT_TRUE(handler_.EnumTopLevels("DEVPROP", top));
  // The list has two records of "TAB_Loop", one inside the other, but the name appears once.
  EXPECT_EQ(top, (Names{"PSH_Job", "TAB_Device", "TAB_Loop"}));

  // A layout with only one of the two lists. Asking for the known but absent "DEVPROP" returns
  // false and adds nothing, where an unknown list name would throw.
  Load("*LayoutHierarchy: DOCPROP\n{\n  *Tab: T\n  {\n  }\n}\n*Tab: T\n{\n}\n");
  tabs.clear();
  EXPECT_FALSE(handler_.EnumTabs("DEVPROP", tabs));
  EXPECT_FALSE(handler_.EnumTopLevels("DEVPROP", tabs));
  EXPECT_TRUE(tabs.empty());
  EXPECT_TRUE(handler_.EnumTabs("DOCPROP", tabs));
  EXPECT_EQ(tabs, Names{"T"});
}

TEST_F(LayoutHandler, ItemsByKindOrAsWritten) {
  // Grouped by kind in table order: groups and menus before controls, all
  // static texts before all combo boxes.
  EXPECT_EQ(Items("TAB_Basic", false), (Names{"MN_Inside", "GRP_Orientation", "STC_Copies", "STC_Summary",
                                              "CMB_Correction", "DUP_Window", "CHK_Collate"}));
  // As written, each once although "*DefaultFocus:" names one of them too.
  EXPECT_EQ(Items("TAB_Basic", true), (Names{"CMB_Correction", "STC_Copies", "CHK_Collate", "GRP_Orientation",
                                             "STC_Summary", "MN_Inside", "DUP_Window"}));
  // Only direct children: the radio buttons belong to their group.
  EXPECT_EQ(Items("GRP_Orientation", true), (Names{"RAD_Portrait", "RAD_Landscape"}));
  // A separator counts as an item like any menu entry.
  EXPECT_EQ(Items("MN_Inside", false), (Names{"MI_First", "MS_One"}));
  EXPECT_EQ(Items("MN_Top", false), Names{"MI_Top"});
  EXPECT_TRUE(Items("STC_Copies", true).empty());
  // An element written inside a switch branch is no item.
  EXPECT_EQ(Items("TAB_Advanced", true), (Names{"CMB_Direct", "CMB_Unknown", "CMB_Nested", "CMB_CaseOnly"}));
}

TEST_F(LayoutHandler, TypesAndLevels) {
  struct Case {
    const char* element;
    DWORD type;
    DWORD level;
  };
  // The type follows the keyword and the level follows the nesting: a menu has type 26 both at the
  // top (level 1) and inside a tab (level 2). "RAD_Portrait" is at level 3 because it stands in a
  // group, which stands in a tab.
  const Case cases[] = {
      {"TAB_Basic", 1, 1},
      {"DLG_About", 2, 1},
      {"MN_Top", 26, 1},
      {"MI_Top", 27, 2},
      {"CHK_Collate", 18, 2},
      {"CMB_Correction", 9, 2},
      {"GRP_Orientation", 16, 2},
      {"RAD_Portrait", 17, 3},
      {"MN_Inside", 26, 2},
      {"MS_One", 28, 3},
      {"STC_Version", 5, 2},
      // Two window-level elements of one name: the earlier row (tab before
      // dialog) wins although the dialog is written first; the combo box of
      // that name inside a tab comes later still.
      {"DUP_Window", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    EXPECT_EQ(handler_.GetLayoutTypeID(c.element), c.type);
    EXPECT_EQ(handler_.GetLayoutLevel(c.element), c.level);
  }
  // The help topic confirms that the attributes come from the same element as the type: the dialog
  // of that name would answer "dialog".
  EXPECT_EQ(handler_.GetLayoutAttrID("DUP_Window", "*HelpTopic:"), "tab");
}

TEST_F(LayoutHandler, HierarchyDescendants) {
  using Record = Qvpf::CLayoutHandler::HierarchyRecord;
  std::vector<std::string> records;
  // Written as "name<parent". Records of both lists follow each other in the order of the
  // description, and a parent is known by name only, so the two "PSH_Job" records cannot be told
  // apart as parents.
  for (const Record& r : handler_.HierarchyList()) records.push_back(r.name + "<" + r.parent);
  EXPECT_EQ(records,
            (std::vector<std::string>{"TAB_Basic<Root", "PSH_Job<TAB_Basic", "PPG_Secure<PSH_Job",
                                      "PPG_Account<PSH_Job", "TAB_Advanced<Root", "DLG_Only_In_Hierarchy<Root",
                                      "TAB_Device<Root", "PSH_Job<TAB_Device", "TAB_Loop<Root", "TAB_Loop<TAB_Loop"}));
  Names out{"kept"};
  // Goes depth first: the sheet under the tab comes first, then the two pages found under that
  // sheet.
  EXPECT_TRUE(handler_.EnumHierarchyDescendants("TAB_Basic", out, false));
  EXPECT_EQ(out, (Names{"kept", "PSH_Job", "PPG_Secure", "PPG_Account"}));
  out = {"kept"};
  // The flag asks for sorted names; without it they come in the order of the walk.
  EXPECT_TRUE(handler_.EnumHierarchyDescendants("TAB_Basic", out, true));
  EXPECT_EQ(out, (Names{"kept", "PPG_Account", "PPG_Secure", "PSH_Job"}));
  // Found under both sheets; its pages come from where it has them.
  out.clear();
  handler_.EnumHierarchyDescendants("PSH_Job", out, false);
  EXPECT_EQ(out, (Names{"PPG_Secure", "PPG_Account"}));
  out.clear();
  handler_.EnumHierarchyDescendants("TAB_Advanced", out, true);
  EXPECT_TRUE(out.empty());
  // A tab nested in itself is listed, not walked without end.
  out.clear();
  // The inner record has its own name as parent, so following parents by name would return to it
  // for ever unless names already found are left out.
  handler_.EnumHierarchyDescendants("TAB_Loop", out, false);
  EXPECT_EQ(out, Names{"TAB_Loop"});
}

TEST_F(LayoutHandler, ResourceLibraries) {
  Names names;
  // "str.dll" belongs to two options but is listed once, the option without a name adds nothing,
  // and a comma-separated value stays one entry.
  ASSERT_TRUE(handler_.EnumResourceDllNames(names));
  EXPECT_EQ(names, (Names{"lay.dll,lay2.dll", "str.dll"}));
  std::u16string list;
  // The kind selects the key "*DefaultLayoutDLL:", whose value "LayoutRes" is the option of
  // "RESDLL" that holds the names.
  ASSERT_TRUE(handler_.GetResourceDllName(u"Layout", list));
  EXPECT_EQ(list, u"lay.dll,lay2.dll");
  ASSERT_TRUE(handler_.GetResourceDllName(u"String", list));
  EXPECT_EQ(list, u"str.dll");
  // An option "BitmapRes" exists, but no "*DefaultBitmapDLL:" points to it, so there is no default
  // library of this kind.
  EXPECT_FALSE(handler_.GetResourceDllName(u"Bitmap", list));

  Qvpf::CLayoutHandler other;
  qvtest::WriteWindowsFile(u"C:\\drv\\plain.dxdt", "*Tab: T\n{\n}\n");
  Qvpf::CDxdTree tree(u"C:\\drv\\plain.dxdt");
  Qvpf::CDeviceDescription_PlugIn_bin plain(Qvpf::BuildDescriptionImage(tree));
  // A missing option source is accepted, and questions that involve no switch, such as the level
  // below, still work.
  ASSERT_TRUE(other.Initialize(&plain, nullptr));
  names.clear();
  EXPECT_FALSE(other.EnumResourceDllNames(names));
  EXPECT_FALSE(other.GetResourceDllName(u"String", list));
  EXPECT_EQ(other.GetLayoutLevel("T"), 1u);
}

// A handler never initialised and one initialised with a null description behave alike: questions
// about lists return false, and questions about an element throw because no element is known.
TEST(LayoutHandlerWithoutDescription, AnswersNothing) {
  Qvpf::CLayoutHandler handler;
  Names list;
  EXPECT_FALSE(handler.EnumTabs("DOCPROP", list));
  EXPECT_THROW(handler.GetLayoutLevel("TAB"), std::invalid_argument);
  ASSERT_TRUE(handler.Initialize(nullptr, nullptr));
  EXPECT_FALSE(handler.EnumTabs("DOCPROP", list));
  EXPECT_FALSE(handler.EnumResourceDllNames(list));
  std::string feature;
  EXPECT_THROW(handler.GetFeature("TAB", feature), std::invalid_argument);
}

}  // namespace
