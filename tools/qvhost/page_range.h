// The pages of a document a user names on the command line, as "1-3,5".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qvhost {

// Page numbers and ranges "N-M" (N <= M, from 1), separated by commas, in
// the order given, each range as (first, last).  False with the reason for
// anything else (an empty item, a sign, a space, a reversed range).
bool ParsePageRange(const std::string& text, std::vector<std::pair<int, int>>* ranges, std::string* error);

}  // namespace qvhost
