// The predefined watermarks of the description.
#include "ui/watermark/watermark_predef.h"

#include <gtest/gtest.h>

#include "settings/data_mgr.h"
#include "ui/watermark/watermark_fixture.h"
#include "ui/watermark/watermark_info.h"

namespace {

using Qvpf::CWaterMarkPreDef;

class PredefinedWatermarks : public ::testing::Test {
 protected:
  // May be called again within a test, which replaces both the manager and the data.
  void Make(const std::vector<std::string>& entries = {}) {
    // With no entries given, the manager comes with two of its own, "Reference Copy" and
    // "Express".
    setup_ = qvtest::WatermarkManager(entries);
    data_ = std::make_unique<Qvpf::CDataMgr>();
    data_->SetDeviceModelMgr(setup_->manager.get());
  }
  std::string Get(const char* feature) {
    std::string value;
    data_->GetCurrentOption(feature, value);
    return value;
  }
  // Declared before data_ and so destroyed after it, because data_ keeps a plain pointer to the
  // manager.
  std::unique_ptr<qvtest::ManagerSetup> setup_;
  std::unique_ptr<Qvpf::CDataMgr> data_;
};

TEST_F(PredefinedWatermarks, ApplyingWritesTheEntry) {
  Make();
  CWaterMarkPreDef list(data_.get());
  EXPECT_EQ(list.GetNames(), (std::vector<std::u16string>{u"Reference Copy", u"Express"}));
  ASSERT_EQ(list.Apply(data_.get(), u"Express"), S_OK);
  EXPECT_EQ(Get("wmName"), "Express");
  EXPECT_EQ(Get("wmID"), "4");
  EXPECT_EQ(Get("wmText"), "EXPRESS");
  EXPECT_EQ(Get("wmAngle"), "-30");
  EXPECT_EQ(Get("wmPosition"), "RightBottom");
  EXPECT_EQ(Get("wmRepeatOnWholePage"), "False");
  LOGFONTW font{};
  // The size goes in as the room available, since the option is read as the raw bytes of a
  // LOGFONTW.
  DWORD size = sizeof font;
  ASSERT_EQ(data_->GetCurrentValue("wmLogfont", reinterpret_cast<BYTE*>(&font), &size), S_OK);
  EXPECT_EQ(font.lfHeight, 36);
  EXPECT_EQ(font.lfWeight, 700);
  // The record reads it back as the entry (by its ID, text and font; the
  // rest from the settings just written).
  Qvpf::WatermarkRecord record{};
  ASSERT_TRUE(Qvpf::CWatermarkInfo(setup_->manager.get()).GetRecord(record));
  EXPECT_EQ(record.repeatOnWholePage, 0);
  // "RightBottom" in the settings becomes 8 in the record, the last place of the 3 x 3 grid
  // counted from 0.
  EXPECT_EQ(record.position, 8);
  EXPECT_EQ(list.Apply(data_.get(), u"Nothing"), E_FAIL);
  EXPECT_EQ(list.GetNameByID(data_.get(), 4), u"Express");
  EXPECT_EQ(list.GetTextByID(data_.get(), 3), u"REFERENCE");
  EXPECT_EQ(list.GetNameByID(data_.get(), 9), u"");
}

TEST_F(PredefinedWatermarks, NamesAndIdentifiersAreListedApart) {
  Make({"One|*ID: 1|*Name: \"Same\"|*Text: \"FIRST\"", "Two|*ID: 2|*Name: \"Same\"|*Text: \"SECOND\"",
        "Three|*ID: 5|*Name: \"Third\"", "Four|*ID: 5|*Name: \"Fourth\"", "Nameless|*ID: 6"});
  CWaterMarkPreDef list(data_.get());
  // A repeated name is listed once, while "Third" and "Fourth" both stay although they share
  // identifier 5.
  EXPECT_EQ(list.GetNames(), (std::vector<std::u16string>{u"Same", u"Third", u"Fourth"}));
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_TRUE(list.HasID(2));
  EXPECT_FALSE(list.HasID(6));  // the nameless entry is not listed
  // Identifier 2 is known but has no name of its own, since "Same" went to the first entry.
  EXPECT_EQ(list.GetNameByID(data_.get(), 2), u"");
  // Of two entries with one identifier, the first gives the name.
  EXPECT_EQ(list.GetNameByID(data_.get(), 5), u"Third");
  ASSERT_EQ(list.Apply(data_.get(), u"Same"), S_OK);
  EXPECT_EQ(Get("wmID"), "1");
  EXPECT_EQ(Get("wmText"), "FIRST");
  // No "*Text:": the default of wmText.
  ASSERT_EQ(list.Apply(data_.get(), u"Third"), S_OK);
  EXPECT_EQ(Get("wmText"), "");
}

TEST_F(PredefinedWatermarks, TheProcessKeepsTheFirstList) {
  Make();
  CWaterMarkPreDef* first = CWaterMarkPreDef::GetInstance(data_.get());
  Make({"Only|*ID: 1|*Name: \"Only\""});
  // The new data is ignored once the list exists.
  EXPECT_EQ(CWaterMarkPreDef::GetInstance(data_.get()), first);
  // Still the two entries of the first call, not the one made since. This count needs the call
  // above to be the first in the process.
  EXPECT_EQ(first->GetCount(), 2u);
}

}  // namespace
