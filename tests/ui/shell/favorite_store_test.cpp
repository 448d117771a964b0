// The favourites store of the sample printer: the predefined list written
// and synchronised, user entries added, deleted, renamed and repaired, and
// the values of user and predefined entries.
#include "ui/shell/commands/ui_cmd_favorite.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "common/user_registry.h"
#include "constraints/cst_info.h"
#include "platform/registry.h"
#include "tests/ui/shell/command_fakes.h"
#include "tests/ui/shell/sample_ui.h"

namespace Qvpf {
namespace {

using Names = CUICmd_Favorite::Names;
using Ids = CUICmd_Favorite::Ids;

// Each test builds its own CUICmd_Favorite, because constructing one is what writes or repairs the
// entries in the registry. A test that needs a damaged or outdated list therefore writes it first
// and constructs the store afterwards.
class FavoriteStore : public ::testing::Test {
 protected:
  void SetUp() override { key = u"HKCU\\" + GetFavoriteRegKeyPath(sample.printer); }
  // A subkey is named by the hex form of the entry's name plus "_UserDef" or "_PreDef". The suffix
  // goes in before the conversion, so "AB" as a user entry is ten units and gives 40 hex digits.
  std::u16string Entry(const std::u16string& name, const char16_t* suffix) {
    return key + u"\\" + WideToHex(name + suffix);
  }
  std::u16string Text(const std::u16string& path, const std::u16string& value) {
    auto stored = plat::registry::GetValue(path, value);
    if (!stored || stored->type != REG_SZ) return u"<none>";
    // The stored size is in bytes, so it is halved to get 16-bit units. A terminating NUL counts
    // as stored data and has to come off, or the comparison with a literal would fail.
    std::u16string text(reinterpret_cast<const char16_t*>(stored->data.data()), stored->data.size() / 2);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
  }
  // Joins the parallel lists of LoadEntries into "name#ID" texts in list order, so one comparison
  // checks names, IDs and places together.
  std::vector<std::string> List(CUICmd_Favorite& store) {
    Names names;
    Ids ids;
    EXPECT_TRUE(store.LoadEntries(names, ids));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size(); ++i) out.push_back(plat::ToUtf8(names[i]) + "#" + std::to_string(ids[i]));
    return out;
  }
  void Write(const std::u16string& path, const std::u16string& value, const std::u16string& text) {
    ASSERT_TRUE(plat::registry::SetString(path, value, text));
  }

