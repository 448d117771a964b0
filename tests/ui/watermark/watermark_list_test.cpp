// The watermark list over the predefined and the user watermarks.
#include "ui/watermark/watermark_list.h"

#include <gtest/gtest.h>

#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/watermark/watermark_fixture.h"
#include "ui/watermark/watermark_predef.h"
#include "ui/watermark/watermark_user.h"

namespace {

using Qvpf::CWaterMarkList;

// Identifiers 1, 3 and 4 leave a gap at 2, so a lookup by identifier cannot pass by using the
// position in the list.
const std::vector<std::string> kThree = {"Confidential|*ID: 1|*Name: \"Confidential\"|*Text: \"SECRET\"",
                                         "Reference|*ID: 3|*Name: \"Reference\"|*Text: \"REF\"",
                                         "Express|*ID: 4|*Name: \"Express\"|*Text: \"FAST\""};

// The tests expect to start without user watermarks: the counts below begin at the 3 predefined
// entries and reach the capacity of 8 after five additions.
class WatermarkList : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = std::make_unique<qvtest::WatermarkSettings>(
        qvtest::WatermarkManager(kThree, qvtest::WatermarkPickFeature("Watermark", {"1", "2", "3", "4", "5", "6"})));
    data_ = &settings_->data;
    list_ = CWaterMarkList::GetInstance(data_);
  }
  // ASSERT_TRUE leaves this helper alone, not the calling test, so a refused value is reported and
  // the test runs on.
  void Set(const char* feature, const std::string& value) { ASSERT_TRUE(settings_->Set(feature, value)) << feature; }
  std::string Get(const char* feature) { return settings_->Get(feature); }
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    EXPECT_EQ(list_->GetNames(names), S_OK);
    return names;
  }
  // Owns the data that data_ points into; data_ and list_ are plain pointers and are not freed
  // here.
  std::unique_ptr<qvtest::WatermarkSettings> settings_;
  Qvpf::CDataMgr* data_ = nullptr;
  CWaterMarkList* list_ = nullptr;
};

TEST_F(WatermarkList, CapacityCountAndDisplayOrder) {
  EXPECT_EQ(list_->GetMaxCount(data_), 8u);
  // "Reference" is also a predefined name, and Add still takes it as a user watermark with
  // identifier 0.
  for (const char16_t* name : {u"a", u"Reference", u"b", u"c", u"d"}) ASSERT_EQ(list_->Add(data_, name, 0), S_OK);
  EXPECT_EQ(list_->GetCount(), 8u);
  EXPECT_EQ(list_->Add(data_, u"e", 0), E_FAIL);
  // Eight entries give seven names: the user's "Reference" shares the predefined one's place, and
  // the other user names follow in the order they were added.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Confidential", u"Reference", u"Express", u"a", u"b", u"c", u"d"}));
  // A user name is enough even with the unknown identifier 7, and a predefined identifier is
  // enough even with an unknown name. "Express" with 0 is neither, because predefined entries are
  // matched by identifier here.
  EXPECT_TRUE(list_->Contains(u"a", 7));
  EXPECT_TRUE(list_->Contains(u"x", 3));
  EXPECT_FALSE(list_->Contains(u"Express", 0));
  EXPECT_EQ(list_->Add(data_, u"z", 1), E_FAIL);
  EXPECT_EQ(list_->Remove(data_, u"Express"), E_FAIL);
}

TEST_F(WatermarkList, SelectingAppliesOrLoadsOrResets) {
  ASSERT_EQ(list_->Select(data_, u"Express"), S_OK);
  EXPECT_EQ(Get("wmID"), "4");
  EXPECT_EQ(Get("wmText"), "FAST");
  Set("wmID", "0");
  Set("wmName", "mine");
  Set("wmText", "own");
  // Add stores the current settings under the name, so "own" is what selecting "mine" has to bring
  // back later.
  ASSERT_EQ(list_->Add(data_, u"mine", 0), S_OK);
  // Without a dialog layout the reset puts back wmID alone.
  Set("wmID", "4");
  ASSERT_EQ(list_->Select(data_, u""), S_OK);
  EXPECT_EQ(Get("wmID"), "0");
  // Overwrites the text first, so that "own" below can come from nowhere but the stored copy.
  Set("wmText", "changed");
  ASSERT_EQ(list_->Select(data_, u"mine"), S_OK);
  EXPECT_EQ(Get("wmText"), "own");
  EXPECT_EQ(list_->Select(data_, u"none"), E_FAIL);
  ASSERT_EQ(list_->Remove(data_, u"mine"), S_OK);
  EXPECT_EQ(list_->GetCount(), 3u);
}

