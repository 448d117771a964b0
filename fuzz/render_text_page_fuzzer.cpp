// libFuzzer target of a fax job's destination table and the text page laid
// out from it: the input is the table as the job carries it; its last 702
// bytes (zero-padded) also serve as the page's text fields and its first
// 32 bytes as the prefix texts.  Entries are copied only from inside the
// table, every text is read inside its field, and the lines stay within
// the line block.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_util.h"
#include "platform/profile.h"
#include "render/core/job/rm_text_page_block.h"
#include "render/core/rm_base.h"
#include "render/core/text/rm_text_page_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  if (size > 1 << 16) return 0;
  // Odd sizes read the texts as double-byte ANSI.
  if (size % 2) {
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.ansi_code_page = 932;
    plat::SetSystemProfile(profile);
  }
  const std::vector<BYTE> table(data, data + size);
  std::vector<BYTE> fields(kRmTextPageFieldsSize);
  const std::size_t tail = std::min<std::size_t>(size, kRmTextPageFieldsSize);
  std::memcpy(fields.data(), data + size - tail, tail);
  WCHAR prefix[16] = {};
  std::memcpy(prefix, data, std::min<std::size_t>(size, sizeof(prefix)));
  RmPDEV pdev{};
  RmSignPdev(&pdev);
  if (RmSetFaxDestinations(&pdev, table.data(), static_cast<DWORD>(table.size())) == 0) {
    const WORD count = std::min<WORD>(RmFaxDestinationCount(&pdev), 4);
    for (WORD i = 0; i <= count; ++i) {
      std::vector<BYTE> record(kRmDestinationRecordSize);
      if (RmCopyTransmissionEntry(&pdev, i, record.data()) != 0) continue;
      RmTextPageLines* lines = nullptr;
      WORD n = 0;
      if (RmBuildTextPageLines(record.data(), fields.data(), prefix, &lines, &n)) RmFree(lines);
      RmMeasureTextPageBlock(record.data(), fields.data(), prefix);
    }
  }
  RmFreeFaxDestinations(&pdev);
  return 0;
}
