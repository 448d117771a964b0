// The render-core PDEV's answers to the graphics engine: GDIINFO and DEVINFO
// from the page form and the settings, the logical resolution, the
// signature checks of ResetPDEV, and the integer hypotenuse.
#include "render/core/rm_lifecycle.h"

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "render/core/colour/rm_colour_match.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_settings.h"
#include "rm_test_util.h"

namespace qvtest {
namespace {

// A4 portrait (210 x 297 mm) in form units, the whole sheet imageable.
RmForm A4Form() {
  RmForm form{};
  // The tests rely on about 72.57 form units to a tenth of a millimetre: 152390 / 72.57 gives
  // 2100. The left and top stay 0 from the initialiser, so right and bottom equal to the paper
  // size leave no margin.
  form.width = 152390;   // 2100 tenths of a mm
  form.height = 215519;  // 2970 tenths of a mm
  form.right = form.width;
  form.bottom = form.height;
  return form;
}

// Fixture for one PDEV over a fake settings manager. The manager's ints map holds the settings by
// number, and a test that changes one it has already used mostly calls RmDdmInitCache before
// asking the code again.
class RmLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RmCreateLocks();
    // The settings go in and the manager is hooked to the plugin before MakePdev receives the
    // plugin, so whatever is read from then on finds them.
    manager.ints[20] = 600;  // dmPrintQuality
    manager.ints[15] = 2;    // dmColor: colour
    plugin.manager = &manager;
    pdev = MakePdev(&plugin);
    pdev.form = A4Form();
  }
  void TearDown() override {
    // RmFillDevInfo leaves its palette in the PDEV. Deleting it here keeps the count of live
    // palettes right for the test that expects exactly one.
    if (pdev.palette) EngDeletePalette(static_cast<HPALETTE>(pdev.palette));
  }

  // Members are destroyed in reverse order, so the manager outlives the plugin that points to it,
  // and the plugin outlives the PDEV made from it.
  FakeDdmManager manager;
  FakePluginPdev plugin;
  RmPDEV pdev{};
};

TEST_F(RmLifecycleTest, GdiInfoAt600DpiFollowsThePageForm) {
  // The caller has to store the logical resolution first, because RmFillGdiInfo takes the reported
  // dots per inch from this field.
  pdev.logical_resolution = RmComputeLogicalResolution(&pdev);
  GDIINFO info{};
  ASSERT_EQ(RmFillGdiInfo(&pdev, nullptr, sizeof(info), &info), 0);
  EXPECT_EQ(info.ulVersion, 0x400u);
  EXPECT_EQ(info.ulTechnology, 2u);
  EXPECT_EQ(info.ulHorzSize, 210u);
  EXPECT_EQ(info.ulVertSize, 297u);
  EXPECT_EQ(info.ulHorzRes, 4961u);  // 2100 * 600 / 254 = 4960.6
  EXPECT_EQ(info.ulVertRes, 7016u);  // 2970 * 600 / 254 = 7015.7
  EXPECT_EQ(info.szlPhysSize.cx, 4961);
  EXPECT_EQ(info.ptlPhysOffset.x, 0);
  EXPECT_EQ(info.ulLogPixelsX, 600u);
  // The diagonal of 600 x 600 is 848.53 and is cut off here, whereas RmIntHypot rounds up and
  // would give 849.
  EXPECT_EQ(info.ulAspectXY, 848u);
  EXPECT_EQ(info.ulHTPatternSize, 7u);
  EXPECT_EQ(info.denStyleStep, 24);
  EXPECT_EQ(info.cBitsPixel, 24u);
  EXPECT_EQ(info.ulNumColors, 16u);
  EXPECT_EQ(info.flTextCaps, 0x19F7u);
  EXPECT_EQ(info.ciDevice.MagentaInYellowDye, 10000);
  EXPECT_EQ(info.flHTFlags, 2u);
}

