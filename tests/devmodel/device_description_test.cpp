/*
 * Checks searches over a device description. Text is written to a file, parsed into a CDxdTree,
 * built into an image and handed to CDeviceDescription_PlugIn_bin. Tests then pass the NodeHandle
 * found by one search as the parent of the next, a null parent standing for the top level.
 * CDXDAccess is checked as a layer over the same description, and the base class by itself for
 * value splitting and its default answers. The last test shares one description between several
 * threads.
 */
#include "devmodel/device_description.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devmodel/dxd_tree.h"
#include "support/description_test_util.h"

namespace {

using Qvpf::NodeHandle;

// The counts expected below rest on this text. The top level holds three features, and Nested lies
// inside PaperSize2 to show that a nested entry is not counted with them. PaperSize has three
// options, of which just A4 has a block, and an *OptionGroup: entry whose key shares the prefix
// "*Option".
const char kDescription[] =
    "*RegSubKey: QV\\Sample\n"
    "*ColorDevice: True\n"
    "*Feature: PaperSize\n"
    "{\n"
    "  *Name: \"Paper Size\"\n"
    "  *DefaultOption: A4\n"
    "  *Option: A4\n"
    "  {\n"
    "    *Name: A4\n"
    "    *DdmMap: 9\n"
    "  }\n"
    "  *Option: Letter\n"
    "  *Option: Legal\n"
    "  *OptionGroup: Custom\n"
    "}\n"
    "*Feature: Duplex\n"
    "{\n"
    "  *Option: None\n"
    "  *Option: DuplexLongEdge\n"
    "}\n"
    "*Tab: Empty\n"
    "{\n"
    "}\n"
    "*Feature: PaperSize2\n"
    "{\n"
    "  *Feature: Nested\n"
    "}\n";

class Description : public ::testing::Test {
 protected:
  // The tree is local and gone when SetUp returns, so the description has to answer from the built
  // image alone.
  void SetUp() override {
    qvtest::WriteWindowsFile(u"C:\\drv\\d.dxdt", kDescription);
    Qvpf::CDxdTree tree(u"C:\\drv\\d.dxdt");
    description_ = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
  }
  // A missing feature is reported by name but does not stop the test; the caller then goes on with
  // a handle that may name nothing.
  NodeHandle Feature(const char* name) {
    NodeHandle h;
    EXPECT_EQ(description_->FindByKeyValue(nullptr, &h, "*Feature:", name), S_OK) << name;
    return h;
  }
  // Pass a handle that a successful search has filled. GetNodeValue answers nullptr for a handle
  // that names nothing, and a std::string cannot be built from that.
  std::string Value(const NodeHandle& h) { return description_->GetNodeValue(&h); }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
};

TEST_F(Description, FindByKey) {
  NodeHandle h;
  EXPECT_EQ(description_->FindByKey(nullptr, &h, "*RegSubKey:", 0), S_OK);
  EXPECT_EQ(Value(h), "QV\\Sample");
  // The last argument counts entries of the same key from 0. There is one *RegSubKey:, so index 1
  // is already past the end.
  EXPECT_EQ(description_->FindByKey(nullptr, &h, "*RegSubKey:", 1), E_INVALIDARG);
  // PaperSize is 0, Duplex 1 and PaperSize2 2; entries with other keys in between, such as *Tab:,
  // do not count.
  EXPECT_EQ(description_->FindByKey(nullptr, &h, "*Feature:", 2), S_OK);
  EXPECT_EQ(Value(h), "PaperSize2");
  // An empty key is an invalid argument, while a null key or a null result pointer is a failure.
  // The two codes are kept apart.
  EXPECT_EQ(description_->FindByKey(nullptr, &h, "", 0), E_INVALIDARG);
  EXPECT_EQ(description_->FindByKey(nullptr, &h, nullptr, 0), E_FAIL);
  EXPECT_EQ(description_->FindByKey(nullptr, nullptr, "*RegSubKey:", 0), E_FAIL);
  // Only whole keys match.
  EXPECT_EQ(description_->FindByKey(nullptr, &h, "*RegSubKey", 0), E_INVALIDARG);

  NodeHandle paper = Feature("PaperSize");
  // With a parent the count starts again inside its block: A4 is 0 and Letter 1.
  EXPECT_EQ(description_->FindByKey(&paper, &h, "*Option:", 1), S_OK);
  EXPECT_EQ(Value(h), "Letter");
}

TEST_F(Description, FindByKeyValue) {
  NodeHandle paper = Feature("PaperSize");
  NodeHandle h;
  // An unknown feature gives E_FAIL but an unknown value of another key gives E_INVALIDARG, so a
  // caller that tests for one exact code must know which key it asked for.
  EXPECT_EQ(description_->FindByKeyValue(nullptr, &h, "*Feature:", "Unknown"), E_FAIL);
  EXPECT_EQ(description_->FindByKeyValue(&paper, &h, "*Option:", "Unknown"), E_INVALIDARG);
  EXPECT_EQ(description_->FindByKeyValue(&paper, &h, "*Option:", "Legal"), S_OK);
  EXPECT_EQ(Value(h), "Legal");
  EXPECT_EQ(description_->FindByKeyValue(&paper, &h, "", "Legal"), E_INVALIDARG);
  EXPECT_EQ(description_->FindByKeyValue(&paper, &h, "*Option:", nullptr), E_FAIL);
  // Features are found at the top level whatever the parent, and nested
  // "*Feature:" entries are not features.
  NodeHandle duplex;
  EXPECT_EQ(description_->FindByKeyValue(&paper, &duplex, "*Feature:", "Duplex"), S_OK);
  EXPECT_EQ(description_->FindByKey(nullptr, &h, "*Feature:", 1), S_OK);
  // Handles are compared by node number: both searches must reach the same entry, not just one
  // with an equal value.
  EXPECT_EQ(duplex.node, h.node);
  EXPECT_EQ(description_->FindByKeyValue(nullptr, &h, "*Feature:", "Nested"), E_FAIL);
}

TEST_F(Description, FindCachedKeepsItsLists) {
  NodeHandle paper = Feature("PaperSize");
  const char* const* first = nullptr;
  const char* const* second = nullptr;
  DWORD count = 0;
  // The last argument chooses how keys match: false takes whole keys, true takes keys that begin
  // with the text.
  ASSERT_EQ(description_->FindCached(&paper, &first, &count, "*Option:", false), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(first[0], "A4");
  EXPECT_STREQ(first[2], "Legal");
  // The list ends with a null pointer that the count leaves out, so three values take four slots.
  EXPECT_EQ(first[3], nullptr);
  ASSERT_EQ(description_->FindCached(&paper, &second, &count, "*Option:", false), S_OK);
  // Asking again with the same arguments gives the very same array, so a caller may hold on to the
  // first pointer across later searches.
  EXPECT_EQ(first, second);

  ASSERT_EQ(description_->FindCached(&paper, &second, &count, "*Option", true), S_OK);
  // The way of matching is part of what tells cached lists apart; otherwise this search would get
  // the three-entry list from before.
  EXPECT_NE(first, second);
  EXPECT_EQ(count, 4u);  // *OptionGroup: too
  EXPECT_STREQ(second[3], "Custom");

  // A search without hits still succeeds and gives a list holding just the terminator, so callers
  // can walk it without a null check.
  ASSERT_EQ(description_->FindCached(&paper, &second, &count, "*Nothing:", false), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(second[0], nullptr);
  EXPECT_EQ(description_->FindCached(&paper, &second, &count, nullptr, false), E_FAIL);
}

TEST_F(Description, GetChildValue) {
  const char* value = nullptr;
  DWORD length = 0;
  ASSERT_EQ(description_->GetChildValue(nullptr, &value, &length, "*RegSubKey:", 0), S_OK);
  EXPECT_STREQ(value, "QV\\Sample");
  // The length includes the terminating zero: QV\Sample has 9 characters, which makes 10.
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(description_->GetChildValue(nullptr, &value, &length, "*Missing:", 0), E_INVALIDARG);
  // A null value pointer gives E_INVALIDARG here, unlike FindByKey, which answers a null result
  // handle with E_FAIL.
  EXPECT_EQ(description_->GetChildValue(nullptr, nullptr, &length, "*RegSubKey:", 0), E_INVALIDARG);
  EXPECT_EQ(description_->GetChildValue(nullptr, &value, &length, "", 0), E_INVALIDARG);
}

TEST_F(Description, RunsAndChildren) {
  NodeHandle root, h;
  EXPECT_TRUE(description_->GetFirstChild(nullptr, &root));
  // Nodes are numbered from 1, which leaves 0 free to mean "no node" in handles and in the index
  // answers below.
  EXPECT_EQ(root.node, 1u);
  EXPECT_EQ(description_->GetFirstChildIndex(nullptr), 1u);
  NodeHandle reg;
  ASSERT_EQ(description_->FindByKey(nullptr, &reg, "*RegSubKey:", 0), S_OK);
  EXPECT_FALSE(description_->GetFirstChild(&reg, &h));  // no block
  EXPECT_EQ(description_->GetFirstChildIndex(&reg), 0u);
  NodeHandle none;
  EXPECT_FALSE(description_->GetFirstChild(&none, &h));  // node 0 names nothing
  NodeHandle paper = Feature("PaperSize");
  ASSERT_TRUE(description_->GetFirstChild(&paper, &h));
  // The quotes around the value in the text are not part of it.
  EXPECT_EQ(Value(h), "Paper Size");

  // An empty block holds nothing for any search.
  NodeHandle tab;
  ASSERT_EQ(description_->FindByKeyValue(nullptr, &tab, "*Tab:", "Empty"), S_OK);
  std::vector<NodeHandle> found;
  // If the empty block ran on into the entries after it, PaperSize2 would turn up in these
  // searches.
  EXPECT_EQ(description_->FindChild(&tab, "*", found), S_OK);
  EXPECT_TRUE(found.empty());
  // Without a result vector FindAll just counts. As a prefix, "*" fits the start of each key in
  // this text, so 0 means that the block is empty.
  EXPECT_EQ(description_->FindAll(&tab, nullptr, "*", true), 0u);
  EXPECT_EQ(description_->FindByKey(&tab, &h, "*", 0), E_INVALIDARG);

  EXPECT_EQ(description_->FindChild(nullptr, "*Feature:", found), S_OK);
  // Nested would make this four if the search went down into blocks.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(Value(found[1]), "Duplex");

  std::vector<std::string> texts;
  // As a prefix "*Co" fits just *ColorDevice: at the top level, so its value is the one text
  // returned.
  EXPECT_EQ(description_->FindChildByText(nullptr, texts, "*Co", true), S_OK);
  EXPECT_EQ(texts, std::vector<std::string>{"True"});

  std::vector<const char*> all;
  EXPECT_EQ(description_->FindAll(&paper, &all, "*Option:", false), 3u);
  // The returned count leaves out the closing null pointer, but the vector's size includes it: 3
  // values, 4 elements.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3], nullptr);
  // An empty key finds nothing even in prefix mode, where it could be taken to match each entry.
  EXPECT_EQ(description_->FindAll(&paper, &all, "", true), 0u);
}

TEST_F(Description, HandlesThatNameNothingAreRefused) {
  NodeHandle bogus;
  // A number far beyond the entries of this small description must be caught by a range check, not
  // used to read the image.
  bogus.node = 100000;
  NodeHandle h;
  std::vector<NodeHandle> found;
  // A list search treats such a parent as having no children and succeeds; searches for a single
  // entry refuse it.
  EXPECT_EQ(description_->FindChild(&bogus, "*Option:", found), S_OK);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(description_->FindByKey(&bogus, &h, "*Option:", 0), E_INVALIDARG);
  EXPECT_EQ(description_->GetNodeValue(&bogus), nullptr);
  EXPECT_EQ(description_->GetValueByIndex(0), nullptr);
  const char* value = nullptr;
  EXPECT_EQ(description_->GetValue(&bogus, &value, nullptr), E_INVALIDARG);
  EXPECT_FALSE(description_->GetFirstChild(&bogus, &h));
}

TEST(SplitValue, Items) {
  Qvpf::CDeviceDescription_PlugIn base;
  // A comma or bracket ends an item, but one standing where an item should begin becomes an item
  // itself. In "A,,B" the first comma ends A and the second is kept, giving three items; in "(A)"
  // the opening bracket is kept and the closing one dropped.
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"LIST(A, B)", {"LIST", "A", "B"}},
      {"LIST(A,B)", {"LIST", "A", "B"}},
      {"A,,B", {"A", ",", "B"}},
      {"  plain text \n", {"plain text"}},
      {"STR(32)", {"STR", "32"}},
      {"(A)", {"(", "A"}},
      {"A, ", {"A"}},
      {"", {}},
      {"\tA\t", {"\tA\t"}},  // only blanks and line feeds are trimmed
  };
  for (const auto& c : cases) {
    std::vector<std::string> items;
    // Empty text is valid and gives no items; the null pointer below is what makes the call fail.
    EXPECT_TRUE(base.SplitValue(c.text, items));
    EXPECT_EQ(items, c.items) << c.text;
  }
  std::vector<std::string> items;
  EXPECT_FALSE(base.SplitValue(nullptr, items));
}

TEST(DeviceDescriptionBase, AnswersNothing) {
  Qvpf::CDeviceDescription_PlugIn base;
  NodeHandle h;
  std::vector<NodeHandle> found;
  // The list search of the base reports plain success, while its FindByKey throws, so the defaults
  // are not uniform across the searches.
  EXPECT_EQ(base.FindChild(nullptr, "*K:", found), 0);
  EXPECT_EQ(base.GetFirstChildIndex(nullptr), 0u);
  EXPECT_EQ(base.GetNodeValue(&h), nullptr);
  // Caught by hand because the status inside the exception is checked as well as its type.
  try {
    base.FindByKey(nullptr, &h, "*K:", 0);
    ADD_FAILURE() << "no exception";
  } catch (const Qvpf::CNotImplementedException& e) {
    EXPECT_EQ(e.Status(), 0xC0000002u);
  }
  base.SetSourceFolder(u"C:\\drv\\sub\\file.dxd");
  // The folder is cut after the last backslash. A path without one leaves the earlier folder in
  // place, as the check below shows.
  base.SetSourceFolder(u"no-backslash");
  std::u16string folder;
  base.GetSourceFolder(folder);
  EXPECT_EQ(folder, u"C:\\drv\\sub\\");
  base.SetSourceHash(-5);
  EXPECT_EQ(base.GetSourceHash(), -5);
}

// What other parts derive from a description is found again under its own
// name only, a later keep replaces it, and it lives as long as the
// description or its last holder.
TEST_F(Description, KeepsDerivedDataByName) {
  EXPECT_EQ(description_->FindDerived("layout"), nullptr);
  auto layout = std::make_shared<const int>(7);
  description_->KeepDerived("layout", layout);
  EXPECT_EQ(description_->FindDerived("layout"), layout);
  EXPECT_EQ(description_->FindDerived("layout2"), nullptr);
  EXPECT_EQ(description_->FindDerived(""), nullptr);
  description_->KeepDerived("layout", std::make_shared<const int>(8));
  // Derived data comes back without its type, so whoever asks must cast it to the type that was
  // kept under that name.
  EXPECT_EQ(*std::static_pointer_cast<const int>(description_->FindDerived("layout")), 8);
  // The weak pointer watches the second value without holding it. The reset of layout lets go of
  // the replaced first value, so from there on the description is the sole owner of what is
  // watched.
  std::weak_ptr<const void> kept = description_->FindDerived("layout");
  layout.reset();
  EXPECT_FALSE(kept.expired());
  description_.reset();
  EXPECT_TRUE(kept.expired());
}

// The child entries of a key, found in one walk, are those the look-up of
// each value finds: the top-level feature for "*Feature:" whatever the
// parent, and nothing for an absent key.
TEST(DescriptionChildNodes, AnswerAsTheLookUpOfEachValue) {
  // The text repeats Rule A and Rule X, uses the value A under a second key, and places features
  // named Nested and Top inside Top, so merging and the top-level rule for features both have
  // something to get wrong.
  qvtest::WriteWindowsFile(u"C:\\drv\\children.dxdt",
                           "*Rule: A\n{\n *K: 1\n}\n*Rule: B\n{\n}\n*Rule: A\n{\n *K: 2\n}\n*Other: A\n{\n}\n"
                           "*Rule: C\n{\n}\n"
                           "*Feature: Top\n{\n  *Rule: X\n  {\n  }\n  *Rule: Y\n  {\n  }\n  *Rule: X\n  {\n  }\n"
                           "  *Feature: Nested\n  {\n  }\n  *Feature: Top\n  {\n  }\n}\n"
                           "*Feature: Nested\n{\n}\n");
  Qvpf::CDxdTree tree(u"C:\\drv\\children.dxdt");
  Qvpf::CDeviceDescription_PlugIn_bin description(Qvpf::BuildDescriptionImage(tree));
  Qvpf::CDXDAccess access(&description);
  NodeHandle top;
  ASSERT_EQ(description.FindByKeyValue(nullptr, &top, "*Feature:", "Top"), S_OK);
  struct Case {
    const NodeHandle* parent;
    std::string key;
    std::vector<std::string> values;
  };
  // Entries of one key and value merge: each value stands once.
  const Case cases[] = {{nullptr, "*Rule:", {"A", "B", "C"}},
                        {nullptr, "*Other:", {"A"}},
                        {nullptr, "*Feature:", {"Top", "Nested"}},
                        {&top, "*Rule:", {"X", "Y"}},
                        {&top, "*Feature:", {"Nested", "Top"}},
                        {nullptr, "*Absent:", {}}};
  for (const Case& c : cases) {
    std::vector<std::string> listed;
    access.GetValues(c.parent, c.key, listed);
    EXPECT_EQ(listed, c.values) << c.key;
    std::vector<NodeHandle> nodes;
    EXPECT_EQ(access.GetChildNodes(c.parent, c.key, nodes), c.values.size()) << c.key;
    // Stops here on a mismatch, because the loop below uses one index for both vectors.
    ASSERT_EQ(nodes.size(), c.values.size()) << c.key;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      NodeHandle expected;
      // FindEntry supplies the reference: the node listed for a repeated value such as A must be
      // the one this look-up picks.
      ASSERT_TRUE(access.FindEntry(c.parent, c.key, c.values[i], &expected)) << c.key << i;
      EXPECT_EQ(nodes[i].node, expected.node) << c.key << i;
      std::string text;
      EXPECT_TRUE(access.GetValueString(&nodes[i], text));
      EXPECT_EQ(text, c.values[i]) << c.key << i;
    }
  }
  // Below a feature, "*Feature:" is the top-level entry of the name.
  std::vector<NodeHandle> nested;
  access.GetChildNodes(&top, "*Feature:", nested);
  ASSERT_EQ(nested.size(), 2u);
  // The block of Top supplies the names and their order, Nested then Top, but the node is that of
  // the outer Top, not of the entry inside it.
  EXPECT_EQ(nested[1].node, top.node);
}

