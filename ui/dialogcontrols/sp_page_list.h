// The check of the page lists typed into the Add Inserts and Add Exceptions
// dialogs ("3, 5-7, 10-"), before they reach the settings.
#pragma once

#include <functional>
#include <string>

namespace Qvpf {

// Results of the page-list check.
inline constexpr int kPageListValid = 0;
inline constexpr int kPageListMalformed = 1;
inline constexpr int kPageListNoDigit = 2;
inline constexpr int kPageListOutOfRange = 3;
inline constexpr int kPageListReversed = 4;
inline constexpr int kPageListOpenTwice = 5;

// Checks a page list ("3, 5-7, 10-") as the Add dialogs take it: empty is
// valid; the text must pass the feature's text-entry rules (single-byte
// characters), hold a digit, have every number
// within [min_page, max_page], parse, have no range that runs backwards and
// at most one open bound per comma-separated part.  The first failing check
// gives the result.  `rules` is the feature's text-entry check (none when
// empty).
using PageListRules = std::function<bool(const std::u16string& text)>;
int CheckPageList(const std::u16string& text, int min_page, int max_page, const PageListRules& rules = {});

}  // namespace Qvpf
