// The job-accounting portal: its keys, and the two printer-data values it
// saves and loads.
#include "settings/device_portal.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/store_test_util.h"

namespace {

using Qvpf::CDevicePortal;

std::u16string ValueOf(const CDevicePortal& portal, const std::u16string& keyword) {
  std::u16string value;
  return portal.GetValue(keyword, value) ? value : u"<none>";
}

// Builds the REG_MULTI_SZ bytes by hand, so a test can store items that a save would not write,
// such as a bare u"Flags". Each character gives two bytes, each item a two-byte end, and the list
// one more: {u"Flags=0"} is 14 + 2 + 2 = 18 bytes.
void SetInfo(const std::vector<std::u16string>& items) {
  std::vector<BYTE> bytes;
  for (const auto& item : items) {
    // Low byte first, the UTF-16LE order of registry strings, whatever the byte order of the host.
    for (char16_t c : item) bytes.insert(bytes.end(), {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8)});
    bytes.insert(bytes.end(), {0, 0});
  }
  bytes.insert(bytes.end(), {0, 0});
  ASSERT_TRUE(plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData", u"OEMJobAccountInfo",
                                            REG_MULTI_SZ, bytes));
}

// An ASSERT in these helpers leaves only the helper, not the calling test.
void SetMode(DWORD mode) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &mode, 4);
  ASSERT_TRUE(plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData", u"OEMJobAccountMode",
                                            REG_DWORD, bytes));
}

TEST(DevicePortal, OnlyItsKeysAreKept) {
  CDevicePortal portal;
  // A refused key must also leave no value behind, which the next check asks for.
  EXPECT_FALSE(portal.SetValue(u"PaperSize", u"A4"));
  EXPECT_EQ(ValueOf(portal, u"PaperSize"), u"<none>");
  EXPECT_EQ(ValueOf(portal, u"AccountMode"), u"<none>");
  EXPECT_TRUE(portal.SetValue(u"AccountMode", u"User"));
  // A second SetValue replaces the text and still answers true.
  EXPECT_TRUE(portal.SetValue(u"AccountMode", u"Administrator"));
  EXPECT_EQ(ValueOf(portal, u"AccountMode"), u"Administrator");
  for (const char16_t* key :
       {u"SpecifyJobOwnerName_Admin", u"AccountPopup_Admin", u"DisplayPreviousAccountSettings_Admin",
        u"HideJobOwnerName_Admin", u"HideAccountID_Admin", u"JobOwnerName_Admin", u"AccountID_Admin",
        u"JobOwnerNamePassword_Admin", u"BillingID_Admin", u"BillingIDPassword_Admin"}) {
    EXPECT_TRUE(CDevicePortal::IsPortalKey(key)) << plat::ToUtf8(key);
  }
  // Keys are compared with case, and the "_Admin" ending is part of the key.
  EXPECT_FALSE(CDevicePortal::IsPortalKey(u"accountmode"));
  EXPECT_FALSE(CDevicePortal::IsPortalKey(u"JobOwnerName"));
}

