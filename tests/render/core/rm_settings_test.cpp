#include "render/core/rm_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "rm_test_util.h"

namespace {

using qvtest::FakeDdmManager;
using qvtest::FakePluginPdev;

class RmSettingsTest : public testing::Test {
 protected:
  RmSettingsTest() {
    plugin_.manager = &manager_;
    pdev_ = qvtest::MakePdev(&plugin_);
  }
  // A read with the table's type and size.
  static WORD Read(RmPDEV* pdev, WORD id, std::uint64_t* value, WORD* type = nullptr, DWORD size = 0,
                   WORD caller_type = 0) {
    WORD t = caller_type;
    DWORD s = size;
    *value = 0;
    const WORD result = RmDdmGetValue(id, pdev, &t, &s, value);
    if (type) *type = t;
    return result;
  }
  FakeDdmManager manager_;
  FakePluginPdev plugin_;
  RmPDEV pdev_{};
};

TEST_F(RmSettingsTest, DefaultsWithoutPluginObject) {
  const struct {
    WORD id;
    BYTE color_kind;
    std::uint64_t value;
    WORD type;
  } cases[] = {
      {20, kRmColorDeviceColor, 300, 2},      {20, kRmColorDeviceBw, 600, 2},
      {15, kRmColorDeviceColor, 2, 2},        {15, kRmColorDeviceBw, 1, 2},
      {270, kRmColorDeviceColor, 0, 3},       {270, kRmColorDeviceBw, 1, 3},
      {271, kRmColorDeviceColor, 264, 3},     {6, kRmColorDeviceColor, 0x781FF13, 5},
      {8, kRmColorDeviceColor, 9, 2},         {8205, kRmColorDeviceColor, 0x1020008, 5},
      {8205, kRmColorDeviceBw, 0x1010904, 5}, {1281, kRmColorDeviceColor, 0, 1},
      {307, kRmColorDeviceColor, 700, 10},
  };
  for (const auto& c : cases) {
    RmPDEV pdev = qvtest::MakePdev(nullptr, c.color_kind);
    std::uint64_t value = 0;
    WORD type = 0;
    ASSERT_EQ(Read(&pdev, c.id, &value, &type), 0) << c.id;
    EXPECT_EQ(value, c.value) << c.id << " kind " << int(c.color_kind);
    EXPECT_EQ(type, c.type) << c.id;
  }
  // Texts: the default text, or the one empty text.
  RmPDEV pdev = qvtest::MakePdev(nullptr);
  std::uint64_t slot = 0;
  WORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(RmDdmGetValue(1829, &pdev, &type, &size, &slot), 0);
  const WCHAR* text = nullptr;
  std::memcpy(&text, &slot, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"C:\\Torvane\\form");
  EXPECT_EQ(size, 2u * 15 + 2);
  ASSERT_EQ(RmDdmGetValue(19, &pdev, &type, &size, &slot), 0);
  std::memcpy(&text, &slot, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"A4");
  // The font description reads as zeros; ID 14 has no default.
  BYTE font[92];
  std::memset(font, 0x55, sizeof(font));
  type = kRmTypeFont;
  size = 92;
  ASSERT_EQ(RmDdmGetValue(304, &pdev, &type, &size, font), 0);
  EXPECT_EQ(font[91], 0);
  std::uint64_t v = 0;
  ASSERT_EQ(Read(&pdev, 14, &v), 0);
  EXPECT_EQ(v, 0u);
}

TEST_F(RmSettingsTest, ManagerAnswersFirstAndRulesFollow) {
  manager_.ints = {{20, 1200}, {346, 9}, {8205, 0x1020000}, {336, 1}, {273, 5}, {293, 1}, {454, 3}};
  manager_.texts = {{1832, u"adjust"}};
  std::uint64_t value = 0;
  ASSERT_EQ(Read(&pdev_, 20, &value), 0);
  EXPECT_EQ(value, 1200u);
  ASSERT_EQ(Read(&pdev_, 346, &value), 0);
  EXPECT_EQ(value, 0u);  // 20 is not 600
  manager_.ints[20] = 600;
  ASSERT_EQ(Read(&pdev_, 346, &value), 0);
  EXPECT_EQ(value, 9u);
  ASSERT_EQ(Read(&pdev_, 8205, &value), 0);
  EXPECT_EQ(value, 0x1010802u);  // print type 1
  // 293 at 1: the adjustment settings read as zero, a text of them not at all.
  ASSERT_EQ(Read(&pdev_, 273, &value, nullptr, 4, kRmTypeNumber), 0);
  EXPECT_EQ(value, 0u);
  WORD type = 0;
  EXPECT_EQ(Read(&pdev_, 1832, &value, &type, 8, kRmTypeText), kRmSettingUnavailable);
  EXPECT_EQ(type, kRmTypeText);  // left as given
  manager_.ints[293] = 4;
  ASSERT_EQ(Read(&pdev_, 273, &value, nullptr, 4, kRmTypeNumber), 0);
  EXPECT_EQ(value, 5u);
  // Unknown to both: the neutral value; 270's is 1; 29244's is 10000.
  ASSERT_EQ(Read(&pdev_, 5000, &value, nullptr, 4, kRmTypeNumber), 0);
  EXPECT_EQ(value, 0u);
  ASSERT_EQ(Read(&pdev_, 29244, &value, nullptr, 2, kRmTypeWord), 0);
  EXPECT_EQ(value, 10000u);
  RmPDEV bare = qvtest::MakePdev(nullptr);
  ASSERT_EQ(Read(&bare, 270, &value, nullptr, 2, kRmTypeWord), 0);
  EXPECT_EQ(value, 0u);  // the default of a colour device, from the block
  ASSERT_EQ(Read(&pdev_, 6000, &value, nullptr, 0), 0);
  EXPECT_EQ(value, 0u);  // not in the tables with size 0: 16-bit neutral value
}

TEST_F(RmSettingsTest, CacheAnswersWithoutTheManager) {
  manager_.ints = {{270, 1}, {346, 11}, {20, 600}};
  RmDdmInitCache(&pdev_, true);
  EXPECT_TRUE(pdev_.flags & kRmPdevCacheFilled);
  const int reads = manager_.integer_reads;
  std::uint64_t value = 0;
  WORD type = 0;
  ASSERT_EQ(Read(&pdev_, 270, &value, &type), 0);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(type, kRmTypeByte);
  ASSERT_EQ(Read(&pdev_, 346, &value, &type, 1, kRmTypeByte), 0);
  EXPECT_EQ(value, 11u);
  EXPECT_EQ(type, kRmTypeWord);  // a sized cache read reports type 3
  EXPECT_EQ(manager_.integer_reads, reads);
  // A write is not seen until the next fill...
  const DWORD zero = 0;
  EXPECT_EQ(RmDdmSetValue(270, &pdev_, &zero), 0);
  ASSERT_EQ(Read(&pdev_, 270, &value), 0);
  EXPECT_EQ(value, 1u);
  // ...unless the cache is not filled.
  RmDdmInitCache(&pdev_, false);
  EXPECT_FALSE(pdev_.flags & kRmPdevCacheFilled);
  ASSERT_EQ(Read(&pdev_, 270, &value), 0);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(RmDdmSetValue(19, &pdev_, &zero), 0);       // a text: nothing written
  EXPECT_EQ(RmDdmSetValue(5000, &pdev_, &zero), 0x10);  // outside the tables
  EXPECT_EQ(RmDdmSetValue(20, &pdev_, &zero), 0);
  EXPECT_EQ(RmDdmSetValue(21, &pdev_, &zero), 0x10);  // the manager refuses
  RmPDEV bare = qvtest::MakePdev(nullptr);
  EXPECT_EQ(RmDdmSetValue(20, &bare, &zero), 0x10);
}

TEST_F(RmSettingsTest, SettingByIdAndBitMasks) {
  manager_.ints = {{12, 3}, {17, -2}};
  EXPECT_EQ(RmGetSettingById(&pdev_, nullptr, 12, 3), 3u);
  EXPECT_EQ(RmGetSettingById(&pdev_, nullptr, 17, 2), 0xFFFEu);  // zero-extended
  EXPECT_EQ(RmGetSettingById(&pdev_, nullptr, 12, 10), 0u);
  EXPECT_EQ(RmGetSettingById(nullptr, nullptr, 12, 3), 0u);
  const auto text = RmGetSettingById(&pdev_, nullptr, 19, 6);
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(text)), u"A4");
  DWORD mask = 0;
  EXPECT_EQ(RmDdmBitMask(1281, &mask), 1);
  EXPECT_EQ(mask, 1u);
  EXPECT_EQ(RmDdmBitMask(1345, &mask), 1);
  EXPECT_EQ(mask, 1u << 0);
  EXPECT_EQ(RmDdmBitMask(1344, &mask), 1);
  EXPECT_EQ(mask, 1u << 31);
  EXPECT_EQ(RmDdmBitMask(4161, &mask), 0);
}

