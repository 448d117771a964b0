// The URL dialog: the OK button follows the box at every keystroke and is
// dimmed by its handler while no address is stored.
#include "ui/dialogcontrols/url_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "constraints/cst_info.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

// Adds the address box (item 60) and the OK button (item 1) to the common control fixture. Both
// start with an address stored, so the button starts enabled.
class UrlControlsTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    data.features["SpecifyURL"].display = u"&Address";
    data.features["SpecifyURL"].attributes["*MaxLength:"] = {"255"};
    data.features["URLOk"].options = {{"None", u"OK"}};
    data.layout["EDT_D075_SpecifyURL"] = qvtest::FakeItem(12, "SpecifyURL", 60);
    data.layout["BTN_D075_OK"] = qvtest::FakeItem(14, "URLOk", 1);
    data.settings["SpecifyURL"] = "http://192.0.2.7/";
  }
  bool OkEnabled() { return IsWindowEnabled(GetDlgItem(dialog, 1)) != FALSE; }
};

// Two routes lead to the button: the box switches it directly from the typed text, and the
// button's own update goes by the stored setting.
TEST_F(UrlControlsTest, TheOkButtonFollowsTheBoxAndIsDimmedWhileNoAddressIsStored) {
  auto box = OpenControl<Qvpf::CEditBox_URL>("EDT_D075_SpecifyURL");
  auto ok = OpenControl<Qvpf::CButton_URLOk>("BTN_D075_OK", std::string("DLG_D075_EnterURL"));
  EXPECT_TRUE(OkEnabled());
  Qvpf::CMsgInfo typed(WM_COMMAND, MAKEWPARAM(60, EN_UPDATE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 60)), dialog);
  const struct {
    const char16_t* text;
    bool enabled;
  } cases[] = {{u"", false}, {u"h", true}, {u"", false}, {u"http://example.test/", true}};
  // Each text turns the state the previous one left, so a step that does nothing fails. The single
  // "h" shows that the form of the address is not checked.
  for (const auto& c : cases) {
    SetDlgItemTextW(dialog, 60, c.text);
    box->OnTextChange(typed);
    EXPECT_EQ(OkEnabled(), c.enabled) << "at once for \"" << Qvpf::WideToUtf8(c.text) << "\"";
  }
  // The stored address decides at the refresh.
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  // The box still shows the last address, so only the empty setting can dim the button here.
  data.settings["SpecifyURL"] = "";
  ok->Update(refresh);
  EXPECT_FALSE(OkEnabled());
  data.settings["SpecifyURL"] = "h";
  ok->Update(refresh);
  EXPECT_TRUE(OkEnabled());
}

// The handler wraps the fake's own one, which answers "hide" here. With an address that answer
// must pass through unchanged; an empty or unreadable address replaces it with "dim out".
TEST_F(UrlControlsTest, TheHandlerDimsOnlyWithoutAnAddress) {
  data.features["URLOk"].kind = Qvpf::kConstraintHide;
  Qvpf::CCstHandler_URLOk handler(data.GetConstraintHandler(), &data);
  const struct {
    const char* address;  // null: unreadable
    int kind;
  } cases[] = {{"http://a/", Qvpf::kConstraintHide}, {"", Qvpf::kConstraintDimout}, {nullptr, Qvpf::kConstraintDimout}};
  for (const auto& c : cases) {
    if (c.address) {
      data.settings["SpecifyURL"] = c.address;
    } else {
      data.settings.erase("SpecifyURL");
    }
    EXPECT_EQ(handler.GetConstraintKind("URLOk"), c.kind) << (c.address ? c.address : "unreadable");
  }
}

}  // namespace
