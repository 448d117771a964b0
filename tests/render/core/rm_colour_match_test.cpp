#include "render/core/colour/rm_colour_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "render/core/rm_base.h"
#include "render/core/graphics/rm_bitblt.h"
#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_image_colour.h"
#include "render/core/rm_output.h"
#include "render/core/colour/rm_image_output.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/pclxl_codes.h"
#include "rm_draw_test_util.h"

namespace {

using Bytes = std::vector<BYTE>;
namespace pclxl = qvtest::pclxl;

// The fixture owns context_, and pdev_.color_match merely borrows it when a test sets it. Settings
// and engine keywords have to be in place before Create, which reads them.
class RmColourMatchTest : public qvtest::DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    plugin_.manager = &manager_;
    // Colour, no adjustment, no correction, no engine.
    manager_.ints = {{270, 2}, {1314, 0}, {273, 0}, {286, 0}, {1326, 0}, {1327, 0}, {291, 0}, {455, 0}, {454, 0}};
  }
  // The borrowed pointer is cleared before the context is destroyed, so the device never points at
  // a dead context. Some tests have already destroyed context_ themselves, so the destroy call
  // here must also accept what an earlier one left behind.
  void TearDown() override {
    pdev_.color_match = nullptr;
    RmFreeImageWorkFile(&pdev_);
    RmResetRenderClip(&pdev_);
    RmColorMatchDestroy(&context_);
    DrawFixture::TearDown();
  }
  // Checks the return code without stopping the test, then hands back context_. Where creation is
  // expected to fail the tests compare that pointer with null.
  RmColorMatch* Create(int expected = 0) {
    EXPECT_EQ(RmColorMatchCreate(&context_, &pdev_, nullptr, nullptr, kPrinter), expected);
    return context_;
  }
  // Reads the settings into a zeroed local context and returns just the bits, so the choice of
  // tables can be tested with profile names that have no file behind them and without an engine
  // library.
  WORD Config() {
    RmColorMatch context{};
    RmColorMatchReadSettings(&context, &pdev_);
    return context.config;
  }
  // The engine's interface library in the driver folder, named by the device keywords.
  void InstallEngine() {
    WCHAR* folder = RmGetDriverFolder(pdev_.printer);
    ASSERT_NE(folder, nullptr);
    engine_path_ = std::u16string(folder) + u"qvvskif.dll";
    // The folder string belongs to the caller, so it is released once the full path has been built
    // from it.
    RmFree(folder);
    std::filesystem::copy_file(QV_FAKE_VSK_PATH, plat::MapPath(std::u16string_view(engine_path_)),
                               std::filesystem::copy_options::overwrite_existing);
    plugin_.keywords["*RMVskIFDLL:"] = "qvvskif.dll";
    plugin_.keywords["*RMVskDLL:"] = "engine.dat";
    // The library is loaded here just to reset the fake, because tests compare its log from the
    // first entry on. The load is balanced at once, so later the module stays in memory through
    // the context or through a handle the test takes itself.
    HMODULE module = LoadLibraryW(engine_path_.c_str());
    ASSERT_NE(module, nullptr);
    reinterpret_cast<void (*)()>(GetProcAddress(module, "FakeVsk_Reset"))();
    FreeLibrary(module);
  }
  // Calls a function of the fake engine while it is loaded.
  template <class Fn>
  Fn Engine(const char* name) {
    // GetModuleHandleW adds no reference, so the returned function is usable only while someone
    // else keeps the library loaded. The cast is unchecked: Fn must match the signature of the
    // named function.
    HMODULE module = GetModuleHandleW(engine_path_.c_str());
    EXPECT_NE(module, nullptr);
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
  }
  std::string EngineLog() { return Engine<const char* (*)()>("FakeVsk_Log")(); }

  qvtest::FakeDdmManager manager_;
  RmColorMatch* context_ = nullptr;
  std::u16string engine_path_;
};

