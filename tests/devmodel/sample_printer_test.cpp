// The sample printer's description compiles and is consistent with itself:
// what its layout and rules name exists, and every layout element can be told
// apart from its neighbours.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_public.h"
#include "devmodel/dxd_tree.h"
#include "platform/paths.h"

namespace {

using Qvpf::NodeHandle;

// The sample is read from the source tree below QV_SOURCE_DIR, and UnmapPath gives the UTF-16 path
// that CDxdTree takes.
std::u16string SampleFile(const char* name) {
  return plat::UnmapPath(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/" + name);
}

// gtest makes a new fixture object for each test, so each one compiles the three sample files
// afresh. SetUp turns them into one image, description_ wraps the image, and access_ answers the
// lookups that the helpers below make.
class SamplePrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order in which the loader takes the sample's files.
    Qvpf::CDxdTree tree(SampleFile("qvsample.dxd"));
    tree.AddDescriptionFile(SampleFile("qvsample_layout.dxdt"));
    tree.AddDescriptionFile(SampleFile("qvsample_rules.dxds"));
    // The tree is local and is gone when SetUp returns, while description_ lives on through the
    // test. The image therefore has to hold everything that is read later.
    description_ = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    access_ = std::make_unique<Qvpf::CDXDAccess>(description_.get());
  }

  // A null parent stands for the top level of the description. The result of GetValues is not
  // checked here, so callers see only the list and judge by its content or size.
  std::vector<std::string> Values(const NodeHandle* parent, const char* key) {
    std::vector<std::string> values;
    access_->GetValues(parent, key, values);
    return values;
  }
  // Reads the value at index 0 under the key. The call's result is dropped, and callers take an
  // empty string as "not given".
  std::string Child(const NodeHandle* parent, const char* key) {
    std::string value;
    access_->GetChildValueString(parent, key, 0, value);
    return value;
  }
  // The lookup has two steps: the feature at the top level, then the option below the node found.
  // The && keeps the second step from running with an unfilled handle.
  bool HasOption(const std::string& feature, const std::string& option) {
    NodeHandle f, o;
    return access_->FindEntry(nullptr, "*Feature:", feature, &f) && access_->FindEntry(&f, "*Option:", option, &o);
  }

  // An option of a public DEVMODE field's feature (the core driver's colour
  // mode "ColorMode", ...), which rules may name beside the description's.
  static bool IsPublicDevmodeOption(const std::string& feature, const std::string& option) {
    const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature.c_str());
    if (!row || !row->option_keywords) return false;
    // The keyword list ends with a null pointer, and a row without a list was already turned away
    // above. The comparison is exact, including case.
    for (const char* const* keyword = row->option_keywords; *keyword; ++keyword)
      if (option == *keyword) return true;
    return false;
  }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  // Holds the raw pointer of description_. Being declared after it, access_ is destroyed first and
  // never outlives what it points to.
  std::unique_ptr<Qvpf::CDXDAccess> access_;
};

TEST_F(SamplePrinter, GlobalsAndFeatures) {
  EXPECT_EQ(Child(nullptr, "*RegSubKey:"), "QV\\QV Sample C3050");
  EXPECT_EQ(Child(nullptr, "*ModelID:"), "0x5153");
  EXPECT_EQ(Child(nullptr, "*MasterUnits:"), "PAIR(1200,1200)");
  const auto features = Values(nullptr, "*Feature:");
  EXPECT_GE(features.size(), 30u);
  // The set drops repeated names, so equal sizes prove that no feature is listed twice. The
  // lookups by name below depend on that to reach the intended entry.
  EXPECT_EQ(std::set<std::string>(features.begin(), features.end()).size(), features.size());
  EXPECT_EQ(Values(nullptr, "*DeviceFont:").size(), 3u);

  for (const auto& feature : features) {
    SCOPED_TRACE(feature);
    NodeHandle f;
    ASSERT_TRUE(access_->FindEntry(nullptr, "*Feature:", feature, &f));
    const auto options = Values(&f, "*Option:");
    // RESDLL is listed as a feature but is exempt from the checks on display name, input type and
    // default below. Here its options only have to be found by name.
    if (feature == "RESDLL") {
      for (const auto& option : options) EXPECT_TRUE(HasOption("RESDLL", option));
      continue;
    }
    EXPECT_FALSE(Child(&f, "*Name:").empty());
    const std::string name_id = Child(&f, "*rcNameID:");
    if (!name_id.empty()) {
      // rfind with position 0 can match only at the start, so this is a "begins with" test:
      // "RESDLL.StringRes.10100" passes, a plain text does not.
      EXPECT_EQ(name_id.rfind("RESDLL.StringRes.", 0), 0u) << name_id;
    }
    // Only pick-one features must have options. Leaving out the default is allowed, but a default
    // that is given has to be one of the feature's own options.
    if (Child(&f, "*InputType:") == "PickOne") {
      ASSERT_FALSE(options.empty());
      const std::string def = Child(&f, "*DefaultOption:");
      if (!def.empty()) {
        EXPECT_TRUE(HasOption(feature, def)) << def;
      }
      for (const auto& option : options) {
        NodeHandle o;
        ASSERT_TRUE(access_->FindEntry(&f, "*Option:", option, &o));
        EXPECT_FALSE(Child(&o, "*Name:").empty()) << option;
      }
    }
  }
  NodeHandle paper;
  ASSERT_TRUE(access_->FindEntry(nullptr, "*Feature:", "PaperSize", &paper));
  EXPECT_EQ(Values(&paper, "*Option:").size(), 15u);
}