  qvtest::SampleUi sample;
  std::u16string key;
};

TEST_F(FavoriteStore, FirstUseWritesTheVersionAndThePredefinedEntries) {
  CUICmd_Favorite store(&sample.data);
  EXPECT_EQ(Text(key, u"DriverVersion"), u"6.12.4.1");
  // Places count from 0 while the IDs count from 1: "Eco Draft" is the fourth entry, with "Order"
  // 3 and ID 4.
  const std::pair<std::u16string, const char16_t*> expected[] = {
      {u"Standard", u"0"}, {u"Previous Settings", u"1"}, {u"2-Sided 2-Up", u"2"}, {u"Eco Draft", u"3"}};
  for (const auto& [name, order] : expected) {
    EXPECT_EQ(Text(Entry(name, u"_PreDef"), u"Order"), order) << plat::ToUtf8(name);
  }
  EXPECT_EQ(Text(Entry(u"Eco Draft", u"_PreDef"), u"ID"), u"4");
  EXPECT_EQ(List(store),
            (std::vector<std::string>{"Standard#1", "Previous Settings#2", "2-Sided 2-Up#3", "Eco Draft#4"}));
  // A user entry's subkey: the name and "_UserDef", four hex digits a unit.
  ASSERT_TRUE(store.AddUserEntry(u"AB"));
  EXPECT_TRUE(plat::registry::KeyExists(key + u"\\00410042005f0055007300650072004400650066"));
  // The new entry goes behind the predefined places 0 to 3 and so gets 4. The ID 0 is what user
  // entries have in common; the predefined ones here have 1 to 4.
  EXPECT_EQ(Text(key + u"\\00410042005f0055007300650072004400650066", u"Order"), u"4");
  EXPECT_EQ(Text(key + u"\\00410042005f0055007300650072004400650066", u"ID"), u"0");
}

TEST_F(FavoriteStore, NamesAreUniqueAcrossUserAndPredefinedEntries) {
  CUICmd_Favorite store(&sample.data);
  EXPECT_TRUE(store.AddUserEntry(u"Report"));
  EXPECT_FALSE(store.AddUserEntry(u"Report"));
  // The registry itself would accept this name, since the suffix makes the user subkey differ from
  // the predefined one. The store has to compare the plain names of both kinds.
  EXPECT_FALSE(store.AddUserEntry(u"Eco Draft"));
  EXPECT_TRUE(store.AddUserEntry(u"Memo"));
  EXPECT_FALSE(store.RenameUserEntry(u"Memo", u"Standard", 0));
  EXPECT_FALSE(store.RenameUserEntry(u"Memo", u"Report", 0));
  Names users;
  ASSERT_TRUE(store.ListNames(users));
  EXPECT_EQ(users, (Names{u"Report", u"Memo"}));
  // A rename moves the values with the entry.
  ASSERT_TRUE(store.SetEntryValue(u"Memo", 0, "Duplex", u"DuplexShortEdge"));
  ASSERT_TRUE(store.RenameUserEntry(u"Memo", u"Letter", 0));
  EXPECT_EQ(Text(Entry(u"Letter", u"_UserDef"), u"Duplex"), u"DuplexShortEdge");
  EXPECT_EQ(Text(Entry(u"Letter", u"_UserDef"), u"Order"), u"5");
  // The name is part of the subkey's name, so a rename means a different subkey. The old one must
  // go, or the entry would be listed under both names.
  EXPECT_FALSE(plat::registry::KeyExists(Entry(u"Memo", u"_UserDef")));
}

TEST_F(FavoriteStore, DeletingAUserEntryMovesTheLaterEntriesUp) {
  CUICmd_Favorite store(&sample.data);
  for (const char16_t* name : {u"U4", u"U5", u"U6"}) ASSERT_TRUE(store.AddUserEntry(name));
  EXPECT_FALSE(store.DeleteUserEntry(u"Eco Draft", 4));
  EXPECT_FALSE(store.DeleteUserEntry(u"U4", 3));
  ASSERT_TRUE(store.DeleteUserEntry(u"U4", 0));
  // With place 4 free, "U5" goes from 5 to 4 and "U6" from 6 to 5, which keeps the places without
  // a gap. Entries in front of the deleted one, such as "Eco Draft" at 3, stay.
  EXPECT_EQ(Text(Entry(u"U5", u"_UserDef"), u"Order"), u"4");
  EXPECT_EQ(Text(Entry(u"U6", u"_UserDef"), u"Order"), u"5");
  EXPECT_EQ(Text(Entry(u"Eco Draft", u"_PreDef"), u"Order"), u"3");
  // A subkey that cannot be deleted: false, and the places stay.
  plat::registry::DenyWrite(key);
  EXPECT_FALSE(store.DeleteUserEntry(u"U5", 0));
  plat::registry::ClearDenials();
  EXPECT_EQ(Text(Entry(u"U6", u"_UserDef"), u"Order"), u"5");
  EXPECT_EQ(List(store).size(), 6u);
}

TEST_F(FavoriteStore, AnotherDriverVersionBringsThePredefinedEntriesInLine) {
  // A store of an older driver: a predefined entry the description no longer
  // lists, a user entry between them, and two new predefined entries missing.
  Write(key, u"DriverVersion", u"5.0.0.1");
  // The prepared places are Standard 0, Gone 1, Mine 2 and Previous Settings 3, a valid sequence,
  // so it is the differing version that calls for the update.
  Write(Entry(u"Standard", u"_PreDef"), u"Order", u"0");
  Write(Entry(u"Standard", u"_PreDef"), u"ID", u"1");
  Write(Entry(u"Gone", u"_PreDef"), u"Order", u"1");
  Write(Entry(u"Gone", u"_PreDef"), u"ID", u"99");
  Write(Entry(u"Mine", u"_UserDef"), u"Order", u"2");
  Write(Entry(u"Mine", u"_UserDef"), u"ID", u"0");
  Write(Entry(u"Mine", u"_UserDef"), u"Duplex", u"DuplexLongEdge");
  Write(Entry(u"Previous Settings", u"_PreDef"), u"Order", u"3");
  Write(Entry(u"Previous Settings", u"_PreDef"), u"ID", u"2");
  CUICmd_Favorite store(&sample.data);
  EXPECT_FALSE(plat::registry::KeyExists(Entry(u"Gone", u"_PreDef")));
  // Without "Gone", "Mine" moves up from 2 to 1 and "Previous Settings" from 3 to 2. The two
  // missing entries follow at 3 and 4, so the order the user had survives the update.
  EXPECT_EQ(List(store),
            (std::vector<std::string>{"Standard#1", "Mine#0", "Previous Settings#2", "2-Sided 2-Up#3", "Eco Draft#4"}));
  EXPECT_EQ(Text(Entry(u"Mine", u"_UserDef"), u"Duplex"), u"DuplexLongEdge");
  EXPECT_EQ(Text(key, u"DriverVersion"), u"6.12.4.1");
}

TEST_F(FavoriteStore, APlaceBeyondTheListIsRepairedByRenumbering) {
  {
    // This first store only builds a good list of five entries, with "Mine" at place 4. The damage
    // is done after it is gone, and the stores in the loop have to find it.
    CUICmd_Favorite store(&sample.data);
    ASSERT_TRUE(store.AddUserEntry(u"Mine"));
    ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, "Duplex", u"DuplexLongEdge"));
  }
  // Five subkeys: an "Order" of 5 is out of range, as is a negative one.
  for (const char16_t* order : {u"5", u"-1"}) {
    Write(Entry(u"Mine", u"_UserDef"), u"Order", order);
    Write(Entry(u"Eco Draft", u"_PreDef"), u"Order", u"3");
    CUICmd_Favorite store(&sample.data);
    // The repair orders by the stored numbers and then counts from 0. A 5 comes behind "Eco Draft"
    // at 3, so "Mine" ends up last at 4; a -1 comes before "Standard" at 0, so it ends up first
    // and the others move down by one. The loop variable is compared as a string, because two
    // char16_t pointers would compare by address.
    const std::vector<std::string> expected =
        order == std::u16string(u"5")
            ? std::vector<std::string>{"Standard#1", "Previous Settings#2", "2-Sided 2-Up#3", "Eco Draft#4", "Mine#0"}
            : std::vector<std::string>{"Mine#0", "Standard#1", "Previous Settings#2", "2-Sided 2-Up#3", "Eco Draft#4"};
    EXPECT_EQ(List(store), expected) << plat::ToUtf8(order);
    EXPECT_EQ(Text(Entry(u"Mine", u"_UserDef"), u"Duplex"), u"DuplexLongEdge");
    EXPECT_EQ(Text(key, u"DriverVersion"), u"6.12.4.1");
  }
}

