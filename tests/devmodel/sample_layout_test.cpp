// The sample printer's layout through the layout handler: its sheets, tabs,
// pages and items are what the user interface will build, every element the
// description defines is reachable from a sheet or a menu, what the elements
// name exists, and the colour-mode switch follows the current settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "devmodel/layout_handler.h"
#include "platform/dlgtemplate.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"

namespace {

using Names = std::list<std::string>;
using Qvpf::NodeHandle;

std::string SamplePath(const char* name) { return std::string(QV_SOURCE_DIR) + "/samples/qv-sample/" + name; }
std::u16string SampleFile(const char* name) { return plat::UnmapPath(SamplePath(name)); }

// The options a freshly installed sample printer has: each description
// feature at its default, each feature of the Unidrv core at the core's
// default; tests override single features.
class SampleOptions : public Qvpf::ICurrentOptionSource {
 public:
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  std::map<std::string, std::string> options;
};

class SampleLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::CDxdTree tree(SampleFile("qvsample.dxd"));
    tree.AddDescriptionFile(SampleFile("qvsample_layout.dxdt"));
    tree.AddDescriptionFile(SampleFile("qvsample_rules.dxds"));
    description_ = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    description_->SetSourceFolder(SampleFile("qvsample.dxd"));
    access_ = std::make_unique<Qvpf::CDXDAccess>(description_.get());

    std::vector<std::string> features;
    access_->GetValues(nullptr, "*Feature:", features);
    for (const auto& feature : features) {
      NodeHandle f;
      std::string def;
      access_->FindEntry(nullptr, "*Feature:", feature, &f);
      std::vector<std::string> options;
      access_->GetValues(&f, "*Option:", options);
      feature_options_[feature] = std::set<std::string>(options.begin(), options.end());
      if (access_->GetChildValueString(&f, "*DefaultOption:", 0, def)) options_.options[feature] = def;
    }
    std::ifstream in(SamplePath("qvsample_unidrv.json"));
    const auto core = nlohmann::json::parse(in);
    for (const auto& feature : core.at("features")) {
      const std::string keyword = feature.at("keyword");
      if (feature_options_.count(keyword)) continue;  // the plug-in's feature answers
      auto& options = feature_options_[keyword];
      for (const auto& option : feature.at("options")) options.insert(option.get<std::string>());
      options_.options[keyword] = feature.at("default");
    }
    ASSERT_TRUE(handler_.Initialize(description_.get(), &options_));
  }

  std::string Feature(const std::string& element) {
    std::string feature;
    return handler_.GetFeature(element, feature) ? feature : "<none>";
  }

  // Every element under the name, depth first, items in description order.
  void Reach(const std::string& name, std::set<std::string>& reached) {
    if (!reached.insert(name).second) return;
    Names items;
    handler_.EnumLayout(name, items, true);
    for (const auto& item : items) Reach(item, reached);
  }

  SampleOptions options_;
  std::map<std::string, std::set<std::string>> feature_options_;
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<Qvpf::CDXDAccess> access_;
  Qvpf::CLayoutHandler handler_;
};

