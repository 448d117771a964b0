// libFuzzer target of a device-data font record: the input is the record's
// metrics block.  The reader opens it and answers widths over its extent and
// extension tables, and the block offered to the engine is built from it;
// neither reads outside the record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_util.h"
#include "platform/memory.h"
#include "render/core/rm_devfonts.h"
#include "render/core/text/rm_devfont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  if (size > 1 << 16) return 0;
  // A block of exactly the input's size, so that a read past it is seen.
  std::vector<BYTE> record(data, data + size);
  if (size > 6) {
    RmDevFontReader reader{};
    if (RmDevFontOpen(record.data() + 6, &reader, static_cast<DWORD>(size - 6)) == 0) {
      for (WORD code : {WORD{0}, WORD{32}, WORD{65}, WORD{255}, WORD{0x100}, WORD{0x8140}, WORD{0xFFFF}})
        RmDevFontCharWidth(&reader, code);
    }
  }
  RmPDEV pdev{};
  RmSignPdev(&pdev);
  pdev.heap = HeapCreate(0, 8192, 0);
  if (RmDeviceFontBlock* block = RmBuildGlyphSet(&pdev, record.data(), static_cast<DWORD>(size))) {
    if (block->has_reader) RmDevFontCharWidth(&block->reader, 66);
  }
  HeapDestroy(pdev.heap);
  return 0;
}