// The dot count stays fixed while the millimetres and the dots per inch change together: 4961 dots
// at 300 per inch are 420 mm, twice the 210 mm of the form.
TEST_F(RmLifecycleTest, ScaleFiftyDoublesTheSizeAndHalvesTheLogicalResolution) {
  manager.ints[6] = 0x10;  // dmFields with DM_SCALE
  manager.ints[11] = 50;
  EXPECT_EQ(RmComputeLogicalResolution(&pdev), 300);
  pdev.logical_resolution = 300;
  GDIINFO info{};
  ASSERT_EQ(RmFillGdiInfo(&pdev, nullptr, sizeof(info), &info), 0);
  EXPECT_EQ(info.ulHorzSize, 420u);
  EXPECT_EQ(info.ulVertSize, 594u);
  EXPECT_EQ(info.ulLogPixelsX, 300u);
  EXPECT_EQ(info.ulHorzRes, 4961u);  // the dots stay those of the print quality

  // Setting 11 still holds 50, so a result of 600 shows that the bit in setting 6 alone decides
  // whether the scale counts.
  manager.ints[6] = 0;  // without DM_SCALE the scale is ignored
  EXPECT_EQ(RmComputeLogicalResolution(&pdev), 600);
}

// Eight bytes cover the two leading ULONGs, ulVersion and ulTechnology. The marker in ulHorzSize,
// the next field, must survive, and the short size still counts as success.
TEST_F(RmLifecycleTest, AShortGdiInfoBufferGetsOnlyItsFirstBytes) {
  GDIINFO info{};
  info.ulHorzSize = 0xAAAA;
  ASSERT_EQ(RmFillGdiInfo(&pdev, nullptr, 8, &info), 0);
  EXPECT_EQ(info.ulVersion, 0x400u);
  EXPECT_EQ(info.ulHorzSize, 0xAAAAu);
}

TEST_F(RmLifecycleTest, HalftonePatternSizeByResolution) {
  // The pairs 179/180 and 899/900 pin down two exact limits. The other rows only sample their
  // bands, so a limit between 300 and 400, for instance, could move without failing here.
  const struct {
    int dpi;
    ULONG size;
  } cases[] = {{150, 3}, {179, 3}, {180, 5},   {300, 5},   {400, 7},
               {899, 7}, {900, 9}, {1200, 11}, {1800, 13}, {2400, 15}};
  for (const auto& c : cases) {
    manager.ints[20] = c.dpi;
    RmDdmInitCache(&pdev, false);
    GDIINFO info{};
    ASSERT_EQ(RmFillGdiInfo(&pdev, nullptr, sizeof(info), &info), 0);
    EXPECT_EQ(info.ulHTPatternSize, c.size) << c.dpi;
  }
}