TEST_F(SampleLayout, SheetsTabsAndPages) {
  Names tabs;
  ASSERT_TRUE(handler_.EnumTabs("DOCPROP", tabs));
  EXPECT_EQ(tabs, (Names{"TAB_T013_Basic", "TAB_T003_PaperOutput", "TAB_T016_TrayOutput", "TAB_T005_Graphics",
                         "TAB_T006_LayoutWatermark", "TAB_T007_Advanced", "TAB_T010_SpecialPages"}));
  tabs.clear();
  ASSERT_TRUE(handler_.EnumTabs("DEVPROP", tabs));
  EXPECT_EQ(tabs, (Names{"TAB_T001_Configuration", "TAB_T008_AdvancedConfiguration"}));

  Names top;
  ASSERT_TRUE(handler_.EnumTopLevels("DOCPROP", top));
  // The tabs with the job options' sheet and pages, and every dialog, menu
  // and page that the document sheet opens.
  EXPECT_EQ(top, (Names{"CTAB_C008_BodyFinishingSettings",
                        "CTAB_C010_PerfectBindingSummary",
                        "DLG_D001_Accounting",
                        "DLG_D002_SecurePrint",
                        "DLG_D003_SamplePrint",
                        "DLG_D007_PaperSize",
                        "DLG_D008_SeparatorsCovers",
                        "DLG_D009_TransparencySeparators",
                        "DLG_D010_MixedSizeSettings",
                        "DLG_D016_BookletCreation",
                        "DLG_D022_ColorCorrection",
                        "DLG_D023_TonerDensity",
                        "DLG_D025_BookletFinishing",
                        "DLG_D026_EditWatermark",
                        "DLG_D029_About",
                        "DLG_D030_EnterUserDetails",
                        "DLG_D032_InstallableOptions",
                        "DLG_D035_AddCovers",
                        "DLG_D036_AddInserts",
                        "DLG_D037_AddExceptions",
                        "DLG_D039_SPAdvancedPaperSelection",
                        "DLG_D040_SPSpecifyPaperSize",
                        "DLG_D040_SPSpecifyPaperSize2nd",
                        "DLG_D045_SpecialPages",
                        "DLG_D046_TabMarginShift",
                        "DLG_D048_EditSetting",
                        "DLG_D049_ImageSettings",
                        "DLG_D052_CustomForm",
                        "DLG_D056_HeaderFooter",
                        "DLG_D058_SaveSetting",
                        "DLG_D059_TrimmerSquareFold",
                        "DLG_D061_PosterBooklet",
                        "DLG_D071_PrintMargins",
                        "DLG_D075_EnterURL",
                        "DLG_D078_CreepSettings",
                        "DLG_D081_Navi",
                        "MN_AdvancedContextMenu",
                        "MN_BackCoverSelectPaper",
                        "MN_CoverSelectPaper",
                        "MN_ExceptionSelectPaper",
                        "MN_InsertSelectPaper",
                        "MN_PaperMenus",
                        "MN_SelectPaper",
                        "MN_SelectWatermark",
                        "PPG_D063_JobType",
                        "PPG_D064_Covers",
                        "PSH_D062_JobOptions",
                        "TAB_T003_PaperOutput",
                        "TAB_T005_Graphics",
                        "TAB_T006_LayoutWatermark",
                        "TAB_T007_Advanced",
                        "TAB_T010_SpecialPages",
                        "TAB_T013_Basic",
                        "TAB_T016_TrayOutput"}));
  Names pages;
  handler_.EnumHierarchyDescendants("TAB_T007_Advanced", pages, false);
  EXPECT_EQ(pages, (Names{"PSH_D062_JobOptions", "PPG_D063_JobType", "PPG_D064_Covers"}));

  // The hierarchy names each element by the kind it is defined with.
  for (const auto& record : handler_.HierarchyList()) {
    SCOPED_TRACE(record.name);
    const std::string prefix = record.name.substr(0, 4);
    const bool menu = record.name.rfind("MN_", 0) == 0;
    const DWORD expected = menu ? 26 : prefix == "TAB_" ? 1 : prefix == "DLG_" ? 2 : prefix == "PSH_" ? 3 : 4;
    EXPECT_EQ(handler_.GetLayoutTypeID(record.name), expected);
    EXPECT_EQ(handler_.GetLayoutLevel(record.name), 1u);
  }
}

