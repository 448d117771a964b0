// libFuzzer target of the direct blit's JPEG data: an application hands the
// render core JPEG bytes (and the block around them) through a private
// escape.  The input's first two bytes choose how the data is cut into
// chunks, the rotation and a destination rectangle (or, with bit 7 of the
// first, the rest is sent as a raw block); the rest is the JPEG data.  The
// page stream is written to a file and must read back as well-formed PCL XL
// whatever the data held.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/paths.h"
#include "render/core/graphics/rm_direct_blt.h"
#include "render/core/job/rm_escape.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_base.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_stream.h"
#include "support/direct_blt_block.h"
#include "support/pclxl/pclxl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  if (size < 2 || size > 1 << 17) return 0;
  const std::vector<BYTE> body(data + 2, data + size);
  DWORD components = 0;
  RmJpegComponentCount(body.data(), &components, static_cast<DWORD>(body.size()));
  RmIsColorDirectBlt(body.data(), static_cast<DWORD>(body.size()));

  RmCreateLocks();
  RmPDEV pdev{};
  RmSignPdev(&pdev);
  RmPrivateEscapeState& state = pdev.private_escapes;
  state.enabled = 1;
  state.version = 0x2010000;
  const WCHAR path[] = u"C:\\fuzz\\direct-blit.pxl";
  plat::MakeDirectories(plat::MapPath(std::u16string(u"C:\\fuzz")));
  // The stream goes to a file (it is never flushed to the printer, whose
  // handle only opens the stream).
  if (RmCreateOutputStream(&pdev) != 0 || RmStreamAttachPrinter(pdev.stream, reinterpret_cast<HANDLE>(1)) != 0 ||
      RmStreamOpenFile(pdev.stream, path) != 0 || RmCreateImageWorkFile(&pdev) != 0)
    std::abort();
  if (data[0] & 0x80) {
    RmEscapePdev(&pdev, kRmEscDirectBlt, static_cast<ULONG>(body.size()), body.data(), 0, nullptr);
  } else {
    static constexpr WORD kRotations[] = {0, 90, 180, 270, 45};
    const std::size_t chunks = 1 + data[0] % 4;
    const WORD rotation = kRotations[(data[1] & 0x7F) % 5];
    const bool rect = (data[1] & 0x80) != 0;
    const std::size_t step = body.size() / chunks + 1;
    WORD id = 0;
    for (std::size_t at = 0; at < body.size() || at == 0; at += step) {
      const std::size_t n = std::min(step, body.size() - at);
      qvtest::DirectBltChunk chunk;
      chunk.total = static_cast<DWORD>(body.size());
      chunk.offset = static_cast<DWORD>(at);
      chunk.data.assign(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + n));
      chunk.id = id;
      chunk.rotation = rotation;
      chunk.rect = rect;
      const std::vector<BYTE> block = chunk.Build();
      const LONG answer =
          RmEscapePdev(&pdev, kRmEscDirectBlt, static_cast<ULONG>(block.size()), block.data(), 0, nullptr);
      if (answer > 0) id = static_cast<WORD>(answer);
      if (body.empty()) break;
    }
  }
  // Other drawing, or the page's end, closes an image left open.
  RmFlushBeforeDrawing(&pdev, 0);
  RmStreamCloseFile(pdev.stream);
  pdev.stream->printer = nullptr;
  RmFreeImageWorkFile(&pdev);
  RmFreeOutputStream(&pdev);

  // The page around what was written must read cleanly.
  std::string stream = ") HP-PCL XL;2;1;fuzz\n";
  const BYTE begin[] = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41, 0xC0, 0x00, 0xF8,
                        0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48, 0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43};
  stream.append(reinterpret_cast<const char*>(begin), sizeof(begin));
  stream += qvfuzz::ReadFile(plat::MapPath(std::u16string(path)));
  stream += "\x44\x49\x42";
  const auto decoded = qvtest::pclxl::Decode(stream);
  if (!decoded.ok) std::abort();
  return 0;
}
