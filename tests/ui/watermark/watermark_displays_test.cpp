// The Edit Watermark dialog: opening a new or the current watermark, and the
// checks, tidying and storing of OK.
#include "ui/watermark/watermark_displays.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "tests/ui/shell/display_fakes.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/watermark/watermark_fixture.h"
#include "ui/watermark/watermark_list.h"

namespace {

using Qvpf::CDlgEditWatermark;
using Qvpf::CWaterMarkList;

// The shell's fake data manager: the factory makes this layer's class for
// the dialog's name, which copies the name and raises the open flag however
// the dialog then closes.
TEST(EditWatermarkDialog, OpenDialogFlagsAreResetHoweverTheDialogCloses) {
  // The factory finds the dialog class by name, so the classes must be registered, and the
  // templates in place, before CreateDialog.
  Qvpf::InstallWatermarkDisplays();
  qvtest::UseDisplayTemplates();
  qvtest::DisplayDataMgr data;
  data.layout["DLG_D026_EditWatermark"] = {2, 100, 0, "", {}};
  data.wide["wmName"] = u"";
  // The old name starts out non-empty, so only a real copy of the empty wmName can clear it.
  data.wide["wmOldName"] = u"Draft";
  Qvpf::CDspCreator creator;
  {
    // Creating the dialog already copies the name and raises the flag; both are checked before
    // Open runs.
    std::unique_ptr<Qvpf::CDspDlg> watermark = creator.CreateDialog(nullptr, &data, true, "DLG_D026_EditWatermark");
    ASSERT_NE(dynamic_cast<CDlgEditWatermark*>(watermark.get()), nullptr);
    EXPECT_EQ(data.wide["wmOldName"], u"");  // copied even when empty
    EXPECT_EQ(data.options["IsOpenWatermarkDialog"], "True");
    // Open returns only after the dialog has ended, so the click on Cancel has to be queued
    // beforehand.
    plat::QueueDialogScript([&](HWND window) { plat::Click(GetDlgItem(window, IDCANCEL)); });
    EXPECT_EQ(watermark->Open(), IDCANCEL);
  }
  // Checked after the dialog object is gone, so the flag must be down by then. An empty script
  // queue shows that the dialog really ran.
  EXPECT_EQ(data.options["IsOpenWatermarkDialog"], "False");
  EXPECT_EQ(plat::PendingDialogScripts(), 0u);
}

// The watermark settings over a description with two predefined watermarks,
// with string resources of the test's own.
class StringsDataMgr : public Qvpf::CDataMgr {
 public:
  bool GetString(UINT id, std::u16string& out) override {
    // An unknown id returns false and leaves the caller's string alone.
    auto it = strings.find(id);
    if (it == strings.end()) return false;
    out = it->second;
    return true;
  }
  bool LoadResourceString(const std::u16string&, UINT id, std::u16string& out) override { return GetString(id, out); }
  bool GetResourceDllName(const std::u16string&, std::u16string& library) override {
    library = u"qvs_str.dll";
    return true;
  }
  // Each message has its own caption here, so the tests can tell from the caption alone which
  // check of OK spoke up.
  std::map<UINT, std::u16string> strings = {{21089, u"New Watermark"}, {21091, u"DRAFT"},    {4018, u"Full"},
                                            {4019, u"At most %d"},     {4020, u"Overwrite"}, {4021, u"Replace"},
                                            {4071, u"Predefined"},     {4072, u"Taken"},     {4073, u"No file"},
                                            {4074, u"Choose"},         {4095, u"Bad text"},  {4096, u"Refused"}};
};

// The IDs 1 and 4 are also options of the Watermark feature in SetUp, next to None.
const std::vector<std::string> kPredefined = {"Confidential|*ID: 1|*Name: \"Confidential\"|*Text: \"SECRET\"",
                                              "Express|*ID: 4|*Name: \"Express\"|*Text: \"FAST\""};

class EditWatermarkOk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's description lacks the dialog's own settings, such as the old name, the open
    // flag and the printer language, so they are appended here. Set would fail for a feature the
    // description does not have.
    setup_ = qvtest::WatermarkManager(
        kPredefined, qvtest::WatermarkPickFeature("Watermark", {"None", "1", "4"}) +
                         qvtest::WatermarkPickFeature("IsNewWatermark", {"False", "True"}) +
                         qvtest::WatermarkTextFeature("wmOldName", "") +
                         qvtest::WatermarkPickFeature("IsOpenWatermarkDialog", {"False", "True"}) +
                         qvtest::WatermarkPickFeature("PDLKind", {"PCL", "PS"}) +
                         qvtest::WatermarkPickFeature("WatermarkOptions", {"Transparency", "Background"}));
    // The data manager needs its device model before the list is fetched through it.
    data_.SetDeviceModelMgr(setup_->manager.get());
    list_ = CWaterMarkList::GetInstance(&data_);
    // The record of message boxes is shared by the whole process, so boxes from earlier tests must
    // be dropped first.
    plat::ClearMessageBoxes();
  }
  void Set(const char* feature, const std::string& value) {
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_EQ(data_.SetCurrentOption(feature, value), S_OK) << feature;
  }
  std::string Get(const char* feature) {
    std::string value;
    // The result is ignored, so a setting that cannot be read normally shows up as an empty
    // string.
    data_.GetCurrentOption(feature, value);
    return value;
  }
  // Opens the dialog object (without a window) and presses OK.
  LRESULT PressOk() {
    // The constructor copies wmName to wmOldName, so a dialog made here sees the name as
    // unchanged. A test that renames must build the dialog itself, before it sets the new name.
    // OnOK returns 1 to stay open and 0 to close.
    CDlgEditWatermark dialog(nullptr, &data_, Qvpf::kEditWatermarkDialog, true);
    Qvpf::CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
    return dialog.OnOK(ok);
  }
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> captions;
    for (const plat::MessageBoxRecord& box : plat::MessageBoxes()) captions.push_back(box.caption);
    return captions;
  }
  // Declared before data_ so that it is destroyed after it: data_ holds a plain pointer to the
  // manager in here.
  std::unique_ptr<qvtest::ManagerSetup> setup_;
  StringsDataMgr data_;
  CWaterMarkList* list_ = nullptr;
};