TEST_F(FavoriteStore, UserValuesAreStoredUnlessTheyAreTheDefault) {
  CUICmd_Favorite store(&sample.data);
  ASSERT_TRUE(store.AddUserEntry(u"Report"));
  // "Collate" defaults to "On".
  EXPECT_TRUE(store.SetEntryValue(u"Report", 0, "Collate", u"On"));
  EXPECT_TRUE(store.SetEntryValue(u"Report", 0, "Duplex", u"DuplexLongEdge"));
  // Storing the default succeeds without writing: the call for "Collate" returned true, yet the
  // value is absent.
  EXPECT_EQ(Text(Entry(u"Report", u"_UserDef"), u"Collate"), u"<none>");
  std::u16string value;
  bool is_default = false;
  // False here means "not held by the entry", not a failure: the value is still filled in with the
  // default and is_default is set. A caller that dropped the value on false would lose the "On".
  EXPECT_FALSE(store.GetEntryValue(u"Report", 0, "Collate", value, is_default));
  EXPECT_EQ(value, u"On");
  EXPECT_TRUE(is_default);
  EXPECT_TRUE(store.GetEntryValue(u"Report", 0, "Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
  EXPECT_FALSE(is_default);
  FeatureList held;
  // "Collate" was not written, so it is not listed. "Order" and "ID" lie in the same subkey as the
  // features and must not be taken for features.
  ASSERT_TRUE(store.GetEntryFeatures(u"Report", 0, held));
  EXPECT_EQ(held, (FeatureList{"Duplex"}));
  // A predefined entry other than "Previous" takes no writes.
  EXPECT_FALSE(store.SetEntryValue(u"Eco Draft", 4, "Duplex", u"None"));
  EXPECT_EQ(Text(Entry(u"Eco Draft", u"_PreDef"), u"Duplex"), u"<none>");
  EXPECT_TRUE(store.SetEntryValue(u"Previous Settings", 2, "Duplex", u"DuplexShortEdge"));
  // Clearing keeps the entry's place and ID.
  EXPECT_TRUE(store.ClearEntryValues(u"Report", 0));
  EXPECT_EQ(Text(Entry(u"Report", u"_UserDef"), u"Duplex"), u"<none>");
  EXPECT_EQ(Text(Entry(u"Report", u"_UserDef"), u"Order"), u"4");
}

TEST_F(FavoriteStore, AValueOfAnotherTypeOrTooLargeCannotBeRead) {
  CUICmd_Favorite store(&sample.data);
  ASSERT_TRUE(store.AddUserEntry(u"Report"));
  ASSERT_TRUE(plat::registry::SetDword(Entry(u"Report", u"_UserDef"), u"Duplex", 7));
  // kFieldBytes counts bytes, but the string has that many 16-bit units, so the stored text is at
  // least twice the limit.
  Write(Entry(u"Report", u"_UserDef"), u"TonerSave", std::u16string(CUICmd_Favorite::kFieldBytes, u'x'));
  Write(Entry(u"Report", u"_UserDef"), u"Collate", u"Off");
  struct Case {
    const char* feature;
    bool held;
    std::u16string value;
  };
  const Case cases[] = {{"Duplex", false, u"None"}, {"TonerSave", false, u"Off"}, {"Collate", true, u"Off"}};
  for (const Case& c : cases) {
    std::u16string value;
    bool is_default = false;
    EXPECT_EQ(store.GetEntryValue(u"Report", 0, c.feature, value, is_default), c.held) << c.feature;
    EXPECT_EQ(value, c.value) << c.feature;
    EXPECT_EQ(is_default, !c.held) << c.feature;
  }
}

// Stored data of every length around the reads' short buffer (256 bytes) and
// the field's limit: the text runs to the first NUL, a last odd byte is a
// unit of its own, and only REG_SZ of at most kFieldBytes is read.  Both
// readers of a field see the same: the values and the comment.
TEST_F(FavoriteStore, AValueReadsToItsFirstNulWhateverItsLength) {
  CUICmd_Favorite store(&sample.data);
  ASSERT_TRUE(store.AddUserEntry(u"Report"));
  // Builds `count` UTF-16 units in little-endian order, the low byte first and then a zero high
  // byte: units(2, 'x') is 78 00 78 00. No NUL is added, so a case has to append {0, 0} where it
  // wants one.
  const auto units = [](std::size_t count, BYTE low) {
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), {low, 0});
    return bytes;
  };
  const auto plus = [](std::vector<BYTE> bytes, std::vector<BYTE> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
  };
  // The limit in units, for the cases at the edge: (field_units - 1) units and a NUL fill
  // kFieldBytes exactly, while field_units units plus a single byte are already one byte too many.
  const std::size_t field_units = CUICmd_Favorite::kFieldBytes / 2;
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    bool held;
    std::u16string text;
  };
  // The sizes follow from the helpers: units(127) and a NUL are 254 + 2 = 256 bytes, units(128)
  // and one byte 257, and 10 units, a NUL and 289 units 20 + 2 + 578 = 600. An odd last byte
  // counts as the low byte of a unit whose high byte is 0, so 'A', 0, 'B' reads as "AB".
  const Case cases[] = {
      {"empty", REG_SZ, {}, true, u""},
      {"one odd byte", REG_SZ, {'A'}, true, u"A"},
      {"a unit and an odd byte", REG_SZ, {'A', 0, 'B'}, true, u"AB"},
      {"an odd zero byte", REG_SZ, {'A', 0, 0}, true, u"A"},
      {"no NUL", REG_SZ, {'O', 0, 'n', 0}, true, u"On"},
      {"a NUL inside", REG_SZ, {'A', 0, 0, 0, 'B', 0}, true, u"A"},
      {"a unit above 0xFF", REG_SZ, {0x42, 0x30, 0, 0}, true, u"\u3042"},
      {"256 bytes with the NUL", REG_SZ, plus(units(127, 'x'), {0, 0}), true, std::u16string(127, u'x')},
      {"256 bytes without a NUL", REG_SZ, units(128, 'x'), true, std::u16string(128, u'x')},
      {"257 bytes", REG_SZ, plus(units(128, 'x'), {'y'}), true, std::u16string(128, u'x') + u"y"},
      {"258 bytes with the NUL", REG_SZ, plus(units(128, 'x'), {0, 0}), true, std::u16string(128, u'x')},
      {"600 bytes, a NUL at unit 10", REG_SZ, plus(plus(units(10, 'x'), {0, 0}), units(289, 'z')), true,
       std::u16string(10, u'x')},
      {"601 bytes, the odd byte last", REG_SZ, plus(units(300, 'x'), {'q'}), true, std::u16string(300, u'x') + u"q"},
      {"the field's limit", REG_SZ, plus(units(field_units - 1, 'x'), {0, 0}), true,
       std::u16string(field_units - 1, u'x')},
      {"a byte over the limit", REG_SZ, plus(units(field_units, 'x'), {0}), false, u""},
      {"a unit over the limit", REG_SZ, plus(units(field_units, 'x'), {0, 0}), false, u""},
      {"REG_EXPAND_SZ", REG_EXPAND_SZ, {'O', 0, 'n', 0, 0, 0}, false, u""},
      {"a long REG_EXPAND_SZ", REG_EXPAND_SZ, units(300, 'x'), false, u""},
      {"REG_MULTI_SZ", REG_MULTI_SZ, {'O', 0, 'n', 0, 0, 0, 0, 0}, false, u""},
      {"REG_BINARY", REG_BINARY, {'O', 0, 'n', 0}, false, u""},
  };
  const std::u16string entry = Entry(u"Report", u"_UserDef");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A feature the description does not know: its default text is empty.
    ASSERT_TRUE(plat::registry::SetValue(entry, u"Probe", c.type, c.data));
    ASSERT_TRUE(plat::registry::SetValue(entry, u"Comment", c.type, c.data));
    std::u16string value = u"before";
    bool is_default = !c.held;
    EXPECT_EQ(store.GetEntryValue(u"Report", 0, "Probe", value, is_default), c.held);
    EXPECT_EQ(value, c.text);
    EXPECT_EQ(is_default, !c.held);
    std::u16string comment = u"before";
    EXPECT_EQ(store.GetComment(u"Report", 0, comment), c.held);
    // The two readers differ when a value cannot be read: GetEntryValue overwrites the text with
    // the default, here empty, while GetComment leaves the caller's text alone.
    EXPECT_EQ(comment, c.held ? c.text : u"before");
  }
  // Checked after the loop, so it covers the short, long and refused reads alike: none of them may
  // leave a registry key open.
  EXPECT_EQ(plat::registry::OpenHandleCount(), 0u);
}

