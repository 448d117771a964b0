#include "platform/layer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What the resets below did while a test records; they stay registered for
// the rest of the run and record nothing then.
std::vector<std::string> g_order;
bool g_recording = false;

void Record(const char* name) {
  if (g_recording) g_order.push_back(name);
}

TEST(ResetAll, RunsTheResetsByRankThoseOfOneRankInTheOrderTheyRegistered) {
  plat::RegisterReset("test.cached", plat::ResetRank::kCachedAnswers, [] { Record("cached"); });
  plat::RegisterReset("test.registry-1", plat::ResetRank::kRegistry, [] { Record("registry-1"); });
  plat::RegisterReset("test.registry-2", plat::ResetRank::kRegistry, [] { Record("registry-2"); });
  plat::RegisterReset("test.unload", plat::ResetRank::kModuleUnload, [] { Record("unload"); });
  plat::RegisterReset("test.sockets", plat::ResetRank::kSockets, [] { Record("sockets"); });
  // A name registered again keeps one entry, with the later function.
  plat::RegisterReset("test.sockets", plat::ResetRank::kSockets, [] { Record("sockets again"); });
  g_order.clear();
  g_recording = true;
  plat::ResetAll();
  g_recording = false;
  EXPECT_EQ(g_order, (std::vector<std::string>{"unload", "registry-1", "registry-2", "sockets again", "cached"}));
}

// A plug-in module links its own copy of the framework: its objects register
// the names the process's own copies registered.  Each copy keeps its reset.
TEST(ResetAll, RegistrationsOfOneNameByTwoOwnersBothRun) {
  std::vector<std::string> ran;
  const int process_copy = 0;
  const int module_copy = 0;
  plat::RegisterReset(
      "test.shared-name", plat::ResetRank::kCaches, [&ran] { ran.push_back("process copy"); }, &process_copy);
  plat::RegisterReset(
      "test.shared-name", plat::ResetRank::kCaches, [&ran] { ran.push_back("module copy"); }, &module_copy);
  // The same owner again replaces its own function only.
  plat::RegisterReset(
      "test.shared-name", plat::ResetRank::kCaches, [&ran] { ran.push_back("module copy again"); }, &module_copy);
  plat::ResetAll();
  EXPECT_EQ(ran, (std::vector<std::string>{"process copy", "module copy again"}));
  EXPECT_TRUE(plat::UnregisterReset("test.shared-name", &process_copy));
  EXPECT_TRUE(plat::UnregisterReset("test.shared-name", &module_copy));
  EXPECT_FALSE(plat::UnregisterReset("test.shared-name", &module_copy));
  ran.clear();
  plat::ResetAll();
  EXPECT_EQ(ran, std::vector<std::string>{});
}

// A registration goes with its object (a module unloaded), also while a reset
// pass is under way: the library reset unloads modules before the later ranks
// run, whose resets would be in code that is gone.
TEST(ResetAll, ARegistrationRemovedByAnEarlierResetDoesNotRun) {
  std::vector<std::string> ran;
  std::optional<plat::ResetRegistration> in_module;
  in_module.emplace("test.in-module", plat::ResetRank::kCachedAnswers, [&ran] { ran.push_back("in module"); });
  const plat::ResetRegistration unloader("test.unloader", plat::ResetRank::kLibraries, [&ran, &in_module] {
    ran.push_back("unloader");
    in_module.reset();
  });
  plat::ResetAll();
  EXPECT_EQ(ran, std::vector<std::string>{"unloader"});
}

// UTF-16 to UTF-8, with the bytes worked out by hand: an ASCII start (copied
// as it is) followed by every length of sequence, and unpaired surrogates as
// U+FFFD wherever they stand.
TEST(Utf8, ConvertsAfterAndWithoutAnAsciiStart) {
  struct Case {
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"C:\\Windows\\x.dxd", "C:\\Windows\\x.dxd"},
      {u"ab\u00e9", "ab\xC3\xA9"},
      {u"\u00e9ab", "\xC3\xA9" "ab"},
      {u"x\u20ACy", "x\xE2\x82\xAC" "y"},
      {u"a\xD83D\xDE00" u"b", "a\xF0\x9F\x98\x80" "b"},
      {u"a\xD800", "a\xEF\xBF\xBD"},
      {u"a\xDC00" u"b", "a\xEF\xBF\xBD" "b"},
      {u"\x7F\x80", "\x7F\xC2\x80"},
      {std::u16string(1, u'\0') + u"z\u00FF", std::string(1, '\0') + "z\xC3\xBF"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(plat::ToUtf8(cases[i].text), cases[i].utf8) << i;
}

}  // namespace
