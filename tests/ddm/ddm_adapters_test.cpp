// The fixed adapters of DEVMODE fields, versions, numbers kept as text,
// texts, passwords and the colour and image settings, through the manager.
#include "ddm/ddm_adapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/string_codec.h"
#include "ddm/ddm_test_util.h"

namespace {

using qvtest::DdmSetup;
using qvtest::FeatureText;
using qvtest::PickFeature;
using qvtest::TextFeature;

// Builds the description that most tests here start from. The first option of a pick feature is
// the one selected at the start, so putting `pdl` in front selects it, even though the same name
// comes again later in the list. Features that some IDs need are left out on purpose, so that
// their failure can be tested; `extra` adds more at the end.
std::string AdapterText(const std::string& pdl = "PCL", const std::string& extra = "") {
  return "*ModelID: 0x7C3\n" + PickFeature("PDLKind", {pdl, "PS", "PLW", "PCL"}) +
         PickFeature("WatermarkOptions", {"Foreground", "Transparency", "Background"}) +
         PickFeature("AccountingSystem", {"None", "Standard", "UseTool"}) +
         PickFeature("ProfileInputImage", {"None", "Monitor", "FileName"}) +
         TextFeature("FontSetupNotAppFontSize", "10.5") + TextFeature("HFFontSize", "12pt") +
         TextFeature("wmScale", "150") + TextFeature("DelayedPrintTime", "5130") +
         TextFeature("MiddleDensity_Cyan", "-1") + TextFeature("MiddleDensity_Magenta", "0") +
         TextFeature("NetworkAddress", "10.0.0.5") + TextFeature("MailboxNumber", "12") +
         TextFeature("MailboxPassword", "secret", {"*MaxLength: 8"}) +
         TextFeature("SecurePrintPasscode", "1234", {"*MaxLength: 8"}) +
         PickFeature("TonerSave", {"Off", "On", "Light", "Lighter", "Lightest"}) +
         PickFeature("pfsst_TonerSave", {"On", "Off"}) + PickFeature("pfsst_FeatureSet", {"MN", "XX"}) +
         PickFeature("BiDirectionalCommunication", {"Off", "On"}) + PickFeature("GetTrayInfomation", {"On", "Off"}) +
         PickFeature("ProColorTemperature", {"6500K", "5000K", "9300K", "Other"}) +
         PickFeature("RGBColorTemperature", {"9300K", "5000K"}) + PickFeature("GradationCorrection", {"On", "Off"}) +
         PickFeature("JobType",
                     {"NormalPrint", "SecurePrint", "SamplePrint", "SaveToMailBox", "DelayedPrint", "Form", "Fax"}) +
         PickFeature("GraphicsMode", {"General", "Expert"}) +
         PickFeature("ImageAdjustmentMode", {"CMSAdjustment", "ICMAdjustment", "ComplementaryColorConversion"}) + extra;
}

// A whole DEVMODE with the fields the adapters read set.
DEVMODEW FieldsDevmode() {
  // The two resolutions differ so that a mix-up between them shows, and the negative width and the
  // top bit of dmFields show how narrow and unsigned fields are widened to int.
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmPrintQuality = 600;
  dm.dmYResolution = 1200;
  dm.dmPaperWidth = -2;  // 65534 zero-extended
  dm.dmPaperLength = 2970;
  dm.dmSpecVersion = 0x401;
  dm.dmFields = 0x80000001u;
  std::fill(std::begin(dm.dmDeviceName), std::end(dm.dmDeviceName), u'd');  // no terminator
  return dm;
}

TEST(DdmAdapters, DevmodeFieldsAreReadAndWrittenInPlace) {
  auto setup = DdmSetup::Make(AdapterText());
  Qvpf::CDeviceModelMgrDdm& m = setup->m();
  DEVMODEW dm = FieldsDevmode();
  const DWORD size = sizeof dm;
  int value = 0;
  ASSERT_EQ(m.GetIntegerByID(&dm, size, 14, &value), S_OK);
  // ID 14 packs two fields: dmPrintQuality in the high word and dmYResolution in the low one, 600
  // * 65536 + 1200 = 39322800.
  EXPECT_EQ(value, 39322800);
  // A write through ID 14 takes the high word alone: 300 goes to dmPrintQuality, while the 77 in
  // the low word is dropped and dmYResolution stays 1200.
  ASSERT_EQ(m.SetIntegerByID(&dm, size, 14, 300 * 65536 + 77), S_OK);
  EXPECT_EQ(dm.dmPrintQuality, 300);
  EXPECT_EQ(dm.dmYResolution, 1200);
  ASSERT_EQ(m.GetIntegerByID(&dm, size, 21, &value), S_OK);
  EXPECT_EQ(value, 1200);
  // The fields are 16 bits wide, so larger values lose their upper bits without an error: 0x12345
  // is stored as 0x2345 here, and 0x10064 becomes 0x64 = 100 for ID 9 below.
  ASSERT_EQ(m.SetIntegerByID(&dm, size, 20, 0x12345), S_OK);
  EXPECT_EQ(dm.dmPrintQuality, 0x2345);
  ASSERT_EQ(m.GetIntegerByID(&dm, size, 10, &value), S_OK);
  EXPECT_EQ(value, 65534);
  ASSERT_EQ(m.SetIntegerByID(&dm, size, 9, 0x10064), S_OK);
  EXPECT_EQ(dm.dmPaperLength, 100);
  ASSERT_EQ(m.GetIntegerByID(&dm, size, 2, &value), S_OK);
  EXPECT_EQ(value, 0x401);
  EXPECT_EQ(m.SetIntegerByID(&dm, size, 2, 7), S_OK);  // ignored
  EXPECT_EQ(dm.dmSpecVersion, 0x401);
  ASSERT_EQ(m.GetIntegerByID(&dm, size, 6, &value), S_OK);
  // 0x80000001 does not fit a positive int and comes back negative, so it is compared as a DWORD.
  EXPECT_EQ(static_cast<DWORD>(value), 0x80000001u);

  const WCHAR* text = nullptr;
  ASSERT_EQ(m.GetStringByID(&dm, size, 1, &text), S_OK);
  // The device name fills its 32 characters with no terminator, so the reader has to stop at the
  // end of the field and terminate its own text.
  EXPECT_EQ(std::u16string(text), std::u16string(32, u'd'));
  EXPECT_EQ(m.SetStringByID(&dm, size, 19, "Letter", 6), S_OK);
  EXPECT_EQ(std::u16string(dm.dmFormName), u"Letter");
  // 32 characters do not fit the field with its terminator.
  const std::string long_name(32, 'L');
  EXPECT_EQ(m.SetStringByID(&dm, size, 19, long_name.c_str(), 32), E_FAIL);
  // A refused text leaves the earlier name whole; it is not cut to fit.
  EXPECT_EQ(std::u16string(dm.dmFormName), u"Letter");
  // Integers to text IDs are refused.
  EXPECT_EQ(m.SetIntegerByID(&dm, size, 19, 1), E_FAIL);
  EXPECT_EQ(m.SetIntegerByID(&dm, size, 1, 1), E_FAIL);

  // Without a DEVMODE of its own the call works on the current one, and
  // fails when there is none.
  EXPECT_EQ(m.GetIntegerByID(nullptr, 0, 20, &value), E_FAIL);
  m.SetPublicDevmode(&dm);
  ASSERT_EQ(m.GetIntegerByID(nullptr, 0, 20, &value), S_OK);
  EXPECT_EQ(value, 0x2345);
  // `dm` is a local that is destroyed before `setup`, so the manager must let go of its address
  // first.
  m.SetPublicDevmode(nullptr);
}

// A field is read or written only when the bytes of the call and the
// DEVMODE's own dmSize both reach past it.
TEST(DdmAdapters, DevmodeFieldsOutsideTheDevmodeAreNotTouched) {
  auto setup = DdmSetup::Make(AdapterText());
  Qvpf::CDeviceModelMgrDdm& m = setup->m();
  DEVMODEW dm = FieldsDevmode();
  // Gives the form name a known first letter, so that the refused write of "B" at the end can be
  // seen to have changed nothing.
  dm.dmFormName[0] = u'A';
  struct Case {
    WORD id;
    bool text;
    // The end is not always that of the ID's own field. ID 9 writes dmPaperLength yet needs the
    // bytes through dmPaperWidth, IDs 14 and 20 need them through dmYResolution, and the fields in
    // front of dmSize need dmSize itself to be inside the call's bytes.
    std::size_t end;  // where the field read ends
  } cases[] = {
      {1, true, offsetof(DEVMODEW, dmSize) + 2},          {2, false, offsetof(DEVMODEW, dmSize) + 2},
      {6, false, offsetof(DEVMODEW, dmFields) + 4},       {9, false, offsetof(DEVMODEW, dmPaperWidth) + 2},
      {10, false, offsetof(DEVMODEW, dmPaperWidth) + 2},  {14, false, offsetof(DEVMODEW, dmYResolution) + 2},
      {20, false, offsetof(DEVMODEW, dmYResolution) + 2}, {21, false, offsetof(DEVMODEW, dmYResolution) + 2},
      {19, true, offsetof(DEVMODEW, dmFormName) + 64},
  };
  for (const Case& c : cases) {
    const DWORD end = static_cast<DWORD>(c.end);
    int value = 0;
    const WCHAR* text = nullptr;
    // Runs the getter that suits the case's ID with a given byte count, so that the same limits
    // can be tried on texts and integers.
    const auto read = [&](DWORD size) {
      return c.text ? m.GetStringByID(&dm, size, c.id, &text) : m.GetIntegerByID(&dm, size, c.id, &value);
    };
    EXPECT_EQ(read(end), S_OK) << c.id;
    EXPECT_EQ(read(end - 1), E_FAIL) << c.id << ": the call's bytes end inside the field";
    // Now the call offers the full size and the DEVMODE claims one byte too few, which tests the
    // second limit apart from the first.
    dm.dmSize = static_cast<WORD>(end - 1);
    EXPECT_EQ(read(sizeof dm), E_FAIL) << c.id << ": dmSize ends inside the field";
    m.SetPublicDevmode(&dm);
    // dmTTOption directly follows dmYResolution, so its offset is where the bytes needed by ID 20
    // end. Of the cases above, just ID 19 leaves dmSize beyond that point; for the others, reading
    // the current DEVMODE has to fail.
    const bool reaches_quality = dm.dmSize >= offsetof(DEVMODEW, dmTTOption);
    EXPECT_EQ(m.GetIntegerByID(nullptr, 0, 20, &value), reaches_quality ? S_OK : E_FAIL)
        << c.id << ": the current DEVMODE's dmSize counts too";
    m.SetPublicDevmode(nullptr);
    // The next case needs the full dmSize again, or its first read would fail for the wrong
    // reason.
    dm.dmSize = sizeof dm;
  }
  const DWORD before_quality = offsetof(DEVMODEW, dmPrintQuality);
  // Writes keep the same limits as reads. Each size here stops short of what the ID needs, and the
  // values checked afterwards are those set at the start.
  EXPECT_EQ(m.SetIntegerByID(&dm, before_quality, 14, 300 * 65536), E_FAIL);
  EXPECT_EQ(m.SetIntegerByID(&dm, before_quality, 20, 300), E_FAIL);
  EXPECT_EQ(m.SetIntegerByID(&dm, offsetof(DEVMODEW, dmPaperWidth), 9, 100), E_FAIL);
  EXPECT_EQ(m.SetIntegerByID(&dm, offsetof(DEVMODEW, dmFields), 6, 1), E_FAIL);
  // One character would fit in these two bytes, but the whole 64-byte field has to be inside the
  // call's bytes.
  EXPECT_EQ(m.SetStringByID(&dm, offsetof(DEVMODEW, dmFormName) + 2, 19, "B", 1), E_FAIL);
  EXPECT_EQ(dm.dmPrintQuality, 600);
  EXPECT_EQ(dm.dmPaperLength, 2970);
  EXPECT_EQ(dm.dmFields, 0x80000001u);
  EXPECT_EQ(dm.dmFormName[0], u'A');
}

TEST(DdmAdapters, NumbersKeptAsText) {
  auto setup = DdmSetup::Make(AdapterText());
  EXPECT_EQ(setup->Int(385), 105);
  // 385 counts in tenths and is written with one decimal, so 95 becomes "9.5" and 7 becomes "0.7".
  EXPECT_EQ(setup->SetInt(385, 95), S_OK);
  EXPECT_EQ(setup->Option("FontSetupNotAppFontSize"), "9.5");
  EXPECT_EQ(setup->SetInt(385, 7), S_OK);
  EXPECT_EQ(setup->Option("FontSetupNotAppFontSize"), "0.7");
  EXPECT_EQ(setup->Int(359), 12);
  EXPECT_EQ(setup->SetInt(359, 14), S_OK);
  // The write replaces the whole text, so the "pt" that the read passed over is gone.
  EXPECT_EQ(setup->Option("HFFontSize"), "14");
  EXPECT_EQ(setup->Int(1856), 1500);
  EXPECT_EQ(setup->SetInt(1856, 1259), S_OK);
  EXPECT_EQ(setup->Option("wmScale"), "125");

  // The time is one number with the hour in the high byte and the minute in the low one: 5130 = 20
  // * 256 + 10. ID 451 changes the hour and keeps the minute, so 23 gives 23 * 256 + 10 = 5898.
  EXPECT_EQ(setup->Int(451), 20);
  EXPECT_EQ(setup->Int(452), 10);
  EXPECT_EQ(setup->SetInt(451, 23), S_OK);
  EXPECT_EQ(setup->Option("DelayedPrintTime"), "5898");
  EXPECT_EQ(setup->SetInt(452, 0x1FF), S_OK);  // the minute keeps its low byte
  EXPECT_EQ(setup->Option("DelayedPrintTime"), std::to_string(23 * 256 + 255));

  // A density level is exchanged as a single bit, 1 << (level + 3), moved up by 8 for these IDs.
  // Level -1 gives 4 << 8 = 1024, level 0 gives 8 << 8 = 2048, and 8192 = 32 << 8 is level 2.
  EXPECT_EQ(setup->Int(393), 1024);
  EXPECT_EQ(setup->SetInt(396, 8192), S_OK);
  EXPECT_EQ(setup->Option("MiddleDensity_Magenta"), "2");
  // 3 is none of the known bits, and the write stores level 0 instead of failing.
  EXPECT_EQ(setup->SetInt(396, 3), S_OK);
  EXPECT_EQ(setup->Option("MiddleDensity_Magenta"), "0");
  EXPECT_EQ(setup->Int(396), 8 << 8);
  // ID 394 uses the same seven bits moved up by 16, from 1 << 16 = 65536 to 64 << 16 = 4194304.
  EXPECT_EQ(setup->Values(394), (std::vector<int>{65536, 131072, 262144, 524288, 1048576, 2097152, 4194304}));
  EXPECT_EQ(setup->Int(392), -999999);  // no such feature
}

// The IDs that hold a number of an option text times a scale: every ID with
// the texts it reads and the texts it writes.
TEST(DdmAdapters, ScaledNumbersOfEveryId) {
  struct Read {
    WORD id;
    const char* feature;
    const char* stored;
    int value;
  };
  // The three IDs parse differently. "0x10" is 0 for 359, which stops at the "x", but 16 * 10 =
  // 160 for 1856. A fraction counts for 385, where "-2.25" gives -22, while 1856 drops it before
  // scaling, so "12.9" gives 120.
  const Read reads[] = {
      // Tenths of a point, from a decimal fraction truncated toward 0.
      {385, "FontSetupNotAppFontSize", "10.5", 105},
      {385, "FontSetupNotAppFontSize", "12", 120},
      {385, "FontSetupNotAppFontSize", "-2.25", -22},
      {385, "FontSetupNotAppFontSize", "9.99", 99},
      {385, "FontSetupNotAppFontSize", "abc", 0},
      // A signed decimal integer; what follows the digits is passed over.
      {359, "HFFontSize", "12pt", 12},
      {359, "HFFontSize", "-3", -3},
      {359, "HFFontSize", "0x10", 0},
      {359, "HFFontSize", "7.9", 7},
      {359, "HFFontSize", "abc", 0},
      // Tenths of a percent, from a number text that may be hexadecimal.
      {1856, "wmScale", "150", 1500},
      {1856, "wmScale", "0x10", 160},
      {1856, "wmScale", "-3", -30},
      {1856, "wmScale", "12.9", 120},
      {1856, "wmScale", "abc", 0},
  };
  auto setup = DdmSetup::Make(AdapterText());
  for (const Read& r : reads) {
    SCOPED_TRACE(std::to_string(r.id) + " " + r.stored);
    // Stores the text directly, past the adapters, so that the read is tested without relying on
    // the write.
    setup->Set(r.feature, r.stored);
    EXPECT_EQ(setup->Int(r.id), r.value);
  }
  struct Write {
    WORD id;
    const char* feature;
    int value;
    const char* stored;
  };
  // 1856 divides by 10 and truncates toward 0: 1259 gives "125", 5 gives "0" and -15 gives "-1".
  // What is cut off is lost, so reading back gives 1250, 0 and -10. 385 keeps its last digit as
  // the decimal.
  const Write writes[] = {
      {385, "FontSetupNotAppFontSize", 95, "9.5"},
      {385, "FontSetupNotAppFontSize", 7, "0.7"},
      {385, "FontSetupNotAppFontSize", -15, "-1.5"},
      {385, "FontSetupNotAppFontSize", 1234, "123.4"},
      {385, "FontSetupNotAppFontSize", 0, "0.0"},
      {359, "HFFontSize", 14, "14"},
      {359, "HFFontSize", -5, "-5"},
      {359, "HFFontSize", 0, "0"},
      {1856, "wmScale", 1259, "125"},
      {1856, "wmScale", 5, "0"},
      {1856, "wmScale", -15, "-1"},
      {1856, "wmScale", 1000, "100"},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(std::to_string(w.id) + " " + std::to_string(w.value));
    EXPECT_EQ(setup->SetInt(w.id, w.value), S_OK);
    EXPECT_EQ(setup->Option(w.feature), w.stored);
  }
}

// Without the features: the font size keeps the caller's value with S_OK,
// the other two refuse; every write passes the device model's failure back.
TEST(DdmAdapters, ScaledNumbersWithoutTheirFeatures) {
  auto setup = DdmSetup::Make("*ModelID: 0x7C3\n" + PickFeature("PDLKind", {"PCL", "PS"}));
  // 77 stands for the caller's earlier value; it must survive both the S_OK of 385 and the E_FAIL
  // of the other two. A caller therefore cannot tell from S_OK that 385 was really read.
  int value = 77;
  EXPECT_EQ(setup->m().GetIntegerByID(nullptr, 0, 385, &value), S_OK);
  EXPECT_EQ(value, 77);
  for (WORD id : {359, 1856}) {
    SCOPED_TRACE(id);
    value = 77;
    EXPECT_EQ(setup->m().GetIntegerByID(nullptr, 0, id, &value), E_FAIL);
    EXPECT_EQ(value, 77);
  }
  // Any failure code passes here, since it comes from the device model and not from the adapter.
  for (WORD id : {385, 359, 1856}) EXPECT_TRUE(FAILED(setup->SetInt(id, 10))) << id;
}

TEST(DdmAdapters, VersionsAndModel) {
  auto setup = DdmSetup::Make(AdapterText());
  // The first three parts are packed as 6 << 12 | 12 << 6 | 4 = 24576 + 768 + 4 = 25348. The last
  // part has no "." after it and adds nothing.
  EXPECT_EQ(Qvpf::PackDriverVersion("6.12.4.1"), 25348);
  EXPECT_EQ(Qvpf::PackDriverVersion("1.2"), (1 << 12));  // a part without "." after it counts 0
  EXPECT_EQ(setup->Int(258), 25348);
  // Writes to the version report success and change nothing, as the next read shows.
  EXPECT_EQ(setup->SetInt(258, 1), S_OK);
  EXPECT_EQ(setup->Int(258), 25348);
  for (WORD id : {257, 8204, 1793}) EXPECT_EQ(setup->Int(id), 25348) << id;
  EXPECT_EQ(setup->Int(5137), 0x7C3);
  EXPECT_EQ(setup->Int(5126), 516);
  EXPECT_EQ(setup->Int(5153), 0);  // PCL
  // Without a printer the driver name cannot be read.
  const WCHAR* text = nullptr;
  EXPECT_EQ(setup->m().GetStringByID(nullptr, 0, 259, &text), E_FAIL);
  // As with the version, a write of the driver name is accepted, even where a read fails.
  EXPECT_EQ(setup->m().SetStringByID(nullptr, 0, 259, "x", 1), S_OK);
}

TEST(DdmAdapters, TablesWithGuardedWrites) {
  auto setup = DdmSetup::Make(AdapterText());
  setup->Set("WatermarkOptions", "Transparency");
  // ID 1287 shows one option as 1 and the other two as 0. Because two options share the 0, a write
  // has to look at the current value first, or it would turn "Background" into "Foreground".
  EXPECT_EQ(setup->Int(1287), 1);
  EXPECT_EQ(setup->SetInt(1287, 0), S_OK);
  EXPECT_EQ(setup->Option("WatermarkOptions"), "Foreground");
  setup->Set("WatermarkOptions", "Background");
  EXPECT_EQ(setup->Int(1287), 0);
  EXPECT_EQ(setup->SetInt(1287, 0), S_OK);  // reads 0 already: nothing
  EXPECT_EQ(setup->Option("WatermarkOptions"), "Background");
  EXPECT_EQ(setup->Values(1338), (std::vector<int>{0, 1}));

  // IDs 5203 and 5186 share one feature. Writing 1 to 5203 leaves "UseTool" alone, since
  // accounting is already on, and writing 0 to 5186 steps from "UseTool" back to "Standard" but
  // does not turn "None" into "Standard".
  setup->Set("AccountingSystem", "UseTool");
  EXPECT_EQ(setup->SetInt(5203, 1), S_OK);
  EXPECT_EQ(setup->Option("AccountingSystem"), "UseTool");
  EXPECT_EQ(setup->SetInt(5186, 0), S_OK);
  EXPECT_EQ(setup->Option("AccountingSystem"), "Standard");
  setup->Set("AccountingSystem", "None");
  EXPECT_EQ(setup->SetInt(5186, 0), S_OK);
  EXPECT_EQ(setup->Option("AccountingSystem"), "None");
  EXPECT_EQ(setup->SetInt(5203, 2), E_FAIL);

  // 1304 switches the profile on and off, and 1305 chooses between "Monitor" and "FileName" while
  // it is on. The order matters, as each write starts from the option the one before it left.
  EXPECT_EQ(setup->SetInt(1304, 1), S_OK);
  EXPECT_EQ(setup->Option("ProfileInputImage"), "FileName");
  EXPECT_EQ(setup->SetInt(1305, 1), S_OK);
  EXPECT_EQ(setup->Option("ProfileInputImage"), "Monitor");
  EXPECT_EQ(setup->SetInt(1305, 0), S_OK);
  EXPECT_EQ(setup->Option("ProfileInputImage"), "FileName");
  EXPECT_EQ(setup->SetInt(1304, 0), S_OK);
  EXPECT_EQ(setup->Option("ProfileInputImage"), "None");
}

TEST(DdmAdapters, WatermarkBackgroundNeedsItsOption) {
  // With no "Background" in the list, a write of 1 to 1338 still returns S_OK but leaves the
  // option as it was.
  auto setup = DdmSetup::Make(PickFeature("WatermarkOptions", {"Foreground", "Transparency"}));
  EXPECT_EQ(setup->SetInt(1338, 1), S_OK);
  EXPECT_EQ(setup->Option("WatermarkOptions"), "Foreground");
}

TEST(DdmAdapters, TextsAndPasswords) {
  auto setup = DdmSetup::Make(AdapterText());
  Qvpf::CDeviceModelMgrDdm& m = setup->m();
  const WCHAR* text = nullptr;
  // 8209 and 8213 read the same stored address, and its form decides which of them shows it: the
  // dotted one appears under 8209, the one with colons under 8213, and the other ID reads empty.
  ASSERT_EQ(m.GetStringByID(nullptr, 0, 8209, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"10.0.0.5");
  ASSERT_EQ(m.GetStringByID(nullptr, 0, 8213, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"");
  // An empty text for the form not in use must not wipe the stored address.
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 8213, "", 0), S_OK);
  EXPECT_EQ(setup->Option("NetworkAddress"), "10.0.0.5");
  // The written text decides the form, not the ID: an address with colons written through 8209 is
  // then read through 8213.
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 8209, "fe80::1", 7), S_OK);
  ASSERT_EQ(m.GetStringByID(nullptr, 0, 8209, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"");
  ASSERT_EQ(m.GetStringByID(nullptr, 0, 8213, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"fe80::1");
  int kind = 0;
  EXPECT_EQ(m.GetDataTypeByID(8209, &kind), 42);

  EXPECT_EQ(m.GetDataTypeByID(435, &kind), 5);
  // The limit is 5 characters; a longer number is refused whole, not shortened.
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 435, "123456", 6), E_FAIL);
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 435, "12345", 5), S_OK);
  EXPECT_EQ(setup->Option("MailboxNumber"), "12345");

  // The exchange form of 8 bytes takes 12 characters and a terminator.
  EXPECT_EQ(m.GetDataTypeByID(1858, &kind), 13);
  EXPECT_EQ(kind, Qvpf::kDdmKindString);
  std::string feature;
  int type = 0;
  unsigned bytes = 0;
  ASSERT_TRUE(m.FindAdapter(1858)->GetValueInfo(1858, feature, &type, &bytes));
  // Base64 turns 8 bytes into 3 groups of 4 characters; with the terminator that is 13 characters
  // of 2 bytes, 26 in all. The plain form of ID 29185 needs 8 + 1 = 9 characters, or 18 bytes.
  EXPECT_EQ(bytes, 26u);
  ASSERT_TRUE(m.FindAdapter(29185)->GetValueInfo(29185, feature, &type, &bytes));
  EXPECT_EQ(bytes, 18u);
  EXPECT_EQ(m.GetDataTypeByID(29185, &kind), 9);
  // No "*MaxLength:": no room.
  EXPECT_EQ(m.GetDataTypeByID(5160, &kind), 0);

  ASSERT_EQ(m.GetStringByID(nullptr, 0, 1858, &text), S_OK);
  const std::u16string exchanged = text;
  // Base64 text is ASCII, so narrowing the characters one by one loses nothing before it is
  // decoded.
  EXPECT_EQ(Qvpf::DecodeBase64AndUnscramble(std::string(exchanged.begin(), exchanged.end())), "secret");
  // The write decodes before it stores, so the feature holds the plain passcode and not the
  // exchanged text.
  const std::string encoded = Qvpf::ScrambleAndEncodeBase64("pass99");
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 5159, encoded.c_str(), static_cast<DWORD>(encoded.size())), S_OK);
  EXPECT_EQ(setup->Option("SecurePrintPasscode"), "pass99");
  // The plain form writes and always reads empty.
  ASSERT_EQ(m.GetStringByID(nullptr, 0, 29186, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"");
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 29186, "abc", 3), S_OK);
  EXPECT_EQ(setup->Option("SecurePrintPasscode"), "abc");
  // An empty write is ignored. As this ID reads empty, a caller that writes back what it read
  // would otherwise erase the passcode.
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 29186, "", 0), S_OK);
  EXPECT_EQ(setup->Option("SecurePrintPasscode"), "abc");
}

