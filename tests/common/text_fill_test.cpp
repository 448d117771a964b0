/*
 * Checks with one table how inserts, texts or numbers, replace placeholders, and that unmatched
 * ones stay in the text.
 */
#include "common/text_fill.h"

#include <gtest/gtest.h>

namespace {

TEST(FillTextInserts, FillsInOrderOrByNumberAndCopiesEveryOtherPercent) {
  struct Case {
    std::u16string text;
    std::vector<Qvpf::TextInsert> inserts;
    std::u16string expected;
  } cases[] = {
      {u"%s of %d pages", {u"Tray 1", 12}, u"Tray 1 of 12 pages"},
      {u"%2 before %1", {u"one", u"two"}, u"two before one"},
      {u"%1 and %1", {u"x"}, u"x and x"},
      {u"100% sure, %x %", {}, u"100% sure, %x %"},
      {u"%s %s %s", {u"a"}, u"a %s %s"},  // the list runs out: the rest stays
      {u"%9%3", {u"a", u"b"}, u"%9%3"},
      {u"%%s", {u"a"}, u"%a"},
      {u"%n%p%08x", {u"a"}, u"%n%p%08x"},  // no printf conversions
      {u"-%d-", {-5}, u"--5-"},
      {u"", {u"a"}, u""},
  };
  // Numbered placeholders may repeat or swap inserts. In "%%s" the first percent is copied and
  // "%s" is still filled, so doubling does not escape.
  for (const auto& c : cases) {
    EXPECT_EQ(Qvpf::FillTextInserts(c.text, c.inserts), c.expected);
  }
}

}  // namespace
