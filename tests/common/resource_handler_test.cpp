/*
 * Checks how strings and other resources are found through comma-separated lists of libraries, and
 * how loaded libraries are cached. A lookup goes through the list in order, tries a variant for
 * the language and then the plain file, and takes the first library that holds the resource.
 * Handlers share one cache, so tests judge it by the platform's module table and reference counts.
 * The lists themselves can come from a device description through a reader installed at run time,
 * and the last test covers that path.
 */
#include "common/resource_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/layer.h"
#include "platform/library.h"
#include "platform/profile.h"
#include "support/resource_libraries_util.h"

namespace Qvpf {
namespace {

using qvtest::ResourceHandlerTest;
constexpr const char16_t* kFolder = qvtest::kResourceFolder;
constexpr auto WriteLibrary = qvtest::WriteResourceLibrary;

// How many modules of the table are loaded from the file.
int LoadCount(const std::u16string& file_name) {
  // Compares only the end of each module path, ignoring case, so the folder does not matter. The
  // length test comes first because the unsigned subtraction would wrap for a path shorter than
  // the name. Unlike a reference count, this counts modules.
  int count = 0;
  for (const auto& m : plat::LoadedModules())
    if (m.windows_path.size() >= file_name.size() &&
        plat::EqualsNoCase(std::u16string_view(m.windows_path).substr(m.windows_path.size() - file_name.size()),
                           file_name))
      ++count;
  return count;
}

TEST_F(ResourceHandlerTest, LocalisedVariantIsTriedOnEveryLookupAndThePlainFileLoadsOnce) {
  // With language 1041 a request for strA.dll first tries strA_1041.dll, which does not exist yet,
  // and falls back to strA.dll.
  SetUiLanguage(1041);
  CResourceHandler handler(kFolder);
  std::u16string text;
  for (int i = 0; i < 3; ++i) {
    text.clear();
    ASSERT_TRUE(handler.LoadStringFromDlls(u"strA.dll", 1, text, 0));
    EXPECT_EQ(text, u"A one");
  }
  HMODULE plain = handler.FindLibraryWithResource(u"strA.dll", 0, nullptr, 0);
  ASSERT_NE(plain, nullptr);
  // Three string lookups and this search went through the same file, yet only one reference may be
  // held: later uses must come from the cache.
  EXPECT_EQ(plat::ModuleReferences(plain), 1) << "strA.dll loaded more than once";
  EXPECT_EQ(LoadCount(u"strA.dll"), 1);

  // The failed variant was not remembered: once installed, the next lookup finds it.
  plat::ResourceFile japanese(1041);
  japanese.SetString(1, u"A one (ja)");
  WriteLibrary(u"strA_1041.dll", japanese);
  // Language 0 means the current UI language here, so the variant installed a moment ago now wins
  // over the cached plain file.
  ASSERT_TRUE(handler.LoadStringFromDlls(u"strA.dll", 1, text, 0));
  EXPECT_EQ(text, u"A one (ja)");
  // An explicit language without a suffix of its own takes the plain file.
  ASSERT_TRUE(handler.LoadStringFromDlls(u"strA.dll", 1, text, 1033));
  EXPECT_EQ(text, u"A one");
  // Finding the variant and returning to the plain file must not take a further reference.
  EXPECT_EQ(plat::ModuleReferences(plain), 1);
}

TEST_F(ResourceHandlerTest, AFailedPlainLoadIsRemembered) {
  CResourceHandler handler(kFolder);
  EXPECT_EQ(handler.FindLibraryWithResource(u"late.dll", 0, nullptr, 0), nullptr);
  plat::ResourceFile late;
  late.SetString(1, u"late");
  WriteLibrary(u"late.dll", late);
  // The file exists now, but the earlier failure is kept, in contrast to a failed language
  // variant, which is tried again. A plain library must therefore be in place before its first
  // lookup.
  EXPECT_EQ(handler.FindLibraryWithResource(u"late.dll", 0, nullptr, 0), nullptr);
  EXPECT_EQ(LoadCount(u"late.dll"), 0);
}

TEST_F(ResourceHandlerTest, ListsAreCutAtCommasAndTrimmed) {
  CResourceHandler handler(kFolder);
  struct Case {
    const char16_t* list;
    UINT id;
    const char16_t* expected;  // null: not found
  } cases[] = {
      {u"strA.dll , strB.dll", 3, u"B three"},  // only strB holds it
      {u"strA.dll , strB.dll", 2, u"A two"},    // the first that holds it
      {u"strB.dll,strA.dll", 2, u"B two"},
      {u"missing.dll,,  strB.dll  ", 3, u"B three"},  // empty piece skipped
      {u"  strA.dll", 1, u"A one"},
      {u"strA.dll", 3, nullptr},
      {u"", 1, nullptr},
      {u" , ,", 1, nullptr},
  };
  for (const auto& c : cases) {
    // The starting text shows that a failed lookup leaves the caller's string alone.
    std::u16string text = u"unchanged";
    bool found = handler.LoadStringFromDlls(c.list, c.id, text, 0);
    EXPECT_EQ(found, c.expected != nullptr) << plat::ToUtf8(c.list) << " " << c.id;
    EXPECT_EQ(text, c.expected ? c.expected : u"unchanged") << plat::ToUtf8(c.list) << " " << c.id;
  }
}

TEST_F(ResourceHandlerTest, FindLibraryWithResourceTestsTheResourceUnlessTheIdentifierIs0) {
  CResourceHandler handler(kFolder);
  HMODULE a = handler.FindLibraryWithResource(u"strA.dll", 0, nullptr, 0);
  HMODULE b = handler.FindLibraryWithResource(u"strB.dll", 0, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // With identifier 0 any library that loads will do: the missing one is passed over, and strA
  // wins over strB by its position.
  EXPECT_EQ(handler.FindLibraryWithResource(u"missing.dll, strA.dll, strB.dll", 0, nullptr, 0), a);
  // strA loads but has no such icon group, so the search goes on to strB.
  EXPECT_EQ(handler.FindLibraryWithResource(u"strA.dll, strB.dll", 20503, RT_GROUP_ICON, 0), b);
  EXPECT_EQ(handler.FindLibraryWithResource(u"strA.dll", 20503, RT_GROUP_ICON, 0), nullptr);
  // The number alone is not enough; the same identifier under another resource type is not found.
  EXPECT_EQ(handler.FindLibraryWithResource(u"strA.dll, strB.dll", 20503, RT_BITMAP, 0), nullptr);
}

TEST_F(ResourceHandlerTest, LongStringsArriveCutTo8191Characters) {
  plat::ResourceFile big;
  // Of the 9000 characters, the last 809 are dropped and the lookup still succeeds.
  big.SetString(7, std::u16string(9000, u'x'));
  WriteLibrary(u"big.dll", big);
  CResourceHandler handler(kFolder);
  std::u16string text;
  ASSERT_TRUE(handler.LoadStringFromDlls(u"big.dll", 7, text, 0));
  EXPECT_EQ(text.size(), 8191u);
}

TEST_F(ResourceHandlerTest, ConcurrentFirstUsesLoadALibraryOnce) {
  std::vector<std::thread> threads;
  // Each thread writes only its own element and the vector does not grow, so the counters need no
  // lock; they are read after the joins.
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &ok] {
      // Every thread builds its own handler, so a single load can only come from the shared cache
      // and its locking.
      CResourceHandler handler(kFolder);
      std::u16string text;
      for (int i = 0; i < 20; ++i)
        if (handler.LoadStringFromDlls(u"strA.dll, strB.dll", 3, text, 0) && text == u"B three") ++ok[t];
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[t], 20);
  // strA lacks string 3 but comes first in the list, so it is loaded too.
  EXPECT_EQ(LoadCount(u"strA.dll"), 1);
  EXPECT_EQ(LoadCount(u"strB.dll"), 1);
}

TEST_F(ResourceHandlerTest, ClearingTheSharedCacheFreesTheLibraries) {
  CResourceHandler handler(kFolder);
  ASSERT_NE(handler.FindLibraryWithResource(u"strA.dll", 0, nullptr, 0), nullptr);
  EXPECT_EQ(LoadCount(u"strA.dll"), 1);
  // Module handles obtained before this call must not be used afterwards, since their libraries
  // are freed. The next lookup loads the file afresh.
  CResourceAccess::GetInstance()->Clear();
  EXPECT_EQ(LoadCount(u"strA.dll"), 0);
  ASSERT_NE(handler.FindLibraryWithResource(u"strA.dll", 0, nullptr, 0), nullptr);
  EXPECT_EQ(LoadCount(u"strA.dll"), 1);
}

TEST_F(ResourceHandlerTest, HandlersOverDifferentFoldersKeepTheirLibrariesApart) {
  plat::ResourceFile other;
  other.SetString(1, u"other folder");
  ASSERT_TRUE(other.WriteToWindowsPath(u"C:\\Other\\strA.dll"));
  CResourceHandler first(kFolder);
  CResourceHandler second(u"C:\\Other");
  std::u16string text;
  // The other folder is used first on purpose: a cache keyed by file name alone would then hand
  // its text to the first handler as well.
  ASSERT_TRUE(second.LoadStringFromDlls(u"strA.dll", 1, text, 0));
  EXPECT_EQ(text, u"other folder");
  ASSERT_TRUE(first.LoadStringFromDlls(u"strA.dll", 1, text, 0));
  EXPECT_EQ(text, u"A one");
}

TEST(TrimBlanks, RemovesOnlySpacesAtBothEnds) {
  struct Case {
    const char16_t* in;
    // Only the space character counts as a blank: a tab stays, and so do spaces within the text.
    const char16_t* out;
  } cases[] = {
      {u"  a b  ", u"a b"}, {u"   ", u""}, {u"", u""}, {u"\ta\t", u"\ta\t"}, {u" x", u"x"}, {u"x ", u"x"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.in;
    TrimBlanks(text);
    EXPECT_EQ(text, c.out) << plat::ToUtf8(c.in);
  }
}

// A description names its library lists through the reader that the
// description's code sets; a program without descriptions (this one) has
// none.  A list read is remembered per description and kind; a failed read
// is tried again.
int g_reader_calls = 0;

TEST_F(ResourceHandlerTest, TheReaderNamesTheListsOnceAndNoReaderNamesNone) {
  // Its destructor removes the reader even when a failed ASSERT leaves the test early, so later
  // tests do not inherit it.
  struct ForgetReader {
    ~ForgetReader() { SetLibraryListReader(nullptr); }
  } forget;
  int stand_in = 0;  // a description only by its address: the reader does not read it
  auto* description = reinterpret_cast<CDeviceDescription_PlugIn*>(&stand_in);
  CResourceHandler handler(kFolder);
  std::u16string list = u"unchanged";
  std::u16string text;
  // Without a reader the request fails and the list stays as it was. This failure must not be
  // remembered, or the same request below could not succeed.
  EXPECT_FALSE(GetDefaultResourceDll(description, u"String", list));
  EXPECT_FALSE(handler.GetString(description, 3, text));
  EXPECT_EQ(list, u"unchanged");

  g_reader_calls = 0;
  SetLibraryListReader([](CDeviceDescription_PlugIn*, const std::string& keyword, std::u16string& out) {
    ++g_reader_calls;
    if (keyword != "*DefaultStringDLL:") return false;
    out = u"strB.dll";
    return true;
  });
  ASSERT_TRUE(handler.GetString(description, 3, text));
  EXPECT_EQ(text, u"B three");
  // GetString has already read the list for this description and kind, so the reader is not called
  // a second time.
  ASSERT_TRUE(GetDefaultResourceDll(description, u"String", list));
  EXPECT_EQ(list, u"strB.dll");
  EXPECT_EQ(g_reader_calls, 1);
  // The reader refuses this kind's keyword. Nothing is stored for a refusal, so two requests add
  // two calls and the counter goes from 1 to 3.
  EXPECT_FALSE(GetDefaultResourceDll(description, u"Layout", list));
  EXPECT_FALSE(GetDefaultResourceDll(description, u"Layout", list));
  EXPECT_EQ(g_reader_calls, 3);
  // A null description is turned down before the reader is reached, which the unchanged counter
  // shows.
  EXPECT_FALSE(GetDefaultResourceDll(nullptr, u"String", list));
  EXPECT_EQ(g_reader_calls, 3);
  EXPECT_EQ(list, u"strB.dll");
}

}  // namespace
}  // namespace Qvpf
