// The Edit Watermark dialog's controls: the name and text boxes, the
// position group, the colour, font and bitmap dialogs, and Defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/user.h"
#include "support/description_test_util.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/fake_watermarks.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/watermark/watermark_list.h"
#include "ui/watermark/watermark_preview.h"

namespace {

using WatermarkControlsData = qvtest::FakeDataMgrWithValues;

// The structure is zeroed first, which also ends the face name. The copy checks no length, so a
// face may have at most 31 characters to leave room for that end.
LOGFONTW Font(LONG height, const std::u16string& face) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = 400;
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

// Keeps a plain dialog window and the faked settings; the tests build their controls themselves.
// The items of many controls share a window id, which works as long as only one of them uses the
// window at a time.
class WatermarkControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    dialog = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog);
    // The record of message boxes is shared by the tests, and one of them counts its entries.
    plat::ClearMessageBoxes();
  }
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  // The setting holds the raw bytes of the whole LOGFONTW, in the layout StoredFont copies back.
  void StoreFont(const LOGFONTW& font) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&font);
    data.values["wmLogfont"].assign(bytes, bytes + sizeof font);
  }
  // Copies a full structure without looking at the size, so a font must have been stored before.
  LOGFONTW StoredFont() {
    LOGFONTW font{};
    std::memcpy(&font, data.values["wmLogfont"].data(), sizeof font);
    return font;
  }
  WatermarkControlsData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
};

// Both features allow 255 characters, yet the name box stops at 63, a limit of its own. The text
// box takes 64, and both refuse a text made only of blanks or tabs.
TEST_F(WatermarkControls, NamesOfBlanksOrTooLongForTheStoreAreRefused) {
  data.layout["EDT_D026_wmName"] = qvtest::FakeItem(12, "wmName", 60);
  data.layout["EDT_D026_wmText"] = qvtest::FakeItem(12, "wmText", 60);
  for (const char* feature : {"wmName", "wmText"}) {
    data.features[feature].attributes["*InputType:"] = {"Text"};
    data.features[feature].attributes["*MinLength:"] = {"0"};
    data.features[feature].attributes["*MaxLength:"] = {"255"};
  }
  data.settings["wmName"] = "Mine";
  data.settings["wmText"] = "";
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  Qvpf::CEditBox_WmName name(&owner, &data, dialog, "EDT_D026_wmName");
  ASSERT_TRUE(name.Initialize(nullptr));
  name.OnInitDialog(init);
  EXPECT_TRUE(name.IsInRange(u"Draft copy"));
  // An empty name counts as in range here because "*MinLength:" is 0; the refusal of blanks needs
  // at least one character.
  EXPECT_TRUE(name.IsInRange(u""));  // the length limits alone
  EXPECT_FALSE(name.IsInRange(u"   "));
  EXPECT_TRUE(name.IsInRange(std::u16string(63, u'n')));
  EXPECT_FALSE(name.IsInRange(std::u16string(64, u'n')));
  EXPECT_TRUE(name.IsInRange(u"<|>&\"'"));  // any character
  {
    HWND other = qvtest::OpenPlainDialog();  // a box window of its own
    Qvpf::CMsgInfo other_init(WM_INITDIALOG, 0, 0, other);
    Qvpf::CEditBox_WmName text(&owner, &data, other, "EDT_D026_wmText");
    ASSERT_TRUE(text.Initialize(nullptr));
    text.OnInitDialog(other_init);
    EXPECT_TRUE(text.IsInRange(std::u16string(64, u't')));
    EXPECT_FALSE(text.IsInRange(u"\t "));
    DestroyWindow(other);
  }
  // Leaving the box with blanks: message 96, the last name back.
  data.strings[4095] = u"Watermark name";
  data.strings[4096] = u"Refused";
  // Initializes the box a second time, so it starts again from the stored "Mine", the name that
  // has to come back.
  name.OnInitDialog(init);
  SetDlgItemTextW(dialog, 60, reinterpret_cast<LPCWSTR>(u"   "));
  Qvpf::CMsgInfo leave(WM_COMMAND, MAKEWPARAM(60, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 60)),
                       dialog);
  // Called directly with the message of a lost focus. The refused text must reach neither the
  // window nor the setting.
  name.CommitText(leave);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Watermark name");
  WCHAR shown[32] = {};
  GetDlgItemTextW(dialog, 60, shown, 32);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shown)), u"Mine");
  EXPECT_EQ(data.settings["wmName"], "Mine");
}

