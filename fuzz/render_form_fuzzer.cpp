// libFuzzer target of the form (overlay) file reader: the input is a form
// file, as a user may leave any file in the form folder.  It is measured,
// and when the whole file reads as valid tokens it is copied into a stream
// with its origins and scales converted to another resolution; the copy must
// have exactly the measured size, and the padded copy of a macro exactly the
// declared one.
#include <cstdint>
#include <fstream>
#include <vector>

#include "fuzz_util.h"
#include "platform/kernel.h"
#include "render/core/forms/rm_form_overlay.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_stream.h"

namespace {

DWORD FileSize(const char16_t* path) {
  std::ifstream in(plat::MapPath(path), std::ios::binary | std::ios::ate);
  return in ? static_cast<DWORD>(in.tellg()) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  if (size > 1 << 16) return 0;
  const char16_t* form = u"C:\\form.ovl";
  const char16_t* copy = u"C:\\copy.bin";
  qvfuzz::WriteInputFile(form, data, size);
  DWORD measured = 0, mode = 0;
  const bool whole = RmCopyFormFile(nullptr, form, &measured, &mode, 0, 0);
  if (measured != size) __builtin_trap();

  RmPDEV pdev{};
  RmSignPdev(&pdev);
  if (RmCreateOutputStream(&pdev) != 0) return 0;
  if (RmStreamOpenFile(pdev.stream, copy) == 0) {
    DWORD copied = 0;
    const bool again = RmCopyFormFile(&pdev, form, &copied, &mode, 1200, 1200);
    RmStreamCloseFile(pdev.stream);
    if (again != whole) __builtin_trap();
    if (whole && FileSize(copy) != measured) __builtin_trap();
  }
  if (RmStreamOpenFile(pdev.stream, copy) == 0) {
    // A declared length other than the file's: cut or padded to it.
    const DWORD declared = static_cast<DWORD>(size / 2 + 7);
    if (RmCopyFormMacroData(&pdev, form, declared, 300, 2400) == 0) {
      RmStreamCloseFile(pdev.stream);
      if (FileSize(copy) != declared) __builtin_trap();
    } else {
      RmStreamCloseFile(pdev.stream);
    }
  }
  RmFreeOutputStream(&pdev);
  return 0;
}
