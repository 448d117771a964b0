// The watermark record read from and written to the wm* settings.
#include "ui/watermark/watermark_info.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "devmodel/device_model_mgr.h"
#include "ddm/app_settings_services.h"
#include "platform/crt_time.h"
#include "platform/profile.h"
#include "platform/timeapi.h"
#include "ui/watermark/watermark_fixture.h"

namespace {

using Qvpf::CWatermarkInfo;
using Qvpf::WatermarkRecord;

// Turns the record's zero-terminated array into a string, so that comparisons look at the
// characters and not at pointers.
std::u16string Text(const WCHAR* text) { return std::u16string(text); }

class WatermarkInfo : public ::testing::Test {
 protected:
  // Builds a fresh manager each time it is called; one test below calls it again between cases to
  // get the default settings back.
  void SetUp() override { setup_ = qvtest::WatermarkManager(); }
  Qvpf::CDeviceModelMgr& M() { return *setup_->manager; }
  void Set(const char* feature, const std::string& value) { ASSERT_EQ(M().SetOptionString(feature, value), S_OK) << feature; }
  void SetFont(const LOGFONTW& font) {
    ASSERT_EQ(M().SetOptionBuffer("wmLogfont", reinterpret_cast<const BYTE*>(&font), sizeof font), S_OK);
  }
  std::unique_ptr<qvtest::ManagerSetup> setup_;
};

TEST_F(WatermarkInfo, ReadsTheSettingsOfAWatermarkThatIsNoEntry) {
  Set("wmName", "Mine");
  Set("wmText", "Hello");
  Set("wmType", "Bitmap");
  Set("wmBitmap", "C:\\marks\\logo.bmp");
  Set("wmColor", "66051");
  Set("wmAngle", "-30");
  Set("wmScale", "150");
  Set("wmDensity", "40");
  Set("wmPosition", "LeftBottom");
  Set("wmHorizontal", "-25");
  Set("wmVertical", "31");
  Set("wmBorder", "Square");
  Set("wmRepeatOnWholePage", "True");
  LOGFONTW font{};
  font.lfHeight = 20;
  font.lfWeight = 400;
  // Five letters and the terminating zero, two bytes each, make 12.
  std::memcpy(font.lfFaceName, u"Arial", 12);
  SetFont(font);
  WatermarkRecord record{};
  ASSERT_TRUE(CWatermarkInfo(&M()).GetRecord(record));
  // Names become numbers by their place in the option lists: Bitmap is 1, LeftBottom is 6 and
  // Square is 2, each counted from 0. The colour 66051 is 0x010203.
  EXPECT_EQ(record.type, 1);
  EXPECT_EQ(Text(record.text), u"Hello");
  EXPECT_EQ(Text(record.bitmapPath), u"C:\\marks\\logo.bmp");
  EXPECT_EQ(record.font.lfHeight, 20);
  EXPECT_EQ(Text(record.font.lfFaceName), u"Arial");
  EXPECT_EQ(record.color, 0x010203u);
  EXPECT_EQ(record.angle, -30);
  EXPECT_EQ(record.scale, 150);
  EXPECT_EQ(record.density, 40);
  EXPECT_EQ(record.position, 6);
  EXPECT_EQ(record.horizontal, -25);
  EXPECT_EQ(record.vertical, 31);
  EXPECT_EQ(record.border, 2);
  EXPECT_EQ(record.repeatOnWholePage, 1);
  // No entry is called Mine, so everything came from the settings.
  EXPECT_EQ(record.byDisplayName, 0);
}

TEST_F(WatermarkInfo, AnIdTakesTextAndFontFromItsEntryAndTheRestFromTheSettings) {
  // ID 3 is the Reference entry, while the name below belongs to Express, so the text shows which
  // of the two was followed.
  Set("wmID", "3");
  Set("wmName", "Express");  // the ID wins over the name
  Set("wmText", "ignored");
  Set("wmColor", "99");
  Set("wmPosition", "Left");
  Set("wmRepeatOnWholePage", "Off");
  WatermarkRecord record{};
  ASSERT_TRUE(CWatermarkInfo(&M()).GetRecord(record));
  EXPECT_EQ(Text(record.text), u"REFERENCE");
  EXPECT_EQ(record.font.lfHeight, 48);
  // The entry says FW_BOLD, which is 700, and FF_SWISS, which is 32. A font key that the entry
  // lacks, like the width, stays 0.
  EXPECT_EQ(record.font.lfWeight, 700);
  EXPECT_EQ(record.font.lfItalic, 1);
  EXPECT_EQ(record.font.lfPitchAndFamily, 32);
  EXPECT_EQ(record.font.lfWidth, 0);  // no key
  EXPECT_EQ(Text(record.font.lfFaceName), u"QV Sans");
  // The colour and angle are the settings' 99 and 0, not the entry's 255 and 45: an ID lends only
  // its text and font.
  EXPECT_EQ(record.color, 99u);
  EXPECT_EQ(record.position, 3);
  EXPECT_EQ(record.angle, 0);
  EXPECT_EQ(record.repeatOnWholePage, 0);
  EXPECT_EQ(record.byDisplayName, 0);
}

TEST_F(WatermarkInfo, ADisplayNameTakesEverythingFromTheEntry) {
  // With ID 0 the name decides. The colour and type set below differ from the entry's, so they
  // must not show up in the record.
  Set("wmID", "0");
  Set("wmName", "Express");
  Set("wmColor", "99");
  Set("wmType", "Bitmap");
  WatermarkRecord record{};
  ASSERT_TRUE(CWatermarkInfo(&M()).GetRecord(record));
  EXPECT_EQ(record.byDisplayName, 1);
  EXPECT_EQ(record.type, 0);
  EXPECT_EQ(Text(record.text), u"EXPRESS");
  EXPECT_EQ(record.font.lfHeight, 36);
  EXPECT_EQ(record.font.lfWeight, 700);
  EXPECT_EQ(record.color, 65280u);
  EXPECT_EQ(record.angle, -30);
  EXPECT_EQ(record.scale, 80);
  EXPECT_EQ(record.density, 60);
  EXPECT_EQ(record.position, 8);
  EXPECT_EQ(record.horizontal, 12);
  EXPECT_EQ(record.vertical, -7);
  EXPECT_EQ(record.border, 2);
  EXPECT_EQ(record.repeatOnWholePage, 0);
}

TEST_F(WatermarkInfo, AMissingEntryKeyFallsBackToTheSettingsDefault) {
  // "Reference" has no "*Scale:": the default option of wmScale (100).
  Set("wmName", "Reference Copy");
  WatermarkRecord record{};
  ASSERT_TRUE(CWatermarkInfo(&M()).GetRecord(record));
  EXPECT_EQ(record.byDisplayName, 1);
  EXPECT_EQ(record.scale, 100);
  EXPECT_EQ(record.density, 100);
  EXPECT_EQ(record.angle, 45);
  EXPECT_EQ(record.repeatOnWholePage, 1);
}

TEST_F(WatermarkInfo, ANameThatMapsToNothingFailsAndLeavesTheCallersRecord) {
  for (const auto& [feature, value] : std::vector<std::pair<const char*, const char*>>{
           {"wmType", "Foo"}, {"wmPosition", "Nowhere"}, {"wmBorder", "Wavy"}, {"wmRepeatOnWholePage", "Maybe"}}) {
    // Each round needs a new manager; otherwise the bad value of the round before would make the
    // read fail as well.
    SetUp();
    Set(feature, value);
    WatermarkRecord record{};
    // A marker value: a failed read must not leave a half-filled record with the caller.
    record.color = 0xABCDEF;
    EXPECT_FALSE(CWatermarkInfo(&M()).GetRecord(record)) << feature;
    EXPECT_EQ(record.color, 0xABCDEFu) << feature;
  }
}

TEST(WatermarkFontKeys, ConstantsAndFlags) {
  // Either digits or a known name is accepted. Names are case-sensitive, and an unknown one gives
  // 0.
  EXPECT_EQ(Qvpf::ParseFontConstant("700"), 700);
  EXPECT_EQ(Qvpf::ParseFontConstant("FW_BOLD"), 700);
  EXPECT_EQ(Qvpf::ParseFontConstant("MAC_CHARSET"), 77);
  EXPECT_EQ(Qvpf::ParseFontConstant("FW_ULTRABOLD"), 800);
  EXPECT_EQ(Qvpf::ParseFontConstant("fw_bold"), 0);
  EXPECT_EQ(Qvpf::ParseFontFlags("VARIABLE_PITCH|FF_SWISS"), 34);
  // Flags are split at '|' and combined: 2 | 32 = 34. An empty part adds nothing.
  EXPECT_EQ(Qvpf::ParseFontFlags("VARIABLE_PITCH||FF_SWISS"), 34);
  // Blanks are not trimmed, so neither part matches a known name and the result is 0.
  EXPECT_EQ(Qvpf::ParseFontFlags("VARIABLE_PITCH | FF_SWISS"), 0);
  // CLIP_MASK is 15 and CLIP_DFA_OVERRIDE is 64, together 79.
  EXPECT_EQ(Qvpf::ParseFontFlags("CLIP_MASK|CLIP_DFA_OVERRIDE"), 79);
}

TEST_F(WatermarkInfo, WritingPutsEveryValueBack) {
  CWatermarkInfo info(&M());
  WatermarkRecord& r = info.record;
  r.type = 2;
  // Value 4 is the fifth time format, WeekdayAndDate, counted from 0.
  r.timeFormat = 4;
  std::memcpy(r.text, u"Stamp", 12);
  std::memcpy(r.bitmapPath, u"a.bmp", 12);
  r.font.lfHeight = 30;
  r.color = 0x00FF00;
  r.angle = -45;
  r.scale = 120;
  r.density = 70;
  r.position = 2;
  r.horizontal = -3;
  r.vertical = 9;
  r.border = 1;
  r.repeatOnWholePage = 1;
  ASSERT_TRUE(info.WriteValues());
  EXPECT_EQ(qvtest::OptionOf(M(), "wmType"), "TimeStamp");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmText"), "Stamp");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmTimeFormat"), "WeekdayAndDate");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmBitmap"), "a.bmp");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmColor"), "65280");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmAngle"), "-45");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmPosition"), "RightTop");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmHorizontal"), "-3");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmBorder"), "Circle");
  // Writing uses On, although reading accepts True as well.
  EXPECT_EQ(qvtest::OptionOf(M(), "wmRepeatOnWholePage"), "On");
  LOGFONTW font{};
  DWORD size = sizeof font;
  ASSERT_EQ(M().GetOptionBuffer("wmLogfont", reinterpret_cast<BYTE*>(&font), &size), S_OK);
  EXPECT_EQ(font.lfHeight, 30);
}