TEST_F(SampleLayout, TheColourModeSwitchFollowsTheCurrentColourMode) {
  for (const char* element : {"CMB_T005_ImageCorrection", "ND_T007_Correction"}) {
    SCOPED_TRACE(element);
    options_.options["ColorMode"] = "Color";
    EXPECT_EQ(Feature(element), "ColorCorrection");
    options_.options["ColorMode"] = "Mono";
    EXPECT_EQ(Feature(element), "GrayCorrection");
    Names features;
    ASSERT_TRUE(handler_.CollectLayoutFeatures(element, features));
    EXPECT_EQ(features, (Names{"ColorCorrection", "GrayCorrection"}));
  }
  options_.options["ColorMode"] = "Color";
  EXPECT_EQ(handler_.GetLayoutAttrID("CMB_T005_ImageCorrection", "*HelpTopic:"), "1503");
  options_.options["ColorMode"] = "Mono";
  EXPECT_EQ(handler_.GetLayoutAttrID("CMB_T005_ImageCorrection", "*HelpTopic:"), "1504");
  // The colour combo box shows its feature whatever the settings; its help
  // topic follows the output colour.
  options_.options["OutputColor"] = "Gray";
  EXPECT_EQ(Feature("CMB_T013_OutputColor"), "OutputColor");
  EXPECT_EQ(handler_.GetLayoutAttrID("CMB_T013_OutputColor", "*HelpTopic:"), "1306");
  options_.options["OutputColor"] = "Auto";
  EXPECT_EQ(handler_.GetLayoutAttrID("CMB_T013_OutputColor", "*HelpTopic:"), "1305");
}

