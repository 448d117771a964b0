/*
 * Drives two controls through their common-control windows: a trackbar that follows a numeric
 * feature, and a time picker whose hour and minute are packed into one stored number. Each fixture
 * describes the feature, seeds the stored value and keeps the window handle; Open then binds the
 * control and shows it. Keys, drags or hand-made messages follow, and the tests compare the stored
 * value, the plain writes, the changes made through the engine and the posted refreshes. Those
 * records tell apart the ways a value can be stored.
 */
#include <gtest/gtest.h>

#include "platform/commctrl.h"
#include "tests/ui/controls/lists_fixture.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/controls/time_ctrl.h"

namespace {

using qvtest::FakeItem;

class SliderTest : public qvtest::ListControlsTest {
 protected:
  void SetUp() override {
    ListControlsTest::SetUp();
    data.layout["SLD_Zoom"] = FakeItem(25, "Zoom", 70, 30);
    auto& f = data.features["Zoom"];
    f.display = u"Zoom";
    f.attributes["*MinValue:"] = {"50"};
    f.attributes["*MaxValue:"] = {"200"};
    f.attributes["*Frequency:"] = {"10"};
    data.settings["Zoom"] = "100";
    // The colon that ends the title: Zoom is shown as "Zoom:" in item 30.
    data.strings[3] = u":";
    trackbar = Item(70);
  }
  int Position() { return static_cast<int>(SendMessageW(trackbar, TBM_GETPOS, 0, 0)); }
  // A key on the focused trackbar: its scroll code, then TB_ENDTRACK.
  void Key(UINT key) {
    // PressKey names no window, so the trackbar must hold the focus first.
    SetFocus(trackbar);
    plat::PressKey(key);
  }
  HWND trackbar = nullptr;
};

TEST_F(SliderTest, TheTrackbarTakesTheFeaturesRangeFrequencyAndValue) {
  Qvpf::CSliderCtrl slider(&owner, &data, dialog, "SLD_Zoom");
  Open(slider);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), 50);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), 200);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPAGESIZE, 0, 0), 10);
  EXPECT_EQ(slider.GetFrequency(), 10);
  EXPECT_EQ(Position(), 100);
  EXPECT_EQ(plat::WindowText(Item(30)), u"Zoom:");
}

// A page is the frequency, 10. From 195 it would reach 205 and is cut to 200; from 55 it would
// reach 45 and is raised to 50.
TEST_F(SliderTest, PageMovesStopAtTheLimitsAndWriteWithoutTheEngine) {
  struct Case {
    const char* stored;
    UINT key;
    const char* expected;
  } cases[] = {{"195", VK_NEXT, "200"}, {"55", VK_PRIOR, "50"}, {"100", VK_NEXT, "110"}, {"100", VK_PRIOR, "90"}};
  for (const Case& c : cases) {
    data.settings["Zoom"] = c.stored;
    data.writes.clear();
    Qvpf::CSliderCtrl slider(&owner, &data, dialog, "SLD_Zoom");
    Open(slider);
    Key(c.key);
    EXPECT_EQ(data.settings["Zoom"], c.expected) << c.stored;
    EXPECT_EQ(Position(), std::atoi(c.expected)) << c.stored;
    EXPECT_EQ(data.writes.size(), 1u) << c.stored;
    EXPECT_TRUE(data.changes.empty()) << c.stored;  // the trailing TB_ENDTRACK changes nothing
    EXPECT_EQ(RefreshesPosted(), 1) << c.stored;
    // Pumping comes first, so that the posted refresh arrives while this round's slider still
    // exists. Only then are the count and the target reset, since the next round again expects
    // exactly one refresh.
    plat::PumpMessages();
    qvtest::ListDialogRefreshes() = 0;
    qvtest::ListDialogTarget() = nullptr;
  }
}

TEST_F(SliderTest, WithoutAFrequencyPageMovesChangeNothing) {
  data.features["Zoom"].attributes.erase("*Frequency:");
  Qvpf::CSliderCtrl slider(&owner, &data, dialog, "SLD_Zoom");
  Open(slider);
  EXPECT_EQ(slider.GetFrequency(), 0);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPAGESIZE, 0, 0), 0);
  // Built by hand and passed straight to the handler, so that its result can be checked too.
  Qvpf::CMsgInfo page(WM_HSCROLL, MAKEWPARAM(TB_PAGEDOWN, 0), reinterpret_cast<LPARAM>(trackbar), dialog);
  EXPECT_EQ(slider.OnHScroll(page), 0);
  EXPECT_EQ(data.settings["Zoom"], "100");
  EXPECT_EQ(RefreshesPosted(), 0);
}

