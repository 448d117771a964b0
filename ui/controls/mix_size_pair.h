// The pairing of mixed-size printing: the larger and the smaller paper of
// one family that a job may mix.
#pragma once

#include <string>

namespace Qvpf {

// The partner size of a paper keyword (A3 and A4, B4 and B5, Tabloid and
// Letter, 8KAI and 16KAI, 8KAI_GCO and 16KAI_GCO, both ways); false and an
// empty pair for any other keyword.
bool FindMixSizePairPaper(const std::string& paper, std::string& pair);

}  // namespace Qvpf