TEST_F(SamplePrinter, LayoutNamesWhatExists) {
  // The element keywords of the layout.
  static const char* const kElements[] = {"*Tab:",
                                          "*Dialog:",
                                          "*PropSheet:",
                                          "*PropPage:",
                                          "*Menu:",
                                          "*Tree:",
                                          "*MenuItem:",
                                          "*MenuSeparator:",
                                          "*Node:",
                                          "*RadioButtons:",
                                          "*RadioButtonsWithGroup:",
                                          "*StaticTextWithGroup:",
                                          "*StaticText:",
                                          "*StaticTextTitle:",
                                          "*StaticTextDescription:",
                                          "*ComboBox:",
                                          "*IconicComboBox:",
                                          "*ListBox:",
                                          "*EditBox:",
                                          "*EditComboBox:",
                                          "*PushButton:",
                                          "*RadioButton:",
                                          "*CheckBox:",
                                          "*SpinEditBox:",
                                          "*Bitmap:",
                                          "*ClickBitmap:",
                                          "*Icon:",
                                          "*ClickIcon:",
                                          "*DateTime:",
                                          "*Slider:",
                                          "*SubNode:",
                                          "*StaticControl:"};
  // The whole key is compared, with its leading star and closing colon, so "*Icon:" does not match
  // "*ClickIcon:".
  auto is_element = [](const char* key) {
    for (const char* k : kElements) {
      if (std::strcmp(k, key) == 0) return true;
    }
    return false;
  };
  const auto& image = description_->Image();
  // One set serves the whole walk, so a name has to be unique across all levels and not just among
  // its neighbours.
  std::set<std::string> names;
  int elements = 0;
  // Elements are the entries with element keywords at the top level and
  // below other elements (features' *Bitmap: and *Icon: values are no elements).
  std::function<void(DWORD)> walk = [&](DWORD start) {
    // Siblings lie next to each other in the image, and a node with key 0 ends their run. Walking
    // one level is therefore a plain count upwards from its first node.
    for (DWORD i = start; image.Node(i)->key != 0; ++i) {
      const auto* n = image.Node(i);
      const std::string key = image.String(n->key);
      const std::string value = image.String(n->value);
      // Skipping a node also skips everything below it, because the recursion comes later in the
      // loop. A *Bitmap: inside a *Feature: is thus never reached.
      if (!is_element(key.c_str())) continue;
      ++elements;
      SCOPED_TRACE(key + " " + value);
      // A first_child of 0 means that there are no children.
      EXPECT_NE(n->first_child, 0u) << "every element has a block";
      // A menu entry may stand in several menus (the entries are chosen by
      // name); the first definition is the one used.
      EXPECT_TRUE(names.insert(value).second || key == "*MenuItem:") << "names are unique";
      // The handle is filled by hand from the node index, so that Values can read the features
      // named below this very element.
      NodeHandle h;
      h.node = i;
      for (const auto& feature : Values(&h, "*Feature:")) {
        NodeHandle f;
        EXPECT_TRUE(access_->FindEntry(nullptr, "*Feature:", feature, &f)) << feature;
      }
      if (n->first_child) walk(n->first_child);
    }
  };
  // The top level starts at node 1, since 0 is the value for "no child".
  walk(1);
  // Without a lower bound, a walk that stopped at its first node would pass with nothing checked.
  EXPECT_GT(elements, 50);

  // The sheets name elements defined at the top level with the same kind, at
  // any depth of their nesting.
  std::function<void(const NodeHandle&)> check_sheet = [&](const NodeHandle& h) {
    // Each name is looked up twice: at the top level, where the element must be defined with the
    // same kind, and below the current node, whose entry carries the next level of nesting. The
    // recursion follows the nested entry, not the definition.
    for (const char* kind : {"*Tab:", "*Dialog:", "*PropSheet:", "*PropPage:"}) {
      for (const auto& name : Values(&h, kind)) {
        NodeHandle defined, nested;
        EXPECT_TRUE(access_->FindEntry(nullptr, kind, name, &defined)) << kind << " " << name;
        // A failing ASSERT leaves only this call of the lambda. The callers go on with their other
        // names, but the failure stays recorded.
        ASSERT_TRUE(access_->FindEntry(&h, kind, name, &nested));
        check_sheet(nested);
      }
    }
  };
  for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
    NodeHandle h;
    ASSERT_TRUE(access_->FindEntry(nullptr, "*LayoutHierarchy:", sheet, &h)) << sheet;
    EXPECT_FALSE(Values(&h, "*Tab:").empty());
    check_sheet(h);
  }
  // These counts are exact, so a tab, page or menu added to or taken from the top level of the
  // sample must be matched here.
  EXPECT_EQ(Values(nullptr, "*Tab:").size(), 9u);
  // The job options' two pages, the perfect-binding body and finishing page
  // and the perfect-binding summary page.
  EXPECT_EQ(Values(nullptr, "*PropPage:").size(), 4u);
  EXPECT_EQ(Values(nullptr, "*Menu:").size(), 8u);
}

