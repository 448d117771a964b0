// The page list of the separators dialog as typed: page numbers before
// which a separator sheet goes, separated by commas.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

// Result codes of ParseSeparatorLocations.
enum SeparatorListCode : int {
  kSeparatorListValid = 0,       // also the empty text
  kSeparatorListOnlyCommas = 1,  // message 68
  kSeparatorListBadChar = 2,     // a character other than digits and commas; message 68
  kSeparatorListOutOfRange = 3,  // a page below 2 or above 9999; message 68
  kSeparatorListTooMany = 4,     // more than 20 pages; message 70
};
inline constexpr int kMaxSeparatorLocations = 20;
inline constexpr long kMinSeparatorPage = 2;
inline constexpr long kMaxSeparatorPage = 9999;

// Reads a comma-separated page list ("3,7,10"; empty numbers between commas
// are skipped).  Order and duplicates are not checked.  A number of more than
// four digits after its leading zeros is out of range without being read.
int ParseSeparatorLocations(const std::u16string& text, std::vector<long>& pages);

}  // namespace Qvpf