TEST_F(Description, Accessor) {
  Qvpf::CDXDAccess access(description_.get());
  NodeHandle paper = Feature("PaperSize");
  std::vector<std::string> values;
  EXPECT_TRUE(access.GetValues(&paper, "*Option:", values));
  // The accessor matches whole keys, so Custom from *OptionGroup: is not in the list.
  EXPECT_EQ(values, (std::vector<std::string>{"A4", "Letter", "Legal"}));
  std::vector<NodeHandle> nodes;
  EXPECT_EQ(access.GetChildNodes(&paper, "*Option:", nodes), 3u);
  ASSERT_EQ(nodes.size(), 3u);
  std::string text;
  EXPECT_TRUE(access.GetValueString(&nodes[2], text));
  EXPECT_EQ(text, "Legal");
  EXPECT_TRUE(access.GetChildValueString(&nodes[0], "*DdmMap:", 0, text));
  EXPECT_EQ(text, "9");
  // Letter has no block, so there is no child to read, whereas A4 has its *DdmMap: entry.
  EXPECT_FALSE(access.GetChildValueString(&nodes[1], "*DdmMap:", 0, text));
  NodeHandle h;
  EXPECT_TRUE(access.HasEntry(nullptr, "*ColorDevice:", 0, &h));
  EXPECT_FALSE(access.HasEntry(nullptr, "*ColorDevice:", 1, &h));
  EXPECT_TRUE(access.FindEntry(nullptr, "*Feature:", "Duplex", &h));
  std::list<std::string> list;
  EXPECT_TRUE(access.GetValueList(nullptr, "*Feature:", list));
  EXPECT_EQ(list.size(), 3u);
}

TEST_F(Description, SearchesFromManyThreads) {
  // The result cache and the feature index fill on demand under the lock.
  std::vector<std::thread> threads;
  // Worker threads count failures here and the main thread checks the total once they have been
  // joined.
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        NodeHandle h;
        // Odd rounds ask for Duplex and even ones for PaperSize, while each third round matches by
        // prefix, so the threads keep mixing different cache entries.
        if (description_->FindByKeyValue(nullptr, &h, "*Feature:", i % 2 ? "Duplex" : "PaperSize") != S_OK) ++failures;
        const char* const* list = nullptr;
        DWORD count = 0;
        description_->FindCached(&h, &list, &count, "*Option:", i % 3 == 0);
        // Duplex gives 2 either way, PaperSize 3 by whole key or 4 by prefix. As count starts at
        // 0, a search that fills in nothing is counted as a failure too.
        if (count < 2) ++failures;
      }
    });
  }
  // The threads use the test's locals by reference, so they must end before those go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