// One reader over many features reads what GetEntryValue reads feature by
// feature, for a user entry, a missing one, "Previous" and a predefined
// entry of the description; it closes the key it opened.
TEST_F(FavoriteStore, AReaderReadsWhatGetEntryValueReads) {
  CUICmd_Favorite store(&sample.data);
  ASSERT_TRUE(store.AddUserEntry(u"Report"));
  ASSERT_TRUE(store.SetEntryValue(u"Report", 0, "Duplex", u"DuplexLongEdge"));
  ASSERT_TRUE(plat::registry::SetDword(Entry(u"Report", u"_UserDef"), u"TonerSave", 7));
  ASSERT_TRUE(store.SetEntryValue(u"Previous Settings", 2, "Duplex", u"DuplexShortEdge"));
  struct Case {
    std::u16string name;
    int id;
    const char* feature;
    bool held;
    std::u16string value;  // "untouched": the value is left as it was
  };
  // Two kinds of "not held" are kept apart: an existing entry without the value gives the default,
  // a missing entry such as "Gone" leaves the caller's text alone. "Duplex" of "Report" comes up a
  // second time after a default and an unreadable value, to show that one reader carries nothing
  // over from read to read.
  const Case cases[] = {
      {u"Report", 0, "Duplex", true, u"DuplexLongEdge"},
      {u"Report", 0, "Collate", false, u"On"},
      {u"Report", 0, "TonerSave", false, u"Off"},
      {u"Report", 0, "Duplex", true, u"DuplexLongEdge"},
      {u"Gone", 0, "Duplex", false, u"untouched"},
      {u"Gone", 0, "Collate", false, u"untouched"},
      {u"Previous Settings", 2, "Duplex", true, u"DuplexShortEdge"},
      {u"Previous Settings", 2, "Collate", false, u"On"},
      {u"Eco Draft", 4, "PagesPerSheet", true, u"4"},
      {u"Eco Draft", 4, "Collate", false, u"On"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name) + " " + c.feature);
    std::u16string plain = u"untouched";
    bool plain_default = false;
    EXPECT_EQ(store.GetEntryValue(c.name, c.id, c.feature, plain, plain_default), c.held);
    EXPECT_EQ(plain, c.value);
  }
  const std::pair<std::u16string, int> entries[] = {
      {u"Report", 0}, {u"Gone", 0}, {u"Previous Settings", 2}, {u"Eco Draft", 4}};
  // The reader lives for one pass only, so its destructor has closed the key before the open
  // handles are counted below.
  for (const auto& [name, id] : entries) {
    CUICmd_Favorite::EntryReader reader(store, name, id);
    for (const Case& c : cases) {
      if (c.name != name) continue;
      SCOPED_TRACE(plat::ToUtf8(c.name) + " " + c.feature);
      std::u16string value = u"untouched";
      bool is_default = false;
      EXPECT_EQ(reader.GetValue(c.feature, value, is_default), c.held);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(is_default, !c.held);
    }
  }
  EXPECT_EQ(plat::registry::OpenHandleCount(), 0u);
}

