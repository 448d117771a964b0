// The perfect-binding summary: "label: value" lines with lengths in the
// page's unit, labels cut at "%s", indents by rank, grey lines for dimmed
// settings, the mark icon for marked values, the horizontal extent of the
// widest line, and clicks that change nothing.
#include "ui/dialogcontrols/pb_summary_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "constraints/cst_info.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/lists_fixture.h"

namespace {

using qvtest::FakeItem;

constexpr std::uint32_t kMarkBlue = 0x2040C0;

class SummaryTest : public qvtest::ListControlsTest {
 protected:
  void SetUp() override {
    ListControlsTest::SetUp();
    data.layout["LST_C010_PerfectBindingSettingSummary"] = FakeItem(11, "PBSummary", 73);
    auto& f = data.features["PBSummary"];
    f.display = u"Summary";
    f.options = {{"CutMethod", u"Cut &Method"},
                 {"FinishingSizeWidth", u"Width %s (mm)"},
                 {"FinishingSizeShift_Fore", u"Fore\nShift"},
                 {"TrimAngleShift_Head", u"Head"},
                 {"CoverPositionShift_Vertical", u"Cover"}};
    f.option_attributes["FinishingSizeShift_Fore"]["*Rank:"] = {"1"};
    f.option_attributes["TrimAngleShift_Head"]["*Rank:"] = {"2"};
    f.option_attributes["CoverPositionShift_Vertical"]["*Rank:"] = {"3"};
    data.features["CutMethod"].options = {{"FACE", u"&Face Cut"}, {"OFF", u"Off"}};
    data.settings = {{"PBSummary", "CutMethod"},      {"CutMethod", "FACE"},
                     {"FinishingSizeWidth", "2105"},  {"FinishingSizeShift_Fore", "-15"},
                     {"TrimAngleShift_Head", "0x10"}, {"PerfectBindingUnits", "Millimeter"}};
    data.strings[13093] = u"mm";
    data.strings[13094] = u"in";
    qvtest::AddIcon(data.layout_library, Qvpf::kMarkedOptionIcon, 1, 16, kMarkBlue);
    data.Load();
    // Constraint kinds and option states come from the fake engine.
    data.SetConstraintHandler(data.GetConstraintHandler());
  }
  std::u16string Line(Qvpf::CListBox_PB_Summary& list, unsigned option) { return list.GetOptionLineText(option); }
  const plat::gdi::TextRun* Run(HWND list, const std::u16string& text) {
    runs = plat::gdi::TextRuns();
    const plat::gdi::TextRun* found = nullptr;
    for (const auto& run : runs) {
      if (run.window == list && run.text == text) found = &run;
    }
    return found;
  }
  std::uint32_t Pixel(HWND list, int x, int y) {
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(list);
    return surface ? surface->At(x, y) & 0xFFFFFF : 0xFFFFFFFF;
  }
  RECT LineRect(HWND list, int line) {
    RECT rect{};
    SendMessageW(list, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  std::vector<plat::gdi::TextRun> runs;
};

TEST_F(SummaryTest, LinesReadLabelAndValueWithLengthsInThePagesUnit) {
  Qvpf::CListBox_PB_Summary list(&owner, &data, dialog, "LST_C010_PerfectBindingSettingSummary");
  Open(list);
  // The label loses its accelerator, what follows "%s" and its line feeds; a
  // length has one decimal in millimetres, two in inches (rounded half up).
  EXPECT_EQ(Line(list, 0), u"Cut Method: Face Cut");
  const struct {
    const char* units;
    const char* value;
    std::u16string width;  // option 1
  } cases[] = {
      {"Millimeter", "2105", u"Width : 210.5 mm"},
      {"Millimeter", "-15", u"Width : -1.5 mm"},
      {"Inches", "-15", u"Width : -0.06 in"},  // 1.5 mm = 0.059 in
      {"Inches", "254", u"Width : 1.00 in"},
      {"Millimeter", "0x10", u"Width : 1.6 mm"},
      {"Inches", "-2147483648", u"Width : -8454660.03 in"},  // 214748364.8 mm
      {"Millimeter", "2147483647", u"Width : 214748364.7 mm"},
      {"Points", "-15", u"Width : - "},  // another unit: the sign and a blank
      {"Points", "15", u"Width :  "},
  };
  for (const auto& c : cases) {
    data.settings["PerfectBindingUnits"] = c.units;
    data.settings["FinishingSizeWidth"] = c.value;
    EXPECT_EQ(Line(list, 1), c.width) << c.units << " " << c.value;
  }
  data.settings["PerfectBindingUnits"] = "Millimeter";
  EXPECT_EQ(Line(list, 2), u"ForeShift: -1.5 mm");
  // A setting that cannot be read: the label alone.
  EXPECT_EQ(Line(list, 4), u"Cover");
}

TEST_F(SummaryTest, RanksIndentDimmedSettingsAreGreyAndMarkedValuesCarryTheIcon) {
  data.features["TrimAngleShift_Head"].kind = Qvpf::kConstraintDimout;
  data.features["CutMethod"].option_kinds["FACE"] = Qvpf::kConstraintMarked;
  data.settings["CoverPositionShift_Vertical"] = "5";
  HWND window = Item(73);
  Qvpf::CListBox_PB_Summary list(&owner, &data, dialog, "LST_C010_PerfectBindingSettingSummary");
  Open(list);
  plat::gdi::ClearTextRuns();
  SendMessageW(window, WM_PAINT, 0, 0);
  const int icon = GetSystemMetrics(SM_CXSMICON);
  ASSERT_EQ(icon, 16);
  const struct {
    std::u16string text;
    LONG left;  // 1, moved right by the rank
    bool grey;
  } lines[] = {
      {u"Cut Method: Face Cut", 1, false},
      {u"Width : 210.5 mm", 1, false},
      {u"ForeShift: -1.5 mm", 1 + 16 + 1, false},
      {u"Head: 1.6 mm", 1 + 2 * 16 + 1, true},
      {u"Cover: 0.5 mm", 1, false},  // rank "3" is no rank
  };
  for (const auto& line : lines) {
    const plat::gdi::TextRun* run = Run(window, line.text);
    ASSERT_NE(run, nullptr) << std::string(line.text.begin(), line.text.end());
    EXPECT_EQ(run->bounds.left, line.left) << std::string(line.text.begin(), line.text.end());
    EXPECT_EQ(run->color == GetSysColor(COLOR_GRAYTEXT), line.grey) << std::string(line.text.begin(), line.text.end());
  }
  // The marked value's line has the icon at its left edge + 1; the others none.
  EXPECT_EQ(Pixel(window, 1 + 4, LineRect(window, 0).top + 4), kMarkBlue);
  EXPECT_NE(Pixel(window, 1 + 4, LineRect(window, 1).top + 4), kMarkBlue);
  // The icon came from the layout library, once.
  SendMessageW(window, WM_PAINT, 0, 0);
  EXPECT_EQ(data.looked_up, (std::vector<std::u16string>{u"qvs_lay.dll"}));
}

TEST_F(SummaryTest, TheListScrollsToItsWidestLineHiddenOnesIncluded) {
  // The widest line belongs to a hidden option: it still counts.
  data.features["PBSummary"].options.push_back({"CutMethodLong", u"A much longer label for the widest line"});
  data.features["PBSummary"].option_kinds["CutMethodLong"] = Qvpf::kConstraintHide;
  HWND window = Item(73);
  Qvpf::CListBox_PB_Summary list(&owner, &data, dialog, "LST_C010_PerfectBindingSettingSummary");
  Open(list);
  EXPECT_EQ(SendMessageW(window, LB_GETCOUNT, 0, 0), 5);
  // The text's own width on the list in the dialog's font, as a line of text
  // drawn by the test measures it, plus the icon column and 2.
  const std::u16string widest = u"A much longer label for the widest line";
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  plat::gdi::ClearTextRuns();
  TextOutW(dc, 0, 0, widest.c_str(), static_cast<int>(widest.size()));
  const LONG text_width = plat::gdi::TextRuns().back().bounds.right - plat::gdi::TextRuns().back().bounds.left;
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  ASSERT_GT(text_width, 100);
  EXPECT_EQ(SendMessageW(window, LB_GETHORIZONTALEXTENT, 0, 0), text_width + 16 + 2);
  EXPECT_EQ(list.GetWidestLine(), text_width + 16 + 2);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(list.GetStoredClientWidth(), client.right);
}

TEST_F(SummaryTest, AClickOrAKeyChangesNothing) {
  HWND window = Item(73);
  Qvpf::CListBox_PB_Summary list(&owner, &data, dialog, "LST_C010_PerfectBindingSettingSummary");
  Open(list);
  const auto before = data.settings;
  const RECT line = LineRect(window, 2);
  plat::Click(window, POINT{line.left + 20, (line.top + line.bottom) / 2});
  SetFocus(window);
  plat::PressKey(VK_DOWN);
  plat::PumpMessages();
  EXPECT_TRUE(data.changes.empty());
  EXPECT_TRUE(data.writes.empty());
  EXPECT_EQ(data.settings, before);
  EXPECT_EQ(RefreshesPosted(), 0);
}

}  // namespace
