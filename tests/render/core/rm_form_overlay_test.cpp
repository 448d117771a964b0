/*
 * Exercises the overlay of a recorded form, a PCL XL file that is measured, copied into the
 * printer stream as a macro and run on pages. Helpers build form files byte by byte, and the
 * fixture supplies folder, name and extension through a fake settings manager and a string
 * library. Tests of the job path let RmMeasureFormOverlay fill an RmFormMeasure, then pass it to
 * RmDefineFormMacro and RmExecuteFormMacro. Others cover path building and the recording of a new
 * form. Fresh() returns the bytes written since its last call, so output left unread would run
 * into the next comparison.
 */
#include "render/core/forms/rm_form_overlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "render/core/rm_base.h"
#include "render/core/rm_settings.h"
#include "rm_draw_test_util.h"

namespace {

namespace xl = qvtest::pclxl;
using qvtest::Bytes;
using qvtest::TextBytes;

std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A comment with a uint16 length, or the ubyte length the writers use.
std::vector<BYTE> Comment(const std::string& text, bool word_length = true) {
  const int n = static_cast<int>(text.size());
  // The high length byte is fixed at zero, so the text must stay below 256 characters.
  // "FormResoX=600" has 13 and gives C8 C1 0D 00, the text, then the three closing bytes: 20 bytes
  // in all.
  return Cat({word_length ? Bytes({0xC8, 0xC1, n, 0x00}) : Bytes({0xC8, 0xC0, n}), TextBytes(text),
              Bytes({0xF8, 0x81, 0x47})});
}

// real32 bytes of a float, low byte first.
std::vector<BYTE> Real(float value) {
  std::vector<BYTE> out(4);
  // Copies the host's own representation, which is low byte first only on a little-endian machine.
  std::memcpy(out.data(), &value, 4);
  return out;
}

// A form recorded at 600 dpi: its comments, a page origin (100, 200), a
// page scale (1.5, 0.5), a grey brush and a rectangle.
std::vector<BYTE> Form(bool comments = true, SHORT origin_x = 100) {
  // With its comments the form is 112 bytes: 21 for the header line, 20 + 20 + 18 for the comments
  // and 33 for the rest. Several tests cut or index it at fixed offsets, and the macro test
  // expects its length in a single byte, so a change here must be carried through to them and keep
  // the form below 256 bytes.
  return Cat({TextBytes(") HP-PCL XL;2;1;form\n"),
              comments ? Cat({Comment("FormResoX=600"), Comment("FormResoY=600"), Comment("ColorMode=2")})
                       : std::vector<BYTE>{},
              Bytes({0xD3, origin_x & 0xFF, (origin_x >> 8) & 0xFF, 0xC8, 0x00, 0xF8, 0x2A, 0x75}), Bytes({0xD5}),
              Real(1.5f), Real(0.5f), Bytes({0xF8, 0x2B, 0x77}),
              Bytes({0xC0, 0x05, 0xF8, 0x09, 0x63, 0xE0, 0x0A, 0x0A, 0x14, 0x14, 0xF8, 0x42, 0xA0})});
}

class RmFormOverlayTest : public qvtest::DrawFixture {
 protected:
  // The order matters: the string library has to exist on disk, and resource_path has to name it,
  // before RmLoadResourceModule runs. That name has no folder; the file is written to C:\drv, the
  // folder of the executable name set first. RmDdmInitCache comes after the manager's values are
  // filled in, and tests that change its texts later call it again before using them.
  void SetUp() override {
    DrawFixture::SetUp();
    plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
    RmSetModuleHandle(nullptr);
    ASSERT_TRUE(plat::ResourceFile()
                    .SetString(kRmStringFormExtension, u"OVL")
                    .SetString(kRmStringFormFolderCaption, u"Forms")
                    .SetString(kRmStringFormFolderFailed, u"The form folder cannot be made.")
                    .WriteToWindowsPath(u"C:\\drv\\qvrstr.dll"));
    plugin_.resource_path = u"qvrstr.dll";
    plugin_.manager = &manager_;
    RmLoadResourceModule(&pdev_);
    manager_.ints = {{20, 1200}, {21, 1200}, {339, 1}};
    manager_.texts = {{kRmIdFormFolder, u"C:\\Forms"}, {kRmIdFormName, u"LETTER"}};
    // A folder different from the C:\Forms setting, so that the path test can tell which of the
    // two a bare form name is joined to.
    manager_.feature_attrs_[{"FormFolder", "DefaultOption"}] = {"C:\\Default"};
    RmDdmInitCache(&pdev_, false);
    pdev_.job_attributes.form_overlay = 1;
    plat::MakeDirectories(plat::MapPath(u"C:\\Forms"));
  }
  // Frees the resource module until no handle is left, however many times it was loaded, so that
  // no module is carried over into the next test.
  void TearDown() override {
    while (RmGetResourceModule()) RmFreeResourceModule();
    DrawFixture::TearDown();
  }
  // Truncation lets a test replace a form with a shorter one of the same name, and binary mode
  // keeps the header's newline as one byte.
  static void WriteFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(plat::MapPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static bool Exists(const std::u16string& path) { return std::filesystem::exists(plat::MapPath(path)); }
  // RmExpandFormPath hands its buffer to the caller, who frees it with RmFree. A refused path
  // comes back as null and is shown as "(none)".
  std::u16string Expanded(const char16_t* path) {
    WCHAR* out = RmExpandFormPath(path, &pdev_);
    std::u16string text = out ? out : u"(none)";
    RmFree(out);
    return text;
  }

  qvtest::FakeDdmManager manager_;
};

TEST_F(RmFormOverlayTest, MeasureReadsTheWholeFileAndItsColourMode) {
  const auto form = Form();
  WriteFile(u"C:\\Forms\\LETTER.OVL", form);
  DWORD size = 0, mode = 0;
  // A null device means measuring: the file is read through and checked, its size and colour mode
  // are reported, and nothing is written. The resolutions are zero because there is no target.
  EXPECT_TRUE(RmCopyFormFile(nullptr, u"C:\\Forms\\LETTER.OVL", &size, &mode, 0, 0));
  EXPECT_EQ(size, form.size());
  EXPECT_EQ(mode, 2u);
  EXPECT_TRUE(Fresh().empty());
  EXPECT_FALSE(RmCopyFormFile(nullptr, u"C:\\Forms\\MISSING.OVL", &size, &mode, 0, 0));
  // The size still held the first file's length, so a failed read must reset it.
  EXPECT_EQ(size, 0u);
}

// At 1200 dpi the form's origin and scale pairs are doubled; every other
// byte is the file's.
TEST_F(RmFormOverlayTest, CopyConvertsOriginAndScaleToTheTargetResolution) {
  WriteFile(u"C:\\Forms\\LETTER.OVL", Form());
  DWORD size = 0, mode = 0;
  ASSERT_TRUE(RmCopyFormFile(&pdev_, u"C:\\Forms\\LETTER.OVL", &size, &mode, 1200, 1200));
  // From 600 to 1200 dpi the factor is 2: origin (100, 200) becomes (200, 400), bytes C8 00 90 01,
  // and scale (1.5, 0.5) becomes (3.0, 1.0). The rectangle's own coordinates stay as recorded.
  const auto expected = Cat({TextBytes(") HP-PCL XL;2;1;form\n"), Comment("FormResoX=600"), Comment("FormResoY=600"),
                             Comment("ColorMode=2"), Bytes({0xD3, 0xC8, 0x00, 0x90, 0x01, 0xF8, 0x2A, 0x75}),
                             Bytes({0xD5}), Real(3.0f), Real(1.0f), Bytes({0xF8, 0x2B, 0x77}),
                             Bytes({0xC0, 0x05, 0xF8, 0x09, 0x63, 0xE0, 0x0A, 0x0A, 0x14, 0x14, 0xF8, 0x42, 0xA0})});
  EXPECT_EQ(Fresh(), expected);

  // Without the resolution comments nothing is converted.
  WriteFile(u"C:\\Forms\\PLAIN.OVL", Form(false));
  ASSERT_TRUE(RmCopyFormFile(&pdev_, u"C:\\Forms\\PLAIN.OVL", &size, &mode, 1200, 1200));
  EXPECT_EQ(Fresh(), Form(false));
  // The mode was 2 after the previous copy; a form without a ColorMode comment sets it back to 0.
  EXPECT_EQ(mode, 0u);

  // An origin that would leave 16 bits stays at the edge, never wraps.
  WriteFile(u"C:\\Forms\\FAR.OVL", Form(true, 20000));
  ASSERT_TRUE(RmCopyFormFile(&pdev_, u"C:\\Forms\\FAR.OVL", &size, &mode, 1200, 1200));
  const auto far = Fresh();
  // After the 0xD3 tag come 32 bytes: 7 to finish the origin, 17 for the scale pair, 3 to finish
  // the scale and its operator, and 13 for the brush and rectangle, less the 8 bytes of tag and
  // first real counted with the pair.
  const std::size_t at = far.size() - 32;  // the origin pair
  ASSERT_EQ(far[at - 1], 0xD3);
  EXPECT_EQ(far[at], 0xFF);
  EXPECT_EQ(far[at + 1], 0x7F);
}

TEST_F(RmFormOverlayTest, InvalidTokensEndTheReadAsAFailure) {
  const auto form = Form();
  // Each case breaks the token grammar in its own way. In the first, offset 30 lies inside the
  // first comment's text, so the 13 counted characters end one early and the text's last "0",
  // itself 0x30, is read as a tag. The embedded data declares nine bytes and has one, and the last
  // array gives its length as a real where an integer is needed.
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"an unknown tag mid-file", Cat({std::vector<BYTE>(form.begin(), form.begin() + 30), Bytes({0x30}),
                                       std::vector<BYTE>(form.begin() + 30, form.end())})},
      {"a value without its attribute", Bytes({0xC0, 0x05, 0x63})},
      {"an attribute alone", Bytes({0xF8, 0x09})},
      {"an unterminated header line", TextBytes(") HP-PCL XL;2;1")},
      {"embedded data past the end", Bytes({0xFB, 0x09, 0x01})},
      {"an array with a real length", Bytes({0xC8, 0xC5, 0, 0, 0, 0, 0xF8, 0x81})},
  };
  for (const Case& c : cases) {
    WriteFile(u"C:\\Forms\\BAD.OVL", c.bytes);
    DWORD size = 0, mode = 0;
    EXPECT_FALSE(RmCopyFormFile(nullptr, u"C:\\Forms\\BAD.OVL", &size, &mode, 0, 0)) << c.what;
  }
}