// With 1314 at 1 the classes have settings of their own and 273 works as a bit mask. In the case
// with 273 = 6 the lowest bit is clear, so the 10 in 275 gives no text matrix, while the -5 in 276
// gives the graphics one. For the temperature, 287 = 2 sets the bit and 287 = 6 does not, although
// 286 is 1 in both.
TEST_F(RmColourMatchTest, SettingsChooseTheTables) {
  struct Case {
    std::map<WORD, int> ints;
    WORD config;
  } cases[] = {
      // One common set applies to every class, the images' target alone included.
      {{{273, 4}, {274, 50}}, kRmCmCommonMatrix},
      {{{273, 4}, {274, 50}, {1326, 1}}, kRmCmCommonMatrix | kRmCmCommonGrey},
      {{{273, 7}}, 0},  // all three values 0: no matrix
      {{{1314, 1}, {273, 7}, {275, 10}, {281, 20}, {1326, 1}}, kRmCmTextMatrix | kRmCmTextGrey | kRmCmImageMatrix},
      {{{1314, 1}, {273, 6}, {275, 10}, {276, -5}, {1327, 1}, {270, 1}}, kRmCmGraphicsMatrix},
      {{{286, 1}, {287, 2}, {288, 3}}, kRmCmTemperature},
      {{{286, 1}, {287, 6}, {288, 3}}, 0},
      {{{291, 1}}, kRmCmEngine},
  };
  for (const Case& c : cases) {
    // The map is rebuilt for each case, so that no setting of the case before carries over into
    // the next.
    manager_.ints = {{270, 2}, {1314, 0}, {273, 0}, {286, 0}, {1326, 0}, {1327, 0}, {291, 0}};
    for (const auto& [id, value] : c.ints) manager_.ints[id] = value;
    EXPECT_EQ(Config(), c.config) << "case with " << c.ints.size() << " settings, first " << c.ints.begin()->first;
  }
}

// Setting 1305 = 1 makes the images share the profile named by 1832, so one name sets both bits
// and an empty name clears both. With 1305 = 0 the images use their own name, 1833, and get their
// bit although 1832 is still empty.
TEST_F(RmColourMatchTest, ProfileSettingsNeedTheirNames) {
  manager_.ints[286] = 2;
  manager_.ints[1303] = 1;
  manager_.ints[1304] = 1;
  manager_.ints[1305] = 1;
  manager_.texts[1832] = u"C:\\profiles\\a.icc";
  EXPECT_EQ(Config(), kRmCmProfileTextGraphics | kRmCmProfileImages);
  manager_.texts[1832] = u"";
  EXPECT_EQ(Config(), 0);  // 1305 = 1 but no text-and-graphics profile: no image profile
  manager_.ints[1305] = 0;
  manager_.texts[1833] = u"C:\\profiles\\b.icc";
  EXPECT_EQ(Config(), kRmCmProfileImages);
}

TEST_F(RmColourMatchTest, DualColourReplacesTheEngineUnlessTheSheetIsMonochrome) {
  manager_.ints[291] = 1;
  pdev_.job_attributes.dual_color = 1;
  EXPECT_EQ(Config(), kRmCmDualColour);
  // dual_color stays 1, so the sheet's mode alone brings the engine bit back.
  pdev_.page.sheet_color_mode = 1;
  EXPECT_EQ(Config(), kRmCmEngine);
}

TEST_F(RmColourMatchTest, CommonSetBuildsOneMatrixForEveryClass) {
  manager_.ints[273] = 4;
  manager_.ints[274] = 50;
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->matrix[0], nullptr);
  // The three slots hold the same pointer, so the matrix is one shared object: freeing it slot by
  // slot would free it three times.
  EXPECT_EQ(c->matrix[0], c->matrix[1]);
  EXPECT_EQ(c->matrix[0], c->matrix[2]);
  // Graphics colours get brightness 50.
  const BYTE in[3] = {100, 100, 100};
  BYTE out[3];
  // A result of 1 means colour, with three bytes a pixel. The grey input 100, 100, 100 leaves the
  // matrix as 125, 124, 125, so a matrix does not necessarily keep equal channels equal.
  EXPECT_EQ(RmColorConvertBitmap(c, kRmColourNotTested, &pdev_, nullptr, in, out, 1, 1, 1, 0), 1);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{125, 124, 125}));
}

TEST_F(RmColourMatchTest, BrushColoursGoThroughTheJobsContext) {
  manager_.ints[273] = 2;
  manager_.ints[274] = 50;
  const BYTE in[3] = {100, 100, 100};
  BYTE out[3] = {};
  // A result of 2 means grey, with one byte for each colour, so just out[0] is meaningful here.
  // Once a context is set, the same input goes through its matrix and comes back as colour.
  EXPECT_EQ(RmConvertBrushColors(&pdev_, in, 1, 1, out), 2);  // no context: grey passes as grey
  EXPECT_EQ(out[0], 100);
  pdev_.color_match = Create();
  ASSERT_NE(pdev_.color_match, nullptr);
  EXPECT_EQ(RmConvertBrushColors(&pdev_, in, 1, 1, out), 1);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{125, 124, 125}));
  pdev_.color_match = nullptr;
}

TEST_F(RmColourMatchTest, TemperatureIndexWithoutATableCorrectsNothing) {
  manager_.ints[286] = 1;
  manager_.ints[287] = 3;  // the table holds 0 kelvin
  manager_.ints[288] = 3;
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  // The config bit stays set although there is no table, so code that applies the temperature has
  // to test the pointer and not the bit.
  EXPECT_TRUE(c->config & kRmCmTemperature);
  EXPECT_EQ(c->temperature_table, nullptr);
}

