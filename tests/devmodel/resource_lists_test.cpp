// The resource libraries named by a description, read for the resource
// handler and remembered per description.
#include "devmodel/resource_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/resource_handler.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "platform/library.h"
#include "support/description_test_util.h"
#include "support/resource_libraries_util.h"

namespace Qvpf {
namespace {

using qvtest::ResourceHandlerTest;
// The tests append file names straight to this value, so it has to end with a path separator for
// the files to land inside the folder.
constexpr const char16_t* kFolder = qvtest::kResourceFolder;

// Each default keyword holds an option name, and the *Name under that option of RESDLL holds the
// library list: String leads to StringRes and then to "strA.dll , strB.dll", with the spaces
// around the comma kept. There is no keyword for Bitmap, which the first test relies on.
const char kDescriptionWithLists[] =
    "*DefaultStringDLL: StringRes\n"
    "*DefaultLayoutDLL: LayoutRes\n"
    "*Feature: RESDLL\n"
    "{\n"
    "  *Option: StringRes\n"
    "  {\n"
    "    *Name: \"strA.dll , strB.dll\"\n"
    "  }\n"
    "  *Option: LayoutRes\n"
    "  {\n"
    "    *Name: \"layA.dll\"\n"
    "  }\n"
    "}\n";

// The file must be written before CDxdTree reads it from the same path. SetSourceFolder receives
// the full path of the file, not just its folder. The caller owns the result and has to keep it
// alive while it passes the raw pointer on.
std::unique_ptr<CDeviceDescription_PlugIn_bin> MakeDescription(const std::string& text, const std::u16string& path) {
  qvtest::WriteWindowsFile(path, text);
  CDxdTree tree(path);
  auto description = std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDescriptionImage(tree));
  description->SetSourceFolder(path);
  return description;
}

TEST_F(ResourceHandlerTest, GetStringReadsTheDefaultStringLibraries) {
  auto description = MakeDescription(kDescriptionWithLists, std::u16string(kFolder) + u"d.dxd");
  CResourceHandler handler(kFolder);
  std::u16string text;
  ASSERT_TRUE(handler.GetString(description.get(), 3, text));
  EXPECT_EQ(text, u"B three");

  std::u16string list;
  ASSERT_TRUE(GetDefaultResourceDll(description.get(), u"Layout", list));
  EXPECT_EQ(list, u"layA.dll");
  ASSERT_TRUE(GetDefaultResourceDll(description.get(), u"String", list));
  EXPECT_EQ(list, u"strA.dll , strB.dll");
  // A preset value shows that a failed lookup leaves the output as it was, neither cleared nor
  // partly filled.
  list = u"unchanged";
  EXPECT_FALSE(GetDefaultResourceDll(description.get(), u"Bitmap", list));
  // The kind is matched by case: "String" succeeded above, "string" does not.
  EXPECT_FALSE(GetDefaultResourceDll(description.get(), u"string", list));
  EXPECT_EQ(list, u"unchanged");
}

// Each case breaks one link of the lookup, in order: the default keyword, the RESDLL feature, the
// option it names, and that option's *Name.
TEST_F(ResourceHandlerTest, GetStringFailsWithoutTheKeywordAndLeavesTheOutput) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"no keyword", "*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: strA.dll\n  }\n}\n"},
      {"no RESDLL", "*DefaultStringDLL: StringRes\n*Feature: Other\n{\n  *Option: StringRes\n}\n"},
      {"no option", "*DefaultStringDLL: StringRes\n*Feature: RESDLL\n{\n  *Option: Other\n}\n"},
      {"no name", "*DefaultStringDLL: StringRes\n*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n  }\n}\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The counter gives every case its own file, d0.dxd to d3.dxd, so no case reuses the path of
    // an earlier one.
    auto description =
        MakeDescription(c.text, std::u16string(kFolder) + u"d" + plat::ToUtf16(std::to_string(n++)) + u".dxd");
    CResourceHandler handler(kFolder);
    std::u16string text = u"unchanged";
    EXPECT_FALSE(handler.GetString(description.get(), 1, text)) << c.name;
    EXPECT_EQ(text, u"unchanged") << c.name;
  }
}

TEST_F(ResourceHandlerTest, AListReadOnceServesLaterHandlers) {
  auto description = MakeDescription(kDescriptionWithLists, std::u16string(kFolder) + u"d.dxd");
  // The list is resolved here through plain access to the description, before any handler has been
  // created.
  CDXDAccess access(description.get());
  std::u16string list;
  ASSERT_TRUE(ResolveResourceDllName(access, u"String", list));
  // Later handlers of the same description use the remembered list, also when
  // the handler had none of its own yet.
  CResourceHandler second(kFolder);
  std::u16string text;
  ASSERT_TRUE(second.GetString(description.get(), 1, text));
  EXPECT_EQ(text, u"A one");

  // Another description in the process keeps its own list.
  auto other =
      MakeDescription("*DefaultStringDLL: S\n*Feature: RESDLL\n{\n  *Option: S\n  {\n    *Name: strB.dll\n  }\n}\n",
                      std::u16string(kFolder) + u"other.dxd");
  // The first description is still alive, so both lists exist side by side. This one names its
  // option S, not StringRes.
  CResourceHandler third(kFolder);
  ASSERT_TRUE(third.GetString(other.get(), 2, text));
  EXPECT_EQ(text, u"B two");
}

}  // namespace
}  // namespace Qvpf
