// The perfect-binding pages: a cut-method change (asked for or brought by a
// solution) is applied without a question and resets the sixteen fine
// adjustments to their defaults; a listed finishing size fills the size
// boxes, a changed size makes it a typed one; the cut-method picture by
// binding position and cut method, "Auto" resolved from the papers.
#include "ui/dialogcontrols/perfect_binding_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "constraints/cst_info.h"
#include "platform/window.h"
#include "support/fake_model.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/shell/display/msg_info.h"

namespace {

// The fine adjustments in the order they are reset.
const std::vector<std::string> kAdjustments = {
    "EnableFinishingSizeShift", "FinishingSizeShift_HeadTail",  "FinishingSizeShift_Fore",
    "EnableImagePositionShift", "ImagePositionShift_Height",    "ImagePositionShift_Width",
    "EnableTrimAngleShift_HeadTail", "EnableTrimAngleShift_Fore", "TrimAngleShift_Head",
    "TrimAngleShift_Tail",      "TrimAngleShift_Fore",          "EnableTrimPositionShift",
    "TrimPositionShift_HeadTail", "EnableCoverPositionShift",   "CoverPositionShift_Vertical",
    "CoverPositionShift_Horizontal"};

// A wrapped engine whose check and search succeed (or fail) as scripted.
class ScriptedEngine : public qvtest::FakeCstHandler {
 public:
  using qvtest::FakeCstHandler::FakeCstHandler;
  // The scripted kind reaches the caller whether or not the check succeeds, so a test of a failing
  // check has to choose the kind it leaves behind.
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo& why,
                   bool) override {
    why.SetKind(kind);
    return succeeds;
  }
  bool FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&,
                     Qvpf::CFinalSolutionsInfo& solutions) override {
    // The pairs are handed over before the result is returned, so a failing search with a filled
    // list would still leave solutions in the caller's object.
    for (const auto& [feature, option] : found) solutions.SetSolution(feature, option);
    return succeeds;
  }
  bool succeeds = true;
  int kind = Qvpf::kConstraintNone;
  std::vector<std::pair<std::string, std::string>> found;
};

// Gives the controls a device model of their own beside the settings map. Plain settings are read
// from the map, while the papers behind "Auto" come from the model, so a test has to fill both.
class PaperDataMgr : public qvtest::FakeDataMgr {
 public:
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
  Qvpf::test::FakeModel model;
};