TEST_F(EditWatermarkOk, ANewWatermarkOpensWithTheDefaultNameAndText) {
  Set("IsNewWatermark", "True");
  Set("wmName", "Old");
  Set("wmText", "old text");
  Set("wmID", "4");
  // The old name is taken when the dialog is built, before the defaults replace wmName.
  CDlgEditWatermark dialog(nullptr, &data_, Qvpf::kEditWatermarkDialog, true);
  EXPECT_EQ(Get("wmOldName"), "Old");
  EXPECT_EQ(Get("IsOpenWatermarkDialog"), "True");
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, nullptr);
  // A new watermark takes its name and text from string resources 21089 and 21091, and ID 0 cuts
  // the tie to predefined entry 4.
  dialog.OnInitDialog(init);
  EXPECT_EQ(Get("wmName"), "New Watermark");
  EXPECT_EQ(Get("wmText"), "DRAFT");
  EXPECT_EQ(Get("wmID"), "0");
  // Editing keeps the current watermark.
  Set("IsNewWatermark", "False");
  Set("wmName", "Mine");
  Set("wmText", "mine");
  // The same dialog is initialised again: IsNewWatermark is read at this moment, not remembered
  // from the constructor.
  dialog.OnInitDialog(init);
  EXPECT_EQ(Get("wmName"), "Mine");
  EXPECT_EQ(Get("wmText"), "mine");
}

TEST_F(EditWatermarkOk, APredefinedNameIsRefused) {
  Set("IsNewWatermark", "True");
  Set("wmName", "Express");
  // Express is the display name of a predefined entry. OK stops with 1 before anything is stored.
  EXPECT_EQ(PressOk(), 1);
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"Predefined"});
  EXPECT_FALSE(list_->IsUserName(u"Express"));
}