TEST(DdmAdapters, ColourAndImageKeywords) {
  auto setup = DdmSetup::Make(AdapterText());
  // pfsst_TonerSave "On": graded levels.
  EXPECT_EQ(setup->Int(1320), 0);
  // 1320 is an on/off view of the graded levels. Switching on from "Off" picks "Lighter", but a
  // level that is already on, such as "Lightest", is kept.
  EXPECT_EQ(setup->SetInt(1320, 1), S_OK);
  EXPECT_EQ(setup->Option("TonerSave"), "Lighter");
  setup->Set("TonerSave", "Lightest");
  EXPECT_EQ(setup->SetInt(1320, 1), S_OK);
  EXPECT_EQ(setup->Option("TonerSave"), "Lightest");
  // 29199 gives the level itself, with 1 for "Light" and 3 for "Lightest".
  EXPECT_EQ(setup->Int(29199), 3);
  EXPECT_EQ(setup->SetInt(29199, 1), S_OK);
  EXPECT_EQ(setup->Option("TonerSave"), "Light");
  setup->Set("pfsst_TonerSave", "Off");
  EXPECT_EQ(setup->SetInt(29199, 3), S_OK);  // a plain switch: nothing
  EXPECT_EQ(setup->Option("TonerSave"), "Light");
  // Switching off first makes the following 1 a real change; with "pfsst_TonerSave" Off it selects
  // the plain "On", which 29199 reports as level 2.
  EXPECT_EQ(setup->SetInt(1320, 0), S_OK);
  EXPECT_EQ(setup->SetInt(1320, 1), S_OK);
  EXPECT_EQ(setup->Option("TonerSave"), "On");
  EXPECT_EQ(setup->Int(29199), 2);

  EXPECT_EQ(setup->Int(5199), 0);  // "BiDirectionalCommunication" Off
  // "pfsst_FeatureSet" decides which feature stands behind 5199. With "MN" it is
  // "BiDirectionalCommunication"; after this change it is "GetTrayInfomation", which is On and so
  // reads 1.
  setup->Set("pfsst_FeatureSet", "XX");
  EXPECT_EQ(setup->Int(5199), 1);
  EXPECT_EQ(setup->SetInt(5199, 0), S_OK);
  EXPECT_EQ(setup->Option("GetTrayInfomation"), "Off");
  EXPECT_EQ(setup->SetInt(5199, 2), E_FAIL);

  EXPECT_EQ(setup->Int(287), 1);
  EXPECT_EQ(setup->SetInt(287, 2), S_OK);
  EXPECT_EQ(setup->Option("ProColorTemperature"), "9300K");
  // "Other" has no number, so the read gives no value, and 3 is refused because no option belongs
  // to it.
  setup->Set("ProColorTemperature", "Other");
  EXPECT_EQ(setup->Int(287), -999999);
  EXPECT_EQ(setup->SetInt(287, 3), E_FAIL);
  EXPECT_EQ(setup->Int(288), -999999);  // no gamma feature
  // The list of values is fixed and is given even when the feature is not there.
  EXPECT_EQ(setup->Values(288), (std::vector<int>{0, 1, 2, 3, 4}));

  // Family 0x7C0 is listed: the sense is inverted.
  EXPECT_EQ(setup->Int(1366), 0);
  EXPECT_EQ(setup->SetInt(1366, 0), S_OK);
  EXPECT_EQ(setup->Option("GradationCorrection"), "On");
  EXPECT_EQ(setup->SetInt(1366, 1), S_OK);
  EXPECT_EQ(setup->Option("GradationCorrection"), "Off");

  EXPECT_EQ(setup->Int(334), 0);
  EXPECT_EQ(setup->SetInt(334, 3), S_OK);
  EXPECT_EQ(setup->Option("JobType"), "SaveToMailBox");
  // 334 and 336 divide "JobType" between them: 336 tells whether it is "Form", and 334 numbers the
  // other jobs, reading 0 while "Form" is selected.
  EXPECT_EQ(setup->Int(336), 0);
  EXPECT_EQ(setup->SetInt(336, 1), S_OK);
  EXPECT_EQ(setup->Option("JobType"), "Form");
  EXPECT_EQ(setup->Int(334), 0);
  EXPECT_EQ(setup->Int(336), 1);
  // Writing 0 to 336 does not leave "Form", as there is no earlier job to return to; a write to
  // 334 is what selects another job.
  EXPECT_EQ(setup->SetInt(336, 0), S_OK);
  EXPECT_EQ(setup->Option("JobType"), "Form");
  EXPECT_EQ(setup->SetInt(334, 6), E_FAIL);
  EXPECT_EQ(setup->Values(334), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(DdmAdapters, PdlKindDecidesTheAdapters) {
  auto plw = DdmSetup::Make(AdapterText("PLW"));
  EXPECT_EQ(plw->Int(5153), 1);
  // 293 combines two features in one number: 3 stands for "Expert" together with "ICMAdjustment",
  // and a write sets both.
  EXPECT_EQ(plw->Int(293), 2);
  EXPECT_EQ(plw->SetInt(293, 3), S_OK);
  EXPECT_EQ(plw->Option("GraphicsMode"), "Expert");
  EXPECT_EQ(plw->Option("ImageAdjustmentMode"), "ICMAdjustment");
  EXPECT_EQ(plw->Int(293), 3);
  // 9 is outside the list of 1 to 4, yet the write succeeds and falls back to "General".
  EXPECT_EQ(plw->SetInt(293, 9), S_OK);
  EXPECT_EQ(plw->Option("GraphicsMode"), "General");
  EXPECT_EQ(plw->Values(293), (std::vector<int>{1, 2, 3, 4}));

  auto ps = DdmSetup::Make(AdapterText(
      "PS", PickFeature("pfsst_ImagerType", {"Mono", "Color"}) + PickFeature("NegativeImage", {"False", "True"})));
  // These IDs must have no adapter at all under "PS". Several of them work in the tests above,
  // where the same features are present, so "PDLKind" alone makes the difference.
  for (WORD id : {273, 334, 336, 359, 385, 1304, 1305, 1366, 4355, 5126, 5153, 293})
    EXPECT_EQ(ps->m().FindAdapter(id), nullptr) << id;
  // Colour temperature follows "PDLKind": PS uses the RGB feature.
  EXPECT_EQ(ps->Int(287), 2);
  EXPECT_EQ(ps->SetInt(29215, 1), S_OK);
  EXPECT_EQ(ps->Option("NegativeImage"), "True");
  EXPECT_EQ(ps->Int(29215), 1);
}

TEST(DdmAdapters, DescriptionMappingWinsOverAFixedAdapter) {
  auto setup = DdmSetup::Make(AdapterText() +
                              qvtest::MappedFeature("MyTemperature", {"*DdmMap: 287"}, {{"Warm", "7"}, {"Cold", "8"}}));
  // 7 comes from the mapped "Warm"; the fixed adapter would give 1 for 6500K.
  EXPECT_EQ(setup->Int(287), 7);
  EXPECT_EQ(setup->SetInt(287, 8), S_OK);
  EXPECT_EQ(setup->Option("MyTemperature"), "Cold");
  EXPECT_EQ(setup->Option("ProColorTemperature"), "6500K");
  std::vector<WORD> ids;
  setup->m().GetAllIDs(ids);
  // The fixed adapter stays in the list behind the mapped one, so code that walks all IDs can meet
  // the same ID twice.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 287), 2);
  EXPECT_EQ(ids.front(), 287);
}

TEST(DdmAdapters, AdjustObjectAsksItsGroups) {
  std::string text =
      AdapterText() + qvtest::MappedFeature("AdjustPerObject", {"*DdmMap: 1314"}, {{"Off", "0"}, {"On", "1"}});
  // Gives each of the twelve IDs from 274 to 285 its own Off/On feature, so that the groups behind
  // 273 can be switched one at a time.
  for (int id = 274; id <= 285; ++id)
    text += qvtest::MappedFeature("Adjust" + std::to_string(id), {"*DdmMap: " + std::to_string(id)},
                                  {{"Off", "0"}, {"On", "1"}});
  auto setup = DdmSetup::Make(text);
  EXPECT_EQ(setup->Int(273), 0);
  // While 1314 is 0 the adjustment is common to all objects, so a change through 282 sets all
  // three bits: 1 + 2 + 4 = 7.
  EXPECT_EQ(setup->SetInt(282, 1), S_OK);
  EXPECT_EQ(setup->Int(273), 7);
  // 282 is still 1 here. The drop to 0 shows that it no longer counts once 1314 asks for separate
  // objects.
  EXPECT_EQ(setup->SetInt(1314, 1), S_OK);
  EXPECT_EQ(setup->Int(273), 0);
  EXPECT_EQ(setup->SetInt(280, 1), S_OK);
  EXPECT_EQ(setup->SetInt(277, 1), S_OK);
  // 280 and 277 belong to different objects, and together they give the bits 2 + 4 = 6.
  EXPECT_EQ(setup->Int(273), 6);
  EXPECT_EQ(setup->SetInt(273, 1), S_OK);  // read-only
  EXPECT_EQ(setup->Values(273), (std::vector<int>{0, 1, 2}));
}

}  // namespace
