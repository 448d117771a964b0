// libFuzzer target of the render core's ICC profile reader: the input is a
// profile file, as a user may name any file as a colour profile.  A profile
// the reader takes must convert pixels; one it refuses must leave its table
// unused (mode -1, no grid).
#include <cstdint>

#include "fuzz_util.h"
#include "render/core/colour/rm_icc_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kRmIccMaxSize) return 0;
  RmProfileTable table{};
  const int answer = RmParseIccProfile(&table, data, static_cast<DWORD>(size));
  if (answer != kRmIccOk && (table.mode != kRmProfileNone || table.grid)) __builtin_trap();
  if (answer == kRmIccOk && table.mode == kRmProfileNone) __builtin_trap();
  const BYTE pixels[12] = {0, 0, 0, 255, 255, 255, 10, 128, 250, 254, 1, 77};
  BYTE out[12];
  RmApplyProfileLut(&table, pixels, out, 4);
  RmFreeProfileTable(&table);
  return 0;
}