TEST_F(RmColourMatchTest, GreyDetectionAveragesGreyTextAndGraphics) {
  manager_.ints[455] = 3;
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  // Blue, green, red in memory.
  const BYTE grey[3] = {100, 100, 100};
  const BYTE colour[3] = {90, 60, 30};
  BYTE out[3] = {};
  // The weights 85, 86 and 85 add up to 256, so a grey input keeps its level: (200 x 85 + 100 x
  // 86) / 256 = 100.
  EXPECT_EQ(RmColorConvertBitmap(c, kRmColourNotTested, &pdev_, nullptr, grey, out, 1, 1, 0, 0), 2);
  EXPECT_EQ(out[0], 100);
  // A colour the classifier found grey (the caller's word 2) goes through the grey step too.
  EXPECT_EQ(RmColorConvertBitmap(c, kRmGreyStrict, &pdev_, nullptr, colour, out, 1, 1, 1, 0), 2);
  EXPECT_EQ(out[0], 60);  // ((30 + 90) x 85 + 60 x 86) / 256
  // The same colour without the caller's grey verdict is not averaged: it passes unchanged as
  // three bytes. The classification, not the setting alone, decides.
  EXPECT_EQ(RmColorConvertBitmap(c, kRmColourNotTested, &pdev_, nullptr, colour, out, 1, 1, 1, 0), 1);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{90, 60, 30}));
  // Class 2 is refused here; classes 0 and 1 are the ones this function converts in these tests.
  EXPECT_EQ(RmColorConvertBitmap(c, 4, &pdev_, nullptr, colour, out, 1, 1, 2, 0), -1);
  // The width is refused before any pixel is touched. Both buffers hold a single pixel, so reading
  // or writing 70000 of them would run far past their ends.
  EXPECT_EQ(RmColorConvertBitmap(c, 4, &pdev_, nullptr, colour, out, 70000, 1, 0, 0), -5);
}

TEST_F(RmColourMatchTest, BlackOutputInBlackAndWhiteMode) {
  manager_.ints[270] = 1;
  // With 454 = 2, class 1 turns everything but pure white to black: the pixel 254, 255, 255 is one
  // step from white and still becomes 0. Class 0 ignores the setting and averages the same pixel
  // to 254.
  manager_.ints[454] = 2;
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  const BYTE in[9] = {10, 20, 30, 255, 255, 255, 254, 255, 255};
  BYTE out[9];
  // Every colour of a black-and-white job comes out grey, one byte a pixel.
  EXPECT_EQ(RmColorConvertBitmap(c, kRmColourNotTested, &pdev_, nullptr, in, out, 3, 1, 1, 0), 2);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0, 255, 0}));
  // Text has no black output here: the averaging grey, ((red + blue) x 85 +
  // green x 86) / 256: (40 x 85 + 20 x 86) / 256 = 20, (509 x 85 + 255 x 86)
  // / 256 = 254.
  EXPECT_EQ(RmColorConvertBitmap(c, kRmColourNotTested, &pdev_, nullptr, in, out, 3, 1, 0, 0), 2);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{20, 255, 254}));
}

// A brush and a pen of a black-and-white job are written grey: the solid
// colour gives SetColorSpace eGray and SetBrushSource / SetPenSource with a
// grey level, never an RGB colour.
TEST_F(RmColourMatchTest, BrushAndPenColoursOfABlackAndWhiteJobAreGrey) {
  manager_.ints[270] = 1;
  pdev_.color_match = Create();
  ASSERT_NE(pdev_.color_match, nullptr);
  const BYTE blue[3] = {255, 0, 0};  // blue, green, red in memory
  BYTE out[3] = {};
  EXPECT_EQ(RmConvertBrushColors(&pdev_, blue, 1, 1, out), 2);
  // The division truncates: 21675 / 256 is 84.67 and gives 84. Brushes use the averaging weights;
  // the weights used for images would make this blue 27.
  EXPECT_EQ(out[0], 84);  // (255 x 85) / 256
  pdev_.color_match = nullptr;
}

TEST_F(RmColourMatchTest, AProfileThatCannotBeReadAsksTheUser) {
  manager_.ints[286] = 2;
  manager_.ints[1303] = 1;
  manager_.texts[1832] = u"C:\\profiles\\missing.icc";
  // The answer is queued before Create because the message box is raised inside it. Cancel makes
  // the creation fail and leaves no context; OK carries on with a context whose profile1 is null.
  plat::QueueMessageBoxAnswers({IDCANCEL});
  EXPECT_EQ(Create(kRmCmProfile1Failed), nullptr);
  auto boxes = plat::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"ICC Profile cannot be used. \nDocuments will be printed without color correction.");
  EXPECT_EQ(boxes[0].caption, u"");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONINFORMATION | MB_OKCANCEL));
  plat::QueueMessageBoxAnswers({IDOK});
  RmColorMatch* c = Create(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->profile1, nullptr);
  // A device path is refused the same way, without opening anything.
  RmColorMatchDestroy(&context_);
  manager_.texts[1832] = u"\\\\.\\pipe\\colour";
  plat::QueueMessageBoxAnswers({IDCANCEL});
  EXPECT_EQ(Create(kRmCmProfile1Failed), nullptr);
}

