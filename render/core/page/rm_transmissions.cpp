// Direct-fax jobs: the pages are kept to the job end and sent once per fax
// destination, each time as a job of its own that starts with the
// destination's transmission page.
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_text_page_block.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_paper_geometry.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/rm_base.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_devdata_format.h"
#include "render/core/rm_output.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr WORD kKindFileBlock = 1;
constexpr WORD kKindFormCall = 2;
constexpr WORD kCoverTray = 7;
constexpr DWORD kCoverMarker = 2;
constexpr DWORD kFilePiece = 512;
constexpr DWORD kFileBuffer = 16384;

int Stamp(RmPDEV* pdev, const WCHAR* text) { return RmWriteTimeStamp(pdev, text, kRmStampElapsed); }

// The blocks of one destination.
struct DestinationBlocks {
  WORD kind = 0;
  BYTE* text = nullptr;
  DWORD text_size = 0;
  BYTE* form = nullptr;
  DWORD form_size = 0;
  DestinationBlocks() = default;
  DestinationBlocks(const DestinationBlocks&) = delete;
  DestinationBlocks& operator=(const DestinationBlocks&) = delete;
  ~DestinationBlocks() {
    RmFree(text);
    RmFree(form);
  }
  bool measured = false;  // the text lines could be built
  bool Exist() const { return measured; }
};

// Builds destination `index`'s blocks; a text block that cannot be encoded
// is left out (the page then carries no text), and without text lines there
// is no transmission page.
int BuildBlocks(RmPDEV* pdev, WORD index, DestinationBlocks* blocks) {
  BYTE record[kRmDestinationRecordSize] = {};
  if (RmCopyTransmissionEntry(pdev, index, record) != 0) return 0;
  blocks->kind = static_cast<WORD>(record[0] | record[1] << 8);
  BYTE fields[kRmTextPageFieldsSize] = {};
  RmReadTextPageFields(pdev, fields);
  const int size = RmMeasureTextPageBlock(record, fields, nullptr);
  blocks->measured = size > 0;
  if (size > 0) {
    auto* text = static_cast<BYTE*>(RmAlloc(static_cast<SIZE_T>(size)));
    if (!text) return -1;
    if (RmBuildTextPageBlock(record, fields, nullptr, pdev, text, static_cast<DWORD>(size)) < 0) {
      RmFree(text);
    } else {
      blocks->text = text;
      blocks->text_size = static_cast<DWORD>(size);
    }
  }
  if (blocks->kind == kKindFormCall) {
    BYTE* form = nullptr;
    const int form_size = RmBuildFormCallBlock(pdev, &form);
    if (form_size < 0) return -1;
    blocks->form = form;
    blocks->form_size = static_cast<DWORD>(form_size);
  }
  return 0;
}

// The file of the file block: its name from the device data's texts (the
// file part only), in the driver's folder.
std::u16string FileBlockPath(RmPDEV* pdev) {
  if (!pdev->data_a) return {};
  WCHAR* text = RmGetHeaderText(pdev->data_a, rm_devdata::kHeaderTexts, 0);
  if (!text) return {};
  std::u16string name = text;
  RmFree(text);
  const std::size_t slash = name.find_last_of(u"\\/:");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  if (name.empty() || name == u"." || name == u"..") return {};
  WCHAR* folder = RmGetDriverFolder(pdev->printer);
  if (!folder) return {};
  std::u16string path = folder;
  RmFree(folder);
  return path + name;
}

int WriteFileBlock(RmPDEV* pdev) {
  const std::u16string path = FileBlockPath(pdev);
  if (path.empty()) return -1;
  const HANDLE file = RmCreateFile(path.c_str(), kRmFileReadOnly);
  if (file == INVALID_HANDLE_VALUE) return -1;
  auto* buffer = static_cast<BYTE*>(RmAlloc(kFileBuffer));
  int result = buffer ? 0 : -1;
  DWORD fill = 0;
  while (result == 0) {
    DWORD read = 0;
    if (!RmReadFile(file, buffer + fill, kFilePiece, &read)) result = -1;
    if (read == 0) break;
    fill += read;
    if (fill + kFilePiece > kFileBuffer) {
      if (RmStreamWriteRaw(pdev, fill, buffer) < 0) result = -1;
      fill = 0;
    }
  }
  if (result == 0 && fill > 0 && RmStreamWriteRaw(pdev, fill, buffer) < 0) result = -1;
  RmFree(buffer);
  CloseHandle(file);
  return result;
}