TEST_F(WatermarkInfo, AnUnknownTypeOrTimeFormatWritesNothingForItButTheRest) {
  Set("wmType", "Bitmap");
  Set("wmTimeFormat", "Time");
  CWatermarkInfo info(&M());
  // Both numbers lie outside their lists. WriteValues still succeeds and skips just these two, so
  // the earlier options stay.
  info.record.type = 5;
  info.record.timeFormat = 9;
  info.record.color = 7;
  ASSERT_TRUE(info.WriteValues());
  EXPECT_EQ(qvtest::OptionOf(M(), "wmType"), "Bitmap");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmTimeFormat"), "Time");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmColor"), "7");
  EXPECT_EQ(qvtest::OptionOf(M(), "wmBorder"), "Off");
}

TEST_F(WatermarkInfo, LongTextsAreCutOutsideSurrogatePairs) {
  // 63 letters and a pair: the pair would end past 64, so 63 are kept.
  std::u16string text(63, u'a');
  text += u"\U0001F600";
  ASSERT_EQ(M().SetOptionW("wmText", text), S_OK);
  WatermarkRecord record{};
  ASSERT_TRUE(CWatermarkInfo(&M()).GetRecord(record));
  EXPECT_EQ(Text(record.text), std::u16string(63, u'a'));
  ASSERT_EQ(M().SetOptionW("wmText", std::u16string(80, u'b')), S_OK);
  ASSERT_TRUE(CWatermarkInfo(&M()).GetRecord(record));
  EXPECT_EQ(Text(record.text), std::u16string(64, u'b'));
}