TEST_F(RmColourMatchTest, ImageGroupsGoOnByOneSharedDimension) {
  // A zeroed group has no open run, so the first blit starts one and records both of its
  // dimensions, 100 and 50, as keys. The second blit shares the width alone, so the height key
  // drops to 0 and can no longer match.
  RmImageGroup group{};
  EXPECT_EQ(RmImageGroupCheck(&group, 100, 50, 24, 2, 0xCC), kRmGroupStarts);
  EXPECT_EQ(RmImageGroupCheck(&group, 100, 80, 24, 2, 0xCC), kRmGroupGoesOn);  // same width
  EXPECT_EQ(group.key_height, 0u);
  // Another width with the first one's height: the group kept only the width.
  EXPECT_EQ(RmImageGroupCheck(&group, 200, 50, 24, 2, 0xCC), kRmGroupStarts);
  EXPECT_EQ(RmImageGroupCheck(&group, 300, 50, 32, 2, 0xCC), kRmGroupStarts);  // other bits
  // A blit that cannot be grouped also closes the open group, which is why kind is back to 0. Here
  // 8 bits a pixel, the operation 0x66 and a fifth argument of 1 each rule grouping out.
  EXPECT_EQ(RmImageGroupCheck(&group, 300, 50, 8, 2, 0xCC), kRmNoGroup);
  EXPECT_EQ(group.kind, 0u);
  EXPECT_EQ(RmImageGroupCheck(&group, 300, 50, 24, 2, 0x66), kRmNoGroup);
  EXPECT_EQ(RmImageGroupCheck(&group, 300, 50, 24, 1, 0xCC), kRmNoGroup);
}

TEST_F(RmColourMatchTest, GreyOutputOfImagesAndPalettes) {
  manager_.ints[270] = 1;
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  RmImageGroup group{};
  // Choosing the mode comes first because it sets image_flags for the image that follows. In this
  // job grey output is the one flag set, so no grouping takes place.
  ASSERT_EQ(RmSelectBltColorMode(c, &group, &pdev_, 10, 10, 24, 2, 0xCC), 0);
  EXPECT_EQ(c->image_flags, kRmImgGreyOutput);
  const BYTE pixels[6] = {90, 60, 30, 255, 255, 255};
  BYTE out[6] = {};
  EXPECT_EQ(RmColorConvertImageRows(&pdev_, c, pixels, out, 2, 1, nullptr, nullptr, 0, kRmImageRgb, 24, 0), 2);
  // Images use the weights 77, 151 and 28 for red, green and blue, not the averaging ones: 13890 /
  // 256 = 54, where the average of the same pixel is 60.
  EXPECT_EQ(out[0], 54);  // (30 x 77 + 60 x 151 + 90 x 28) / 256
  EXPECT_EQ(out[1], 255);
  // An indexed image: the palette is converted, the indexes copied.
  const BYTE indexes[1] = {0x5A};
  BYTE index_out[1] = {};
  BYTE palette_out[6] = {};
  // The two pixels serve as a palette of two entries. Eight 1-bit pixels fit into the single index
  // byte, which must come out untouched because the converted palette keeps the order of its
  // entries.
  EXPECT_EQ(RmColorConvertImageRows(&pdev_, c, indexes, index_out, 8, 1, pixels, palette_out, 2, kRmImageIndexed, 1, 0),
            2);
  EXPECT_EQ(index_out[0], 0x5A);
  EXPECT_EQ(palette_out[0], 54);
  EXPECT_EQ(RmColorConvertImageRows(&pdev_, c, pixels, out, 2, 1, nullptr, nullptr, 0, kRmImageGrey, 8, 0), -1);
}

TEST_F(RmColourMatchTest, ColourImagesPassUnlessABlackAndWhitePaletteAsksForGrey) {
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  RmImageGroup group{};
  ASSERT_EQ(RmSelectBltColorMode(c, &group, &pdev_, 10, 10, 24, 2, 0xCC), 0);
  const BYTE palette[6] = {0, 0, 0, 255, 255, 255};
  const BYTE indexes[1] = {0x80};
  BYTE index_out[1], palette_out[6] = {};
  EXPECT_EQ(
      RmColorConvertImageRows(&pdev_, c, indexes, index_out, 1, 1, palette, palette_out, 2, kRmImageIndexed, 1, 0), 1);
  EXPECT_EQ(Bytes(palette_out, palette_out + 6), Bytes(palette, palette + 6));
  // The last argument asks for grey. The palette then shrinks to one byte an entry: 0 and 255 in
  // the first two bytes, where the colour call before had left 0 and 0.
  EXPECT_EQ(
      RmColorConvertImageRows(&pdev_, c, indexes, index_out, 1, 1, palette, palette_out, 2, kRmImageIndexed, 1, 1), 2);
  EXPECT_EQ(Bytes(palette_out, palette_out + 2), (Bytes{0, 255}));
}

