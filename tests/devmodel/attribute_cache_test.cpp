/*
 * Checks the attribute cache by itself, then the attribute and resource-string lookups over real
 * descriptions, and finally the cache of data blocks. The attribute cache is one object for the
 * whole process and hands back the very pointers it was given, so many checks compare addresses,
 * not text. For the description tests, a text is written to a file, parsed into a tree, built into
 * an image and wrapped in a description. Node handles are plain numbers in that image and mean
 * something only together with their description.
 */
#include "devmodel/attribute_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devmodel/data_cache.h"
#include "devmodel/dd_attribute.h"
#include "devmodel/dxd_tree.h"
#include "platform/library.h"
#include "platform/profile.h"
#include "support/description_test_util.h"

namespace Qvpf {
namespace {

// Makes a handle from a bare number, with no description behind it; that is enough for the cache
// calls that take only a node and a key.
NodeHandle Node(DWORD n) {
  NodeHandle h;
  h.node = n;
  return h;
}

TEST(AttributeCache, TheFirstValueOfANodeStaysAndBothKeywordMapsShareOneMap) {
  CAttributeCache_Singleton* cache = CAttributeCache_Singleton::GetInstance();
  ASSERT_EQ(cache, CAttributeCache_Singleton::GetInstance());
  const NodeHandle n = Node(7);
  // Static, since the cache keeps the pointer and not a copy: the checks below compare addresses,
  // and the text has to live as long as the entry.
  static const char gpd[] = "GpdName";
  static const char ppd[] = "PpdName";
  cache->Set(&n, "*GPDKeywordMap:", gpd);
  // Dropped: the GPD call has already filled node 7 in the map both keywords use, so both lookups
  // below give the GPD text.
  cache->Set(&n, "*PPDKeywordMap:", ppd);
  EXPECT_EQ(cache->Get(&n, "*GPDKeywordMap:"), gpd);
  EXPECT_EQ(cache->Get(&n, "*PPDKeywordMap:"), gpd);

  static const char first[] = "OEMDM_MUST";
  static const char second[] = "PRINTERDATA";
  cache->Set(&n, "*OEMDataType:", first);
  cache->Set(&n, "*OEMDataType:", second);
  EXPECT_EQ(cache->Get(&n, "*OEMDataType:"), first);
  const NodeHandle other = Node(8);
  EXPECT_EQ(cache->Get(&other, "*OEMDataType:"), nullptr);
}

// A key must match one of the seven exactly. A missing colon, another case, a trailing blank or a
// null key means that Set stores nothing and Get gives null, and so does a null node.
TEST(AttributeCache, OnlyTheSevenKeysAreCached) {
  CAttributeCache_Singleton* cache = CAttributeCache_Singleton::GetInstance();
  const NodeHandle n = Node(3);
  static const char value[] = "v";
  for (const char* key : {"*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:", "*InputType:", "*Security:",
                          "*DataType:", "*FeatureProperty:"}) {
    cache->Set(&n, key, value);
    EXPECT_EQ(cache->Get(&n, key), value) << key;
  }
  for (const char* key : {"*Option:", "*DataType", "*datatype:", "", "*DataType: "}) {
    cache->Set(&n, key, value);
    EXPECT_EQ(cache->Get(&n, key), nullptr) << key;
  }
  cache->Set(&n, nullptr, value);
  EXPECT_EQ(cache->Get(&n, nullptr), nullptr);
  cache->Set(nullptr, "*Security:", value);
  EXPECT_EQ(cache->Get(nullptr, "*Security:"), nullptr);
}

TEST(AttributeCache, TheResetForgetsEverything) {
  CAttributeCache_Singleton* cache = CAttributeCache_Singleton::GetInstance();
  const NodeHandle n = Node(3);
  static const char value[] = "v";
  cache->Set(&n, "*Security:", value);
  // Clears the cache in place: the pointer fetched before the reset is used again after it.
  plat::ResetAll();
  EXPECT_EQ(cache->Get(&n, "*Security:"), nullptr);
}

// Four threads race to set the same 200 nodes. Which letter wins a node is left open; the test
// asks only that an entry is there after each Set and is one whole value.
TEST(AttributeCache, ConcurrentUsersSeeOneValuePerNode) {
  CAttributeCache_Singleton* cache = CAttributeCache_Singleton::GetInstance();
  static const char values[4][2] = {"a", "b", "c", "d"};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, cache] {
      for (DWORD n = 1; n <= 200; ++n) {
        const NodeHandle h = Node(n);
        cache->Set(&h, "*InputType:", values[t]);
        const char* got = cache->Get(&h, "*InputType:");
        // Cannot ask for values[t], because another thread may have set this node first and the
        // first value stays.
        EXPECT_NE(got, nullptr);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (DWORD n = 1; n <= 200; ++n) {
    const NodeHandle h = Node(n);
    const char* got = cache->Get(&h, "*InputType:");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::strlen(got), 1u);
  }
}

// ---------------------------------------------------------------------------
// Over descriptions
// ---------------------------------------------------------------------------
const char kDescription[] =
    "*DefaultStringDLL: StringRes\n"
    "*Feature: RESDLL\n"
    "{\n"
    "  *Option: StringRes\n"
    "  {\n"
    "    *Name: \"strA.dll, strB.dll\"\n"
    "  }\n"
    "  *Option: Unnamed\n"
    "}\n"
    "*Feature: UserName\n"
    "{\n"
    "  *DataType: STR(32)\n"
    "  *InputType: Text\n"
    "  *CodeRange: Ascii\n"
    "  {\n"
    "    *MinMaxSb: RESDLL.StringRes.301\n"
    "    *MinMaxSb: Plain\n"
    "    *MinMaxSb: RESDLL.StringRes.999\n"
    "    *MinMaxSb: RESDLL.StringRes.302\n"
    "    *ErrMsgID: RESDLL.Missing.301\n"
    "  }\n"
    "  *Option: Any\n"
    "}\n";

// Owns a description beside two string libraries, all in one folder. Tests that need a second
// description build it with Make in another folder.
class DescriptionAttributes : public ::testing::Test {
 protected:
  // The strings are split so that the list of libraries matters: 301 is only in strA.dll, 302 only
  // in strB.dll, and 999, which the description also refers to, in neither.
  void SetUp() override {
    plat::ResourceFile a;
    a.SetString(301, u"0x20-0x7E");
    ASSERT_TRUE(a.WriteToWindowsPath(u"C:\\drv\\strA.dll"));
    plat::ResourceFile b;
    b.SetString(302, u"Caf\u00e9");
    ASSERT_TRUE(b.WriteToWindowsPath(u"C:\\drv\\strB.dll"));
    description_ = Make(kDescription, u"C:\\drv\\d.dxdt");
  }
  // The tree lives only during this call; the returned description works from the image built out
  // of it. The path is given to the description too, so that its string libraries can be found in
  // the same folder.
  static std::unique_ptr<CDeviceDescription_PlugIn_bin> Make(const char* text, const std::u16string& path) {
    qvtest::WriteWindowsFile(path, text);
    CDxdTree tree(path);
    auto d = std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDescriptionImage(tree));
    d->SetSourceFolder(path);
    return d;
  }
  // Finds a top-level feature by name. A missing one is reported without stopping the test, which
  // then goes on with the handle as the failed search left it.
  NodeHandle Feature(CDeviceDescription_PlugIn* d, const char* name) {
    NodeHandle h;
    EXPECT_EQ(d->FindByKeyValue(nullptr, &h, "*Feature:", name), S_OK) << name;
    return h;
  }
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
};

TEST_F(DescriptionAttributes, CachedFeatureAttributesAreKeptPerDescription) {
  auto other = Make(
      "*Feature: UserName\n{\n  *InputType: PickOne\n  *Option: A\n}\n"
      "*Feature: Pad\n{\n  *Option: X\n}\n",
      u"C:\\other\\o.dxdt");
  const NodeHandle mine = Feature(description_.get(), "UserName");
  const char* text = GetCachedFeatureAttribute(description_.get(), mine, "*InputType:");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Text");
  // The same answer again comes from the cache: the description's own text.
  EXPECT_EQ(GetCachedFeatureAttribute(description_.get(), mine, "*InputType:"), text);
  // The entry is keyed by description, node and attribute together; this asks the cache directly,
  // without the function that fills it.
  EXPECT_EQ(CAttributeCache_Singleton::GetInstance()->Get(description_.get(), &mine, "*InputType:"), text);

  // A node number of another description names another entry.
  NodeHandle same_number = mine;
  // What this number stands for in the other description is left open, so null or any other text
  // will do. Only "Text" would show that an entry had crossed over.
  const char* theirs = GetCachedFeatureAttribute(other.get(), same_number, "*InputType:");
  EXPECT_TRUE(theirs == nullptr || std::strcmp(theirs, "Text") != 0);
  const NodeHandle their_feature = Feature(other.get(), "UserName");
  EXPECT_STREQ(GetCachedFeatureAttribute(other.get(), their_feature, "*InputType:"), "PickOne");

  // An attribute the feature lacks is not cached.
  EXPECT_EQ(GetCachedFeatureAttribute(description_.get(), mine, "*Security:"), nullptr);
  // Checked in the cache itself, because the null answer above would look the same if a missing
  // attribute had been stored.
  EXPECT_EQ(CAttributeCache_Singleton::GetInstance()->Get(description_.get(), &mine, "*Security:"), nullptr);
  // Keys without a map are answered, not cached.
  EXPECT_STREQ(GetCachedFeatureAttribute(description_.get(), mine, "*Option:"), "Any");
}

TEST_F(DescriptionAttributes, ResourceReferencesNameAStringOfAnOptionsLibraries) {
  // A reference has three parts: the feature, one of its options and a decimal number, with an
  // optional "=" in front. A missing option, a missing number or a trailing letter fails.
  struct Case {
    const char* value;
    bool ok;
    const char16_t* libraries;
    DWORD id;
  } cases[] = {
      {"RESDLL.StringRes.1203", true, u"strA.dll, strB.dll", 1203},
      {"=RESDLL.StringRes.7", true, u"strA.dll, strB.dll", 7},
      {"RESDLL.Unnamed.5", true, u"unchanged", 5},  // no *Name:: the list stays as given
      {"RESDLL.Missing.5", false, u"unchanged", 0},
      {"RESDLL.StringRes", false, u"unchanged", 0},
      {"RESDLL.StringRes.12x", false, u"unchanged", 0},
      {"STR.12", false, u"unchanged", 0},
      {"", false, u"unchanged", 0},
  };
  for (const auto& c : cases) {
    // Both outputs are set afresh for each case, so that the failing ones show they were left
    // alone.
    std::u16string libraries = u"unchanged";
    DWORD id = 0;
    EXPECT_EQ(ParseResourceReference(description_.get(), c.value, libraries, id), c.ok) << c.value;
    EXPECT_EQ(libraries, c.libraries) << c.value;
    EXPECT_EQ(id, c.id) << c.value;
  }
  std::u16string libraries;
  DWORD id = 0;
  EXPECT_FALSE(ParseResourceReference(nullptr, "RESDLL.StringRes.1", libraries, id));
  EXPECT_FALSE(ParseResourceReference(description_.get(), nullptr, libraries, id));
}

TEST_F(DescriptionAttributes, ValuesKeepOnlyTheResourceStringsThatLoad) {
  CDDAttribute feature;
  feature.Attach(description_.get(), Feature(description_.get(), "UserName"));
  CDDAttribute range;
  ASSERT_EQ(feature.GetChild("*CodeRange:", range), S_OK);
  std::string value;
  ASSERT_EQ(feature.GetValue("*CodeRange:", value), S_OK);
  EXPECT_EQ(value, "Ascii");

  std::vector<std::u16string> wide;
  ASSERT_EQ(range.GetValuesW("*MinMaxSb:", wide), S_OK);
  // Of the four values only two survive, in their order: 301 comes from strA.dll and 302 from
  // strB.dll, while "Plain" is no reference and 999 is in neither library.
  EXPECT_EQ(wide, (std::vector<std::u16string>{u"0x20-0x7E", u"Caf\u00e9"}));
  std::vector<std::string> narrow;
  ASSERT_EQ(range.GetValues("*MinMaxSb:", narrow), S_OK);
  // The narrow form is UTF-8: U+00E9 becomes the two bytes C3 A9.
  EXPECT_EQ(narrow, (std::vector<std::string>{"0x20-0x7E", "Caf\xc3\xa9"}));
  // A reference to a missing option loads nothing.
  wide.clear();
  // A reference that cannot be resolved is not an error: the call succeeds and adds nothing. The
  // list is emptied first so that earlier results cannot hide this.
  EXPECT_EQ(range.GetValuesW("*ErrMsgID:", wide), S_OK);
  EXPECT_TRUE(wide.empty());
}

TEST_F(DescriptionAttributes, ValuesFollowTheUsersLanguage) {
  // Only strA.dll gets a Japanese version, and it holds only 301. String 302 therefore still comes
  // from the plain strB.dll, which shows that the language is chosen for each library separately.
  plat::ResourceFile japanese(1041);
  japanese.SetString(301, u"ja range");
  ASSERT_TRUE(japanese.WriteToWindowsPath(u"C:\\drv\\strA_1041.dll"));
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ui_language = 1041;
  // Takes effect for the whole process, and has to come before the values are read.
  plat::SetSystemProfile(profile);
  CDDAttribute feature;
  feature.Attach(description_.get(), Feature(description_.get(), "UserName"));
  CDDAttribute range;
  ASSERT_EQ(feature.GetChild("*CodeRange:", range), S_OK);
  std::vector<std::u16string> wide;
  ASSERT_EQ(range.GetValuesW("*MinMaxSb:", wide), S_OK);
  EXPECT_EQ(wide, (std::vector<std::u16string>{u"ja range", u"Caf\u00e9"}));
}

TEST_F(DescriptionAttributes, MissingKeysDescriptionsAndChildrenFail) {
  // Never attached to a description, so each call fails whatever the key.
  CDDAttribute none;
  std::string value;
  std::vector<std::string> values;
  CDDAttribute child;
  EXPECT_EQ(none.GetValue("*Name:", value), E_FAIL);
  EXPECT_EQ(none.GetValues("*Name:", values), E_FAIL);
  EXPECT_EQ(none.GetChild("*Name:", child), E_FAIL);

  CDDAttribute feature;
  feature.Attach(description_.get(), Feature(description_.get(), "UserName"));
  EXPECT_EQ(feature.GetValue(nullptr, value), E_FAIL);
  EXPECT_EQ(feature.GetValues(nullptr, values), E_FAIL);
  EXPECT_EQ(feature.GetChild(nullptr, child), E_FAIL);
  // A failed lookup must leave the caller's string as it was, and the child below stays
  // unattached.
  value = "unchanged";
  EXPECT_NE(feature.GetValue("*Missing:", value), S_OK);
  EXPECT_EQ(value, "unchanged");
  EXPECT_NE(feature.GetChild("*Missing:", child), S_OK);
  EXPECT_EQ(child.Description(), nullptr);
}

// ---------------------------------------------------------------------------
// CDataCache
// ---------------------------------------------------------------------------
TEST(DataCache, EntriesAreKeptByKeyAndOwnTheirBlocks) {
  CDataCache cache;
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  EXPECT_FALSE(
      cache.Get("PaperSize\x01"
                "A4",
                &type, &data, &size));

  // Four bytes hold "abc" with its NUL, which the string comparison further down depends on.
  auto block = std::make_unique<BYTE[]>(4);
  std::memcpy(block.get(), "abc", 4);
  const BYTE* raw = block.get();
  cache.Set("k", 5, std::move(block), 4);
  ASSERT_TRUE(cache.Get("k", &type, &data, &size));
  EXPECT_EQ(type, 5u);
  // The same address as before the move: Set takes over the block it is given instead of copying
  // it.
  EXPECT_EQ(data, raw);
  EXPECT_EQ(size, 4u);

  // Setting a key again gives the new entry; the earlier answer stays readable.
  const int number = 42;
  // Copies the bytes of the int, so the entry does not depend on the local variable. The first
  // block has to outlive its replacement, because data still points into it and is read below.
  cache.SetCopy("k", 4, &number, sizeof number);
  const void* again = nullptr;
  ASSERT_TRUE(cache.Get("k", &type, &again, &size));
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(*static_cast<const int*>(again), 42);
  EXPECT_STREQ(static_cast<const char*>(data), "abc");

  // Null data does nothing.
  cache.Set("null", 5, nullptr, 0);
  cache.SetCopy("null", 5, nullptr, 3);
  EXPECT_FALSE(cache.Get("null", &type, &data, &size));
  // Counts keys, not blocks: "k" was set twice and the null calls added nothing.
  EXPECT_EQ(cache.Count(), 1u);

  // Keys are byte strings: different bytes, different entries.
  cache.SetCopy(std::string("a\0b", 3), 7, "x", 1);
  cache.SetCopy(std::string("a\0c", 3), 7, "y", 1);
  EXPECT_EQ(cache.Count(), 3u);
}

}  // namespace
}  // namespace Qvpf
