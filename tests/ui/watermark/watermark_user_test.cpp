// The user watermarks in the registry.
#include "ui/watermark/watermark_user.h"

#include <gtest/gtest.h>

#include "common/user_registry.h"
#include "settings/data_mgr.h"
#include "ui/watermark/watermark_fixture.h"

namespace {

using Qvpf::CCurrentUserRegAccess;
using Qvpf::CWaterMarkUserDef;

// Runs the user watermark store against a registry key of its own and checks both the settings it
// returns and the subkeys it leaves behind. The fixture pairs a settings model with a store; tests
// set values in the model, save them under a name, then load, list or remove entries. The raw
// registry is read beside the store's own answers, because the numbering in "Order" has to stay
// gapless on disk as well as in the listing.
const std::u16string kStore = u"Software\\QV\\Watermark Test\\WaterMark";

std::string More(int slots) {
  // With no slots the "Watermark" feature is left out altogether instead of being added empty;
  // that is the case in which the store reports no limit.
  std::vector<std::string> options;
  for (int i = 1; i <= slots; ++i) options.push_back("Slot" + std::to_string(i));
  return qvtest::WatermarkPickFeature("PDLKind", {"PCL", "PS"}) +
         qvtest::WatermarkPickFeature("WatermarkOptions", {"Transparency", "Background"}) +
         (slots > 0 ? qvtest::WatermarkPickFeature("Watermark", options) : std::string());
}

class UserWatermarks : public ::testing::Test {
 protected:
  void Make(int slots) {
    // data_ points into settings_, so it must be set again whenever settings_ is replaced; the old
    // pointer dies with the old settings.
    settings_ = std::make_unique<qvtest::WatermarkSettings>(qvtest::WatermarkManager({}, More(slots)));
    data_ = &settings_->data;
    store_ = std::make_unique<CWaterMarkUserDef>(kStore);
  }
  void SetUp() override { Make(6); }
  void Set(const char* feature, const std::string& value) { ASSERT_TRUE(settings_->Set(feature, value)) << feature; }
  std::string Get(const char* feature) { return settings_->Get(feature); }
  DWORD Order(const std::u16string& hex) {
    // No test expects 99, so a read that leaves the variable alone cannot pass for a valid
    // position such as 0.
    DWORD order = 99;
    CCurrentUserRegAccess(kStore + u"\\" + hex).ReadDword(u"Order", order);
    return order;
  }
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    EXPECT_EQ(store_->Enumerate(names), S_OK);
    return names;
  }
  std::unique_ptr<qvtest::WatermarkSettings> settings_;
  Qvpf::CDataMgr* data_ = nullptr;
  std::unique_ptr<CWaterMarkUserDef> store_;
};

TEST_F(UserWatermarks, ANameIsItsSubkeyInHexAndValuesRoundTrip) {
  Set("wmText", "mine");
  Set("wmAngle", "-30");
  Set("wmType", "Bitmap");
  ASSERT_EQ(store_->Save(data_, u"abc"), S_OK);
  // Each character becomes four hex digits: a, b, c are 0061, 0062, 0063.
  CCurrentUserRegAccess subkey(kStore + u"\\006100620063");
  std::u16string text;
  ASSERT_TRUE(subkey.ReadString(u"wmText", text));
  EXPECT_EQ(text, u"mine");
  DWORD angle = 0;
  ASSERT_TRUE(subkey.ReadDword(u"wmAngle", angle));
  // A negative angle is stored in two's complement: 2^32 - 30 = 0xFFFFFFE2.
  EXPECT_EQ(angle, 0xFFFFFFE2u);
  EXPECT_EQ(Order(u"006100620063"), 0u);

  // Moves the model away from the saved values, so the checks below pass only if Load writes them
  // back. It also resets "wmID" from 3 to 0.
  Set("wmID", "3");
  Set("wmAngle", "10");
  Set("wmText", "other");
  ASSERT_EQ(store_->Load(data_, u"abc"), S_OK);
  EXPECT_EQ(Get("wmAngle"), "-30");
  EXPECT_EQ(Get("wmText"), "mine");
  EXPECT_EQ(Get("wmName"), "abc");
  EXPECT_EQ(Get("wmID"), "0");
  EXPECT_FALSE(store_->IsChanged(data_));
  Set("wmAngle", "11");
  EXPECT_TRUE(store_->IsChanged(data_));
  EXPECT_EQ(store_->Load(data_, u"nope"), E_FAIL);
}