// A pending image of w x h pixels, all of one colour.
struct PendingImages {
  RmPendingImageList list{};
  // The list and the links between nodes hold addresses inside this vector, so it is sized once in
  // the constructor and must not grow afterwards. A copy of the object would point into the
  // original and free the same blocks again.
  std::vector<RmPendingImage> nodes;
  explicit PendingImages(std::vector<std::pair<WORD, WORD>> sizes) : nodes(sizes.size()) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      RmPendingImage& n = nodes[i];
      n.description.width = sizes[i].first;
      n.description.height = sizes[i].second;
      n.description.color_type = kRmImageRgb;
      // Three bytes a pixel and no padding between rows: a 4 x 3 image takes 36 bytes.
      n.data = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 3u * sizes[i].first * sizes[i].second);
      BYTE* p = static_cast<BYTE*>(GlobalLock(n.data));
      // Each image gets its own value, 10 for the first and 11 for the second, so a test can tell
      // which block was converted. The fake engine inverts bytes, so these become 245 and 244.
      for (DWORD k = 0; k < 3u * sizes[i].first * sizes[i].second; ++k) p[k] = static_cast<BYTE>(10 + i);
      GlobalUnlock(n.data);
      n.previous = i ? &nodes[i - 1] : nullptr;
      if (i) nodes[i - 1].next = &n;
    }
    list.count = static_cast<DWORD>(nodes.size());
    list.first = nodes.empty() ? nullptr : &nodes.front();
    list.last = nodes.empty() ? nullptr : &nodes.back();
  }
  // The blocks stay owned by this object, so a conversion has to work on them in place or leave a
  // valid handle in data.
  ~PendingImages() {
    for (RmPendingImage& n : nodes) GlobalFree(n.data);
  }
  BYTE First(std::size_t i) {
    BYTE* p = static_cast<BYTE*>(GlobalLock(nodes[i].data));
    const BYTE value = p[0];
    GlobalUnlock(nodes[i].data);
    return value;
  }
};

int g_flushes = 0;
// Stands in for the flush service, which is a plain function pointer, hence the global counter.
// Kind 1 adds 1 and any other kind adds 100, so a flush of the wrong kind shows up in the total.
int CountFlush(RmPDEV*, int kind) {
  g_flushes += kind == 1 ? 1 : 100;
  return 0;
}

TEST_F(RmColourMatchTest, TheEngineSeesTheWholeGroupBeforeConvertingIt) {
  InstallEngine();
  manager_.ints[291] = 3;
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->engine, 0u);
  EXPECT_EQ(EngineLog(), "Load(engine.dat)");
  // The counter is global and outlives a test, so it starts from 0 here.
  g_flushes = 0;
  pdev_.draw.services.flush_pending_images = CountFlush;
  RmImageGroup group{};
  // Two blits of one width form one group: a flush only at its start.
  ASSERT_EQ(RmSelectBltColorMode(c, &group, &pdev_, 4, 1, 24, 2, 0xCC), 0);
  EXPECT_TRUE(c->image_flags & kRmImgGroup);
  ASSERT_EQ(RmSelectBltColorMode(c, &group, &pdev_, 4, 3, 24, 2, 0xCC), 0);
  EXPECT_TRUE(c->image_flags & kRmImgGroup);
  EXPECT_EQ(g_flushes, 1);
  PendingImages images({{4, 1}, {4, 3}});
  // The engine is given the parameters of both images before End, and the pixels are converted
  // only after it. The first number of Begin follows setting 291: 3 here, 1 and 2 in the tests
  // that use those values.
  ASSERT_EQ(RmColorConvertImage(c, &images.list, &pdev_, 1), 0);
  EXPECT_EQ(EngineLog(), "Load(engine.dat) Begin(3,1) Param(4x1) Param(4x3) End Convert(4x1) Convert(4x3) Delete");
  EXPECT_EQ(images.First(0), 255 - 10);
  EXPECT_EQ(images.First(1), 255 - 11);
  // A blit that is not groupable ends the group with a flush.
  ASSERT_EQ(RmSelectBltColorMode(c, &group, &pdev_, 4, 1, 8, 2, 0xCC), 0);
  EXPECT_FALSE(c->image_flags & kRmImgGroup);
  EXPECT_EQ(g_flushes, 2);
  RmColorMatchDestroy(&context_);
  // The engine library stays loaded by the test's own handle for the log.
}