TEST_F(SampleLayout, EveryElementIsReachableAndNamesWhatExists) {
  // What the user interface reaches: the sheets' tabs and pages, the dialogs
  // and menus that controls open, and their items, at any depth.
  std::set<std::string> reached;
  for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
    Names top;
    handler_.EnumTopLevels(sheet, top);
    for (const auto& name : top) Reach(name, reached);
  }
  const auto& image = description_->Image();
  std::set<std::string> defined;
  std::vector<std::string> targets;
  std::function<void(DWORD, bool)> walk = [&](DWORD start, bool in_element) {
    for (DWORD i = start; image.Node(i) && image.Node(i)->key != 0; ++i) {
      const auto* n = image.Node(i);
      const std::string key = image.String(n->key);
      const std::string value = image.String(n->value);
      if (key == "*Target:") targets.push_back(value);
      // Window-level kinds at the top; groups and controls inside elements.
      const bool element = in_element ? (Qvpf::FindLayoutElementType(key, 2) || Qvpf::FindLayoutElementType(key, 3))
                                      : Qvpf::FindLayoutElementType(key, 1) != nullptr;
      if (element) defined.insert(value);
      // Actions (of features, options and elements) hold their targets;
      // switches, cases and defaults select keys.
      const bool descend = element || key == "*Feature:" || key == "*Option:" || key == "*Action:" ||
                           key == "*Switch:" || key == "*Case:" || key == "*Default:";
      if (n->first_child && descend) walk(n->first_child, in_element || element);
    }
  };
  walk(1, false);
  EXPECT_GT(defined.size(), 80u);
  for (const auto& target : targets) {
    EXPECT_NO_THROW(handler_.GetLayoutTypeID(target)) << target;
    Reach(target, reached);
  }
  // Elements opened by name rather than by an action of the layout: the
  // tree pages' context menu, the about box, the favourite dialogs and the
  // paper menus.
  for (const char* menu :
       {"MN_AdvancedContextMenu", "DLG_D029_About", "DLG_D048_EditSetting", "DLG_D058_SaveSetting", "MN_PaperMenus"}) {
    Reach(menu, reached);
  }
  // The job-type dialogs open from the job type and at printing, the
  // separator and mixed-size dialogs from their menu entries: no layout item
  // names them.
  for (const char* dialog :
       {"DLG_D001_Accounting", "DLG_D002_SecurePrint", "DLG_D003_SamplePrint", "DLG_D030_EnterUserDetails",
        "DLG_D008_SeparatorsCovers", "DLG_D009_TransparencySeparators", "DLG_D010_MixedSizeSettings"}) {
    Reach(dialog, reached);
  }
  // The booklet and trimmer dialogs open from the poster and booklet dialog
  // and the basic tab's booklet choices.
  for (const char* dialog : {"DLG_D016_BookletCreation", "DLG_D025_BookletFinishing", "DLG_D059_TrimmerSquareFold"}) {
    Reach(dialog, reached);
  }
  // The poster and booklet dialog opens from the Basic tab's poster and
  // booklet button, which the sample's tab leaves out.
  Reach("DLG_D061_PosterBooklet", reached);
  // The print margins dialog and the paper navigation wizard open from
  // buttons the sample's tabs leave out.
  for (const char* dialog : {"DLG_D071_PrintMargins", "DLG_D081_Navi"}) Reach(dialog, reached);
  // So do the toner-density, colour-correction and paper-size dialogs.
  for (const char* dialog : {"DLG_D023_TonerDensity", "DLG_D022_ColorCorrection", "DLG_D007_PaperSize"}) {
    Reach(dialog, reached);
  }
  // The tab margin shift, creep, web address and installable-options
  // dialogs and the perfect-binding body and finishing page open from tabs
  // and items the sample leaves out.
  for (const char* dialog : {"DLG_D046_TabMarginShift", "DLG_D078_CreepSettings", "DLG_D075_EnterURL",
                             "DLG_D032_InstallableOptions", "CTAB_C008_BodyFinishingSettings"}) {
    Reach(dialog, reached);
  }
  // The special pages' dialogs open by name: the Add dialogs from the list's
  // buttons, the advanced paper selection and the custom sizes from the
  // paper choices, the special-pages dialog from the sheet.
  for (const char* dialog :
       {"DLG_D035_AddCovers", "DLG_D036_AddInserts", "DLG_D037_AddExceptions", "DLG_D039_SPAdvancedPaperSelection",
        "DLG_D040_SPSpecifyPaperSize", "DLG_D040_SPSpecifyPaperSize2nd", "DLG_D045_SpecialPages"}) {
    Reach(dialog, reached);
  }
  // The header and footer dialog opens from a button the sample's tabs leave
  // out; so do the image-settings dialog and the perfect-binding summary page.
  for (const char* dialog : {"DLG_D056_HeaderFooter", "DLG_D049_ImageSettings", "CTAB_C010_PerfectBindingSummary"}) {
    Reach(dialog, reached);
  }
  EXPECT_EQ(reached, defined);

  std::u16string folder;
  description_->GetSourceFolder(folder);
  Qvpf::CResourceHandler resources(folder);
  for (const auto& name : reached) {
    SCOPED_TRACE(name);
    Names features;
    handler_.CollectLayoutFeatures(name, features);
    for (const auto& feature : features) EXPECT_TRUE(feature_options_.count(feature)) << feature;
    // Every element has a resource of the layout library but the switches'
    // tree nodes and the menu entries, which show their features.
    std::u16string libraries;
    DWORD id = 0;
    const DWORD type = handler_.GetLayoutTypeID(name);
    if (type != 27 && type != 28 && type != 30 && type != 31 && type != 26) {
      EXPECT_TRUE(handler_.GetResource(name, "Resource", libraries, id));
      EXPECT_EQ(libraries, u"qvs_lay.dll");
      EXPECT_NE(id, 0u);
    }
    // Titles and names are strings of the string library; a control's title
    // is the label window of its template instead.
    for (const char* kind : {"Title", "Name"}) {
      libraries.clear();
      if (std::string(kind) == "Title" && type > 4) continue;
      if (!handler_.GetResource(name, kind, libraries, id)) continue;
      std::u16string text;
      EXPECT_TRUE(resources.LoadStringFromDlls(libraries, id, text, 0)) << kind << " " << id;
      EXPECT_FALSE(text.empty());
    }
    // A menu entry without a feature has a name to show.
    if ((type == 27 || type == 30) && features.empty()) {
      EXPECT_TRUE(handler_.GetResource(name, "Name", libraries, id));
    }
  }
}