// The offsets belong to the chosen position. A real change sets both to 0, while a click on the
// current choice must leave the user's 120 and -40 alone.
TEST_F(WatermarkControls, AnotherPositionZeroesTheOffsets) {
  // The group names its buttons in the order of the options, so windows 40, 41 and 42 stand for
  // "LeftTop", "Top" and "Center".
  data.layout["RBN_D026_wmPosition"] = qvtest::FakeItem(15, "wmPosition", 43, 0, {"RBN_A", "RBN_B", "RBN_C"});
  data.layout["RBN_A"] = qvtest::FakeItem(15, "", 40);
  data.layout["RBN_B"] = qvtest::FakeItem(15, "", 41);
  data.layout["RBN_C"] = qvtest::FakeItem(15, "", 42);
  data.features["wmPosition"].options = {{"LeftTop", u"Left top"}, {"Top", u"Top"}, {"Center", u"Center"}};
  data.settings = {{"wmPosition", "Top"}, {"wmHorizontal", "120"}, {"wmVertical", "-40"}};
  Qvpf::CRadioButtons_WmPosition group(&owner, &data, dialog, "RBN_D026_wmPosition");
  ASSERT_TRUE(group.Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  group.OnInitDialog(init);
  // CheckRadioButton moves the mark within 40 to 42 but sends no BN_CLICKED, so the message
  // follows by hand. The mark goes first, as it would with a user's click.
  auto click = [&](int id) {
    CheckRadioButton(dialog, 40, 42, id);
    Qvpf::CMsgInfo message(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)),
                           dialog);
    group.OnCommand(message);
  };
  click(41);  // the position already chosen
  EXPECT_EQ(data.settings["wmHorizontal"], "120");
  EXPECT_EQ(data.settings["wmVertical"], "-40");
  click(42);
  EXPECT_EQ(data.settings["wmPosition"], "Center");
  EXPECT_EQ(data.settings["wmHorizontal"], "0");
  EXPECT_EQ(data.settings["wmVertical"], "0");
}

// The suffix comes from string 4 and is added by the button classes that open a dialog, whatever
// the feature says about its action.
TEST_F(WatermarkControls, TheDialogButtonsCaptionsCarryTheOpensDialogSuffix) {
  data.strings[4] = u"...";
  for (const char* feature : {"wmColor", "wmLogfont", "wmBitmap"}) {
    data.features[feature].display = u"&Choose";
  }
  data.layout["BTN_D026_wmOpenStampColor"] = qvtest::FakeItem(14, "wmColor", 50);
  data.layout["BTN_D026_wmOpenStampFont"] = qvtest::FakeItem(14, "wmLogfont", 50);
  data.layout["BTN_D026_wmOpenSelectBitmap"] = qvtest::FakeItem(14, "wmBitmap", 50);
  // All three share window id 50, which does no harm because only their computed captions are
  // read.
  Qvpf::CButton_OpenStampColor colour(&owner, &data, dialog, "BTN_D026_wmOpenStampColor", "DLG_D026_EditWatermark");
  Qvpf::CButton_OpenStampFont font(&owner, &data, dialog, "BTN_D026_wmOpenStampFont", "DLG_D026_EditWatermark");
  Qvpf::CButton_OpenSelectBitmap bitmap(&owner, &data, dialog, "BTN_D026_wmOpenSelectBitmap", "DLG_D026_EditWatermark");
  Qvpf::CCtrlBase* buttons[] = {&colour, &font, &bitmap};
  for (Qvpf::CCtrlBase* button : buttons) {
    ASSERT_TRUE(button->Initialize(nullptr));
    button->GetDisplayFlags();  // binds the feature
    // No "*Action:", and still the suffix.
    EXPECT_EQ(button->GetDisplayText(), u"&Choose...") << button->GetItemName();
  }
  // A plain button of the same feature has none.
  Qvpf::CButton plain(&owner, &data, dialog, "BTN_D026_wmOpenStampColor", "DLG_D026_EditWatermark");
  ASSERT_TRUE(plain.Initialize(nullptr));
  plain.GetDisplayFlags();
  EXPECT_EQ(plain.GetDisplayText(), u"&Choose");
}