TEST_F(RmColourMatchTest, NothingToConvertAndRefusals) {
  InstallEngine();
  manager_.ints[291] = 1;
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  // This extra reference keeps the library and its log in memory after the context has released
  // its own.
  HMODULE keep = LoadLibraryW(engine_path_.c_str());  // the log outlives the context
  // The second answer is returned by Param and the third by End. The last is the engine handle
  // that Load gives, so it stays non-zero here, and 0 makes the load fail.
  auto answers = Engine<void (*)(int, int, int, int, std::uint64_t)>("FakeVsk_Answers");
  RmImageGroup group{};
  ASSERT_EQ(RmSelectBltColorMode(c, &group, &pdev_, 2, 2, 32, 2, 0xCC), 0);
  PendingImages images({{2, 2}});
  answers(0, 0, 1, 0, 0x5EC0);  // End: nothing to convert
  ASSERT_EQ(RmColorConvertImage(c, &images.list, &pdev_, 1), 0);
  EXPECT_EQ(EngineLog(), "Load(engine.dat) Begin(1,1) Param(2x2) End Delete");
  EXPECT_EQ(images.First(0), 10);
  EXPECT_FALSE(c->image_flags & kRmImgGroup);
  // The conversion before cleared the group flag when End reported nothing to convert. It is set
  // again by hand, since without it the engine would not be called.
  c->image_flags |= kRmImgGroup;
  answers(0, 7, 0, 0, 0x5EC0);  // Param refuses
  EXPECT_EQ(RmColorConvertImage(c, &images.list, &pdev_, 1), kRmCmEngineRefused);
  // Flush kind 0 ends the grouping first: no engine call at all.
  c->image_flags |= kRmImgGroup;
  const std::string before = EngineLog();
  EXPECT_EQ(RmColorConvertImage(c, &images.list, &pdev_, 0), 0);
  EXPECT_EQ(EngineLog(), before);
  RmColorMatchDestroy(&context_);
  // "Delete Free" is 11 characters long, so this compares just the end of the log, where the
  // destroy call has released the engine.
  EXPECT_EQ(EngineLog().substr(EngineLog().size() - 11), "Delete Free");
  FreeLibrary(keep);
}

TEST_F(RmColourMatchTest, AnEngineThatCannotBeLoadedIsLeftOut) {
  manager_.ints[291] = 1;
  plugin_.keywords["*RMVskIFDLL:"] = "absent.dll";
  plugin_.keywords["*RMVskDLL:"] = "engine.dat";
  RmColorMatch* c = Create();
  ASSERT_NE(c, nullptr);
  // A missing library is not an error: Create still returns 0 and a context, with the engine left
  // at 0.
  EXPECT_EQ(c->engine, 0u);
  EXPECT_EQ(c->engine_module, nullptr);
  // A failed load of the engine itself leaves it out too.
  RmColorMatchDestroy(&context_);
  InstallEngine();
  // InstallEngine has let go of its own handle, so the library is loaded again before Engine looks
  // it up. Holding it also keeps the prepared answers alive until Create loads the engine.
  HMODULE keep = LoadLibraryW(engine_path_.c_str());
  Engine<void (*)(int, int, int, int, std::uint64_t)>("FakeVsk_Answers")(0, 0, 0, 0, 0);
  c = Create();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->engine, 0u);
  RmImageGroup group{};
  ASSERT_EQ(RmSelectBltColorMode(c, &group, &pdev_, 2, 2, 24, 2, 0xCC), 0);
  // This blit could be grouped by its format, but without an engine the flag stays clear and
  // images need not wait for each other.
  EXPECT_FALSE(c->image_flags & kRmImgGroup);
  FreeLibrary(keep);
}

// A 24-bit bitmap of one colour (0x00RRGGBB).
plat::ddi::Surface Flat(LONG width, LONG height, ULONG colour) {
  plat::ddi::Surface s = plat::ddi::Surface::Bitmap(width, height, BMF_24BPP);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) s.SetPixel(x, y, colour);
  return s;
}