TEST_F(FavoriteStore, PredefinedValuesAndCommentsComeFromTheDescription) {
  CUICmd_Favorite store(&sample.data);
  FeatureList held;
  ASSERT_TRUE(store.GetEntryFeatures(u"Eco Draft", 4, held));
  EXPECT_EQ(held, (FeatureList{"Duplex", "TonerSave", "PagesPerSheet"}));
  std::u16string value;
  bool is_default = true;
  EXPECT_TRUE(store.GetEntryValue(u"Eco Draft", 4, "PagesPerSheet", value, is_default));
  EXPECT_EQ(value, u"4");
  EXPECT_FALSE(is_default);
  EXPECT_FALSE(store.GetEntryValue(u"Eco Draft", 4, "Collate", value, is_default));
  EXPECT_EQ(value, u"On");
  EXPECT_TRUE(is_default);
  std::u16string comment;
  EXPECT_TRUE(store.GetComment(u"Previous Settings", 2, comment));
  EXPECT_EQ(comment, u"The settings of the last job");
  // The comment of "Previous Settings" is fixed, although the same entry accepts feature values
  // through SetEntryValue.
  EXPECT_FALSE(store.SetComment(u"Previous Settings", 2, u"mine"));
  ASSERT_TRUE(store.AddUserEntry(u"Report"));
  EXPECT_TRUE(store.SetComment(u"Report", 0, u"Quarterly"));
  EXPECT_TRUE(store.GetComment(u"Report", 0, comment));
  EXPECT_EQ(comment, u"Quarterly");
}

