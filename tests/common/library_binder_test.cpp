/*
 * Checks that a CLibraryBinder holds exactly one load of its library and gives it back when it is
 * destroyed, freed, reloaded or moved from. The tests count the references on Windows Sockets
 * before and after each step, since a leaked or doubled free would show there. Loader functions
 * supplied by the caller replace the system's in the later part.
 */
#include "common/library_binder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/library.h"
#include "platform/layer.h"

namespace Qvpf {
namespace {

// The references the process holds on the Windows Sockets stand-in.
int WinsockReferences() {
  int count = 0;
  for (const auto& m : plat::LoadedModules())
    if (m.posix_path.find("ws2_32") != std::string::npos) count += m.references;
  return count;
}

TEST(LibraryBinder, HoldsOneLoadWhileItLivesAndFindsEntriesByName) {
  {
    CLibraryBinder winsock("Ws2_32");
    ASSERT_NE(winsock.Module(), nullptr);
    EXPECT_EQ(static_cast<HMODULE>(winsock), winsock.Module());
    EXPECT_EQ(WinsockReferences(), 1);
    EXPECT_EQ(winsock.Find("inet_addr"), GetProcAddress(winsock, "inet_addr"));
    EXPECT_NE(winsock.Find("inet_addr"), nullptr);
    EXPECT_EQ(winsock.Find("NoSuchEntry"), nullptr);
    using InetAddr = ULONG (*)(const char*);
    InetAddr inet_addr = nullptr;
    ASSERT_TRUE(winsock.Bind("inet_addr", inet_addr));
    // inet_addr returns network byte order, so the first part, 1, lands in the lowest byte on a
    // little-endian machine.
    EXPECT_EQ(inet_addr("1.2.3.4"), 0x04030201u);
    // Loading again frees the earlier load first.
    EXPECT_TRUE(winsock.Load(u"WS2_32.dll"));
    EXPECT_EQ(WinsockReferences(), 1);
  }
  EXPECT_EQ(WinsockReferences(), 0);
}

TEST(LibraryBinder, ALibraryThatDoesNotLoadLeavesItEmpty) {
  plat::HideLibrary(u"Ws2_32");
  CLibraryBinder winsock("Ws2_32");
  EXPECT_EQ(winsock.Module(), nullptr);
  EXPECT_EQ(winsock.Find("inet_addr"), nullptr);
  EXPECT_FALSE(winsock.LoadEx(u"Ws2_32", LOAD_WITH_ALTERED_SEARCH_PATH));
  winsock.Free();  // nothing to free
}

TEST(LibraryBinder, MovingHandsTheLoadOn) {
  CLibraryBinder first("Ws2_32");
  CLibraryBinder second(std::move(first));
  EXPECT_EQ(first.Module(), nullptr);
  EXPECT_NE(second.Module(), nullptr);
  EXPECT_EQ(WinsockReferences(), 1);
  CLibraryBinder third("Ws2_32");
  EXPECT_EQ(WinsockReferences(), 2);
  third = std::move(second);  // third's own load goes
  EXPECT_EQ(WinsockReferences(), 1);
  // The second call below finds nothing left; it must not release a reference again.
  third.Free();
  EXPECT_EQ(WinsockReferences(), 0);
  third.Free();
  EXPECT_EQ(WinsockReferences(), 0);
}

// Loader calls bound by the caller serve the load, the lookups and the free.
int g_loads = 0;
int g_frees = 0;
int g_finds = 0;
// Like the two functions after it, counts the call and passes it on, so the load and its
// references are real.
HMODULE CountedLoad(LPCSTR path, HANDLE file, DWORD flags) {
  ++g_loads;
  return LoadLibraryExA(path, file, flags);
}
BOOL CountedFree(HMODULE module) {
  ++g_frees;
  return FreeLibrary(module);
}
FARPROC CountedFind(HMODULE module, LPCSTR name) {
  ++g_finds;
  return GetProcAddress(module, name);
}

TEST(LibraryBinder, LoaderCallsOfTheCallersOwnServeTheWholeLoad) {
  g_loads = g_frees = g_finds = 0;
  const CLibraryBinder::LoaderCalls calls{CountedLoad, CountedFree, CountedFind};
  {
    CLibraryBinder winsock;
    ASSERT_TRUE(winsock.LoadEx(calls, "Ws2_32", 0));
    EXPECT_NE(winsock.Find("inet_addr"), nullptr);
    // The caller's functions move along with the load: the second lookup is counted here too, and
    // the emptied source adds no free of its own.
    CLibraryBinder moved(std::move(winsock));
    EXPECT_NE(moved.Find("gethostname"), nullptr);
    EXPECT_EQ(g_finds, 2);
  }
  EXPECT_EQ(g_loads, 1);
  EXPECT_EQ(g_frees, 1);
  EXPECT_EQ(WinsockReferences(), 0);
  // Incomplete calls load nothing.
  CLibraryBinder none;
  // Without a free function the load could not be undone, so the load function must not even be
  // called.
  EXPECT_FALSE(none.LoadEx(CLibraryBinder::LoaderCalls{CountedLoad, nullptr, CountedFind}, "Ws2_32", 0));
  EXPECT_EQ(g_loads, 1);
}

}  // namespace
}  // namespace Qvpf