TEST_F(EditWatermarkOk, RenamingOntoAnotherUserWatermarkAsksFirst) {
  // Add stores the settings as they are at that moment under the given name, so the text has to be
  // set before each call.
  Set("wmText", "b text");
  ASSERT_EQ(list_->Add(&data_, u"B", 0), S_OK);
  Set("wmText", "a text");
  ASSERT_EQ(list_->Add(&data_, u"A", 0), S_OK);
  Set("IsNewWatermark", "False");
  Set("wmName", "A");
  CDlgEditWatermark dialog(nullptr, &data_, Qvpf::kEditWatermarkDialog, true);  // wmOldName A
  // The name changes only after the constructor has noted A as the old one. That difference is
  // what makes OK ask about B.
  Set("wmName", "B");
  Set("wmType", "Text");
  Qvpf::CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
  // The answer is queued before OnOK, which shows the box and waits. Cancel must leave the dialog
  // open and its flag raised, so the same object can be asked again.
  plat::QueueMessageBoxAnswers({IDCANCEL});
  EXPECT_EQ(dialog.OnOK(ok), 1);  // stays
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"Overwrite"});
  EXPECT_EQ(Get("IsOpenWatermarkDialog"), "True");
  plat::QueueMessageBoxAnswers({IDOK});
  EXPECT_EQ(dialog.OnOK(ok), 0);
  EXPECT_EQ(Get("IsOpenWatermarkDialog"), "False");
  // B now holds A's values; A is still there.
  EXPECT_TRUE(list_->IsUserName(u"A"));
  // The text is spoiled on purpose, so that only Select can bring back what is stored under B. A
  // user watermark leaves the Watermark option at None.
  Set("wmText", "other");
  ASSERT_EQ(list_->Select(&data_, u"B"), S_OK);
  EXPECT_EQ(Get("wmText"), "a text");
  EXPECT_EQ(Get("Watermark"), "None");
  // Keeping the name overwrites without asking.
  plat::ClearMessageBoxes();
  Set("wmName", "A");
  Set("wmText", "a again");
  // Built after wmName was set, so the old and new names are both A and no question is needed.
  CDlgEditWatermark again(nullptr, &data_, Qvpf::kEditWatermarkDialog, true);
  EXPECT_EQ(again.OnOK(ok), 0);
  EXPECT_TRUE(Captions().empty());
}

TEST_F(EditWatermarkOk, APredefinedWatermarkRenamedBecomesAUserWatermark) {
  // Select fills the settings from the entry, including its ID 4 and the text FAST, which the
  // renamed copy must keep.
  ASSERT_EQ(list_->Select(&data_, u"Express"), S_OK);
  ASSERT_EQ(Get("wmID"), "4");
  Set("IsNewWatermark", "False");
  CDlgEditWatermark dialog(nullptr, &data_, Qvpf::kEditWatermarkDialog, true);  // wmOldName Express
  Set("wmName", "Faster");
  Set("wmType", "Text");
  Qvpf::CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
  EXPECT_EQ(dialog.OnOK(ok), 0);
  EXPECT_TRUE(Captions().empty());
  EXPECT_TRUE(list_->IsUserName(u"Faster"));
  // The document's watermark is the stored one, not the predefined one.
  EXPECT_EQ(Get("wmName"), "Faster");
  // The ID must go back to 0, because a record with an entry's ID takes its text and font from
  // that entry and not from the settings.
  EXPECT_EQ(Get("wmID"), "0");
  EXPECT_EQ(Get("wmText"), "FAST");
  EXPECT_FALSE(list_->IsCurrentChanged(&data_));
}

TEST_F(EditWatermarkOk, AFullListRefusesANewWatermark) {
  // The free places are counted at run time, since the list may already hold entries. The names
  // run ua, ub, uc and so on.
  const uint32_t room = list_->GetMaxCount(&data_) - list_->GetCount();
  for (uint32_t i = 0; i < room; ++i)
    ASSERT_EQ(list_->Add(&data_, u"u" + std::u16string(1, char16_t(u'a' + i)), 0), S_OK);
  Set("IsNewWatermark", "True");
  Set("wmName", "Another");
  EXPECT_EQ(PressOk(), 1);
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"Full"});
  EXPECT_FALSE(list_->IsUserName(u"Another"));
  // Editing one of them is still allowed.
  plat::ClearMessageBoxes();
  Set("IsNewWatermark", "False");
  Set("wmName", "ua");
  // PressOk notes ua as the old name too, so this replaces an entry and needs no free place.
  EXPECT_EQ(PressOk(), 0);
  EXPECT_TRUE(Captions().empty());
}

