/*
 * Checks how the layer seeds, reads, changes and expands environment variables through the Windows
 * calls. Get and Expand wrap the wide calls for the tests, while the size and failure cases call
 * the API directly. The variables are process-wide state built from the system profile and the
 * Windows folder. Several tests expect the user name "user" and C:\Windows, so they rely on
 * changes made by other tests not carrying over.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/environment.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// A result of 0 becomes "<unset>", so a variable set to an empty value looks unset here too.
// Values must fit in 300 units with their NUL, because a larger result is a needed size and not a
// text length.
std::u16string Get(const char16_t* name) {
  WCHAR buf[300];
  DWORD n = GetEnvironmentVariableW(name, buf, 300);
  return n ? std::u16string(buf, n) : u"<unset>";
}

// The count from the expansion includes the NUL, so even an empty text gives 1 and passes the
// check. The string is therefore built up to the NUL and not from the count.
std::u16string Expand(const char16_t* text) {
  WCHAR buf[300];
  DWORD n = ExpandEnvironmentStringsW(text, buf, 300);
  EXPECT_GT(n, 0u);
  return std::u16string(buf);
}

TEST(Environment, SeededFromTheLayer) {
  auto p = plat::GetSystemProfile();
  p.user_name = u"alice";
  plat::SetSystemProfile(p);
  plat::SetWindowsFolder(u"C:\\WinNT");
  // The profile and the folder have to be set before this call, which builds the variables from
  // them.
  plat::ReseedEnvironment();
  EXPECT_EQ(Get(u"SystemRoot"), u"C:\\WinNT");
  EXPECT_EQ(Get(u"WINDIR"), u"C:\\WinNT");  // names without regard to case
  EXPECT_EQ(Get(u"USERNAME"), u"alice");
  EXPECT_EQ(Get(u"USERPROFILE"), u"C:\\Users\\alice");
  EXPECT_EQ(Get(u"APPDATA"), u"C:\\Users\\alice\\AppData\\Roaming");
  EXPECT_EQ(Get(u"LOCALAPPDATA"), u"C:\\Users\\alice\\AppData\\Local");
  EXPECT_EQ(Get(u"ProgramData"), u"C:\\ProgramData");
  // TEMP and TMP name GetTempPathW's folder (without its final backslash).
  WCHAR temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(n, 1u);
  // GetTempPathW's count leaves out the NUL but includes the final backslash, hence the one
  // appended to TEMP.
  EXPECT_EQ(Get(u"TEMP") + u"\\", std::u16string(temp, n));
  EXPECT_EQ(Get(u"TMP"), Get(u"TEMP"));
}

TEST(Environment, GetSetAndSizes) {
  EXPECT_TRUE(SetEnvironmentVariableW(u"QvTest", u"value"));
  EXPECT_EQ(Get(u"QVTEST"), u"value");
  WCHAR small[3];
  EXPECT_EQ(GetEnvironmentVariableW(u"QvTest", small, 3), 6u);  // needed, with the NUL
  EXPECT_EQ(GetEnvironmentVariableW(u"QvTest", nullptr, 0), 6u);
  WCHAR exact[6];
  // With just enough room the result is 5, the length without the NUL; one unit less would give
  // the needed 6. A result below the buffer size thus means success.
  EXPECT_EQ(GetEnvironmentVariableW(u"QvTest", exact, 6), 5u);
  EXPECT_TRUE(SetEnvironmentVariableW(u"qvtest", u"other"));  // same variable
  EXPECT_EQ(Get(u"QvTest"), u"other");
  // A null value deletes the variable, after which reading it gives 0 and a specific error.
  EXPECT_TRUE(SetEnvironmentVariableW(u"QvTest", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"QvTest", exact, 6), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));
  char narrow[16];
  EXPECT_EQ(GetEnvironmentVariableA("USERNAME", narrow, 16), 4u);
  EXPECT_STREQ(narrow, "user");
}

TEST(Environment, ExpansionRules) {
  SetEnvironmentVariableW(u"BAR", u"bar");
  // A variable set to nothing still counts as known and expands to nothing, while an unknown one
  // such as NOPE stays in the text with its percent signs.
  SetEnvironmentVariableW(u"EMPTY", u"");
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"%TMP%\\", u"C:\\Users\\user\\AppData\\Local\\Temp\\"},
      {u"%windir%\\", u"C:\\Windows\\"},
      {u"%SystemRoot%\\System32", u"C:\\Windows\\System32"},
      {u"x%NOPE%y", u"x%NOPE%y"},
      {u"%NOPE%BAR%", u"%NOPEbar"},  // the closing % of an unknown name may open the next
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"a%EMPTY%b", u"ab"},
      {u"%bar%%BAR%", u"barbar"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.in), c.out) << plat::ToUtf8(c.in);

  WCHAR buf[8];
  std::u16string long_text = u"%USERPROFILE%";
  DWORD needed = ExpandEnvironmentStringsW(long_text.c_str(), buf, 8);
  EXPECT_EQ(needed, 14u);  // "C:\Users\user" and its NUL
  EXPECT_EQ(ExpandEnvironmentStringsW(long_text.c_str(), nullptr, 0), 14u);
  char narrow[32];
  // The narrow form counts the NUL as well: "user!" is 5 characters, so 6.
  EXPECT_EQ(ExpandEnvironmentStringsA("%USERNAME%!", narrow, 32), 6u);
  EXPECT_STREQ(narrow, "user!");
}

TEST(Environment, ExpandForUserFailsOnShortBuffers) {
  WCHAR buf[260];
  ASSERT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, u"%TEMP%\\", buf, 260));
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user\\AppData\\Local\\Temp\\");
  // The temporary-folder search: an unset variable expands to itself.
  ASSERT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, u"%NOTSET%\\", buf, 260));
  EXPECT_EQ(std::u16string(buf), u"%NOTSET%\\");
  // Unlike ExpandEnvironmentStringsW, which answers a short buffer with the needed size, this call
  // returns FALSE and sets the last error.
  EXPECT_FALSE(ExpandEnvironmentStringsForUserW(nullptr, u"%TEMP%\\", buf, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Environment, ResetReseeds) {
  // Removes a seeded variable and adds a foreign one, so the reset has to restore the first and
  // drop the second.
  SetEnvironmentVariableW(u"TMP", nullptr);
  SetEnvironmentVariableW(u"Extra", u"1");
  EXPECT_EQ(Get(u"TMP"), u"<unset>");
  plat::ResetAll();
  EXPECT_EQ(Get(u"TMP"), u"C:\\Users\\user\\AppData\\Local\\Temp");
  EXPECT_EQ(Get(u"Extra"), u"<unset>");
}

}  // namespace
