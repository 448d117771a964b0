/*
 * Checks how a language id leads to a file name suffix and to a supported language, and how the
 * user's own language is found. The table tests pass explicit ids, while the last two tests pass 0
 * and so depend on the profile. The first query keeps the language, so the profile must be set
 * before it.
 */
#include "common/ui_language.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/profile.h"

namespace Qvpf {
namespace {

// Changes only the language of the profile. It has no effect once GetUserUILanguage has kept a
// value.
void SetUiLanguage(LANGID language) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ui_language = language;
  plat::SetSystemProfile(profile);
}

TEST(Language, SuffixTable) {
  struct Case {
    WORD id;
    std::u16string suffix;
    DWORD supported;
  };
  // The third column is 0 both for languages with a suffix but no support, such as 1031, and for
  // those without a suffix, such as 2057.
  const Case cases[] = {
      {1028, u"_1028", 1028}, {3076, u"_1028", 1028}, {5124, u"_1028", 1028}, {1031, u"_1031", 0},
      {1036, u"_1036", 0},    {1040, u"_1040", 0},    {1041, u"_1041", 0},    {1042, u"_1042", 1042},
      {2066, u"_1042", 1042}, {1054, u"_1054", 1054}, {1066, u"_1066", 1066}, {2052, u"_2052", 2052},
      {4100, u"_2052", 2052}, {3082, u"_3082", 0},    {1033, u"", 0},         {2057, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GetLanguageSuffix(c.id), c.suffix);
    EXPECT_EQ(GetSupportedLanguageId(c.id), c.supported);
  }
  EXPECT_EQ(SupportedUILanguages, (std::array<DWORD, 6>{1033, 1028, 1042, 1054, 1066, 2052}));
}

TEST(Language, AddLanguageSuffixToFileName) {
  EXPECT_EQ(AddLanguageSuffixToFileName(u"res.dll", 1041), u"res_1041.dll");
  EXPECT_EQ(AddLanguageSuffixToFileName(u"C:\\drv\\res.v2.dll", 2052), u"C:\\drv\\res.v2_2052.dll");
  EXPECT_EQ(AddLanguageSuffixToFileName(u"res", 1041), u"res");
  EXPECT_EQ(AddLanguageSuffixToFileName(u"res.dll", 1033), u"res.dll");
  // A dot in a folder name is no extension of the file.
  EXPECT_EQ(AddLanguageSuffixToFileName(u"C:\\v1.0\\res", 1041), u"C:\\v1.0\\res");
}

TEST(Language, UserLanguageIsReadOnceAndKept) {
  SetUiLanguage(1041);
  EXPECT_EQ(GetUserUILanguage(), 1041);
  EXPECT_EQ(GetLanguageSuffix(0), u"_1041");
  EXPECT_EQ(AddLanguageSuffixToFileName(u"res.dll", 0), u"res_1041.dll");
  EXPECT_EQ(GetSupportedLanguageId(0), 0u);
  SetUiLanguage(1042);  // later changes are not seen
  // Still 1041, so the suffix and the language cannot drift apart during a run.
  EXPECT_EQ(GetUserUILanguage(), 1041);
  EXPECT_EQ(GetLanguageSuffix(0), u"_1041");
}

TEST(Language, UserLanguageDefault) {
  EXPECT_EQ(GetUserUILanguage(), 1033);
  EXPECT_EQ(GetLanguageSuffix(0), u"");
  EXPECT_EQ(GetSupportedLanguageId(0), 0u);  // English has no suffix
}

}  // namespace
}  // namespace Qvpf