// A fake description's list of favourites, over the sample printer's key
// and paper sizes.
class FavoriteDataMgr : public qvtest::CommandDataMgr {
 public:
  HANDLE GetPrinterHandle() override { return printer; }
  IDeviceModelMgr* GetDeviceModelMgr() override { return model; }
  // Both pointers are borrowed from the fixture's `sample`, which outlives the data manager local
  // to a test. `model` stays null where no paper sizes are needed.
  HANDLE printer = nullptr;
  IDeviceModelMgr* model = nullptr;
};

TEST_F(FavoriteStore, AnOptionWithoutAnIdIsNoFavourite) {
  FavoriteDataMgr data;
  data.printer = sample.printer;
  // Attribute keys are made up as "list|option|attribute". "NoId" gets a display name but no
  // "*ID:", so the missing ID is the only reason to leave it out.
  data.option_lists["FavoriteDefaultList"] = {"Standard", "NoId", "Third"};
  data.attrs["FavoriteDefaultList|Standard|*ID:"] = {"1"};
  data.attrs["FavoriteDefaultList|Third|*ID:"] = {"0x3"};
  data.display_names["FavoriteDefaultList|Standard"] = u"Standard";
  data.display_names["FavoriteDefaultList|NoId"] = u"No ID";
  data.display_names["FavoriteDefaultList|Third"] = u"Third";
  CUICmd_Favorite store(&data);
  EXPECT_EQ(List(store), (std::vector<std::string>{"Standard#1", "Third#3"}));
  EXPECT_FALSE(plat::registry::KeyExists(Entry(u"No ID", u"_PreDef")));
}