TEST_F(WatermarkInfo, TimeStampsFormatInTheUserLocaleAndLeaveTheProcessLocale) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  // 0x7F is the invariant locale, which makes the expected strings independent of the machine.
  profile.user_locale = 0x7F;
  plat::SetSystemProfile(profile);
  // The day of the week is left at 0, yet Fri is expected below, so it has to be worked out from
  // the date.
  SYSTEMTIME now{};
  now.wYear = 2024;
  now.wMonth = 5;
  now.wDay = 31;
  now.wHour = 9;
  now.wMinute = 5;
  plat::SetFixedClock(now);
  // Kept as a string because a later setlocale call may overwrite the buffer this pointer refers
  // to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  Set("wmType", "TimeStamp");
  for (const auto& [format, expected] : std::vector<std::pair<const char*, std::u16string>>{
           {"DateAndTime", u"05/31/24 09:05:00"}, {"WeekdayAndDate", u"Fri 05/31/24"}, {"Time", u"09:05:00"}}) {
    Set("wmTimeFormat", format);
    WatermarkRecord record{};
    // For a time stamp the formatted clock time lands in the record's text, in place of wmText.
    ASSERT_TRUE(CWatermarkInfo(&M()).GetRecord(record)) << format;
    EXPECT_EQ(Text(record.text), expected) << format;
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  // Never is an option without a format, so the read fails instead of giving an empty stamp.
  Set("wmTimeFormat", "Never");
  WatermarkRecord record{};
  EXPECT_FALSE(CWatermarkInfo(&M()).GetRecord(record));
}

TEST_F(WatermarkInfo, TheEscapeReadsAndWritesThisRecord) {
  Set("wmText", "Block");
  Set("wmAngle", "12");
  Qvpf::AppWatermarkBlock block{};
  ASSERT_TRUE(Qvpf::AppWatermarks()->ReadRecord(&M(), block));
  WatermarkRecord record{};
  // The block carries the record's bytes unchanged, so the layout of WatermarkRecord is part of
  // the interface: moving a field would change what callers read.
  std::memcpy(&record, block.data(), sizeof record);
  EXPECT_EQ(Text(record.text), u"Block");
  EXPECT_EQ(record.angle, 12);
  // The setting is changed first, so the 12 read afterwards can only have come from the block.
  Set("wmAngle", "0");
  ASSERT_TRUE(Qvpf::AppWatermarks()->WriteRecord(&M(), block));
  EXPECT_EQ(qvtest::OptionOf(M(), "wmAngle"), "12");
}

}  // namespace
