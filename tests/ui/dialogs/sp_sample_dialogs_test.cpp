// The special pages' Add dialogs on the sample printer: a front cover,
// inserts and an exception range entered through the dialogs give the same
// summary block as the list's own operations on the same settings.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dialog.h"
#include "platform/user.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/dialogs/sp_add_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_summary_block.h"

namespace {

using Qvpf::CSP_ListViewDisplayInfo;

// Each test builds its own SampleUi, while the special pages' list lives in a process-wide map
// that List() reads. Dialogs and direct calls therefore work on one list, and the tests compare
// what each leaves there and in the settings.
class SPSampleDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::InstallFeatureDialogs();
    // The record of message boxes is shared by the whole process, so it is emptied for the later
    // checks to count this test's boxes alone.
    plat::ClearMessageBoxes();
  }
  // Looked up on every call instead of being kept, because the first test clears the map halfway
  // through.
  CSP_ListViewDisplayInfo& List() { return *Qvpf::GetSPDisplayInfo(Qvpf::GetSPDisplayInfoMap(), 0); }
  // The size goes in as the room available and comes back as the bytes stored. A failed read gives
  // an empty vector, which the caller's size check then reports.
  std::vector<BYTE> Stored(qvtest::SampleUi& ui) {
    std::vector<BYTE> block(Qvpf::kSPSummaryBlockSize, 0);
    DWORD size = static_cast<DWORD>(block.size());
    if (ui.data.GetCurrentValue("SpecialPagesSummary", block.data(), &size) != S_OK) return {};
    block.resize(size);
    return block;
  }
  // Opens an Add dialog as the list's buttons do (edit mode, then 0), types
  // the page list and presses OK; the dialog's result.
  INT_PTR Add(qvtest::SampleUi& ui, const std::string& name, int mode, const char* box, const std::u16string& pages) {
    qvtest::FakeOwner owner;
    auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &ui.data, true, name);
    EXPECT_TRUE(dialog) << name;
    // EXPECT_TRUE does not end the helper, so this return keeps a null dialog from being used. The
    // 0 also differs from IDOK, so the caller's comparison fails too.
    if (!dialog) return 0;
    List().SetEditMode(mode);
    // Queued before Open(), which returns only when the dialog has ended. The captures by
    // reference stay valid because Open() runs within this call.
    plat::QueueDialogScript([&](HWND window) {
      if (box) {
        DWORD id = 0;
        std::u16string libraries;
        ui.data.GetLayoutResource(box, "Resource", libraries, id);
        HWND field = GetDlgItem(window, static_cast<int>(id));
        EXPECT_TRUE(field) << box;
        qvtest::TypeInto(field, pages);
      }
      plat::Click(GetDlgItem(window, IDOK));
      // A refused OK leaves the window visible. Cancel then closes it, so that Open() returns and
      // the test fails on the result instead of hanging.
      if (IsWindow(window) && IsWindowVisible(window)) plat::Click(GetDlgItem(window, IDCANCEL));
    });
    const INT_PTR result = dialog->Open();
    List().SetEditMode(0);
    return result;
  }
};

