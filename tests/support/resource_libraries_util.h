// The string libraries of the resource-handler tests: "strA.dll" (strings 1
// and 2) and "strB.dll" (strings 2 and 3, and an icon group 20503) in the
// folder kResourceFolder, written before every test of the fixture.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/library.h"
#include "platform/profile.h"

namespace qvtest {

inline constexpr char16_t kResourceFolder[] = u"C:\\Drivers\\qv\\";

inline void WriteResourceLibrary(const std::u16string& name, const plat::ResourceFile& file) {
  ASSERT_TRUE(file.WriteToWindowsPath(std::u16string(kResourceFolder) + name));
}

class ResourceHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResourceFile a;
    a.SetString(1, u"A one").SetString(2, u"A two");
    WriteResourceLibrary(u"strA.dll", a);
    plat::ResourceFile b;
    b.SetString(2, u"B two").SetString(3, u"B three");
    b.AddResource(14, 20503, std::string_view("\x00\x00\x01\x00", 4));
    WriteResourceLibrary(u"strB.dll", b);
  }
  static void SetUiLanguage(LANGID language) {
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.ui_language = language;
    plat::SetSystemProfile(profile);
  }
};

}  // namespace qvtest