TEST_F(WatermarkList, AnUnknownDocumentWatermarkIsStoredOrReset) {
  // The box counts below are running totals, so boxes left from before would spoil them.
  plat::ClearMessageBoxes();
  Set("wmName", "Doc");
  Set("wmText", "from the document");
  Qvpf::SaveEditedWatermark(data_, nullptr);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_TRUE(list_->IsUserName(u"Doc"));
  // Unchanged now: nothing more is asked.
  Qvpf::SaveEditedWatermark(data_, nullptr);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  // Edited: OK stores, Cancel restores.
  Set("wmText", "edited");
  // The answer has to be queued before the call, because the box is answered inside it.
  plat::QueueMessageBoxAnswers({IDOK});
  Qvpf::SaveEditedWatermark(data_, nullptr);
  EXPECT_EQ(plat::MessageBoxes().size(), 2u);
  EXPECT_FALSE(list_->IsCurrentChanged(data_));
  Set("wmText", "again");
  plat::QueueMessageBoxAnswers({IDCANCEL});
  Qvpf::SaveEditedWatermark(data_, nullptr);
  // Cancel goes back to the text stored by the last OK, not to the first "from the document".
  EXPECT_EQ(Get("wmText"), "edited");
  // A full list: the settings go back to no watermark.
  for (const char16_t* name : {u"b", u"c", u"d", u"e"}) ASSERT_EQ(list_->Add(data_, name, 0), S_OK);
  // "Doc" and the four names just added fill the five user places, so "Other" finds no room.
  Set("wmName", "Other");
  Qvpf::SaveEditedWatermark(data_, nullptr);
  EXPECT_EQ(plat::MessageBoxes().size(), 4u);
  EXPECT_FALSE(list_->IsUserName(u"Other"));
}

TEST_F(WatermarkList, PreviewDefaultsTakeThePredefinedNameAndText) {
  Set("wmID", "3");
  Set("wmName", "x");
  Set("wmText", "y");
  Set("wmAngle", "17");
  Qvpf::ApplyWatermarkPreviewDefaults(data_);
  EXPECT_EQ(Get("wmName"), "Reference");
  EXPECT_EQ(Get("wmText"), "REF");
  EXPECT_EQ(Get("wmAngle"), "17");
  // With identifier 0 the entry is found by its name instead, and its identifier 4 and text are
  // filled in.
  Set("wmID", "0");
  Set("wmName", "Express");
  Qvpf::ApplyWatermarkPreviewDefaults(data_);
  EXPECT_EQ(Get("wmID"), "4");
  EXPECT_EQ(Get("wmText"), "FAST");
}

}  // namespace

namespace {

TEST(WatermarkListCapacity, WithoutSlotsTheCapacitySaturates) {
  qvtest::WatermarkSettings settings(qvtest::WatermarkManager(kThree));
  Qvpf::CWaterMarkPreDef predefined(&settings.data);
  Qvpf::CWaterMarkUserDef store(u"Software\\QV\\Capacity Test\\WaterMark");
  CWaterMarkList list(&predefined, &store);
  // A sum that wrapped, such as 3 + 0xFFFFFFFF = 2, would lie below the 3 entries present and make
  // the list look full.
  EXPECT_EQ(list.GetMaxCount(&settings.data), 0xFFFFFFFFu);
  EXPECT_LT(list.GetCount(), list.GetMaxCount(&settings.data));
}

}  // namespace