class RmPendingImagesTest : public RmColourMatchTest {
 protected:
  // One blit: its colour mode, then the image.
  int Blit(plat::ddi::Surface& s, RECTL destination, CLIPOBJ* clip = nullptr) {
    const SIZEL size{s.get()->sizlBitmap.cx, s.get()->sizlBitmap.cy};
    const POINTL origin{0, 0};
    const float matrix[6] = {1, 0, 0, 1, 0, 0};
    if (RmSelectBltColorMode(pdev_.color_match, &pdev_.image->pending.group, &pdev_,
                             static_cast<DWORD>(destination.right - destination.left),
                             static_cast<DWORD>(destination.bottom - destination.top), 24, 2, 0xCC) != 0)
      return -1;
    plat::ddi::Xlate trivial = plat::ddi::Xlate::Trivial();
    return RmOutputImage(&pdev_, s.get(), &size, &origin, &destination, trivial.get(), matrix, clip, nullptr, 1);
  }
  // The engine and its setting come before Create, and the work file before any blit, since Blit
  // uses pdev_.image. A failed ASSERT in here leaves this function only; the test that called it
  // goes on.
  void Start() {
    InstallEngine();
    manager_.ints[291] = 2;
    ASSERT_EQ(RmCreateImageWorkFile(&pdev_), 0);
    pdev_.image->file.image_mode = kRmImageModeNone;
    pdev_.color_match = Create();
    ASSERT_NE(pdev_.color_match, nullptr);
    keep_ = LoadLibraryW(engine_path_.c_str());
  }
  // The context is destroyed while keep_ still holds the library. keep_ is null in a test that
  // never calls Start.
  void TearDown() override {
    RmColourMatchTest::TearDown();
    if (keep_) FreeLibrary(keep_);
  }
  // The result points into ops, so the vector must outlive it. Passing a temporary works only
  // where the result is used within the same expression, as with size().
  static std::vector<const pclxl::Operation*> All(const std::vector<pclxl::Operation>& ops, std::uint8_t code) {
    std::vector<const pclxl::Operation*> out;
    for (const auto& op : ops)
      if (op.code == code) out.push_back(&op);
    return out;
  }
  HMODULE keep_ = nullptr;
};

TEST_F(RmPendingImagesTest, AGroupOfOneWidthIsConvertedByTheEngineAtTheNextGroup) {
  Start();
  plat::ddi::Surface first = Flat(4, 2, 0x102030), second = Flat(4, 3, 0x405060), third = Flat(5, 2, 0x708090);
  ASSERT_EQ(Blit(first, {0, 0, 4, 2}), 1);
  ASSERT_EQ(Blit(second, {0, 2, 4, 5}), 1);
  EXPECT_EQ(pdev_.image->pending.count, 2u);
  EXPECT_TRUE(Fresh().empty());  // both wait for the group's end
  // Another width starts a new group: the first one is converted and written.
  ASSERT_EQ(Blit(third, {0, 5, 5, 7}), 1);
  EXPECT_EQ(EngineLog(), "Load(engine.dat) Begin(2,1) Param(4x2) Param(4x3) End Convert(4x2) Convert(4x3) Delete");
  EXPECT_EQ(pdev_.image->pending.count, 1u);
  const auto ops = Ops();
  const auto reads = All(ops, pclxl::op::kReadImage);
  ASSERT_EQ(reads.size(), 2u);
  // The engine inverted the pixels; they go out red first.
  EXPECT_EQ(Bytes(reads[0]->data.begin(), reads[0]->data.begin() + 3), (Bytes{0xEF, 0xDF, 0xCF}));
  EXPECT_EQ(Bytes(reads[1]->data.begin(), reads[1]->data.begin() + 3), (Bytes{0xBF, 0xAF, 0x9F}));
  // The second image written is the one 3 rows high, so images leave the list in the order they
  // were added.
  EXPECT_EQ(All(ops, pclxl::op::kBeginImage)[1]->Find(rmxl::attr::kSourceHeight)->Int(), 3);
  // The page's end flushes the rest (decoded alone: its colour space written again).
  RmResetGraphicsState(&pdev_);
  ASSERT_EQ(RmFlushPendingImages(&pdev_, 0), 0);
  EXPECT_EQ(pdev_.image->pending.count, 0u);
  EXPECT_EQ(All(Ops(), pclxl::op::kReadImage).size(), 1u);
}

// The blit entry chooses the group: two 24-bit copies of one width wait
// together, a third of another width ends the group (the engine sees it).
TEST_F(RmPendingImagesTest, CopyBitsOfOneWidthFormAGroup) {
  Start();
  // The device surface carries pdev_ as its handle, which is how the blit entry finds the device
  // and its pending list.
  plat::ddi::Surface device = plat::ddi::Surface::Device(100, 100, reinterpret_cast<DHPDEV>(&pdev_));
  plat::ddi::Surface first = Flat(4, 2, 0x102030), second = Flat(4, 3, 0x405060), third = Flat(5, 2, 0x708090);
  plat::ddi::Xlate trivial = plat::ddi::Xlate::Trivial();
  auto copy = [&](plat::ddi::Surface& source, RECTL destination) {
    RECTL source_rect = destination;
    POINTL point{0, 0};
    return RmBitBlt(device.get(), source.get(), nullptr, nullptr, trivial.get(), &destination, &source_rect, &point,
                    nullptr, nullptr, nullptr, 0xCCCC, kRmBltCopyBits, nullptr, 0);
  };
  ASSERT_EQ(copy(first, {0, 0, 4, 2}), TRUE);
  ASSERT_EQ(copy(second, {0, 2, 4, 5}), TRUE);
  EXPECT_EQ(pdev_.image->pending.count, 2u);
  ASSERT_EQ(copy(third, {0, 5, 5, 7}), TRUE);
  EXPECT_EQ(EngineLog(), "Load(engine.dat) Begin(2,1) Param(4x2) Param(4x3) End Convert(4x2) Convert(4x3) Delete");
  EXPECT_EQ(pdev_.image->pending.count, 1u);
  // Two images are written, not three: the third has opened a group of its own and still waits.
  EXPECT_EQ(All(Ops(), pclxl::op::kBeginImage).size(), 2u);
  ASSERT_EQ(RmFlushPendingImages(&pdev_, 0), 0);
}