TEST_F(SampleLayout, SwitchesNameFeaturesAndTheirOptions) {
  const auto& image = description_->Image();
  int switches = 0;
  std::function<void(DWORD)> walk = [&](DWORD start) {
    for (DWORD i = start; image.Node(i) && image.Node(i)->key != 0; ++i) {
      const auto* n = image.Node(i);
      if (std::string(image.String(n->key)) == "*Switch:") {
        ++switches;
        const std::string feature = image.String(n->value);
        SCOPED_TRACE(feature);
        ASSERT_TRUE(feature_options_.count(feature));
        int defaults = 0;
        for (DWORD c = n->first_child; c && image.Node(c)->key != 0; ++c) {
          const std::string key = image.String(image.Node(c)->key);
          if (key == "*Default:") ++defaults;
          if (key == "*Case:") {
            EXPECT_TRUE(feature_options_[feature].count(image.String(image.Node(c)->value)))
                << image.String(image.Node(c)->value);
          }
        }
        EXPECT_LE(defaults, 1);
      }
      if (n->first_child) walk(n->first_child);
    }
  };
  walk(1);
  EXPECT_GE(switches, 3);
}

// The layout of the pages a job prints is chosen on the document sheet's
// own tabs (the poster and booklet dialog is opened from no tab): every
// feature that the stories choose through the sheet is bound by an element
// of a tab.
TEST_F(SampleLayout, TheDocumentSheetsTabsChooseThePageLayout) {
  Names tabs;
  ASSERT_TRUE(handler_.EnumTabs("DOCPROP", tabs));
  std::set<std::string> bound;
  for (const std::string& tab : tabs) {
    std::set<std::string> reached;
    Reach(tab, reached);
    for (const std::string& element : reached) bound.insert(Feature(element));
  }
  for (const char* feature : {"Orientation", "PagesPerSheet", "PageLayout", "PosterMode", "BookletFinishing"})
    EXPECT_EQ(bound.count(feature), 1u) << feature;
}

TEST_F(SampleLayout, ItemsAndLevels) {
  Names items;
  handler_.EnumLayout("TAB_T013_Basic", items, true);
  EXPECT_EQ(items, (Names{"GRP_T013_Copies", "SPN_T013_Copies", "CHK_T013_Collate", "CMB_T013_PaperSize",
                          "CMB_T013_OutputColor", "CMB_T013_Duplex", "BMP_T013_FinishingBitmap",
                          "BTN_T013_JobTypeSetup"}));
  items.clear();
  handler_.EnumLayout("TAB_T013_Basic", items, false);
  EXPECT_EQ(items, (Names{"GRP_T013_Copies", "CMB_T013_PaperSize", "CMB_T013_OutputColor", "CMB_T013_Duplex",
                          "BTN_T013_JobTypeSetup", "CHK_T013_Collate", "SPN_T013_Copies",
                          "BMP_T013_FinishingBitmap"}));
  items.clear();
  handler_.EnumLayout("MN_SelectPaper", items, true);
  EXPECT_EQ(items, (Names{"MI_SelectPaperSize", "MI_SelectPaperType", "MS_SelectPaper", "MI_SelectInputBin"}));

  EXPECT_EQ(handler_.GetLayoutLevel("CHK_T013_Collate"), 2u);
  EXPECT_EQ(handler_.GetLayoutLevel("STC_T013_Copies"), 3u);
  EXPECT_EQ(handler_.GetLayoutLevel("RAD_T005_600dpi"), 3u);
  EXPECT_EQ(handler_.GetLayoutLevel("ND_T007_JobType"), 4u);
  EXPECT_EQ(handler_.GetLayoutTypeID("TV_T007_Advanced"), 29u);
  EXPECT_EQ(handler_.GetLayoutTypeID("ND_T007_Detail"), 30u);
  EXPECT_EQ(handler_.GetLayoutTypeID("ND_T007_JobType"), 30u);
  EXPECT_EQ(handler_.GetLayoutTypeID("RBN_T005_Resolution"), 15u);
  EXPECT_EQ(handler_.GetLayoutAttrID("TAB_T007_Advanced", "*HelpTopic:"), "1700");
  EXPECT_EQ(handler_.GetLayoutAttrID("TAB_T013_Basic", "*FavoriteID:"), "Basic");

  Names libraries;
  ASSERT_TRUE(handler_.EnumResourceDllNames(libraries));
  EXPECT_EQ(libraries, (Names{"qvs_bmp.dll,qvs_str.dll", "qvs_lay.dll", "qvs_str.dll"}));
  std::u16string list;
  ASSERT_TRUE(handler_.GetResourceDllName(u"Layout", list));
  EXPECT_EQ(list, u"qvs_lay.dll");
}