TEST_F(SamplePrinter, RulesNameWhatExists) {
  const auto arrays = Values(nullptr, "*ConstraintsArray:");
  EXPECT_GE(arrays.size(), 10u);
  for (const auto& array : arrays) {
    NodeHandle a;
    ASSERT_TRUE(access_->FindEntry(nullptr, "*ConstraintsArray:", array, &a));
    // A rule is one text that splits into four items. The first must be LIST, and the second and
    // fourth name a feature or an option and are looked up below. The third is not checked.
    for (const auto& rule : Values(&a, "*Constraint:")) {
      SCOPED_TRACE(rule);
      std::vector<std::string> items;
      ASSERT_TRUE(description_->SplitValue(rule.c_str(), items));
      ASSERT_EQ(items.size(), 4u);
      EXPECT_EQ(items[0], "LIST");
      for (const std::string* item : {&items[1], &items[3]}) {
        // The start of printing and the opening of a sheet are events the
        // rules act on, not features.
        if (*item == "NONE" || *item == "Printing:START" || *item == "AllProp:OPEN") continue;
        auto dot = item->find('.');
        if (dot == std::string::npos) {
          // A rule on the whole feature names a feature of the description.
          NodeHandle f;
          EXPECT_TRUE(access_->FindEntry(nullptr, "*Feature:", *item, &f)) << *item;
          continue;
        }
        std::string option = item->substr(dot + 1);
        // A leading "!" is dropped before the lookup. For example, "Duplex.!None" splits at
        // position 6 into "Duplex" and "!None", and then "None" is looked up.
        if (!option.empty() && option[0] == '!') option.erase(0, 1);
        // The description is asked first. An option it does not have may still belong to a public
        // DEVMODE field.
        EXPECT_TRUE(HasOption(item->substr(0, dot), option) || IsPublicDevmodeOption(item->substr(0, dot), option));
      }
    }
  }
}

TEST_F(SamplePrinter, StringLibraryHoldsEveryString) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/qvs_str.dll");
  // The library is JSON text in spite of its file name. If the file is missing or malformed, parse
  // throws and gtest reports the test as failed.
  const auto library = nlohmann::json::parse(in);
  ASSERT_EQ(library.at("format"), "qv-resources");
  const auto& strings = library.at("strings");
  const auto& image = description_->Image();
  int references = 0;
  // Goes through the image's string table instead of its nodes, so a reference is found whichever
  // entry uses it. Index 0 is left out.
  for (DWORD i = 1; i < image.StringCount(); ++i) {
    const std::string text = image.String(i);
    const std::string prefix = "RESDLL.StringRes.";
    if (text.rfind(prefix, 0) != 0) continue;
    ++references;
    // What follows the prefix is the key in the library: "RESDLL.StringRes.10100" is looked up as
    // "10100".
    EXPECT_TRUE(strings.contains(text.substr(prefix.size()))) << text;
  }
  // Guards against a pass in which no string had the prefix and so nothing was compared.
  EXPECT_GT(references, 100);
}

}  // namespace