TEST_F(RmPendingImagesTest, AComplexClipIsKeptWithTheImage) {
  Start();
  plat::ddi::Clip clip = plat::ddi::Clip::Rects({{0, 0, 2, 2}, {3, 0, 4, 2}});
  plat::ddi::Surface s = Flat(4, 2, 0x102030);
  ASSERT_EQ(Blit(s, {0, 0, 4, 2}, clip.get()), 1);
  ASSERT_EQ(pdev_.image->pending.count, 1u);
  EXPECT_NE(pdev_.image->pending.first->clip.path, nullptr);
  // The clip's two rectangles become two subpaths held by the node. No path of the clip object is
  // left alive after the blit, so the node does not depend on the caller's clip while it waits.
  EXPECT_EQ(pdev_.image->pending.first->clip.subpaths, 2u);
  EXPECT_EQ(clip.LivePaths(), 0);
  ASSERT_EQ(RmFlushPendingImages(&pdev_, 0), 0);
  std::string names;
  for (const auto& op : Ops()) names += op.Name() + " ";
  EXPECT_NE(names.find("SetClipReplace"), std::string::npos) << names;
  EXPECT_NE(names.find("BeginImage ReadImage EndImage"), std::string::npos) << names;
}

TEST_F(RmPendingImagesTest, AFailedFlushDropsThePendingImages) {
  Start();
  plat::ddi::Surface s = Flat(4, 2, 0x102030);
  ASSERT_EQ(Blit(s, {0, 0, 4, 2}), 1);
  ASSERT_EQ(Blit(s, {0, 2, 4, 4}), 1);
  ASSERT_EQ(pdev_.image->pending.count, 2u);
  // Closing the stream makes the write fail. The flush reports -1 and still empties the list, so
  // the images are lost and a later flush does not try them again.
  RmStreamClose(pdev_.stream);
  EXPECT_EQ(RmFlushPendingImages(&pdev_, 0), -1);
  EXPECT_EQ(pdev_.image->pending.count, 0u);
  EXPECT_EQ(pdev_.image->pending.first, nullptr);
}

TEST_F(RmPendingImagesTest, NodesLeaveOnlyAtTheEnds) {
  RmPendingImageList list{};
  // Removing from an empty list with a null node counts as success.
  EXPECT_EQ(RmPendingImageRemove(&list, nullptr, 1), 0);
  const RECTL rect{0, 0, 1, 1};
  RmImageDescription d{};
  for (int i = 0; i < 3; ++i) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 3);
    BYTE* address = static_cast<BYTE*>(GlobalLock(block));
    // On success the list takes over the block, and both the caller's address and handle are set
    // to null so that it cannot free them by mistake.
    ASSERT_EQ(RmPendingImageAdd(&list, nullptr, &rect, &d, &address, &block), 0);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(block, nullptr);
  }
  EXPECT_EQ(list.count, 3u);
  // The middle of three nodes is refused. Once the last and the first are gone, that same node is
  // the only one left and serves as both ends of the list.
  EXPECT_EQ(RmPendingImageRemove(&list, list.first->next, 1), -1);
  EXPECT_EQ(RmPendingImageRemove(&list, list.last, 1), 0);
  EXPECT_EQ(RmPendingImageRemove(&list, list.first, 1), 0);
  EXPECT_EQ(list.count, 1u);
  EXPECT_EQ(list.first, list.last);
  // An unsupported clip is refused and the caller keeps its block.
  CLIPOBJ odd{};
  odd.iDComplexity = 7;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
  BYTE* address = static_cast<BYTE*>(GlobalLock(block));
  EXPECT_EQ(RmPendingImageAdd(&list, &odd, &rect, &d, &address, &block), -1);
  EXPECT_NE(block, nullptr);
  // Since the refused call took nothing over, the block is unlocked and freed here.
  GlobalUnlock(block);
  GlobalFree(block);
  RmPendingImageClear(&list);
  EXPECT_EQ(list.count, 0u);
}

}  // namespace
