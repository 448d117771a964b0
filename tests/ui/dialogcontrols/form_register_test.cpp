// Form files: their recognition, the job that carries one (header, body in
// pieces, trailer) on the spooler stand-in, and the registration behind the
// tab's button with its file dialog and completion message.
#include "ui/dialogcontrols/form_register.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devmodel/device_model_mgr.h"
#include "jobheader/pjl_maker.h"
#include "platform/commdlg.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "support/description_test_util.h"
#include "support/installed_manager_util.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/shell/sheet/model_data_context.h"

namespace {

// Writes small form files, runs them through recognition, the sending command and the tab's
// registration, and reads back what reached the spooler. The fixture installs a printer from
// description text, attaches the device manager to it and only then builds the data context that
// commands work on. Expected headers and trailers are not spelled out but made by the same job
// writer, from the command's own owner data after it has run. Jobs collect under one printer name,
// so tests look at the last one or compare counts.
constexpr char16_t kFormFolder[] = u"C:\\Users\\Public\\Forms";
// PJL's Universal Exit sequence, 9 bytes with the escape character; the offsets in the cases below
// count on that length.
const std::string kUel = "\x1b%-12345X";

// The bytes are letters only, so a body can never contain a line feed, a zero byte or an exit
// sequence that recognition could take for a marker. Body(28) runs from a to z and ends in "ab".
std::string Body(std::size_t n) {
  std::string body;
  for (std::size_t i = 0; i < n; ++i) body.push_back(static_cast<char>('a' + i % 26));
  return body;
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResourceFile strings;
    strings.SetString(20413, u"Forms (%s)")
        .SetString(23083, u"Register")
        .SetString(23084, u"Form")
        .SetString(23085, u"%1 was sent.");
    // The string file is in the driver folder before the printer is installed, because the
    // printer's description refers to it.
    ASSERT_TRUE(strings.WriteToWindowsPath(plat::spooler::DriverFolder() + u"\\qvtest_str.dll"));
    printer_ = std::make_unique<qvtest::InstalledPrinter>(
        qvtest::StringLibraryLines() + "*Feature: FormBrowseFilter\n{\n  *Name: \"*.qvf\"\n}\n" +
        "*Feature: FormBrowseTitle\n{\n  *Name: \"Register a form\"\n}\n" +
        qvtest::FeatureText("FormOverlayName", {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(64)",
                                                "*DefaultOption: \"\""}) +
        qvtest::FeatureText("FormFolder", {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(64)",
                                           "*DefaultOption: \"C:\\Users\\Public\\Forms\""}) +
        qvtest::FeatureText("AccountingSystem", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: None"},
                            {"None", "UseTool", "Standard"}));
    // Attaching comes before the context, which is given both the printer's description and this
    // manager.
    printer_->Attach(manager);
    context = std::make_unique<Qvpf::CModelDataContext>(printer_->description(), &manager);
    // CreateDirectoryW makes one level at a time, so the parent goes first.
    CreateDirectoryW(u"C:\\Users\\Public", nullptr);
    CreateDirectoryW(kFormFolder, nullptr);
  }
  std::u16string WriteForm(const std::u16string& name, const std::string& bytes) {
    const std::u16string path = std::u16string(kFormFolder) + u"\\" + name;
    qvtest::WriteWindowsFile(path, bytes);
    return path;
  }
  Qvpf::IDataMgr* data() { return context->data(); }
  // Returns a fresh copy; a test must call it again to see a job sent later.
  std::vector<plat::spooler::Job> Jobs() { return plat::spooler::Jobs(u"QV Final Solutions printer"); }
  // The header and trailer that the job writer makes for this printer.
  std::string Header(Qvpf::CJobOwnerInfo& owner) {
    // Needs the owner of a command that has already run, since Execute fills in strings such as
    // the form's name.
    Qvpf::CPJLMaker maker(&manager, &owner);
    std::string text;
    EXPECT_TRUE(maker.MakeHeader(text));
    return text;
  }

  Qvpf::CDeviceModelMgr manager;
  // Declared after manager, whose address it is given, so it is destroyed before it.
  std::unique_ptr<Qvpf::CModelDataContext> context;

 private:
  std::unique_ptr<qvtest::InstalledPrinter> printer_;
};