TEST_F(SliderTest, EachThumbStepGoesThroughTheEngineAndPostsARefresh) {
  Qvpf::CSliderCtrl slider(&owner, &data, dialog, "SLD_Zoom");
  Open(slider);
  // Three positions give three changes and three refreshes: steps of one drag are not merged.
  for (int position : {120, 130, 140}) plat::DragTrackbar(trackbar, position);
  EXPECT_EQ(data.changes, (std::vector<std::string>{"Zoom=120", "Zoom=130", "Zoom=140"}));
  EXPECT_EQ(data.settings["Zoom"], "140");
  EXPECT_EQ(RefreshesPosted(), 3);
  // Line moves do nothing themselves; the TB_ENDTRACK after them does.
  Key(VK_RIGHT);
  EXPECT_EQ(data.changes.back(), "Zoom=141");
}

TEST_F(SliderTest, ARefusedPositionPostsNothingAndTheNextRefreshPutsTheThumbBack) {
  data.refused.insert("Zoom=170");
  Qvpf::CSliderCtrl slider(&owner, &data, dialog, "SLD_Zoom");
  Open(slider);
  // The trackbar has moved its own thumb to 170 before the refusal, so window and stored value
  // disagree until a refresh reads 100 again.
  plat::DragTrackbar(trackbar, 170);
  EXPECT_EQ(data.settings["Zoom"], "100");
  EXPECT_EQ(RefreshesPosted(), 0);
  EXPECT_EQ(Position(), 170);
  RefreshDisplay();
  EXPECT_EQ(Position(), 100);
}

class TimeTest : public qvtest::ListControlsTest {
 protected:
  void SetUp() override {
    ListControlsTest::SetUp();
    data.layout["TIM_Start"] = FakeItem(24, "StartTime", 71, 30);
    auto& f = data.features["StartTime"];
    f.display = u"Start";
    f.attributes["*MinValue:"] = {"0"};
    // The hour is in the high byte and the minute in the low one: 23 × 256 + 59 = 5947, the last
    // minute of a day. The stored 3614 is 14 × 256 + 30.
    f.attributes["*MaxValue:"] = {"5947"};
    data.settings["StartTime"] = "3614";  // 0x0E1E
    picker = Item(71);
  }
  HWND picker = nullptr;
};

TEST_F(TimeTest, ThePackedValueShowsAsHoursAndMinutesAndTheDateStays) {
  // The third member is the day of the week and the fourth the day of the month. The picker starts
  // at 8:00, so the test sees the time replaced while the date survives.
  SYSTEMTIME day{2024, 5, 2, 14, 8, 0, 0, 0};
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
  Qvpf::CTimeCtrl time(&owner, &data, dialog, "TIM_Start");
  Open(time);
  EXPECT_EQ(plat::WindowText(picker), u" 14 : 30");
  SYSTEMTIME shown{};
  ASSERT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)), GDT_VALID);
  EXPECT_EQ(shown.wYear, 2024);
  EXPECT_EQ(shown.wMonth, 5);
  EXPECT_EQ(shown.wDay, 14);
}

TEST_F(TimeTest, AChosenTimeIsStoredPackedWithoutARefresh) {
  Qvpf::CTimeCtrl time(&owner, &data, dialog, "TIM_Start");
  Open(time);
  SYSTEMTIME chosen{2024, 5, 2, 14, 9, 5, 0, 0};
  plat::SetPickerTime(picker, chosen);
  // 9 × 256 + 5 = 2309.
  EXPECT_EQ(data.settings["StartTime"], "2309");  // 0x0905
  EXPECT_TRUE(data.changes.empty());
  EXPECT_EQ(RefreshesPosted(), 0);
}

TEST_F(TimeTest, ThePickersSpinPartBelongsToTheControl) {
  Qvpf::CTimeCtrl time(&owner, &data, dialog, "TIM_Start");
  EXPECT_FALSE(time.IsControlWindow(GetWindow(picker, GW_CHILD)));  // found by the first refresh
  Open(time);
  HWND spin = GetWindow(picker, GW_CHILD);
  ASSERT_TRUE(spin);
  EXPECT_EQ(time.GetChildWindow(), spin);
  EXPECT_TRUE(time.IsControlWindow(spin));
  EXPECT_TRUE(time.IsControlWindow(picker));
  EXPECT_FALSE(time.IsControlWindow(nullptr));
  EXPECT_FALSE(time.IsControlWindow(Item(70)));
}

}  // namespace