TEST_F(SPSampleDialogsTest, TheDialogsGiveTheListsOwnBlock) {
  qvtest::SampleUi ui;
  std::vector<BYTE> expected;
  {
    // The list's own steps on the settings the dialogs would leave.
    ASSERT_EQ(ui.data.SetCurrentOption("CoverOptions", "FrontOnly"), S_OK);
    ASSERT_EQ(List().ApplyCovers(ui.data), 0);
    ASSERT_EQ(ui.data.SetCurrentOptionW("InsertPages", u"3, 5-7"), S_OK);
    ASSERT_EQ(List().AddInserts(ui.data), 0);
    ASSERT_EQ(ui.data.SetCurrentOptionW("ExceptionPages", u"10-12"), S_OK);
    ASSERT_EQ(List().AddExceptions(ui.data), 0);
    uint32_t size = 0;
    const BYTE* block = List().BuildSummaryBlock(size);
    ASSERT_TRUE(block);
    // Copied out before the map is cleared, since BuildSummaryBlock hands back only a pointer and
    // a size.
    expected.assign(block, block + size);
    // Without this the dialogs would add their pages to the six elements already listed, and the
    // blocks could not match.
    Qvpf::GetSPDisplayInfoMap().clear();
  }
  ASSERT_EQ(ui.data.SetCurrentOption("CoverOptions", "FrontOnly"), S_OK);
  // The covers' dialog starts from the defaults (no covers yet): the cover
  // choice is made in its combo box.
  {
    qvtest::FakeOwner owner;
    auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &ui.data, true, "DLG_D035_AddCovers");
    ASSERT_TRUE(dialog);
    List().SetEditMode(1);
    plat::QueueDialogScript([&](HWND window) {
      EXPECT_EQ(ui.Option("IsOpenAddCoversDialog"), "True");
      ui.data.SetCurrentOption("CoverOptions", "FrontOnly");
      plat::Click(GetDlgItem(window, IDOK));
    });
    EXPECT_EQ(dialog->Open(), IDOK);
    List().SetEditMode(0);
  }
  EXPECT_EQ(ui.Option("IsOpenAddCoversDialog"), "False");
  EXPECT_EQ(Add(ui, "DLG_D036_AddInserts", 2, "EDT_D036_InsertPages", u"3, 5-7"), IDOK);
  EXPECT_EQ(Add(ui, "DLG_D037_AddExceptions", 3, "EDT_D037_ExceptionPages", u"10-12"), IDOK);
  EXPECT_TRUE(plat::MessageBoxes().empty());
  // Front cover, the range, the inserts after pages 3, 5, 6 and 7.
  ASSERT_EQ(List().Elements().size(), 6u);
  const std::vector<BYTE> stored = Stored(ui);
  ASSERT_EQ(stored.size(), Qvpf::kSPSummaryBlockSize);
  EXPECT_EQ(stored, expected);
  Qvpf::SPSummaryEntryList entries;
  // Parsing the stored bytes must give the same six entries as the list, so the block is checked
  // as readable and not just as equal.
  EXPECT_EQ(Qvpf::ParseSPSummaryBlock(entries, stored.data(), static_cast<uint32_t>(stored.size())), 6u);
}

// A backward range is judged when the focus leaves the box: "7-5" brings one message, empties the
// box and leaves the setting unwritten. The dialog stays usable, and "10-12" is then accepted.
TEST_F(SPSampleDialogsTest, ARefusedPageListIsNotWrittenAndTheNextOneIs) {
  qvtest::SampleUi ui;
  qvtest::FakeOwner owner;
  auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &ui.data, true, "DLG_D037_AddExceptions");
  ASSERT_TRUE(dialog);
  List().SetEditMode(3);
  // Both values are taken inside the script, because typing the second range overwrites them
  // before Open() returns.
  std::u16string after_refusal;
  std::string stored_after_refusal;
  plat::QueueDialogScript([&](HWND window) {
    DWORD id = 0;
    std::u16string libraries;
    ui.data.GetLayoutResource("EDT_D037_ExceptionPages", "Resource", libraries, id);
    HWND field = GetDlgItem(window, static_cast<int>(id));
    qvtest::TypeInto(field, u"7-5");
    SetFocus(GetDlgItem(window, static_cast<int>(id + 1)));  // leaves the box
    after_refusal = plat::WindowText(field);
    stored_after_refusal = ui.Option("ExceptionPages");
    qvtest::TypeInto(field, u"10-12");
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(dialog->Open(), IDOK);
  List().SetEditMode(0);
  const auto boxes = plat::MessageBoxes();
  // One box in all: the refused range brought it, and the valid one added none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front().caption, u"Page Range");
  EXPECT_EQ(after_refusal, u"");
  EXPECT_EQ(stored_after_refusal, "");
  // The range becomes a single element running from 10 to 12, not one element for each page.
  ASSERT_EQ(List().Elements().size(), 1u);
  EXPECT_EQ(List().Elements().front()->GetStartPage(), 10);
  EXPECT_EQ(List().Elements().front()->GetEndPage(), 12);
  EXPECT_EQ(ui.Option("IsOpenAddExceptionsDialog"), "False");
}

}  // namespace