class PerfectBindingTest : public qvtest::ControlsTestOf<PaperDataMgr> {
 protected:
  void SetUp() override {
    ControlsTestOf::SetUp();
    // The page's unit and the general unit differ on purpose, so a box that read "Units" would
    // show inches and fail. Both sizes start at 1000, which no listed dimension here yields, so a
    // filled box can be told from an untouched one.
    data.settings = {{"CutMethod", "FACE"},          {"FinishingSize", "A5"},
                     {"CenterPaperSize", "BodyPaperSize"}, {"FinishingSizeWidth", "1000"},
                     {"FinishingSizeLength", "1000"}, {"PerfectBindingUnits", "Millimeter"},
                     {"Units", "Inches"},            {"DecimalComma", "."}};
    for (const auto& adjustment : kAdjustments) {
      // A match of rfind at position 0 means "starts with": "EnableTrimPositionShift" gets "Off"
      // as a switch, "TrimAngleShift_Head" gets "0" as a number.
      data.features[adjustment].attributes["DefaultOption"] = {adjustment.rfind("Enable", 0) == 0 ? "Off" : "0"};
    }
    for (const char* size : {"FinishingSizeWidth", "FinishingSizeLength"}) {
      data.features[size].display = u"&Size";
      data.features[size].attributes["*MinValue:"] = {"0"};
      data.features[size].attributes["*MaxValue:"] = {"4000"};
    }
    // The length ends in 90 so that the conversion has a remainder to drop: 210090 / 100 is
    // 2100.9, and 2100 is expected, not 2101.
    data.features["FinishingSize"].option_attributes["A5"]["PaperDimension"] = {"148000", "210090"};
    // Both size items name control 60, which is also what Field() returns, so a test opens one box
    // at a time.
    data.layout["SPN_C008_FinishingSizeWidth"] = qvtest::FakeItem(19, "FinishingSizeWidth", 60);
    data.layout["SPN_C008_FinishingSizeLength"] = qvtest::FakeItem(19, "FinishingSizeLength", 60);
  }
  // Runs the start a box needs before it can be updated: Initialize, then the WM_INITDIALOG
  // message. The check inside is an EXPECT because the ASSERT macros return without a value and do
  // not compile in a function that returns one.
  template <class Box>
  std::unique_ptr<Box> OpenBox(const std::string& item) {
    auto box = std::make_unique<Box>(&owner, &data, dialog, item, 1, 10, true);
    EXPECT_TRUE(box->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box->OnInitDialog(init);
    return box;
  }
  HWND Field() { return GetDlgItem(dialog, 60); }

  Qvpf::CMsgInfo refresh{WM_APP + 1, 0, 0, nullptr};
};

// The handler passes each call to the scripted engine first and then adds its own part: the resets
// after the engine's solutions, or the silent kind in place of none. The stored cut method is FACE
// throughout, and that is what counts as "no change".
TEST_F(PerfectBindingTest, ACutMethodChangeIsSilentAndResetsTheAdjustments) {
  ScriptedEngine engine(&data);
  Qvpf::CCstHandler_CutMethod handler(&engine, &data);
  // Without a default an adjustment is skipped.
  data.features["TrimAngleShift_Fore"].attributes.erase("DefaultOption");
  // Built in the order of kAdjustments, because the solutions are compared as a list: the same
  // fifteen pairs in another order would fail.
  std::vector<std::pair<std::string, std::string>> reset;
  for (const auto& adjustment : kAdjustments) {
    if (adjustment != "TrimAngleShift_Fore") {
      reset.emplace_back(adjustment, adjustment.rfind("Enable", 0) == 0 ? "Off" : "0");
    }
  }
  // The engine's own solutions come first and the resets follow them.
  const auto with_reset = [&](std::vector<std::pair<std::string, std::string>> found) {
    found.insert(found.end(), reset.begin(), reset.end());
    return found;
  };
  const struct {
    const char* feature;
    const char* option;
    std::vector<std::pair<std::string, std::string>> found;  // by the wrapped search
    // A solution of CutMethod=OFF brings the resets just as a direct request does, while one that
    // restates FACE brings none. The last row also relies on the search writing nothing: had the
    // row before stored OFF, FACE would count as a change.
    std::vector<std::pair<std::string, std::string>> solutions;
  } cases[] = {
      {"CutMethod", "FULLBLEED", {}, with_reset({})},
      {"CutMethod", "FACE", {}, {}},
      {"BodyPaperSize", "A4", {{"CutMethod", "OFF"}}, with_reset({{"CutMethod", "OFF"}})},
      {"BodyPaperSize", "A4", {{"CutMethod", "FACE"}, {"Other", "X"}}, {{"CutMethod", "FACE"}, {"Other", "X"}}},
  };
  for (const auto& c : cases) {
    engine.found = c.found;
    Qvpf::CFinalSolutionsInfo solutions;
    EXPECT_TRUE(handler.FindSolutions(nullptr, 0, c.feature, c.option, solutions)) << c.feature << c.option;
    EXPECT_EQ(solutions.GetSolutions(), c.solutions) << c.feature << "=" << c.option;
  }
  // Emptied because the scripted search hands out its pairs even when it fails, and the failing
  // search below has to end with no solutions at all.
  engine.found = {};

  // The question is skipped for a real cut-method change only.
  const struct {
    const char* option;
    int kind;
    // Only "none" is replaced. A kind the engine has already set, as in the last row, stays, so a
    // rule that wants its question still gets it.
    int after;
  } kinds[] = {
      {"FULLBLEED", Qvpf::kConstraintNone, Qvpf::kConstraintSilentChange},
      {"FACE", Qvpf::kConstraintNone, Qvpf::kConstraintNone},
      {"FULLBLEED", Qvpf::kConstraintChange, Qvpf::kConstraintChange},
  };
  for (const auto& k : kinds) {
    engine.kind = k.kind;
    Qvpf::CWhyCstInfo why;
    EXPECT_TRUE(handler.CheckChangeAndClear(nullptr, 0, "CutMethod", k.option, why));
    EXPECT_EQ(why.GetKind(), k.after) << k.option << " " << k.kind;
  }

  // A failing check or search fails unchanged.
  engine.succeeds = false;
  // The last row above left the kind at kConstraintChange. Back at none, any other kind after the
  // failed check could only come from the handler.
  engine.kind = Qvpf::kConstraintNone;
  Qvpf::CWhyCstInfo why;
  EXPECT_FALSE(handler.CheckChangeAndClear(nullptr, 0, "CutMethod", "FULLBLEED", why));
  EXPECT_EQ(why.GetKind(), Qvpf::kConstraintNone);
  Qvpf::CFinalSolutionsInfo solutions;
  EXPECT_FALSE(handler.FindSolutions(nullptr, 0, "CutMethod", "FULLBLEED", solutions));
  EXPECT_TRUE(solutions.GetSolutions().empty());
}

// Follows one size through both directions: a refresh copies the listed dimension into the setting
// and the field, and a commit of another number turns the listed size into a typed one. The steps
// build on each other, so their order matters.
TEST_F(PerfectBindingTest, AListedSizeFillsTheBoxesAChangedOneBecomesATypedSize) {
  // 148000 and 210090 hundredths of a tenth of a millimetre.
  {
    auto length = OpenBox<Qvpf::CSpinEditBox_FinishingSizeLength>("SPN_C008_FinishingSizeLength");
    SetFocus(nullptr);
    length->Update(refresh);
    EXPECT_EQ(data.settings["FinishingSizeLength"], "2100");
    // Each box fills its own setting only, so the width keeps 1000 until the width box is
    // refreshed.
    EXPECT_EQ(data.settings["FinishingSizeWidth"], "1000");
  }
  auto width = OpenBox<Qvpf::CSpinEditBox_FinishingSizeWidth>("SPN_C008_FinishingSizeWidth");
  SetFocus(nullptr);
  width->Update(refresh);
  // The dimension is divided by 100 to give tenths of a millimetre: 148000 becomes 1480, which the
  // field shows as 148.0.
  EXPECT_EQ(data.settings["FinishingSizeWidth"], "1480");
  // Millimetres although "Units" is inches: the page has its own unit.
  EXPECT_EQ(plat::WindowText(Field()), u"148.0");

  // The value already shown switches nothing.
  Qvpf::CMsgInfo leave(WM_COMMAND, MAKEWPARAM(60, EN_KILLFOCUS), reinterpret_cast<LPARAM>(Field()), dialog);
  qvtest::TypeInto(Field(), u"148.0");
  // Leaving the field commits even when nothing was edited. 148.0 reads back as the stored 1480,
  // and the listed size must survive that.
  width->CommitText(leave);
  EXPECT_EQ(data.settings["FinishingSize"], "A5");
  EXPECT_EQ(data.settings["CenterPaperSize"], "BodyPaperSize");

  // 150.5 reads as 1505, which differs from 1480, so the commit changes three settings: the
  // finishing size, the centre paper size and the width itself.
  qvtest::TypeInto(Field(), u"150.5");
  width->CommitText(leave);
  EXPECT_EQ(data.settings["FinishingSize"], "SpecifySize");
  EXPECT_EQ(data.settings["CenterPaperSize"], "FinishingSize");
  EXPECT_EQ(data.settings["FinishingSizeWidth"], "1505");
  // A typed size has no dimension: the typed values stay.
  SetFocus(nullptr);
  width->Update(refresh);
  EXPECT_EQ(data.settings["FinishingSizeWidth"], "1505");
  EXPECT_EQ(plat::WindowText(Field()), u"150.5");

  // Inches on the page: 148.0 mm is 5.83 inch.
  data.settings["FinishingSize"] = "A5";
  data.settings["PerfectBindingUnits"] = "Inches";
  // One refresh does two things here: it takes up the new page unit and puts 1480 back over the
  // typed 1505. Were the typed width kept, the field would show 5.93.
  width->Update(refresh);
  EXPECT_EQ(width->GetUnitKind(), 1);
  EXPECT_EQ(plat::WindowText(Field()), u"5.83");
}

// The dimension counts only as a whole: exactly two entries, both readable as numbers, and not 0
// by 0. In the second row the width alone would be usable, yet the bad length keeps it from being
// taken.
TEST_F(PerfectBindingTest, AnUnreadableDimensionLeavesTheTypedSize) {
  // A size of 0 by 0 is what the description answers for a typed size
  // whose cut computes none.
  const std::vector<std::string> bad[] = {{"148000"}, {"148000", "2x"}, {"", "210000"}, {"1", "2", "3"}, {"0", "0"}};
  auto width = OpenBox<Qvpf::CSpinEditBox_FinishingSizeWidth>("SPN_C008_FinishingSizeWidth");
  for (const auto& dimension : bad) {
    data.features["FinishingSize"].option_attributes["A5"]["PaperDimension"] = dimension;
    // Set anew for every row, so that a row which wrongly filled the box could not affect the next
    // one.
    data.settings["FinishingSizeWidth"] = "777";
    width->Update(refresh);
    EXPECT_EQ(data.settings["FinishingSizeWidth"], "777") << dimension.size();
  }
}

// Picking a paper in the list has to store two settings, the centre size source and the paper
// itself, in that order.
TEST_F(PerfectBindingTest, AChosenPaperSizeBecomesTheCentreSize) {
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 130, 60, 120,
                               200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
  ASSERT_TRUE(combo);
  data.features["CoverPaperSize"].options = {{"A4", u"A4"}, {"A3", u"A3"}};
  data.settings["CoverPaperSize"] = "A4";
  data.layout["CMB_C009_CoverPaperSize"] = qvtest::FakeItem(9, "CoverPaperSize", 80);
  Qvpf::CComboBox_PerfectBindingPaperSize box(&owner, &data, dialog, "CMB_C009_CoverPaperSize");
  ASSERT_TRUE(box.Initialize(nullptr));
  EXPECT_NE(box.GetOwnHandler(), nullptr);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  // CB_SETCURSEL sends no notification to the parent, so the CBN_SELENDOK message is built by hand
  // below. Index 1 is A3, the second option.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  Qvpf::CMsgInfo chosen(WM_COMMAND, MAKEWPARAM(80, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo), dialog);
  box.OnCommand(chosen);
  EXPECT_EQ(data.settings["CenterPaperSize"], "CoverPaperSize");
  EXPECT_EQ(data.settings["CoverPaperSize"], "A3");
  // The end values alone would not show the order, so the first recorded write is checked.
  EXPECT_EQ(data.writes.front(), "CenterPaperSize=CoverPaperSize") << "before the size";
}

// The expected pictures come in threes for each binding: left from 28479, top from 28482, right
// from 28485. Added to that is 0 for any other cut, 1 for a cut at the fore edge and 2 for a cut
// at three edges. TopBind with CutMinThreeEdges gives 28482 + 2 = 28484. An unreadable binding
// counts as left, an unknown one gets 28469.
TEST_F(PerfectBindingTest, ThePictureFollowsBindingAndCutMethod) {
  data.layout["BMP_C008_CutMethodBitmap"] = qvtest::FakeItem(20, "CutMethod", 70);
  CBitmapCtrl_CutMethod picture(&owner, &data, dialog, "BMP_C008_CutMethodBitmap");
  // Body 210 x 297 mm.
  data.model.Set("BodyPaperSize", "A4");
  data.model.SetOptionAttr("BodyPaperSize", "A4", "PaperDimension", {"210000", "297000"});
  const struct {
    const char* binding;  // null: unreadable
    const char* cut;
    const char* finishing;  // for "Auto": width, length in hundredths
    // An empty pair holds null pointers, which the loop takes to mean that this size has no
    // dimension.
    std::pair<const char*, const char*> finishing_size;
    int picture;
  } cases[] = {
      {"TopBind", "CutMinThreeEdges", nullptr, {}, 28484},
      {"Sideways", "OFF", nullptr, {}, 28469},
      {"RightBind", "FACE", nullptr, {}, 28486},
      {"LeftBind", "CutMinForeEdge", nullptr, {}, 28480},
      {nullptr, "FULLBLEED", nullptr, {}, 28481},
      {"TopBind", "Trim", nullptr, {}, 28482},
      {"RightBind", nullptr, nullptr, {}, 28485},
      // "Auto": narrower only is FACE, narrower and shorter FULLBLEED, wider
      // unresolved (cut code 0), no dimension unresolved.
      {"TopBind", "Auto", "B", {"200000", "297000"}, 28483},
      {"TopBind", "Auto", "C", {"200000", "280000"}, 28484},
      {"TopBind", "Auto", "D", {"210000", "297000"}, 28482},
      {"RightBind", "Auto", "E", {"220000", "297000"}, 28485},
      {"RightBind", "Auto", "F", {}, 28485},
  };
  for (const auto& c : cases) {
    // Both settings are removed first, because a null in a row means "unreadable" and the value of
    // the row before would otherwise still be there.
    data.settings.erase("BindingPosition");
    data.settings.erase("CutMethod");
    if (c.binding) data.settings["BindingPosition"] = c.binding;
    if (c.cut) data.settings["CutMethod"] = c.cut;
    if (c.finishing) {
      // Each "Auto" row uses a finishing size name of its own, so no dimension set for an earlier
      // row can answer for it. Row D is as large as the body paper, cuts nothing and gets code 0.
      data.model.Set("FinishingSize", c.finishing);
      if (c.finishing_size.first) {
        data.model.SetOptionAttr("FinishingSize", c.finishing, "PaperDimension",
                                 {c.finishing_size.first, c.finishing_size.second});
      }
    }
    EXPECT_EQ(picture.GetBitmapId(), c.picture) << (c.binding ? c.binding : "-") << " " << (c.cut ? c.cut : "-")
                                                << " " << (c.finishing ? c.finishing : "");
  }
  // An index outside the table, for the binding as well as for the cut, gives the same picture as
  // an unknown binding.
  EXPECT_EQ(picture.GetBitmapIdFor(3, 0), 28469);
  EXPECT_EQ(picture.GetBitmapIdFor(1, 3), 28469);
}

}  // namespace