// The rows give the bits: EnterName is 1, AccountPopup On 2, HideJobOwnerName True 8,
// HideAccountID True 16. The first row is thus 2 + 16 = 18 and the last 1 + 8 = 9. Only User
// stores mode 1; Administrator and an unset mode both store 0. The items come in a fixed order,
// not in that of the SetValue calls: BillingIDPassword_Admin is set before the other texts, yet
// ChargePassword is last. An empty text still gives an item, "AccountId=", while an unset key
// gives none.
TEST(DevicePortal, SavePacksTheSwitchesIntoFlagsAndTheTextsIntoItems) {
  qvtest::TestPrinter printer;
  struct Case {
    std::vector<std::pair<std::u16string, std::u16string>> values;
    DWORD mode;
    std::vector<std::u16string> items;
  } cases[] = {
      {{{u"AccountMode", u"User"},
        {u"AccountPopup_Admin", u"On"},
        {u"HideAccountID_Admin", u"True"},
        {u"SpecifyJobOwnerName_Admin", u"LoginName"},
        {u"DisplayPreviousAccountSettings_Admin", u"False"},
        {u"HideJobOwnerName_Admin", u"False"},
        {u"JobOwnerName_Admin", u"U123"}},
       1,
       {u"Flags=18", u"UserId=U123"}},
      {{}, 0, {u"Flags=0"}},
      {{{u"AccountMode", u"Administrator"},
        {u"SpecifyJobOwnerName_Admin", u"EnterName"},
        {u"HideJobOwnerName_Admin", u"True"},
        {u"BillingIDPassword_Admin", u"a=b"},
        {u"AccountID_Admin", u""},
        {u"JobOwnerNamePassword_Admin", u"pw"},
        {u"BillingID_Admin", u"B7"}},
       0,
       {u"Flags=9", u"AccountId=", u"Password=pw", u"ChargeUserId=B7", u"ChargePassword=a=b"}},
  };
  for (const Case& c : cases) {
    // The portal is new for each row but the printer is shared, so the second row's lone "Flags=0"
    // also shows that a save replaces the items of the row before.
    CDevicePortal portal;
    for (const auto& [key, value] : c.values) ASSERT_TRUE(portal.SetValue(key, value));
    ASSERT_TRUE(portal.SaveToPrinterData(printer.get()));
    auto mode = qvtest::PrinterValue(u"PrinterDriverData", u"OEMJobAccountMode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(mode->AsDword(), c.mode);
    auto info = qvtest::PrinterValue(u"PrinterDriverData", u"OEMJobAccountInfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(info->AsMultiString(), c.items);
  }
}

TEST(DevicePortal, LoadSetsTheSwitchesFromFlagsAndTakesKnownItems) {
  qvtest::TestPrinter printer;
  CDevicePortal portal;
  // "kept" is no text a load would give a switch, so it shows whether the load touched the value.
  ASSERT_TRUE(portal.SetValue(u"HideJobOwnerName_Admin", u"kept"));
  ASSERT_TRUE(portal.SetValue(u"AccountID_Admin", u"kept"));
  // Nothing stored: nothing changes, and the answer is true all the same.
  ASSERT_TRUE(portal.LoadFromPrinterData(printer.get()));
  EXPECT_EQ(ValueOf(portal, u"HideJobOwnerName_Admin"), u"kept");
  EXPECT_EQ(ValueOf(portal, u"AccountMode"), u"<none>");

  // Mode 2 loads as Administrator although a save writes 0 for it; mode 1 loads as User.
  SetMode(2);
  // Names count with their case, an item without "=" is passed over, and a value runs from the
  // first "=" to the end, so "UserId=a=b" gives "a=b". The last Flags is 3 = 1 + 2: EnterName and
  // popup On, with both hide switches False.
  SetInfo({u"userid=x", u"Flags", u"Flags=7", u"UserId=a=b", u"Other=1", u"Flags=3"});
  ASSERT_TRUE(portal.LoadFromPrinterData(printer.get()));
  EXPECT_EQ(ValueOf(portal, u"AccountMode"), u"Administrator");
  struct Case {
    const char16_t* keyword;
    const char16_t* value;
  } cases[] = {
      {u"SpecifyJobOwnerName_Admin", u"EnterName"},
      {u"AccountPopup_Admin", u"On"},
      {u"DisplayPreviousAccountSettings_Admin", u"False"},
      {u"HideJobOwnerName_Admin", u"False"},
      {u"HideAccountID_Admin", u"False"},
      {u"JobOwnerName_Admin", u"a=b"},
      {u"AccountID_Admin", u"kept"},  // a load never removes a value
  };
  for (const Case& c : cases) EXPECT_EQ(ValueOf(portal, c.keyword), c.value) << plat::ToUtf8(c.keyword);

  SetMode(1);
  // Clear bits are written as values too: Flags=0 turns EnterName into LoginName and On into Off.
  SetInfo({u"Flags=0", u"ChargeUserId=C1"});
  ASSERT_TRUE(portal.LoadFromPrinterData(printer.get()));
  EXPECT_EQ(ValueOf(portal, u"AccountMode"), u"User");
  EXPECT_EQ(ValueOf(portal, u"SpecifyJobOwnerName_Admin"), u"LoginName");
  EXPECT_EQ(ValueOf(portal, u"AccountPopup_Admin"), u"Off");
  EXPECT_EQ(ValueOf(portal, u"BillingID_Admin"), u"C1");
  // Items without Flags keep the switches.
  SetInfo({u"Flags=x", u"AccountId=9"});
  ASSERT_TRUE(portal.LoadFromPrinterData(printer.get()));
  EXPECT_EQ(ValueOf(portal, u"AccountPopup_Admin"), u"Off");  // "x" reads as 0
  SetInfo({u"AccountId=10"});
  // Set to On by hand, because the load before left Off and a switch reset by mistake would not
  // show.
  ASSERT_TRUE(portal.SetValue(u"AccountPopup_Admin", u"On"));
  ASSERT_TRUE(portal.LoadFromPrinterData(printer.get()));
  EXPECT_EQ(ValueOf(portal, u"AccountPopup_Admin"), u"On");
  EXPECT_EQ(ValueOf(portal, u"AccountID_Admin"), u"10");
}

TEST(DevicePortal, AFailedModeWriteStopsTheSave) {
  CDevicePortal portal;
  // A null handle makes the save answer false, whereas a load that finds nothing stored answers
  // true.
  EXPECT_FALSE(portal.SaveToPrinterData(nullptr));
}

}  // namespace
