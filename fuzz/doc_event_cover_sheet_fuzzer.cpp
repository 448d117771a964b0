// The fax cover-sheet answer as the fax library hands it over: arbitrary
// flags and texts (the input's first four bytes the head's wanted, paper,
// recipient and sender fields, the rest UTF-16 texts split at U+001F, the
// address list's entries at U+001E), copied into the handler's block and laid
// out and drawn through the screen back end.  The copy must hold each text
// as it was up to its terminator, and no drawing may read outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "settings/data_mgr.h"
#include "ui/docevent/fax_cover_sheet.h"
#include "ui/docevent/pc_fax_cover_sheet_info.h"
#include "ui/watermark/mini_gdi.h"

namespace {

std::vector<std::u16string> Fields(const std::uint8_t* data, std::size_t size, char16_t separator) {
  std::vector<std::u16string> fields(1);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit == separator)
      fields.emplace_back();
    else
      fields.back() += unit;
  }
  return fields;
}

std::u16string UpToTerminator(const std::u16string& text) { return std::u16string(text.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::vector<std::u16string> fields = Fields(data + 4, size - 4, u'\x1F');
  fields.resize(8);
  // The address list: its entries, each with its terminator, then the empty
  // text that ends it.
  std::u16string list;
  for (const std::u16string& entry :
       Fields(reinterpret_cast<const std::uint8_t*>(fields[0].data()), fields[0].size() * 2, u'\x1E')) {
    if (entry.empty()) continue;
    list += entry;
    list += u'\0';
  }
  list += u'\0';
  Qvpf::PcFaxCoverSheetInfo answer{};
  answer.wanted = data[0];
  answer.paperKind = data[1] % 3;
  answer.recipientMode = data[2] % 4;
  answer.printSender = data[3] & 1;
  answer.addresses = (data[3] & 2) ? nullptr : list.c_str();
  answer.recipient = fields[1].c_str();
  answer.comment = (data[3] & 4) ? nullptr : fields[2].c_str();
  answer.senderLine1 = fields[3].c_str();
  answer.senderLine2 = fields[4].c_str();
  answer.senderLine3 = fields[5].c_str();
  answer.senderLine4 = fields[6].c_str();
  answer.senderLine5 = fields[7].c_str();

  Qvpf::PcFaxCoverSheetInfo* block = nullptr;
  if (!Qvpf::CopyPcFaxCoverSheetInfo(&block, &answer)) return 0;
  if (Qvpf::PcFaxCoverSheetInfoSize(*block) != Qvpf::PcFaxCoverSheetInfoSize(answer)) std::abort();
  if (Qvpf::CoverSheetText(block->comment) != (answer.comment ? UpToTerminator(fields[2]) : u"")) std::abort();
  if (Qvpf::CoverSheetText(block->senderLine5) != UpToTerminator(fields[7])) std::abort();
  if (Qvpf::CoverSheetAddresses(block->addresses) != Qvpf::CoverSheetAddresses(answer.addresses)) std::abort();

  // Laid out on a small page of screen pixels (the layout is not bounded by
  // the page: texts past it are drawn outside the bitmap).
  HDC page = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(page, 64, 96);
  HGDIOBJ old = SelectObject(page, bitmap);
  HDC recording = CreateCompatibleDC(nullptr);
  {
    Qvpf::CPaintDC dc(page, nullptr);
    Qvpf::CGraphics graphics(dc);
    Qvpf::GDIInfo screen;
    Qvpf::CDataMgr strings;  // no library: empty titles
    Qvpf::CoverSheetCanvas canvas;
    canvas.graphics = &graphics;
    canvas.memory = recording;
    canvas.pageSize = SIZE{64, 96};
    canvas.printable = RECT{2, 2, 62, 94};
    canvas.screen = &screen;
    canvas.info = &block;
    canvas.data = &strings;
    Qvpf::DrawCoverSheet(canvas);
  }
  DeleteDC(recording);
  SelectObject(page, old);
  DeleteObject(bitmap);
  DeleteDC(page);
  Qvpf::FreePcFaxCoverSheetInfo(&block);
  return 0;
}