// Physical page 0 defines the macro; every page that is not blank
// executes it between PushGS and PopGS.
TEST_F(RmFormOverlayTest, DefinitionOnPageZeroAndExecutionAfterEachBegin) {
  const auto form = Form();
  WriteFile(u"C:\\Forms\\LETTER.OVL", form);
  RmFormMeasure measure{};
  RmMeasureFormOverlay(&pdev_, &measure);
  ASSERT_TRUE(measure.readable);
  EXPECT_EQ(measure.size, form.size());
  EXPECT_EQ(measure.color_mode, 2u);

  ASSERT_EQ(RmDefineFormMacro(&pdev_, &measure, 0), 0);
  const auto n = static_cast<int>(form.size());
  const auto macro_name = Cat({Bytes({0xC8, 0xC1, 0x05, 0x00}), TextBytes("MACRO"), Bytes({0xF8, 0x8B})});
  const auto definition = Fresh();
  // The length appears twice: as a four-byte value for the whole stream and as a one-byte count
  // before the data. The form's 112 bytes fit the short count.
  const auto head = Cat({macro_name, Bytes({0x5B, 0xC2, n, 0, 0, 0, 0xF8, 0x8C, 0x5C, 0xFB, n})});
  // The declared length is that of the file as measured. Resolution conversion replaces values of
  // fixed width, so it cannot change the size; the one extra byte is the end of the stream.
  ASSERT_EQ(definition.size(), head.size() + form.size() + 1);
  EXPECT_EQ(std::vector<BYTE>(definition.begin(), definition.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(definition.back(), 0x5D);

  ASSERT_EQ(RmDefineFormMacro(&pdev_, &measure, 1), 0);
  ASSERT_EQ(RmExecuteFormMacro(&pdev_, &measure, true), 0);  // a blank page
  EXPECT_TRUE(Fresh().empty());
  ASSERT_EQ(RmExecuteFormMacro(&pdev_, &measure, false), 0);
  const auto execution = Fresh();
  EXPECT_EQ(execution, Cat({Bytes({0x61}), macro_name, Bytes({0x5E, 0x60})}));

  // The whole reads as a session: the form a stream of its own, run in a page.
  std::vector<BYTE> job =
      Cat({TextBytes(") HP-PCL XL;2;1;test\n"), Bytes({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86,
                                                       0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48}),
           definition, Bytes({0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43}), execution,
           Bytes({0x44, 0x49, 0x42})});
  const xl::Decoded decoded = xl::Decode(job);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.streams.count("MACRO"), 1u);
  EXPECT_EQ(decoded.streams.at("MACRO").back().code, xl::op::kRectangle);

  // A booklet defines and runs nothing here (its replay does).
  pdev_.job_attributes.booklet = 1;
  ASSERT_EQ(RmDefineFormMacro(&pdev_, &measure, 0), 0);
  ASSERT_EQ(RmExecuteFormMacro(&pdev_, &measure, false), 0);
  EXPECT_TRUE(Fresh().empty());
}

TEST_F(RmFormOverlayTest, InvalidOrMissingFormGivesNoOverlay) {
  const auto form = Form();
  // Offset 40 is the first comment's operator byte, so the stray tag stands between an attribute
  // and its operator.
  WriteFile(u"C:\\Forms\\LETTER.OVL", Cat({std::vector<BYTE>(form.begin(), form.begin() + 40), Bytes({0x30}),
                                           std::vector<BYTE>(form.begin() + 40, form.end())}));
  RmFormMeasure measure{};
  RmMeasureFormOverlay(&pdev_, &measure);
  EXPECT_FALSE(measure.readable);
  // Both calls return 0 for an unreadable form, so the job carries on without the overlay.
  EXPECT_EQ(RmDefineFormMacro(&pdev_, &measure, 0), 0);
  EXPECT_EQ(RmExecuteFormMacro(&pdev_, &measure, false), 0);
  EXPECT_TRUE(Fresh().empty());

  std::filesystem::remove(plat::MapPath(u"C:\\Forms\\LETTER.OVL"));
  RmMeasureFormOverlay(&pdev_, &measure);
  EXPECT_FALSE(measure.readable);
  WriteFile(u"C:\\Forms\\LETTER.OVL", form);
  // The file is whole again, so the refusal comes from the job setting alone.
  pdev_.job_attributes.form_overlay = 0;
  RmMeasureFormOverlay(&pdev_, &measure);
  EXPECT_FALSE(measure.readable);
}

// A file that shrinks after it was measured is padded with white space to
// the declared length, and the stream still ends.
TEST_F(RmFormOverlayTest, LateShortReadIsPaddedToTheDeclaredLength) {
  const auto form = Form();
  WriteFile(u"C:\\Forms\\LETTER.OVL", form);
  RmFormMeasure measure{};
  RmMeasureFormOverlay(&pdev_, &measure);
  ASSERT_TRUE(measure.readable);
  // The 25 bytes left are the header line and the four bytes that open the first comment, without
  // its text.
  WriteFile(u"C:\\Forms\\LETTER.OVL", std::vector<BYTE>(form.begin(), form.begin() + 25));
  ASSERT_EQ(RmDefineFormMacro(&pdev_, &measure, 0), 0);
  const auto written = Fresh();
  // The name takes 4 + 5 bytes and its attribute 2; the stream's opening and length take 1 + 5 + 2
  // + 1, and the data tag with its count 2, which makes 22.
  const std::size_t head = 9 + 2 + 9 + 2;
  ASSERT_EQ(written.size(), head + form.size() + 1);
  EXPECT_EQ(std::vector<BYTE>(written.begin() + head, written.begin() + head + 21),
            std::vector<BYTE>(form.begin(), form.begin() + 21));  // the header line
  EXPECT_EQ(written[written.size() - 2], 0x00);
  EXPECT_EQ(written.back(), 0x5D);
}

TEST_F(RmFormOverlayTest, FormPathsKeepDrivesAndNetworkPathsAndRefuseDevices) {
  EXPECT_EQ(Expanded(u"C:\\Forms\\LETTER"), u"C:\\Forms\\LETTER.OVL");
  EXPECT_EQ(Expanded(u"\\\\server\\forms\\LETTER"), u"\\\\server\\forms\\LETTER.OVL");
  EXPECT_EQ(Expanded(u"LETTER"), u"C:\\Default\\LETTER.OVL");
  EXPECT_EQ(Expanded(u"\\\\.\\PIPE\\LETTER"), u"(none)");
  EXPECT_EQ(Expanded(u"\\\\?\\C:\\LETTER"), u"(none)");
  const std::u16string long_name = u"C:\\" + std::u16string(252, u'a');  // 255 + ".OVL" = 259
  // 259 characters and the terminator just fill MAX_PATH, 260. The next name has 257 characters,
  // 261 with the extension, and is refused.
  EXPECT_EQ(Expanded(long_name.c_str()), long_name + u".OVL");
  const std::u16string too_long = long_name + u"bb";
  EXPECT_EQ(Expanded(too_long.c_str()), u"(none)");

  WriteFile(u"C:\\Forms\\LETTER.OVL", Form());
  WCHAR* path = RmFormFilePath(&pdev_);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::u16string(path), u"C:\\Forms\\LETTER.OVL");
  RmFree(path);
  manager_.texts[kRmIdFormName] = u"NONE";
  RmDdmInitCache(&pdev_, false);
  EXPECT_EQ(RmFormFilePath(&pdev_), nullptr);  // no such file
}