// The layout library holds a dialog template for every tab, dialog and page
// of the layout (but the item-tree tabs, which the property-sheet service
// draws), and in it a control of the right class for every item with a
// resource: the prefix of the sample's item names says which.
TEST_F(SampleLayout, TheLayoutLibraryHasATemplateControlForEveryItem) {
  std::string error;
  const auto library = plat::ResourceFile::ReadFrom(SamplePath("qvs_lay.dll"), &error);
  ASSERT_TRUE(library) << error;
  std::map<DWORD, plat::DialogTemplateData> templates;
  for (const auto& entry : library->Resources()) {
    if (!(entry.type == plat::ResourceId(5)) || !entry.name.IsNumber()) continue;
    auto dialog = plat::ParseDialogTemplate(entry.data.data(), entry.data.size(), &error);
    ASSERT_TRUE(dialog) << error;
    templates[entry.name.Number()] = *dialog;
  }
  const std::map<std::string, std::u16string> classes = {
      {"CMB_", u"combobox"}, {"CHK_", u"button"}, {"RAD_", u"button"}, {"BTN_", u"button"},  {"GRP_", u"button"},
      {"RBN_", u"button"},   {"EDT_", u"edit"},   {"SPN_", u"edit"},   {"LST_", u"listbox"}, {"STC_", u"static"},
      {"BMP_", u"static"},   {"TXT_", u"static"}, {"ST_D", u"static"}};
  auto class_of = [](const plat::DialogItemTemplate& item) {
    return item.window_class.is_ordinal ? plat::PredefinedDialogClass(item.window_class.ordinal)
                                        : item.window_class.text;
  };
  int checked = 0;
  for (const auto& record : handler_.HierarchyList()) {
    // A sheet of pages and a menu have no template of their own.
    if (record.name.rfind("PSH_", 0) == 0 || record.name.rfind("MN_", 0) == 0) continue;
    SCOPED_TRACE(record.name);
    std::set<std::string> items;
    Reach(record.name, items);
    items.erase(record.name);
    if (std::any_of(items.begin(), items.end(), [](const std::string& n) { return n.rfind("TV_", 0) == 0; })) continue;
    std::u16string libraries;
    DWORD id = 0;
    ASSERT_TRUE(handler_.GetResource(record.name, "Resource", libraries, id));
    ASSERT_TRUE(templates.count(id)) << "no template " << id;
    const auto& dialog = templates.at(id);
    for (const std::string& item : items) {
      SCOPED_TRACE(item);
      for (const char* kind : {"Resource", "SubResource"}) {
        DWORD control = 0;
        if (!handler_.GetResource(item, kind, libraries, control) || control == 0) continue;
        auto found = std::find_if(dialog.items.begin(), dialog.items.end(),
                                  [control](const plat::DialogItemTemplate& t) { return t.id == control; });
        ASSERT_NE(found, dialog.items.end()) << "no control " << control;
        const std::u16string expected =
            std::string(kind) == "SubResource" ? u"msctls_updown32" : classes.at(item.substr(0, 4));
        // A list may be a report-style list view.
        const bool list_view = item.rfind("LST_", 0) == 0 && plat::EqualsNoCase(class_of(*found), u"SysListView32");
        EXPECT_TRUE(list_view || plat::EqualsNoCase(class_of(*found), expected)) << control;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 40);
}

}  // namespace