TEST_F(RmLifecycleTest, DevInfoJournalsUnlessSetting1333IsOn) {
  DEVINFO info{};
  ASSERT_EQ(RmFillDevInfo(&pdev, sizeof(info), &info), 0);
  // The two expected values differ only in bit 0x2000, which is set while setting 1333 is absent
  // and cleared once it is 1.
  EXPECT_EQ(info.flGraphicsCaps, 0x211Fu);
  EXPECT_EQ(info.cFonts, 0u);  // no font records
  EXPECT_EQ(info.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
  EXPECT_NE(info.hpalDefault, nullptr);
  // The engine's handle and the PDEV's are the same palette. The PDEV keeps it so that a later
  // fill or the teardown can delete it.
  EXPECT_EQ(static_cast<void*>(info.hpalDefault), pdev.palette);

  manager.ints[1333] = 1;
  RmDdmInitCache(&pdev, false);
  ASSERT_EQ(RmFillDevInfo(&pdev, sizeof(info), &info), 0);
  EXPECT_EQ(info.flGraphicsCaps, 0x11Fu);
  EXPECT_EQ(plat::ddi::LivePalettes(), 1);  // the previous palette went
}

TEST_F(RmLifecycleTest, MarginModeOneMakesThePaperPrintable) {
  pdev.form.left = 3000;
  pdev.form.top = 3000;
  pdev.form.right = pdev.form.width - 3000;
  pdev.form.bottom = pdev.form.height - 3000;
  RmPrintableArea area{};
  // Success is 1 here, unlike the fill functions, which return 0. The area comes back in tenths of
  // a millimetre.
  ASSERT_EQ(RmComputePrintableArea(&pdev, false, &area), 1);
  EXPECT_EQ(area.paper_width, 2100);
  EXPECT_EQ(area.width, 2017);  // 2100 - 2 * 41.3 (3000 form units)
  EXPECT_EQ(area.left, 41);

  // The form keeps its margins of 3000 units, so the full 2100 x 2970 shows that they are ignored,
  // not that they are gone.
  manager.ints[383] = 1;
  RmDdmInitCache(&pdev, false);
  ASSERT_EQ(RmComputePrintableArea(&pdev, false, &area), 1);
  EXPECT_EQ(area.width, 2100);
  EXPECT_EQ(area.height, 2970);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
}

TEST_F(RmLifecycleTest, ResetRefusesADamagedPdev) {
  RmPDEV other = MakePdev(&plugin);
  other.signature_end = 0;
  // Clearing the last error first proves that the code read below was set by this refusal.
  SetLastError(0);
  EXPECT_EQ(RmResetPDEV(&pdev, &other), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RmResetPDEV(nullptr, &pdev), 0);

  // Outside a document only the snapshot goes over.
  RmPDEV fresh = MakePdev(&plugin);
  EXPECT_EQ(RmResetPDEV(&pdev, &fresh), 1);
  EXPECT_EQ(fresh.flags & kRmPdevCarried, 0u);
  EXPECT_EQ(pdev.flags & kRmPdevHandedOver, 0u);

  pdev.flags = kRmPdevDocumentOpen | kRmPdevPageStarted;
  pdev.job_id = 7;
  EXPECT_EQ(RmResetPDEV(&pdev, &fresh), 1);
  EXPECT_EQ(fresh.job_id, 7u);
  // An exact comparison: the new PDEV takes over the old one's document and page flags, gains the
  // carried mark and nothing else. The handed-over mark goes to the old PDEV only.
  EXPECT_EQ(fresh.flags, kRmPdevCarried | kRmPdevDocumentOpen | kRmPdevPageStarted);
  EXPECT_NE(pdev.flags & kRmPdevHandedOver, 0u);
}

TEST_F(RmLifecycleTest, ResetCarriesTheRunningJobsRecordsAndMovesWhatItOwns) {
  RmPDEV fresh = MakePdev(&plugin);
  pdev.flags = kRmPdevDocumentOpen;
  // Made-up addresses serve because the pointers are only compared, never followed. They must move
  // rather than be copied, so that one PDEV at a time owns the stream and the job record; plain
  // values such as the sheet count are simply taken over.
  auto* stream = reinterpret_cast<RmOutputStream*>(0x1000);
  auto* info = reinterpret_cast<RmJobInfo*>(0x2000);
  pdev.stream = stream;
  pdev.job_info = info;
  pdev.progress.sheet_count = 3;
  pdev.booklet_sheet_count = 7;
  pdev.private_escapes.version = 0x2010000;
  pdev.fax_device = 1;
  pdev.document_name[0] = u'D';
  ASSERT_EQ(RmResetPDEV(&pdev, &fresh), 1);
  EXPECT_EQ(fresh.stream, stream);
  EXPECT_EQ(fresh.job_info, info);
  EXPECT_EQ(pdev.stream, nullptr);
  EXPECT_EQ(pdev.job_info, nullptr);
  EXPECT_EQ(fresh.progress.sheet_count, 3u);
  EXPECT_EQ(fresh.booklet_sheet_count, 7);
  EXPECT_EQ(fresh.private_escapes.version, 0x2010000u);
  EXPECT_EQ(fresh.fax_device, 1u);
  EXPECT_EQ(fresh.document_name[0], u'D');
  // Neither address belongs to a real object, so both are cleared before the PDEV goes out of
  // scope.
  fresh.stream = nullptr;
  fresh.job_info = nullptr;
}

// The job's colour matching and its image context with the pending images
// move to the new PDEV, which flushes them from then on.
TEST_F(RmLifecycleTest, ResetMovesTheColourMatchingAndThePendingImages) {
  RmDdmInitCache(&pdev, false);
  ASSERT_EQ(RmCreateImageWorkFile(&pdev), 0);
  RmPDEV fresh = MakePdev(&plugin);
  pdev.flags = kRmPdevDocumentOpen;
  ASSERT_EQ(RmColorMatchCreate(&pdev.color_match, &pdev, nullptr, nullptr, nullptr), 0);
  RmColorMatch* colour = pdev.color_match;
  RmImageContext* image = pdev.image;
  pdev.no_image_compression = 1;
  ASSERT_EQ(RmResetPDEV(&pdev, &fresh), 1);
  EXPECT_EQ(fresh.color_match, colour);
  EXPECT_EQ(fresh.image, image);
  EXPECT_EQ(fresh.no_image_compression, 1u);
  // The flush hook has to go with the image context. Left on the old PDEV, it would be called
  // where the context is already null.
  EXPECT_NE(fresh.draw.services.flush_pending_images, nullptr);
  EXPECT_EQ(pdev.color_match, nullptr);
  EXPECT_EQ(pdev.image, nullptr);
  EXPECT_EQ(pdev.draw.services.flush_pending_images, nullptr);
  // The new PDEV owns both objects now, so they are released through it, and freeing the work file
  // also takes the hook away.
  RmColorMatchDestroy(&fresh.color_match);
  RmFreeImageWorkFile(&fresh);
  EXPECT_EQ(fresh.draw.services.flush_pending_images, nullptr);
}

// Setting 330 picks the document's image compression, unless the PDEV's
// no-compression flag is set.
TEST_F(RmLifecycleTest, NoCompressionFlagOverridesSetting330) {
  manager.ints[330] = 2;
  RmDdmInitCache(&pdev, false);
  ASSERT_EQ(RmCreateImageWorkFile(&pdev), 0);
  EXPECT_EQ(RmImageMode(&pdev), kRmImageModeJpeg);
  pdev.no_image_compression = 1;
  // A second call on a PDEV that already has an image context chooses the mode anew, so the flag
  // takes effect without freeing the context first.
  ASSERT_EQ(RmCreateImageWorkFile(&pdev), 0);
  EXPECT_EQ(RmImageMode(&pdev), kRmImageModeNone);
  RmFreeImageWorkFile(&pdev);
}

// The page frame's state, the stamp modes and the header and footer go with
// the running job; the layout is computed again at the next page, and a job
// caught with a logical page open (or aborted) cannot go on.
TEST_F(RmLifecycleTest, ResetCarriesThePageStateAndRefusesAnOpenLogicalPage) {
  const struct {
    DWORD job_state;
    int result;
  } cases[] = {
      {kRmJobStarted | kRmJobStreamOpen | kRmJobSheetOpen, 1},
      {kRmJobStarted | kRmJobStreamOpen | kRmJobSheetOpen | kRmJobLogicalPageOpen, 0},
      {kRmJobStarted | kRmJobAborted, 0},
  };
  for (const auto& c : cases) {
    RmPDEV old_pdev = MakePdev(&plugin);
    RmPDEV fresh = MakePdev(&plugin);
    old_pdev.flags = kRmPdevDocumentOpen;
    old_pdev.page.job_state = c.job_state;
    old_pdev.page.sheet_count = 4;
    old_pdev.page.layout.pages_per_sheet = 2;
    old_pdev.draw.stamp.mode = 1;
    old_pdev.header_footer.stored = 1;
    EXPECT_EQ(RmResetPDEV(&old_pdev, &fresh), c.result) << std::hex << c.job_state;
    // These checks run for the refused rows too: the page state is copied and the old PDEV marked
    // as handed over even when the result is 0. Only the layout refresh bit depends on success.
    EXPECT_EQ(fresh.page.sheet_count, 4);
    EXPECT_EQ(fresh.page.layout.pages_per_sheet, 2);
    EXPECT_EQ(fresh.draw.stamp.mode, 1u);
    EXPECT_EQ(fresh.header_footer.stored, 1u);
    EXPECT_EQ(fresh.page.job_state, c.result ? c.job_state | kRmJobLayoutRefresh : c.job_state);
    EXPECT_NE(old_pdev.flags & kRmPdevHandedOver, 0u);
  }
}

TEST_F(RmLifecycleTest, PrivateEscapeStateTakesTheDeviceVersionWhereAllowed) {
  // An allowed version is held between 0x2000000 and 0x2010000, so 0x2010802 drops to the upper
  // end and 0x1000000 rises to the lower. An unreadable or disallowed version gives the lower end.
  // The colour flag needs the exact word COLOR, since COLORONLY yields 0.
  const struct {
    int version;  // setting 8205, -1: unreadable
    int allowed;  // setting 1332
    const char* kind;
    int result;
    DWORD version_out;
    DWORD color;
  } cases[] = {
      {0x2010802, 1, "COLOR", 0, 0x2010000, 1},                                             // kept within the range
      {0x2000800, 1, "BW", 0, 0x2000800, 0},     {0x2000800, 0, "COLOR", 0, 0x2000000, 1},  // not allowed
      {0x1000000, 1, "COLOR", 0, 0x2000000, 1},  {-1, 1, "COLORONLY", 0, 0x2000000, 0},
      {0x2000800, 1, nullptr, -1, 0xAAAA, 0xBB},  // no colour kind: untouched
  };
  for (const auto& c : cases) {
    if (c.version >= 0)
      manager.ints[8205] = c.version;
    else
      manager.ints.erase(8205);
    manager.ints[1332] = c.allowed;
    manager.ints[4103] = 77;
    if (c.kind)
      plugin.keywords["*RMColorDevice:"] = c.kind;
    else
      plugin.keywords.erase("*RMColorDevice:");
    RmDdmInitCache(&pdev, false);
    pdev.private_escapes = RmPrivateEscapeState{};
    // Marker values that no successful row produces, so the row without a colour kind can show
    // that a failed call writes neither field.
    pdev.private_escapes.version = 0xAAAA;
    pdev.private_escapes.color = 0xBB;
    EXPECT_EQ(RmInitPrivateEscapeState(&pdev), c.result) << c.version;
    EXPECT_EQ(pdev.private_escapes.version, c.version_out) << c.version;
    EXPECT_EQ(pdev.private_escapes.color, c.color) << c.version;
    if (c.result == 0) {
      EXPECT_EQ(pdev.private_escapes.setting_4103, 77u);
      EXPECT_EQ(pdev.private_escapes.slots[6], -1);
    }
  }
}

// The result is the smallest n whose square reaches a² + b²: for 1 and 1 the sum is 2, 1 is too
// small, so n is 2. The square of 46341 already exceeds a signed 32-bit integer, and the last
// row's root, 3037000498.6 rounded up, fits only an unsigned one.
TEST(RmIntHypot, IsTheSmallestRootAtLeastTheSum) {
  const struct {
    std::int32_t a, b;
    std::uint32_t n;
  } cases[] = {{3, 4, 5},
               {0, 0, 0},
               {1, 1, 2},
               {-5, 12, 13},
               {46341, 0, 46341},
               {65535, 65535, 92681},
               {2147483647, 2147483647, 3037000499u}};
  for (const auto& c : cases) EXPECT_EQ(RmIntHypot(c.a, c.b), c.n) << c.a << " " << c.b;
}

}  // namespace
}  // namespace qvtest
