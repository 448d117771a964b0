// The standard controls of the list, tree, icon, slider and time type codes.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/controls/lists_fixture.h"
#include "ui/controls/icon_ctrl.h"
#include "ui/controls/list_box.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/controls/time_ctrl.h"
#include "ui/controls/tree_view.h"
#include "ui/shell/display/display_control.h"

namespace {

using qvtest::FakeItem;

class CreatorTest : public qvtest::ListControlsTest {};

TEST_F(CreatorTest, EachTypeCodeGetsItsControl) {
  // All items below share this feature, which has a maximum but no options, so just the type code
  // and the resource differ between them.
  data.features["Zoom"].attributes["*MaxValue:"] = {"200"};
  data.features["Zoom"].options = {};
  // Each row pairs a type code and a window with a test of the class made from them.
  struct Case {
    DWORD type;
    DWORD resource;
    std::function<bool(Qvpf::IDisplayControl*)> is;
  } cases[] = {
      {11, 72, [](Qvpf::IDisplayControl* c) { return dynamic_cast<Qvpf::CListBox*>(c) != nullptr; }},
      {22, 75,
       [](Qvpf::IDisplayControl* c) {
         // The first cast alone would also accept a class derived from the plain icon control, so
         // the second rules out the clickable kind that type 23 must give.
         return dynamic_cast<Qvpf::CIconCtrl*>(c) && !dynamic_cast<Qvpf::CClickIconCtrl*>(c);
       }},
      {23, 75, [](Qvpf::IDisplayControl* c) { return dynamic_cast<Qvpf::CClickIconCtrl*>(c) != nullptr; }},
      {24, 71, [](Qvpf::IDisplayControl* c) { return dynamic_cast<Qvpf::CTimeCtrl*>(c) != nullptr; }},
      {25, 70, [](Qvpf::IDisplayControl* c) { return dynamic_cast<Qvpf::CSliderCtrl*>(c) != nullptr; }},
      {29, 74, [](Qvpf::IDisplayControl* c) { return dynamic_cast<Qvpf::CTreeView*>(c) != nullptr; }},
  };
  Qvpf::CCtrCreator creator(&owner, &data);
  for (const Case& c : cases) {
    const std::string item = "ITEM_" + std::to_string(c.type);
    // A separate item per code, such as "ITEM_11", keeps the rows from overwriting each other.
    data.layout[item] = FakeItem(c.type, "Zoom", c.resource);
    auto control = creator.CreateStandardControl(item, dialog, "DLG");
    // Ends the test at the first missing control, while a wrong class just below is noted and the
    // loop goes on.
    ASSERT_TRUE(control) << c.type;
    EXPECT_TRUE(c.is(control.get())) << c.type;
  }
  // A node item is no control of its own: its tree makes it.
  data.layout["ND_Alone"] = FakeItem(30, "Zoom", 0);
  EXPECT_FALSE(creator.CreateStandardControl("ND_Alone", dialog, "DLG"));
}

TEST_F(CreatorTest, AClickableIconFromTheFactorySitsItsIconAtEightEight) {
  data.layout["ICN_Zoom"] = FakeItem(23, "Zoom", 75);
  Qvpf::CCtrCreator creator(&owner, &data);
  auto control = creator.CreateStandardControl("ICN_Zoom", dialog, "DLG");
  auto* icon = dynamic_cast<Qvpf::CClickIconCtrl*>(control.get());
  // The cast gives null both for a missing control and for one of another class, so this one check
  // covers both.
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->GetIconOffset().x, 8);
  EXPECT_EQ(icon->GetIconOffset().y, 8);
}

}  // namespace