// Each type reads its own width of the manager's value; types without a
// width read 0.
TEST_F(RmSettingsTest, SettingByIdReadsTheWidthOfEachType) {
  manager_.ints = {{12, 0x12345678}};
  const std::pair<WORD, std::uint64_t> cases[] = {{1, 0x12345678}, {4, 0x12345678}, {5, 0x12345678}, {2, 0x5678},
                                                  {3, 0x5678},     {8, 0x78},       {0, 0},          {7, 0},
                                                  {9, 0},          {10, 0},         {11, 0}};
  for (const auto& [type, value] : cases) EXPECT_EQ(RmGetSettingById(&pdev_, nullptr, 12, type), value) << type;
}

TEST_F(RmSettingsTest, QuerySettingAppliesAvailability) {
  manager_.ints = {{454, 7}, {346, 5}, {20, 1200}, {8205, 0x1020008}, {336, 1}, {278, 9}, {1307, 4}, {271, 0x108}};
  // 454 in colour mode (270 reads 0 from the defaults).
  EXPECT_EQ(RmQuerySetting(&pdev_, 454, kRmTypeByte, 1), 0u);
  manager_.ints[270] = 1;
  EXPECT_EQ(RmQuerySetting(&pdev_, 454, kRmTypeByte, 1), 7u);
  EXPECT_EQ(RmQuerySetting(&pdev_, 278, kRmTypeWord, 2), 0u);  // 270 is 1
  manager_.ints[270] = 0;
  manager_.ints[293] = 2;
  EXPECT_EQ(RmQuerySetting(&pdev_, 278, kRmTypeWord, 2), 9u);
  EXPECT_EQ(RmQuerySetting(&pdev_, 346, kRmTypeByte, 1), 0u);
  manager_.ints[20] = 600;
  EXPECT_EQ(RmQuerySetting(&pdev_, 346, kRmTypeByte, 1), 5u);
  EXPECT_EQ(RmQuerySetting(&pdev_, 8205, kRmTypeFlags, 4), 0x1010802u);
  EXPECT_EQ(RmQuerySetting(&pdev_, 1307, kRmTypeNumber, 4), 4u);
  manager_.ints[271] = 0x109;
  EXPECT_EQ(RmQuerySetting(&pdev_, 1307, kRmTypeNumber, 4), 0u);
  // A setting that cannot be delivered: 1832 (a text) while 293 is not 2 or 4.
  manager_.ints[293] = 1;
  EXPECT_EQ(RmQuerySetting(&pdev_, 1832, kRmTypeText, 8), kRmNoSetting);
  EXPECT_EQ(RmGetSettingWord(&pdev_, 1832), 0);
  EXPECT_EQ(RmGetSettingShort(&pdev_, 20), 600);
  EXPECT_EQ(RmGetSettingLong(&pdev_, 8205), 0x1010802u);
  EXPECT_EQ(RmGetDevmodeFields(&pdev_), 0x781FF13u);
}

}  // namespace