// A name the store refuses closes the dialog all the same, without a message:
// the watermark stays in the document's settings only.
TEST_F(EditWatermarkOk, AWatermarkTheStoreRefusesStillCloses) {
  // The count is taken first to show that the empty name added nothing.
  const uint32_t users = list_->GetCount();
  Set("IsNewWatermark", "True");
  Set("wmName", "");
  Set("wmType", "Text");
  Set("wmText", "kept");
  EXPECT_EQ(PressOk(), 0);
  EXPECT_TRUE(Captions().empty());
  EXPECT_EQ(Get("IsOpenWatermarkDialog"), "False");
  EXPECT_EQ(Get("Watermark"), "None");
  EXPECT_EQ(Get("wmText"), "kept");
  EXPECT_EQ(list_->GetCount(), users);
}

TEST_F(EditWatermarkOk, TypesClearWhatTheyDoNotUse) {
  Set("IsNewWatermark", "True");
  Set("wmName", "Logo");
  Set("wmType", "Bitmap");
  Set("wmBitmap", "");
  // A bitmap watermark without a path is stopped with 1; the same settings pass below once a path
  // is set.
  EXPECT_EQ(PressOk(), 1);
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"No file"});

  Set("wmBitmap", "C:\\marks\\logo.bmp");
  // These values mean nothing for a bitmap. OK must put them back to their defaults, with the
  // default text DRAFT, so that nothing left over is stored with the mark.
  Set("wmBorder", "Square");
  Set("wmAngle", "45");
  Set("wmColor", "255");
  Set("wmTimeFormat", "Time");
  Set("wmText", "anything");
  EXPECT_EQ(PressOk(), 0);
  EXPECT_EQ(Get("wmBorder"), "Off");
  EXPECT_EQ(Get("wmAngle"), "0");
  EXPECT_EQ(Get("wmColor"), "0");
  EXPECT_EQ(Get("wmTimeFormat"), "DateAndTime");
  EXPECT_EQ(Get("wmText"), "DRAFT");
  EXPECT_TRUE(list_->IsUserName(u"Logo"));

  Set("wmName", "Words");
  // Now the other way round: the bitmap path and the scale left from the first part must be reset
  // for a text. The time format is reset as well, since only time stamps use it.
  Set("wmType", "Text");
  Set("wmScale", "150");
  Set("wmTimeFormat", "Time");
  EXPECT_EQ(PressOk(), 0);
  EXPECT_EQ(Get("wmBitmap"), "");
  EXPECT_EQ(Get("wmScale"), "100");
  EXPECT_EQ(Get("wmTimeFormat"), "DateAndTime");
}

TEST_F(EditWatermarkOk, ABitmapOnPostScriptIsDrawnBehindInsteadOfTransparent) {
  Set("IsNewWatermark", "True");
  Set("wmName", "Logo");
  Set("wmType", "Bitmap");
  Set("wmBitmap", "C:\\marks\\logo.bmp");
  Set("PDLKind", "PS");
  Set("WatermarkOptions", "Transparency");
  // OK itself changes the option here: the three settings PS, Bitmap and Transparency together
  // lead to Background.
  EXPECT_EQ(PressOk(), 0);
  EXPECT_EQ(Get("WatermarkOptions"), "Background");
}

}  // namespace

namespace {

TEST_F(EditWatermarkOk, TheTabStoresAnUnknownDocumentWatermarkWhenShown) {
  Qvpf::CTabLayoutWatermark tab(nullptr, &data_, Qvpf::kLayoutWatermarkTab, true);
  Set("wmName", "Doc");
  Set("wmText", "from the document");
  // The name must be unknown beforehand, or the check after OnSetActive would prove nothing.
  ASSERT_FALSE(list_->IsUserName(u"Doc"));
  Qvpf::CMsgInfo active(WM_NOTIFY, 0, 0, nullptr);
  tab.OnSetActive(active);
  EXPECT_TRUE(list_->IsUserName(u"Doc"));
}

}  // namespace
