// The hooked entry points' own work: argument checks, the engine
// pass-throughs, the device-font queries and the document end, on a device
// context of the sample printer.
#include "render/entry/oem_hooks.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "render/core/rm_devfonts.h"
#include "render/core/rm_output.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_workfile.h"
#include "render/entry/rm_document.h"
#include "render/entry/oem_pdev.h"
#include "render/entry/oem_uni3.h"
#include "tests/render/core/rm_test_util.h"
#include "support/forms_printer_util.h"
#include "support/render_harness/render_harness.h"
#include "sample_dc_fixture.h"

namespace qvtest {
namespace {

using namespace plat::ddi;
using Qvpf::COemPDEVUni;
using render::CoreDriverHarness;

// Adds nothing to SampleDcTest: harness_, dhpdev_, pdev_ and object_, which the tests use, come
// from that base.
class HookTest : public SampleDcTest {};

TEST_F(HookTest, TheTablesShareTheirEntriesAndTheLargerAddsFour) {
  ULONG small_count = 0, large_count = 0;
  const DRVFN* small = Qvpf::HookTable(false, &small_count);
  const DRVFN* large = Qvpf::HookTable(true, &large_count);
  ASSERT_EQ(small_count, 21u);
  ASSERT_EQ(large_count, 25u);
  ULONG extra = 0;
  // An entry counts as shared only if the small table has the same iFunc with the same function
  // pointer, so an index served by another function would count as extra too. With 25 entries
  // against 21, four extras mean the other 21 match.
  for (ULONG i = 0; i < large_count; ++i) {
    bool shared = false;
    for (ULONG j = 0; j < small_count; ++j)
      if (small[j].iFunc == large[i].iFunc) shared = small[j].pfn == large[i].pfn;
    if (!shared) ++extra;
  }
  EXPECT_EQ(extra, 4u);
  // These two pin positions as well as content: index 24 is the last of the 25 entries.
  EXPECT_EQ(large[3].iFunc, static_cast<ULONG>(INDEX_DrvDitherColor));
  EXPECT_EQ(large[24].iFunc, static_cast<ULONG>(INDEX_DrvEscape));
}

TEST_F(HookTest, CopyBitsErasesFromTheDeviceAndRefusesBitmapToBitmap) {
  Surface bitmap = Surface::Bitmap(20, 20, BMF_24BPP);
  Surface other = Surface::Bitmap(20, 20, BMF_24BPP);
  RECTL rect{2, 2, 10, 10};
  POINTL point{0, 0};
  // Drops the engine calls recorded so far, so the count of one below belongs to DrvCopyBits
  // alone.
  ClearEngCalls();
  EXPECT_TRUE(Qvpf::DrvCopyBits(bitmap.get(), harness_->surface(), nullptr, nullptr, &rect, &point));
  ASSERT_EQ(EngCalls().size(), 1u);
  EXPECT_EQ(EngCalls()[0].name, "EngEraseSurface");
  EXPECT_EQ(EngCalls()[0].mode, 0xFFFFFFFFu);
  // The point (5, 5) lies inside the rectangle from 2 to 10, so its white shows that the erase
  // reached the destination bitmap.
  EXPECT_EQ(bitmap.Pixel(5, 5), 0xFFFFFFu);
  // The last error persists between calls; clearing it first means the code read afterwards was
  // set by the call under test.
  SetLastError(0);
  EXPECT_FALSE(Qvpf::DrvCopyBits(bitmap.get(), other.get(), nullptr, nullptr, &rect, &point));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(Qvpf::DrvCopyBits(bitmap.get(), other.get(), nullptr, nullptr, nullptr, &point));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(HookTest, PathEntriesCheckTheirArguments) {
  Path path;
  path.Rectangle(0, 0, 10, 10);
  LINEATTRS geometric = GeometricLine(2.0f);
  Brush brush = Brush::Solid(0);
  SetLastError(0);
  // Clip, transform and brush origin are all null here. A geometric line's width is in world
  // units, so a driver needs the transform to turn 2.0 into a device width.
  EXPECT_FALSE(
      Qvpf::DrvStrokePath(harness_->surface(), path.get(), nullptr, nullptr, brush.get(), nullptr, &geometric, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // Here the path itself is null, while surface and brush are given.
  EXPECT_FALSE(Qvpf::DrvFillPath(harness_->surface(), nullptr, nullptr, brush.get(), nullptr, 0x0D0D, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(HookTest, BlendsAnswerTrueWhateverTheCoreSays) {
  Surface source = Surface::Bitmap(4, 4, BMF_24BPP);
  RECTL rect{0, 0, 4, 4};
  BLENDOBJ blend{};
  EXPECT_TRUE(Qvpf::DrvAlphaBlend(harness_->surface(), source.get(), nullptr, nullptr, &rect, &rect, &blend));
  EXPECT_TRUE(Qvpf::DrvTransparentBlt(harness_->surface(), source.get(), nullptr, nullptr, &rect, &rect, 0, 0));
  EXPECT_EQ(Qvpf::DrvGetGlyphMode(dhpdev_, nullptr), static_cast<ULONG>(FO_GLYPHBITS));
  // DCR_SOLID tells the engine to use a solid colour, so no pattern is returned and the null
  // output buffer does no harm.
  EXPECT_EQ(Qvpf::DrvDitherColor(dhpdev_, 0, 0, nullptr), static_cast<ULONG>(DCR_SOLID));
}

TEST_F(HookTest, FontQueriesAnswerTheDeviceFontsOnly) {
  ASSERT_GT(pdev_->resident_fonts, 0);
  // Starts at a value other than 0, so the 0 expected after a refusal must have been written by
  // the call.
  ULONG_PTR id = 7;
  const ULONG count = pdev_->resident_fonts;
  // Faces count from 1 to resident_fonts, so 0 and count + 1 are the nearest numbers outside the
  // range on either side.
  for (ULONG face : {ULONG{0}, count + 1}) {
    SetLastError(0);
    EXPECT_EQ(Qvpf::DrvQueryFont(dhpdev_, 0, face, &id), nullptr) << face;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(id, 0u);
  }
  // Face 1 is font_blocks[0]: the face number is one above the array index.
  EXPECT_EQ(Qvpf::DrvQueryFont(dhpdev_, 0, 1, &id), pdev_->font_blocks[0]->Ifi());
  SetLastError(0);
  EXPECT_EQ(Qvpf::DrvQueryFontTree(dhpdev_, 0, 1, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_NE(Qvpf::DrvQueryFontTree(dhpdev_, 0, 1, QFT_GLYPHSET, &id), nullptr);
  // A null answer for kerning pairs is expected only where the font has none; for a font with
  // pairs this test makes no claim.
  if (pdev_->font_blocks[0]->kern_count == 0) {
    EXPECT_EQ(Qvpf::DrvQueryFontTree(dhpdev_, 0, 1, QFT_KERNPAIRS, &id), nullptr);
  }
}

TEST_F(HookTest, AdvanceWidthsScaleTheWidthAndRoundToSixteenths) {
  Font::Spec spec;
  spec.em_pixels = 2048;  // DejaVu's units per em: an identity transform
  spec.face = 1;
  Font font(spec);
  ASSERT_TRUE(font.ok());
  RmDeviceFontBlock* block = pdev_->font_blocks[0];
  // With has_reader at 0, both glyphs are expected to get the average width set on the next line,
  // whatever their codes.
  block->has_reader = 0;
  block->Ifi()->fwdAveCharWidth = 100;
  HGLYPH glyphs[2] = {0x41, 0x42};
  // The preset 1 is not a multiple of 16, so it cannot be mistaken for a computed width.
  USHORT widths[2] = {1, 1};
  EXPECT_TRUE(Qvpf::DrvQueryAdvanceWidths(dhpdev_, font.get(), QAW_GETWIDTHS, glyphs, widths, 0));
  EXPECT_EQ(widths[0], 1);  // no glyph: nothing written
  EXPECT_TRUE(Qvpf::DrvQueryAdvanceWidths(dhpdev_, font.get(), QAW_GETWIDTHS, glyphs, widths, 2));
  // ((100 * 4096) >> 12) + 8 = 108, AND 0xFFF0 = 96.
  EXPECT_EQ(widths[0], 96);
  // Adding 8 before clearing the low four bits rounds to the nearest multiple of 16: 100 gives 96,
  // while 104 would give 112.
  EXPECT_EQ(widths[1], 96);
  SetLastError(0);
  EXPECT_FALSE(Qvpf::DrvQueryAdvanceWidths(dhpdev_, font.get(), 2, glyphs, widths, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(HookTest, EndDocTakesTheAbortAsABitAndForgetsTheDocument) {
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  ASSERT_TRUE(harness_->StartPage()) << harness_->Error();
  Path path;
  path.Rectangle(10, 10, 100, 100);
  // Leaves a page started and drawn on but not sent, so the end comes in the middle of a page.
  ASSERT_TRUE(harness_->FillPath(path, Clip::Trivial(), Brush::Solid(0)));
  // Shows the document is known beforehand, which gives the null check after the end its meaning.
  EXPECT_NE(object_->GetDocumentInfo(), nullptr);
  // ED_ABORTDOC with another bit: still an abort, the job is not ended.
  EXPECT_TRUE(Qvpf::DrvEndDoc(harness_->surface(), ED_ABORTDOC | 2));
  EXPECT_EQ(object_->GetDocumentInfo(), nullptr);
  EXPECT_EQ(pdev_->flags & (kRmPdevDocumentOpen | kRmPdevPageStarted), 0u);
  EXPECT_EQ(pdev_->stream, nullptr);
  const auto spooled = harness_->Spooled();
  const auto decoded = pclxl::Decode(spooled);
  EXPECT_FALSE(decoded.ok);  // no session end after an abort
}

TEST_F(HookTest, TheJobInfoJobsEndIsAnAbortEvenWithoutTheFlag) {
  object_->SetJobInfoJob(1);
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  // The page calls still answer TRUE, but page_started stays false, so the page is not really
  // begun.
  EXPECT_TRUE(Qvpf::OemStartPage(harness_->surface()));
  EXPECT_FALSE(object_->GetDocumentInfo()->page_started);
  EXPECT_TRUE(Qvpf::DrvSendPage(harness_->surface()));
  // The flags are 0, an ordinary end, and yet the spool stays empty.
  EXPECT_TRUE(Qvpf::DrvEndDoc(harness_->surface(), 0));
  EXPECT_TRUE(harness_->Spooled().empty());
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

// Settings by function ID: pages per sheet as asked, the built-in defaults
// for the rest.

// A job whose settings do not evaluate (3 pages per sheet is no layout)
// fails StartDoc: no stream is made and the PDEV's output stops, so its
// pages draw nothing.  With 2 pages per sheet the document starts.
TEST_F(HookTest, AJobWhoseSettingsDoNotEvaluateFailsStartDoc) {
  // Kept to be put back below, since the plug-ins set in between are locals. An ASSERT before that
  // point would return with pdev_->plugin still pointing at one of them, so the checks up to there
  // use EXPECT.
  IRmPluginPdev* own = pdev_->plugin;
  qvtest::FakeDdmManager three, two;
  three.ints = {{295, 3}};
  two.ints = {{295, 2}};
  qvtest::FakePluginPdev refused, taken;
  refused.manager = &three;
  taken.manager = &two;
  pdev_->plugin = &refused;
  // The settings cache is set up again after each change of plug-in, so that values cached from
  // the previous one are not used.
  RmDdmInitCache(pdev_, false);
  const bool started = harness_->StartDoc();
  EXPECT_EQ(pdev_->stream, nullptr);
  EXPECT_NE(pdev_->flags & kRmPdevOutputStopped, 0u);
  pdev_->plugin = &taken;
  RmDdmInitCache(pdev_, false);
  // Called directly on the same PDEV that has just refused a job; 0 means success, and the new
  // stream shows that the refusal does not last.
  EXPECT_EQ(RmStartDoc(pdev_, harness_->printer()), 0);
  EXPECT_NE(pdev_->stream, nullptr);
  EXPECT_EQ(RmCloseOutput(pdev_), 0);
  pdev_->plugin = own;
  RmDdmInitCache(pdev_, false);
  EXPECT_FALSE(started);
}

// A work file left behind under a key prefix: registered, its handle closed.
std::u16string LeftOverWorkFile(const std::u16string& prefix) {
  // The prefix stays set after the return, so each call changes it for whatever runs next.
  EXPECT_TRUE(RmSetTempKeyPrefix(prefix.c_str()));
  RmWorkFile file{};
  RmWorkFileInit(&file, 0, nullptr);
  EXPECT_EQ(RmWorkFileCreate(&file), 0);
  CloseHandle(file.handle);
  return file.name;
}

bool Registered(const std::u16string& prefix, const std::u16string& name) {
  // A backslash separates key levels in the registry, so the file's path is stored with slashes to
  // fit into one key name: C:\\Temp\\a.tmp becomes C:/Temp/a.tmp below TempFile. The prefix must
  // end in a backslash itself.
  std::u16string key = prefix + u"TempFile\\";
  for (char16_t c : name) key += c == u'\\' ? u'/' : c;
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// A job registers its work files under its printer's driver key (the
// sample's "*RegSubKey:"), and the clean-up at its start removes only what
// earlier jobs of that key left behind: another driver's work files stay.
TEST_F(HookTest, AJobsWorkFilesAreKeptUnderItsPrintersDriverKey) {
  const std::u16string sample = u"Software\\QV\\QV Sample C3050\\";
  const std::u16string other = u"Software\\Other Maker\\Print Driver Data\\";
  const std::u16string mine = LeftOverWorkFile(sample);
  const std::u16string theirs = LeftOverWorkFile(other);
  // A third prefix, neither the sample's nor the other driver's, so that finding the sample's
  // after StartDoc proves the job set it.
  ASSERT_TRUE(RmSetTempKeyPrefix(u"Software\\Velmora\\Print Driver Data\\"));
  ASSERT_TRUE(harness_->StartDoc()) << harness_->Error();
  WCHAR prefix[kRmTempKeyPrefixSize] = {};
  RmGetTempKeyPrefix(prefix, kRmTempKeyPrefixSize);
  EXPECT_EQ(std::u16string(prefix), sample);
  // The clean-up has two halves, the file on disk and its registry key; both must be gone for the
  // sample's file and both must remain for the other driver's.
  EXPECT_EQ(GetFileAttributesW(mine.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(Registered(sample, mine));
  EXPECT_NE(GetFileAttributesW(theirs.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(Registered(other, theirs));
  EXPECT_TRUE(harness_->EndDoc()) << harness_->Error();
  // The job leaves this file in place, so the test deletes it itself.
  DeleteFileW(theirs.c_str());
}

}  // namespace
}  // namespace qvtest