TEST_F(FavoriteStore, APredefinedZoomFitsThePaperOntoTheOutputSize) {
  FavoriteDataMgr data;
  data.printer = sample.printer;
  data.model = &sample.manager;
  data.option_lists["FavoriteDefaultList"] = {"Shrink", "Plain", "Same"};
  data.attrs["FavoriteDefaultList|Shrink|*ID:"] = {"1"};
  data.attrs["FavoriteDefaultList|Plain|*ID:"] = {"2"};
  data.attrs["FavoriteDefaultList|Same|*ID:"] = {"3"};
  // The printable areas, in 1/1200 in: A3 13559 x 19371 onto A4 9449 x
  // 13559, 69.7 % and 70.0 %.
  data.attrs["FavoriteDefaultList|Shrink|*PaperSize:"] = {"A3"};
  data.attrs["FavoriteDefaultList|Shrink|*OutputPaperSize:"] = {"A4"};
  data.attrs["FavoriteDefaultList|Same|*PaperSize:"] = {"A4"};
  data.attrs["FavoriteDefaultList|Same|*OutputPaperSize:"] = {"A4"};
  data.attrs["SpecifyZoomValue|DefaultOption"] = {"100"};
  for (const char* option : {"Shrink", "Plain", "Same"}) {
    data.display_names[std::string("FavoriteDefaultList|") + option] = plat::ToUtf16(option);
  }
  CUICmd_Favorite store(&data);
  struct Case {
    std::u16string name;
    int id;
    bool held;
    std::u16string zoom;
  };
  // Both ratios, 69.7 % and 70.0 %, round to 70; cutting off the decimals of 69.7 would give 69.
  // "Plain" names no paper sizes and has nothing to fit. "Same" fits A4 onto A4 at 100 %, which
  // equals the default set above, so it is reported as not held.
  const Case cases[] = {{u"Shrink", 1, true, u"70"}, {u"Plain", 2, false, u"100"}, {u"Same", 3, false, u"100"}};
  for (const Case& c : cases) {
    std::u16string value;
    bool is_default = false;
    EXPECT_EQ(store.GetEntryValue(c.name, c.id, "SpecifyZoomValue", value, is_default), c.held);
    EXPECT_EQ(value, c.zoom) << plat::ToUtf8(c.name);
    EXPECT_EQ(is_default, !c.held);
  }
}