int WriteRaw(RmPDEV* pdev, const BYTE* bytes, DWORD size) {
  if (!bytes || size == 0) return 0;
  return RmStreamWriteRaw(pdev, size, bytes) < 0 ? -1 : 0;
}

}  // namespace

int RmPrintTransmissionCover(RmPDEV* pdev, WORD kind, const BYTE* text_block, DWORD text_size, const BYTE* form_block,
                             DWORD form_size) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  RmPageState& page = pdev->page;
  const RmLayoutSettings saved_layout = page.layout;
  const RmPaperLayout saved_size = page.page_size;
  const RmPageTransform saved_transform = page.transform;
  const WORD saved_tray = page.tray, saved_cell = page.cell_count, saved_side = page.side_index;
  const DWORD saved_marker = page.page_marker, saved_value = page.sheet_color_value;
  const DWORD saved_open = page.job_state & (kRmJobSheetOpen | kRmJobLogicalPageOpen);
  if (page.layout.resolution_x <= 0) page.layout.resolution_x = 600;
  if (page.layout.resolution_y <= 0) page.layout.resolution_y = 600;
  RmPaperLayout cover{};
  BYTE code = 0;
  LONG custom[2] = {};
  int result = 0;
  float size[2] = {};
  if (RmGetCoverPaperGeometry(pdev, &cover, &code, custom) == 0) {
    page.page_size = cover;
    page.layout.page = cover;
    page.layout.paper = cover;
    size[0] = static_cast<float>(custom[0]);
    size[1] = static_cast<float>(custom[1]);
  } else if (RmGetMediaSizeCode(pdev, &page.page_size, &code, size) != 0) {
    result = -1;
  }
  page.page_marker = kCoverMarker;
  page.sheet_color_value = 1;
  page.tray = kCoverTray;
  page.cell_count = 0;
  page.side_index = 0;
  page.job_state |= kRmJobSheetOpen | kRmJobLogicalPageOpen;
  if (result == 0) {
    result |= RmBeginPageCommands(pdev, 1, 0, code, size);
    result |= RmWriteSheetFlagsComment(pdev);
    result |= Stamp(pdev, u"StartPage");
    if (kind == kKindFormCall) result |= WriteRaw(pdev, form_block, form_size);
    result |= RmWriteCellLayout(pdev);
    if (kind == kKindFileBlock) result |= WriteFileBlock(pdev);
    result |= RmWriteCellLayout(pdev);
    result |= WriteRaw(pdev, text_block, text_size);
    result |= Stamp(pdev, u"EndPage of Logical");
    result |= RmEndPageCommand(pdev);
    result |= RmMarkSheetEnd(pdev);
    result |= Stamp(pdev, u"EndPage of Physical");
  }
  // The job's own layout, page size, tray and cell come back.
  page.layout = saved_layout;
  page.page_size = saved_size;
  page.transform = saved_transform;
  page.tray = saved_tray;
  page.cell_count = saved_cell;
  page.side_index = saved_side;
  page.page_marker = saved_marker;
  page.sheet_color_value = saved_value;
  page.job_state = (page.job_state & ~(kRmJobSheetOpen | kRmJobLogicalPageOpen)) | saved_open;
  return result ? -1 : 0;
}

int RmPrintTransmissions(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  RmPageTransform& transform = pdev->page.transform;
  const DWORD valid = transform.valid;
  transform.valid = 0;
  const WORD count = RmFaxDestinationCount(pdev);
  const WORD jobs = count ? count : 1;
  int result = 0;
  for (WORD i = 0; i < jobs && result == 0; ++i) {
    DestinationBlocks blocks;
    if (count && BuildBlocks(pdev, i, &blocks) != 0) {
      result = -1;
      break;
    }
    HANDLE printer = nullptr;
    if (i > 0 && RmOpenFileStream(pdev, pdev->document_name, &printer) != 0) {
      result = -1;
      break;
    }
    // Every job is a session of its own: nothing the last one sent holds.
    RmResetPageState(pdev, 1);
    pdev->page.form_macro_defined = 0;
    result |= RmBeginJobStream(pdev);
    if (blocks.Exist())
      result |=
          RmPrintTransmissionCover(pdev, blocks.kind, blocks.text, blocks.text_size, blocks.form, blocks.form_size);
    if (pdev->page.storing & kRmStoreActive) result |= RmReplayKeptPages(pdev);
    result |= RmEndJobStream(pdev);
    if (printer) result |= RmClosePrinterStream(pdev, printer);
  }
  transform.valid = valid;
  return result ? -1 : 0;
}
