#include "platform/layer.h"

#include <gtest/gtest.h>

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

}  // namespace