TEST_F(WatermarkControls, TheColourDialogStartsOnTheColourWithWhiteCustomColours) {
  data.layout["BTN_D026_wmOpenStampColor"] = qvtest::FakeItem(14, "wmColor", 50);
  // The colour is stored as the decimal text of a COLORREF. Red is in the lowest byte, so 255 is
  // pure red.
  data.settings["wmColor"] = "255";
  Qvpf::CButton_OpenStampColor button(&owner, &data, dialog, "BTN_D026_wmOpenStampColor", "DLG_D026_EditWatermark");
  plat::CommonDialogAnswer cancel;
  plat::CommonDialogAnswer chosen;
  chosen.ok = true;
  chosen.colour = RGB(0, 128, 0);
  // The answers are used up in order: the first call is cancelled and the second chooses green.
  plat::QueueCommonDialogAnswers({cancel, chosen});
  button.ChooseColor();
  // A cancelled dialog must leave the stored colour as it was.
  EXPECT_EQ(data.settings["wmColor"], "255");
  button.ChooseColor();
  // RGB(0, 128, 0) keeps green in the second byte, so the text is "32768".
  EXPECT_EQ(data.settings["wmColor"], std::to_string(RGB(0, 128, 0)));
  const std::vector<plat::CommonDialogRecord> asked = plat::CommonDialogs();
  ASSERT_GE(asked.size(), 2u);
  // The record may hold dialogs of earlier tests, so the first of the two calls is found by
  // counting from the end.
  const plat::CommonDialogRecord& first = asked[asked.size() - 2];
  EXPECT_EQ(first.kind, u"colour");
  EXPECT_EQ(first.owner, dialog);
  EXPECT_EQ(first.colour, 255u);
  EXPECT_EQ(first.flags & CC_RGBINIT, DWORD(CC_RGBINIT));
  // The first of the 16 custom colours is the current one and the other 15 are white.
  std::vector<COLORREF> custom(16, 0xFFFFFF);
  custom[0] = 255;
  EXPECT_EQ(first.custom_colours, custom);
}

// The setting keeps the height in points as a positive number, while the dialog works with a
// negative height in pixels. At 96 dpi 36 points are 36 * 96 / 72 = 48 pixels, so -48 goes in and
// 36 is stored.
TEST_F(WatermarkControls, TheFontDialogWorksInScreenPixelsAndStoresPoints) {
  data.layout["BTN_D026_wmOpenStampFont"] = qvtest::FakeItem(14, "wmLogfont", 50);
  data.strings[20540] = u"Arial";
  Qvpf::CButton_OpenStampFont button(&owner, &data, dialog, "BTN_D026_wmOpenStampFont", "DLG_D026_EditWatermark");
  // The stored face does not exist, so the dialog must open on the one named by string 20540,
  // "Arial".
  StoreFont(Font(36, u"No Such Face"));
  // Without a size range no dialog opens.
  const std::size_t before = plat::CommonDialogs().size();
  EXPECT_FALSE(button.ChooseFont());
  EXPECT_EQ(plat::CommonDialogs().size(), before);

  // Both limits have to be there before the dialog opens. They reach it as the smallest and
  // largest size on offer.
  data.features["wmLogfont"].attributes["*MinValue:"] = {"1"};
  data.features["wmLogfont"].attributes["*MaxValue:"] = {"300"};
  data.settings["wmColor"] = "128";
  plat::CommonDialogAnswer answer;
  answer.ok = true;
  answer.font = Font(-48, u"Arial");
  answer.point_size = 36;
  plat::QueueCommonDialogAnswers({answer});
  EXPECT_TRUE(button.ChooseFont());
  const plat::CommonDialogRecord asked = plat::CommonDialogs().back();
  EXPECT_EQ(asked.kind, u"font");
  EXPECT_EQ(asked.flags, 0x42043u);
  EXPECT_EQ(asked.font.lfHeight, -48);                                                            // 36 points at 96 dpi
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(asked.font.lfFaceName)), u"Arial");  // replaced first
  EXPECT_EQ(asked.colour, 128u);
  EXPECT_EQ(asked.size_min, 1);
  EXPECT_EQ(asked.size_max, 300);
  // Taken from the answer's point size; storing its lfHeight would have left -48 here.
  EXPECT_EQ(StoredFont().lfHeight, 36);

  // A face the printer offers is kept; Cancel stores nothing.
  StoreFont(Font(20, u"Arial"));
  // A default answer has ok unset and so acts as Cancel.
  plat::QueueCommonDialogAnswers({plat::CommonDialogAnswer{}});
  EXPECT_FALSE(button.ChooseFont());
  EXPECT_EQ(StoredFont().lfHeight, 20);
}

