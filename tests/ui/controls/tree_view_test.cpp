/*
 * Describes a tree in the fake layout, opens it, and reads the resulting items back from the tree
 * control as one string. Nodes take their label from a feature or from a string number, and a node
 * whose feature is missing, or whose children have all gone, must not show up. Further tests check
 * that a refresh leaves the built tree alone and that a tree without nodes is hidden and refuses
 * to initialize.
 */
#include "ui/controls/tree_view.h"

#include <gtest/gtest.h>

#include "platform/commctrl.h"
#include "tests/ui/controls/lists_fixture.h"

namespace {

using qvtest::FakeItem;

// The name is a key into data.strings and labels a node that has no feature, such as 500 for
// "&Layout". With neither feature nor name the label stays empty.
FakeItem Node(std::string feature, std::vector<std::string> children = {}, DWORD name = 0) {
  FakeItem item(30, std::move(feature), 0, 0, std::move(children));
  item.name = name;
  return item;
}

class TreeViewTest : public qvtest::ListControlsTest {
 protected:
  void SetUp() override {
    ListControlsTest::SetUp();
    // Each child covers one case: a nested group, a plain feature, an item that is not a node, a
    // missing feature, a group whose only child is missing, and a group without a label.
    data.layout["TRV_Tree"] =
        FakeItem(29, "", 74, 0, {"ND_Group", "ND_Copies", "TXT_Copies", "ND_Missing", "ND_Empty", "ND_NoLabel"});
    data.layout["ND_Group"] = Node("", {"ND_Duplex", "ND_Sub"}, 500);
    data.layout["ND_Duplex"] = Node("Duplex");
    data.layout["ND_Sub"] = Node("", {"ND_Collate"}, 501);
    data.layout["ND_Collate"] = Node("Collate");
    data.layout["ND_Copies"] = Node("Copies");
    data.layout["TXT_Copies"] = FakeItem(5, "Copies");
    data.layout["ND_Missing"] = Node("Gone");
    data.layout["ND_Empty"] = Node("", {"ND_Gone"}, 502);
    data.layout["ND_Gone"] = Node("AlsoGone");
    data.layout["ND_NoLabel"] = Node("", {"ND_Staple"});
    data.layout["ND_Staple"] = Node("Staple");
    // Covers the mnemonic forms: "(&D)" goes completely, a single "&" is dropped, and "&&" becomes
    // one "&".
    data.features["Duplex"].display = u"Print on both sides(&D)";
    data.features["Collate"].display = u"C&ollate";
    data.features["Copies"].display = u"&Copies";
    data.features["Staple"].display = u"Staple && Punch";
    data.strings[500] = u"&Layout";
    data.strings[501] = u"Sub(&S)";
    data.strings[502] = u"Empty";
  }
  // The tree control's items: "text(children)" joined by ",".
  std::u16string Dump(HWND tree, HTREEITEM first) {
    std::u16string out;
    // Walks the siblings with TVGN_NEXT and recurses into the first child, so the string shows
    // both order and nesting.
    for (HTREEITEM item = first; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(
                                           tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      if (!out.empty()) out += u",";
      out += plat::TreeItemText(tree, item);
      auto child =
          reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
      if (child) out += u"(" + Dump(tree, child) + u")";
    }
    return out;
  }
  std::u16string Dump(HWND tree) {
    return Dump(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
  }
};

TEST_F(TreeViewTest, NodesFollowTheLayoutWithoutUnavailableFeaturesOrEmptyGroups) {
  Qvpf::CTreeView tree(&owner, &data, dialog, "TRV_Tree");
  Open(tree);
  // TXT_Copies, ND_Missing and ND_Empty leave no trace. The unlabelled group keeps its place
  // because it still has a child, hence the bare "(" after the comma.
  EXPECT_EQ(Dump(Item(74)), u"Layout(Print on both sides,Sub(Collate)),Copies,(Staple & Punch)");
  ASSERT_EQ(tree.GetChildren().size(), 3u);
  EXPECT_EQ(tree.GetChildren()[0]->GetTreeWindow(), Item(74));
  EXPECT_EQ(tree.GetChildren()[2]->GetText(), u"");  // neither a feature nor a "Name"
  EXPECT_EQ(plat::TreeItemText(Item(74), tree.GetChildren()[1]->GetTreeItem()), u"Copies");
}

TEST_F(TreeViewTest, TheTreeIsBuiltOnceAndRefreshesLeaveIt) {
  Qvpf::CTreeView tree(&owner, &data, dialog, "TRV_Tree");
  Open(tree);
  // One feature gets a new name and another disappears. Either would change the dump if the
  // refresh rebuilt the nodes.
  data.features["Copies"].display = u"Number of copies";
  data.features.erase("Duplex");
  RefreshDisplay();
  EXPECT_EQ(tree.GetDisplayFlags(), 0);
  EXPECT_EQ(Dump(Item(74)), u"Layout(Print on both sides,Sub(Collate)),Copies,(Staple & Punch)");
}

TEST_F(TreeViewTest, ATreeWithNoNodeLeftIsHiddenAndNotKept) {
  // Without these four features no leaf is left, so the groups empty out as well, up to the root.
  for (const char* feature : {"Duplex", "Collate", "Copies", "Staple"}) data.features.erase(feature);
  // Taken before the tree exists, so the expected rise of one is the tree object itself.
  const int before = Qvpf::CCtrlBase::LiveControlCount();
  Qvpf::CTreeView tree(&owner, &data, dialog, "TRV_Tree");
  EXPECT_FALSE(tree.Initialize(nullptr));
  EXPECT_TRUE(tree.GetChildren().empty());
  EXPECT_FALSE(IsWindowVisible(Item(74)));
  EXPECT_EQ(Qvpf::CCtrlBase::LiveControlCount(), before + 1);  // the dropped nodes are gone
}

}  // namespace