TEST(FavoriteFeatureSet, StoredDocumentFeaturesWithBookletAndThePlwWarnings) {
  qvtest::CommandDataMgr data;
  data.AddFeature("Duplex", "None");
  data.AddFeature("Booklet", "Off");
  // "Booklet" and "Temp" carry the same TEMPORARY mark, yet only "Temp" is dropped from the
  // result: the booklet setting is the exception to that rule.
  data.attrs["Booklet|*OEMDataType:"] = {"TEMPORARY"};
  data.AddFeature("Temp", "A");
  data.attrs["Temp|*OEMDataType:"] = {"TEMPORARY"};
  // No attribute excludes this feature, but it is missing from the expected list, so the name
  // itself must be what leaves it out.
  data.AddFeature("Halvion", "Off");
  data.AddFeature("HardDisk", "Off");
  data.attrs["HardDisk|*Featuretype:"] = {"PRINTER_PROPERTY"};
  data.AddFeature("Outside", "X");
  data.attrs["Outside|*OEMDataType:"] = {"EXTERNAL"};
  // "WarningDisplaying" is not added as a feature anywhere above; it joins the list because of
  // this "PLW" setting.
  data.options["PDLKind"] = "PLW";
  CUICmd_Favorite store(&data);
  EXPECT_EQ(store.GetFavoriteFeatures(), (FeatureList{"Duplex", "Booklet", "WarningDisplaying"}));
}

// A favourite held in memory instead of the registry. A missing feature clears the value and
// returns false, so no text from an earlier call can pass for its value.
class HeldValues : public IFavoriteInterfaceForCstMsg {
 public:
  bool GetValue(const std::string& feature, std::u16string& value) override {
    auto it = values.find(feature);
    if (it == values.end()) {
      value.clear();
      return false;
    }
    value = it->second;
    return true;
  }
  std::map<std::string, std::u16string> values;
};

TEST(FavoriteHeaderFooter, TheCurrentHeaderAndFooterAreKeptWhileTheyAreLocked) {
  qvtest::CommandDataMgr data;
  data.AddFeature("HFUserNameToPrint", "Off");
  data.AddFeature("HFUserNamePosition", "TopLeft");
  data.AddFeature("HFDateToPrint", "On", "On");
  data.AddFeature("HFDatePosition", "TopRight", "BottomRight");
  data.AddFeature("HFFontSize", "10", "12");
  CUICmd_Favorite store(&data);
  HeldValues favorite;
  favorite.values = {{"HFUserNameToPrint", u"On"}, {"HFDateToPrint", u"On"}, {"HFFontSize", u"10"}};
  struct Case {
    const char* enabled;
    FeatureList changed;
  };
  // The changed list names the header and footer features the favourite holds, including
  // "HFDateToPrint", whose value "On" is the same as the current one. With "False" nothing is
  // changed.
  const Case cases[] = {{"True", {"HFUserNameToPrint", "HFDateToPrint", "HFFontSize"}}, {"False", {}}};
  for (const Case& c : cases) {
    data.options["IsEnableChangeHF"] = c.enabled;
    CFinalSolutionsInfo solutions;
    FeatureList changed;
    bool is_changed = false;
    store.KeepCurrentHeaderFooter(favorite, solutions, changed, is_changed);
    EXPECT_EQ(changed, c.changed) << c.enabled;
    EXPECT_EQ(is_changed, !c.changed.empty());
    if (c.changed.empty()) continue;
    // The user name is printed where it was not: its position is recorded
    // empty; the date position and the font size keep their current values.
    EXPECT_EQ(solutions.GetSolutions(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"HFUserNamePosition", ""}, {"HFDatePosition", "BottomRight"}, {"HFFontSize", "12"}}));
  }
}

}  // namespace
}  // namespace Qvpf