TEST_F(RmFormOverlayTest, RegistrationCreatesMissingFoldersLevelByLevel) {
  manager_.texts[kRmIdFormFolder] = u"C:\\New\\Level\\Forms";
  manager_.texts[kRmIdFormRecordName] = u"LETTER";
  RmDdmInitCache(&pdev_, false);
  ASSERT_FALSE(Exists(u"C:\\New"));
  EXPECT_EQ(RmOpenFormRecording(&pdev_), 1);
  EXPECT_TRUE(Exists(u"C:\\New\\Level\\Forms"));
  EXPECT_EQ(pdev_.stream->mode, kRmStreamFile);
  EXPECT_EQ(pdev_.stream->message_id, kRmStringFormFileFail);
  // The value 0x12 is recorded as ColorMode=2, not as the whole number.
  ASSERT_EQ(RmWriteFormInfo(&pdev_, 0x12), 0);
  // The file is closed before it is read back, so that its contents are complete.
  ASSERT_EQ(RmStreamCloseFile(pdev_.stream), 0);
  std::ifstream in(plat::MapPath(u"C:\\New\\Level\\Forms\\LETTER.OVL"), std::ios::binary);
  const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file,
            Cat({Comment("FormResoX=1200", false), Comment("FormResoY=1200", false), Comment("ColorMode=2", false)}));

  // Network paths skip their server and share; separators may be "/" or
  // the yen sign.
  EXPECT_EQ(RmCreateFolders(nullptr, u"C:\\Yen\u00a5Slash/Deep\\"), 0u);
  // This folder exists because the yen sign ended a level of its own.
  EXPECT_TRUE(Exists(u"C:\\Yen"));
  EXPECT_TRUE(Exists(u"C:\\Yen\u00a5Slash\\Deep"));
}

TEST_F(RmFormOverlayTest, AFolderThatCannotBeMadeAsksAndGoesOnWithoutTheFile) {
  WriteFile(u"C:\\Blocked", {1});  // a file where the folder should be
  manager_.texts[kRmIdFormFolder] = u"C:\\Blocked\\Forms";
  manager_.texts[kRmIdFormRecordName] = u"LETTER";
  RmDdmInitCache(&pdev_, false);
  // Answers are queued before the call that shows the box. OK gives 0 and leaves the stream on the
  // printer; Cancel gives -1.
  plat::QueueMessageBoxAnswers({IDOK});
  EXPECT_EQ(RmOpenFormRecording(&pdev_), 0);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].text, u"The form folder cannot be made.");
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Forms");
  EXPECT_EQ(pdev_.stream->mode, kRmStreamPrinter);
  plat::QueueMessageBoxAnswers({IDCANCEL});
  EXPECT_EQ(RmOpenFormRecording(&pdev_), -1);
}

}  // namespace
