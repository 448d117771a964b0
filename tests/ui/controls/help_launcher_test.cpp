/*
 * Checks that help opened on a worker thread hands its window back to the caller. The caller's
 * wait ends after ten seconds even when the help does not answer. Both cases call
 * WaitForHelpWorkers before they end, since the worker can outlive ShowHelpInThread.
 */
#include "ui/controls/help_launcher.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/htmlhelp.h"

namespace {

TEST(ShowHelpInThread, AnswersTheHelpWindowFromAWorker) {
  HWND window = Qvpf::ShowHelpInThread(GetDesktopWindow(), u"C:\\h.chm::a.htm", HH_DISPLAY_TOPIC, 0);
  EXPECT_NE(window, nullptr);
  Qvpf::WaitForHelpWorkers();
  const auto calls = plat::HtmlHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caller, GetDesktopWindow());
  EXPECT_EQ(calls[0].answer, window);

  plat::SetHtmlHelpOpens(false);
  EXPECT_EQ(Qvpf::ShowHelpInThread(GetDesktopWindow(), u"C:\\missing.chm::a.htm", HH_DISPLAY_TOPIC, 0), nullptr);
  Qvpf::WaitForHelpWorkers();
}

TEST(ShowHelpInThread, GivesUpAfterTenSecondsOfTheClock) {
  // The help system does not answer; the wait's clock moves 4 s per look.
  plat::HoldHtmlHelp(true);
  std::atomic<std::uint64_t> now{1000};
  std::atomic<int> looks{0};
  // fetch_add returns the old value, so the looks read 1000, 5000, 9000 and 13000; the last is 12
  // s after the start and ends the wait.
  Qvpf::SetHelpClock([&] {
    ++looks;
    return now.fetch_add(4000);
  });
  EXPECT_EQ(Qvpf::ShowHelpInThread(GetDesktopWindow(), u"C:\\h.chm::a.htm", HH_DISPLAY_TOPIC, 0), nullptr);
  EXPECT_EQ(looks.load(), 4) << "start, 4 s, 8 s, 12 s";
  EXPECT_TRUE(plat::HtmlHelpCalls().empty());
  // The worker finishes on its own once the help answers.
  plat::HoldHtmlHelp(false);
  Qvpf::WaitForHelpWorkers();
  EXPECT_EQ(plat::HtmlHelpCalls().size(), 1u);
}

}  // namespace