namespace {

// A font-description setting read into a whole LOGFONT is the default font
// description of the string module: height, escapement, orientation and
// character set from strings 5156, 5172, 5173 and 21090, the face from 1812
// ("Undefined" without one), weight 400 and proof quality; a smaller slot
// reads zeros.
TEST_F(RmSettingsTest, AFontDescriptionReadsTheStringModulesDefaultFont) {
  plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
  ASSERT_TRUE(plat::ResourceFile()
                  .SetString(5156, u"-27")
                  .SetString(5172, u"900")
                  .SetString(5173, u"450")
                  .SetString(21090, u"128")
                  .SetString(1812, u"QV Mincho")
                  .WriteToWindowsPath(u"C:\\drv\\qvrstr.dll"));
  ASSERT_TRUE(plat::ResourceFile().SetString(1, u"x").WriteToWindowsPath(u"C:\\drv\\noface.dll"));
  const struct {
    const char16_t* module;
    LONG height, escapement, orientation;
    BYTE charset;
    std::u16string face;
  } cases[] = {
      {u"qvrstr.dll", -27, 900, 450, 128, u"QV Mincho"},
      {u"noface.dll", 0, 0, 0, 0, u"Undefined"},
  };
  for (const auto& c : cases) {
    FakePluginPdev plugin;
    plugin.resource_path = c.module;
    RmPDEV pdev = qvtest::MakePdev(&plugin);
    RmLoadResourceModule(&pdev);
    LOGFONTW font;
    std::memset(&font, 0x55, sizeof(font));
    WORD type = kRmTypeFont;
    DWORD size = sizeof(font);
    ASSERT_EQ(RmDdmGetValue(304, &pdev, &type, &size, &font), 0);
    EXPECT_EQ(font.lfHeight, c.height);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfEscapement, c.escapement);
    EXPECT_EQ(font.lfOrientation, c.orientation);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfCharSet, c.charset);
    EXPECT_EQ(font.lfQuality, PROOF_QUALITY);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(std::u16string(font.lfFaceName), c.face) << plat::ToUtf8(c.module);
    // The table's own size (8 bytes) holds no font description.
    std::uint64_t slot = ~std::uint64_t{0};
    type = 0;
    size = 0;
    ASSERT_EQ(RmDdmGetValue(304, &pdev, &type, &size, &slot), 0);
    EXPECT_EQ(slot, 0u);
    RmFreeResourceModule();
  }
}

// Without a plug-in object a font description reads zeros, whatever its size.
TEST_F(RmSettingsTest, AFontDescriptionWithoutPlugInObjectReadsZeros) {
  RmPDEV pdev = qvtest::MakePdev(nullptr);
  LOGFONTW font;
  std::memset(&font, 0x55, sizeof(font));
  WORD type = kRmTypeFont;
  DWORD size = sizeof(font);
  ASSERT_EQ(RmDdmGetValue(304, &pdev, &type, &size, &font), 0);
  EXPECT_EQ(type, kRmTypeFont);
  EXPECT_EQ(size, sizeof(font));
  const LOGFONTW zeros{};
  EXPECT_EQ(std::memcmp(&font, &zeros, sizeof(font)), 0);
  EXPECT_EQ(font.lfWeight, 0);
  EXPECT_EQ(font.lfFaceName[0], 0);
}

}  // namespace
