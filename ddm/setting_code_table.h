// The setting codes by which applications (through the settings escape)
// and the hidden-watermark library name driver settings, and their
// translation to the function IDs of the device-model manager.
//
// The table is a list of ranges searched in order; each covers an interval
// of codes and pairs some of them with function IDs (runs of consecutive
// codes paired with consecutive IDs).  A code of an interval that no run of
// its range names has no function ID.  No code and no ID occurs twice.
#pragma once

#include <cstddef>
#include <span>

#include "platform/wintypes.h"

namespace Qvpf {

struct SettingCodeRun {
  WORD first_code;
  WORD last_code;
  WORD first_id;  // the ID of first_code; the run's IDs follow one another
};

struct SettingCodeRange {
  WORD low;  // the interval of codes the range covers
  WORD high;
  std::span<const SettingCodeRun> runs;
};

// The ranges in search order.
std::span<const SettingCodeRange> SettingCodeTable();

// The function ID of a code: only the first range whose interval holds the
// code is searched; 0 when the code is in no interval or in none of its
// range's runs.
WORD SettingCodeToFunctionId(WORD code);
// The code of a function ID (the first pair with that ID), 0 when none.
WORD FunctionIdToSettingCode(WORD id);
// The number of pairs of a range.
std::size_t SettingCodePairCount(const SettingCodeRange& range);

}  // namespace Qvpf