// A click opens the file dialog and stores the chosen path. The preview is then told to ignore one
// mouse message; that flag is static, so it belongs to no single preview object.
TEST_F(WatermarkControls, TheBitmapDialogStoresThePathAndTheNextMouseMessageIsIgnored) {
  data.layout["BTN_D026_wmOpenSelectBitmap"] = qvtest::FakeItem(14, "wmBitmap", 50);
  data.strings[41137] = u"Bitmaps";
  data.strings[41138] = u"*.bmp";
  qvtest::WriteWindowsFile(u"C:\\marks\\logo.bmp", "BM");
  Qvpf::CButton_OpenSelectBitmap button(&owner, &data, dialog, "BTN_D026_wmOpenSelectBitmap", "DLG_D026_EditWatermark");
  plat::CommonDialogAnswer answer;
  answer.ok = true;
  answer.path = u"C:\\marks\\logo.bmp";
  plat::QueueCommonDialogAnswers({answer});
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0, dialog);
  button.OnCommand(click);
  EXPECT_EQ(data.settings["wmBitmap"], "C:\\marks\\logo.bmp");
  EXPECT_TRUE(Qvpf::CBitmapCtrl_WatermarkPreview::GetIgnoreNextMouseMessage());
  const plat::CommonDialogRecord asked = plat::CommonDialogs().back();
  EXPECT_EQ(asked.kind, u"open");
  // Only these bits are required and others may be set too, unlike the font dialog's flags, which
  // are compared whole.
  EXPECT_EQ(asked.flags & 0x229804u, 0x229804u);
  ASSERT_EQ(asked.filters.size(), 1u);
  // The filter is put together from two strings, 41137 for its name and 41138 for its pattern.
  EXPECT_EQ(asked.filters[0].first, u"Bitmaps");
  EXPECT_EQ(asked.filters[0].second, u"*.bmp");
}

// Defaults reloads a watermark through the list but must put the name typed in the dialog back
// afterwards. "IsNewWatermark" decides what is loaded: the predefined original, or the general
// defaults.
TEST_F(WatermarkControls, DefaultsKeepTheNameInTheDialog) {
  data.layout["BTN_D026_Defaults"] = qvtest::FakeItem(14, "Defaults", 50);
  data.strings[21091] = u"DRAFT";
  qvtest::FakeWatermarks list(&data);
  list.predefined = {u"Confidential", u"Draft", u"Copy", u"Express"};  // "Express" is 4
  Qvpf::CButton_DefaultWatermark button(&owner, &data, dialog, "BTN_D026_Defaults", "DLG_D026_EditWatermark");
  // The button works on this list without owning it, so the list is declared first and outlives
  // the button. It must be set before RestoreDefaults is called.
  button.SetWatermarkList(&list);
  // Editing the predefined "Express", renamed X.
  data.settings = {{"wmName", "X"},      {"wmOldName", "Express"}, {"IsNewWatermark", "False"}, {"wmID", "4"},
                   {"wmText", "edited"}, {"PaperSize", "A5"},      {"Orientation", "Landscape"}};
  button.RestoreDefaults();
  // The list is asked for the original name "Express", not for "X", which the list does not know.
  EXPECT_EQ(list.selected, std::vector<std::u16string>{u"Express"});
  EXPECT_EQ(data.settings["wmID"], "4");
  EXPECT_EQ(data.settings["wmName"], "X");
  // The current paper and orientation are copied to the preview's own settings, so the preview
  // keeps matching the document.
  EXPECT_EQ(data.settings["wmPreviewPaperSize"], "A5");
  EXPECT_EQ(data.settings["wmPreviewOrientation"], "Landscape");
  // A new one goes back to the defaults with the default text.
  data.settings["IsNewWatermark"] = "True";
  data.settings["wmName"] = "Y";
  button.RestoreDefaults();
  // An empty name asks the list for the general defaults, and the text then comes from string
  // 21091.
  EXPECT_EQ(list.selected.back(), u"");
  EXPECT_EQ(data.settings["wmText"], "DRAFT");
  EXPECT_EQ(data.settings["wmName"], "Y");
}

}  // namespace
