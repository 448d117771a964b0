// The fixture of the edit box tests: the control fakes with the layout's
// "*RelatedCtrlID:" and "SubResource" attributes, a dialog with an edit
// item 60 bound to "Copies" (1 to 999, stored 5) and a message text for
// refused numbers.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace qvtest {

// The fake layout with "*RelatedCtrlID:" attributes of its own.
class RelatedDataMgr : public FakeDataMgr {
 public:
  std::string GetLayoutAttrID(const std::string& element, const std::string& key) override {
    if (key == "*RelatedCtrlID:") {
      auto it = related.find(element);
      return it == related.end() ? std::string() : it->second;
    }
    return FakeDataMgr::GetLayoutAttrID(element, key);
  }
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) override {
    if (kind == "SubResource") {
      auto it = sub_resources.find(element);
      id = it == sub_resources.end() ? 0 : it->second;
      return id != 0;
    }
    return FakeDataMgr::GetLayoutResource(element, kind, libraries, id);
  }
  std::map<std::string, std::string> related;
  std::map<std::string, DWORD> sub_resources;
};

template <class Data>
class EditBoxTestOf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseControlTemplates());
    dialog = OpenPlainDialog();
    ASSERT_TRUE(dialog);
    plat::ClearMessageBoxes();
    data.layout["EDT_Copies"] = FakeItem(12, "Copies", 60);
    data.layout["BTN_Other"] = FakeItem(14, "", 50);
    data.features["Copies"].display = u"&Copies";
    data.features["Copies"].attributes["*InputType:"] = {"Integer"};
    data.features["Copies"].attributes["*MinValue:"] = {"1"};
    data.features["Copies"].attributes["*MaxValue:"] = {"999"};
    data.settings["Copies"] = "5";
    data.strings[4031] = u"%1 takes %2 to %3.";
  }
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
    plat::ClearMessageBoxes();
  }
  HWND Item(int id) { return GetDlgItem(dialog, id); }
  Qvpf::CMsgInfo KillFocus() {
    return Qvpf::CMsgInfo(WM_COMMAND, MAKEWPARAM(60, 0x0200), reinterpret_cast<LPARAM>(Item(60)), dialog);
  }
  void Open(Qvpf::CCtrlBase& box) {
    ASSERT_TRUE(box.Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box.OnInitDialog(init);
  }
  // The loss of focus to Cancel while the mouse is down on it handed the
  // check to the button (WM_APP+3 with the edit item's id), once.
  void ExpectCheckHandedToCancel() {
    const auto queued = plat::QueuedMessages();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].hwnd, Item(IDCANCEL));
    EXPECT_EQ(queued[0].message, static_cast<UINT>(WM_APP + 3));
    EXPECT_EQ(queued[0].lParam, 60);
    plat::PumpMessages();
  }

  Data data;
  FakeOwner owner;
  HWND dialog = nullptr;
};
class EditBoxTest : public EditBoxTestOf<RelatedDataMgr> {};

}  // namespace qvtest