TEST_F(UserWatermarks, TheLimitIsOneLessThanTheSlots) {
  for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) ASSERT_EQ(store_->Save(data_, name), S_OK);
  // Six slots allow five entries, so a sixth name fails, while saving "c" again replaces an entry
  // and is still accepted at the limit.
  EXPECT_EQ(store_->Save(data_, u"f"), E_FAIL);
  EXPECT_EQ(store_->Save(data_, u"c"), S_OK);
  EXPECT_EQ(store_->GetCount(), 5u);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
  // Without slots there is no limit.
  Make(0);
  EXPECT_EQ(store_->GetMaxCount(data_), 0xFFFFFFFFu);
  EXPECT_EQ(store_->Save(data_, u"f"), S_OK);
}

TEST_F(UserWatermarks, ListingFollowsOrderAndRepairsIt) {
  for (const char16_t* name : {u"a", u"b", u"c"}) ASSERT_EQ(store_->Save(data_, name), S_OK);
  // a 0, b 2, c 1.
  CCurrentUserRegAccess(kStore + u"\\0062").WriteDword(u"Order", 2);
  CCurrentUserRegAccess(kStore + u"\\0063").WriteDword(u"Order", 1);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"c", u"b"}));
  // 0 repeats a's position and 7 lies outside 0 to 2. Either one discards the whole numbering:
  // with b at 7 and c at 2 a plain sort would give a, c, b, yet the list returns to a, b, c.
  for (DWORD bad : {0u, 7u}) {
    CCurrentUserRegAccess(kStore + u"\\0062").WriteDword(u"Order", bad);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"b", u"c"})) << bad;
    // Listing also writes the repaired positions back to the registry.
    EXPECT_EQ(Order(u"0062"), 1u);
    EXPECT_EQ(Order(u"0063"), 2u);
  }
  // A key made elsewhere whose name is no hexadecimal text is not listed.
  CCurrentUserRegAccess(kStore + u"\\zz").WriteDword(u"Order", 0);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST_F(UserWatermarks, RemovingClosesTheGap) {
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) ASSERT_EQ(store_->Save(data_, name), S_OK);
  ASSERT_EQ(store_->Remove(u"b"), S_OK);
  // c moves from 2 to 1 and d from 3 to 2.
  EXPECT_EQ(Order(u"0063"), 1u);
  EXPECT_EQ(Order(u"0064"), 2u);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"c", u"d"}));
  EXPECT_EQ(store_->Remove(u"b"), E_FAIL);
  ASSERT_EQ(store_->DeleteAll(), S_OK);
  EXPECT_EQ(store_->GetCount(), 0u);
  EXPECT_FALSE(CCurrentUserRegAccess(kStore).KeyExists());
  // Deleting a store whose key is already gone counts as success, unlike removing a single missing
  // name.
  EXPECT_EQ(store_->DeleteAll(), S_OK);
}

TEST_F(UserWatermarks, ABitmapOverATextOnPostScriptLeavesTransparency) {
  Set("wmType", "Bitmap");
  ASSERT_EQ(store_->Save(data_, u"pic"), S_OK);
  Set("PDLKind", "PS");
  Set("WatermarkOptions", "Transparency");
  Set("wmType", "Bitmap");
  // The type in the model before the load decides: bitmap over bitmap keeps the option, bitmap
  // over text switches it to "Background". The load itself sets the type to bitmap, hence the new
  // "Text" before the second one.
  ASSERT_EQ(store_->Load(data_, u"pic"), S_OK);
  EXPECT_EQ(Get("WatermarkOptions"), "Transparency");
  Set("wmType", "Text");
  ASSERT_EQ(store_->Load(data_, u"pic"), S_OK);
  EXPECT_EQ(Get("WatermarkOptions"), "Background");
}

TEST_F(UserWatermarks, BadNamesFail) {
  // At four hex digits a character, 64 characters need a 256-digit subkey name and 63 need 252;
  // Windows allows 255.
  EXPECT_EQ(store_->Save(data_, std::u16string(64, u'x')), E_FAIL);
  EXPECT_EQ(store_->GetCount(), 0u);
  EXPECT_EQ(store_->Save(data_, std::u16string(63, u'x')), S_OK);
  Set("wmName", "");
  EXPECT_EQ(store_->SyncCurrent(data_, false), E_FAIL);
  EXPECT_EQ(store_->GetCount(), 1u);
}

TEST(UserWatermarkStore, WithoutADriverKeyTheUndefinedKeyServes) {
  Qvpf::CDataMgr data;
  EXPECT_EQ(Qvpf::GetUserWatermarkStore(&data)->KeyPath(), u"Software\\Undefined\\Print Driver Data\\WaterMark");
}

}  // namespace