// The exit must start within the last 2048 bytes: 9 + 2039 is exactly 2048 and passes, 9 + 2040 is
// refused. The end comment makes kind 3 only at the start of a line; directly behind the exit the
// file stays kind 2.
TEST_F(FormTest, AnalyseFindsTheDataBetweenTheLanguageLineAndTheLastUniversalExit) {
  // 26 bytes with its line feed, hence the 26 in the expected offsets. The short "@PL>PCLXL" line
  // takes 10.
  const std::string line2 = "@PJL ENTER LANGUAGE=PCLXL\n";
  // With CR LF the line takes 2050 bytes and the search goes on behind it. One more letter before
  // the line feed and the file is refused.
  const std::string long_line(2048, 'L');
  const struct {
    const char* what;
    std::string bytes;
    bool form;
    WORD kind;
    // Start is the first data byte and end is one past the last, where the exit begins: 10 body
    // bytes after a 10-byte line give 10 and 20.
    DWORD start, end;
  } cases[] = {
      {"kind 1", "@PL>PCLXL\n" + Body(10) + kUel + "@PJL EOJ\n", true, 1, 10, 20},
      {"kind 2 after another line", "@PJL\n" + line2 + Body(7) + kUel, true, 2, 5 + 26, 5 + 26 + 7},
      {"kind 3", line2 + Body(4) + kUel + "@PJL COMMENT X\n@PJL COMMENT QVJOBINFO END\n", true, 3, 26, 30},
      {"an end comment not after a line feed", line2 + Body(4) + kUel + "@PJL COMMENT QVJOBINFO END\n", true, 2, 26,
       30},
      {"a full line with its CR LF", long_line + "\r\n" + line2 + Body(3) + kUel, true, 2, 2050 + 26, 2050 + 29},
      {"a full line without its line feed", long_line + "x\n" + line2 + Body(3) + kUel, false, 0, 0, 0},
      {"no language line", "@PJL\n" + Body(20) + kUel, false, 0, 0, 0},
      {"a zero byte in the tail", line2 + Body(3) + kUel + std::string(1, '\0') + "\n", false, 0, 0, 0},
      {"the exit too far from the end", line2 + Body(3) + kUel + std::string(2040, 'z'), false, 0, 0, 0},
      {"the exit just within reach", line2 + Body(3) + kUel + std::string(2039, 'z'), true, 2, 26, 29},
      {"the exit before the data start", kUel + "\n@PL>PCLXL\n", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Qvpf::CQvFormFile form;
    // Opening succeeds for the refused rows as well; whether the file is a form is decided by
    // Analyse alone.
    ASSERT_TRUE(form.Open(WriteForm(u"case.qvf", c.bytes), 0, u".qvf")) << c.what;
    EXPECT_EQ(form.Analyse(), c.form) << c.what;
    if (!c.form) continue;
    EXPECT_EQ(form.kind(), c.kind) << c.what;
    EXPECT_EQ(form.data_start(), c.start) << c.what;
    EXPECT_EQ(form.data_end(), c.end) << c.what;
    // The size covers the whole file, not just the data between start and end.
    EXPECT_EQ(form.size(), c.bytes.size()) << c.what;
  }
}

TEST_F(FormTest, TheDocumentNameLosesOnlyTheExactFormExtension) {
  const struct {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {{u"C:\\f\\Invoice.qvf", u"Invoice"},
               {u"C:\\f\\Invoice.QVF", u"Invoice.QVF"},
               {u"Invoice.qvf", u"Invoice"},
               {u"C:\\f\\a.b.qvf", u"a.b"},
               {u"", u""}};
  for (const auto& c : cases) {
    Qvpf::CQvFormFile form;
    // The result is ignored on purpose: this test writes none of these files, and the name must
    // come from the path alone. The comparison is case-sensitive, so ".QVF" stays.
    form.Open(c.path, 0, u".qvf");
    EXPECT_EQ(form.GetDocumentName(), c.name);
  }
}

// A body of exactly 512 bytes takes one write with no empty piece after it; 513 bytes take two, of
// 512 and 1.
TEST_F(FormTest, TheJobIsHeaderBodyAndTrailerWithTheBodyIn512BytePieces) {
  const struct {
    std::size_t body;
    std::vector<DWORD> body_calls;
  } cases[] = {{512, {512}}, {513, {512, 1}}, {1, {1}}};
  for (const auto& c : cases) {
    const std::string body = Body(c.body);
    const std::u16string path = WriteForm(u"Invoice.qvf", "@PL>PCLXL\n" + body + kUel + "@PJL EOJ\n");
    Qvpf::CUICmd_RegisterForm command(data(), nullptr, path);
    const std::size_t before = Jobs().size();
    ASSERT_EQ(command.Execute(), 1);
    const std::vector<plat::spooler::Job> jobs = Jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    const plat::spooler::Job& job = jobs.back();
    EXPECT_EQ(job.document, u"Invoice");
    EXPECT_TRUE(job.ended);
    EXPECT_FALSE(job.removed);
    // Made after Execute, so that the owner strings match those the command sent.
    const std::string header = Header(command.job_owner);
    ASSERT_FALSE(header.empty());
    std::string trailer;
    Qvpf::CPJLMaker(&manager, &command.job_owner).MakeTrailer(trailer);
    // Header and trailer take one write each. The assertion also protects the slice below, which
    // drops the first and last call.
    ASSERT_EQ(job.write_calls.size(), 2 + c.body_calls.size());
    EXPECT_EQ(job.write_calls.front(), header.size());
    EXPECT_EQ(std::vector<DWORD>(job.write_calls.begin() + 1, job.write_calls.end() - 1), c.body_calls);
    EXPECT_EQ(job.write_calls.back(), trailer.size());
    const std::string bytes(job.bytes.begin(), job.bytes.end());
    // The file's own language line, exit and "@PJL EOJ" are not copied; only the bytes between
    // data start and data end are.
    EXPECT_EQ(bytes, header + body + trailer);
    EXPECT_EQ(command.job_owner.GetString(17), "Form");
    EXPECT_EQ(command.job_owner.GetString(2), "Invoice");
    EXPECT_EQ(command.job_owner.GetString(11), "Invoice");
  }
}

// This is a kind 3 file, so sending goes on past the data end to the end of the file. Body and
// tail are 40 + 51 = 91 bytes and fit one piece, which with the header makes two writes.
TEST_F(FormTest, AFormWithItsOwnJobInformationIsSentToItsEndWithoutATrailer) {
  const std::string tail = kUel + "@PJL COMMENT A\n@PJL COMMENT QVJOBINFO END\n";
  const std::u16string path = WriteForm(u"Own.qvf", "@PJL ENTER LANGUAGE=PCLXL\n" + Body(40) + tail);
  Qvpf::CUICmd_RegisterForm command(data(), nullptr, path);
  ASSERT_EQ(command.Execute(), 1);
  const plat::spooler::Job job = Jobs().back();
  const std::string header = Header(command.job_owner);
  EXPECT_EQ(std::string(job.bytes.begin(), job.bytes.end()), header + Body(40) + tail);
  EXPECT_EQ(job.write_calls.size(), 2u);
}

TEST_F(FormTest, AFileThatIsNoFormOrAFailingWriteAbortsTheJob) {
  // The exit is followed by 2100 bytes, beyond the 2048 searched, so recognition fails. A job is
  // still found in the list, marked as removed.
  const std::u16string bad = WriteForm(u"Bad.qvf", "@PL>PCLXL\n" + Body(10) + kUel + std::string(2100, 'z'));
  Qvpf::CUICmd_RegisterForm refused(data(), nullptr, bad);
  EXPECT_EQ(refused.Execute(), 0);
  EXPECT_TRUE(Jobs().back().removed);
  // A body of 600 goes out as 512 and 88, so the whole job would take four writes and the failure
  // strikes after it has begun.
  const std::u16string good = WriteForm(u"Good.qvf", "@PL>PCLXL\n" + Body(600) + kUel);
  plat::spooler::FailWriteCall(u"QV Final Solutions printer", 3, std::nullopt);
  Qvpf::CUICmd_RegisterForm failed(data(), nullptr, good);
  EXPECT_EQ(failed.Execute(), 0);
  EXPECT_TRUE(Jobs().back().removed);
  EXPECT_EQ(plat::spooler::OpenHandleCount(), 1u);  // the installed printer's own handle only
}

TEST_F(FormTest, TheUseToolAccountingWithoutTheComponentSendsTheFormWithoutAccountDetails) {
  // The description's default is None. The change is asserted, as otherwise the test could pass
  // without reaching the tool's branch.
  ASSERT_EQ(data()->SetCurrentOption("AccountingSystem", "UseTool"), S_OK);
  const std::u16string path = WriteForm(u"Tool.qvf", "@PL>PCLXL\n" + Body(10) + kUel);
  Qvpf::CUICmd_RegisterForm command(data(), nullptr, path);
  ASSERT_EQ(command.Execute(), 1);
  EXPECT_FALSE(command.tool_used);
}

TEST_F(FormTest, TheButtonRegistersTheChosenFormAndNamesItAfterTheMessagesOk) {
  const std::u16string path = WriteForm(u"Letterhead.qvf", "@PL>PCLXL\n" + Body(10) + kUel);
  const struct {
    // The cancel row has to come first: the overlay name stays in the data once set, and the empty
    // default could not be seen after the IDOK row.
    int answer;
    const char16_t* overlay;
  } cases[] = {{IDCANCEL, u""}, {IDOK, u"Letterhead"}};
  plat::CommonDialogAnswer chosen;
  chosen.ok = true;
  chosen.path = path;
  for (const auto& c : cases) {
    plat::QueueCommonDialogAnswers({chosen});
    plat::QueueMessageBoxAnswers({c.answer});
    // Empties the record of boxes shown; the answer queued just above is still used.
    plat::ClearMessageBoxes();
    // The completion message appears in both rows, and its answer alone decides the result and
    // whether the overlay is named.
    EXPECT_EQ(Qvpf::RegisterForm(data(), nullptr, nullptr), c.answer == IDOK);
    const std::vector<plat::CommonDialogRecord> dialogs = plat::CommonDialogs();
    ASSERT_FALSE(dialogs.empty());
    const plat::CommonDialogRecord& dialog = dialogs.back();
    EXPECT_EQ(dialog.title, u"Register a form");
    EXPECT_EQ(dialog.initial_folder, kFormFolder);
    ASSERT_EQ(dialog.filters.size(), 1u);
    EXPECT_EQ(dialog.filters[0].first, u"Forms (*.qvf)");
    EXPECT_EQ(dialog.filters[0].second, u"*.qvf");
    EXPECT_EQ(dialog.flags & (OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST),
              static_cast<DWORD>(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST));
    EXPECT_TRUE(dialog.hooked);
    // The text is string 23083, in place of the dialog's usual button text.
    EXPECT_EQ(dialog.ok_button_text, u"Register");
    const std::vector<plat::MessageBoxRecord> boxes = plat::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Form");
    // The message shows the file name with its extension, whereas the overlay gets it without.
    EXPECT_EQ(boxes[0].text, u"Letterhead.qvf was sent.");
    std::u16string overlay;
    data()->GetCurrentOptionW("FormOverlayName", overlay);
    EXPECT_EQ(overlay, c.overlay);
  }
  // A cancelled dialog sends nothing.
  const std::size_t jobs = Jobs().size();
  plat::QueueCommonDialogAnswers({plat::CommonDialogAnswer{}});
  EXPECT_FALSE(Qvpf::RegisterForm(data(), nullptr, nullptr));
  EXPECT_EQ(Jobs().size(), jobs);
}

}  // namespace

namespace {

TEST_F(FormTest, TheHiddenWatermarkButtonIsHiddenWithoutTheInteraction) {
  // The window has no parent because IsWindowVisible also depends on the parents' visibility.
  HWND window = CreateWindowExW(0, u"Button", u"Settings", WS_POPUP | WS_VISIBLE, 0, 0, 80, 20, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Qvpf::CButton_OpenHalvionSettings button(nullptr, data(), nullptr, "BTN_T014_OpenHalvionSettings", "");
  for (Qvpf::DisplayState state : {Qvpf::kStateNormal, Qvpf::kStateDimmed, Qvpf::kStateHidden}) {
    // Shown again for each state, so that every call must do the hiding itself, kStateNormal
    // included.
    ShowWindow(window, SW_SHOW);
    button.SetDisplayState(state, window);
    EXPECT_FALSE(IsWindowVisible(window)) << state;
  }
  DestroyWindow(window);
}

}  // namespace
