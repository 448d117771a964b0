/*
 * Passes a page's watermark texts to the rendering side as PostScript injection records.
 * OnStartPage first renews the settings, then InjectPostScriptStamps builds the texts from one
 * shared context and InjectPostScript cuts them into fixed-size records sent by escape. The page
 * index and the record buffer live across pages; the buffer is allocated for the first text and
 * then reused.
 */
#include "ui/docevent/doc_event_ps.h"

#include <cstring>

#include "settings/private_devmode.h"
#include "settings/rule_helpers.h"
#include "ui/docevent/ps_watermark_injection.h"
#include "ui/docevent/stamp_layout.h"

namespace Qvpf {

namespace {

// The PostScript core keeps the section's offset 114 bytes into its
// driver-extra part.
constexpr std::size_t kPsOffsetWord = 114;
constexpr WORD kPsMinimumExtra = 117;

}  // namespace

CDocEventPS::~CDocEventPS() = default;

WORD CDocEventPS::GetPrivateDevmodeOffset() { return OffsetWordAt(kPsOffsetWord, kPsMinimumExtra); }

void CDocEventPS::LocatePrivateDevmode() { LocatePrivateSectionFor(kCoreKindPostScript); }

INT CDocEventPS::OnStartPage(ULONG, PVOID, ULONG, PVOID) {
  if (refresh_pending_) {
    FetchRenderDevmode(false);
    BindSettings();
    refresh_pending_ = false;
  }
  FetchRenderSettings();
  InjectPostScriptStamps();
  // Counts pages without a watermark too, and after the injection, so the first page goes out as
  // index 0.
  ++page_index_;
  return 1;
}

bool CDocEventPS::InjectPostScriptStamps() {
  if (!IsWatermarkSelected(&manager_)) return false;
  DEVMODEW* dm = devmode();
  std::int32_t area[4];
  if (!dm || !GetImageableArea(&manager_, dm, area)) return false;
  // The context keeps a pointer to this local, so it has to live until the last builder call
  // below.
  CWMJobGenerator<CDeviceModelMgr> generator;
  PostScriptWatermarkContext context;
  context.generator = &generator;
  context.deviceModel = &manager_;
  context.nupCount = GetNupCount(context);
  context.resolution = dm->dmPrintQuality;
  context.devmode = dm;
  context.landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  context.paperLength = dm->dmPaperLength;
  context.paperWidth = dm->dmPaperWidth;
  std::memcpy(context.imageableArea, area, sizeof area);
  context.printer = printer_;
  context.pageIndex = page_index_;
  std::string text;
  BuildPageSetupWatermark(context, text);
  InjectPostScript(kPsInjectEndPageSetup, text, page_index_);
  if (page_index_ == 0) {
    text.clear();
    BuildWatermarkProcedure(context, text);
    InjectPostScript(kPsInjectEndSetup, text, page_index_);
  }
  text.clear();
  BuildShowPageWatermark(context, text);
  InjectPostScript(kPsInjectShowPage, text, page_index_);
  return true;
}

void CDocEventPS::InjectPostScript(WORD point, const std::string& text, WORD page_index) {
  if (!injection_) injection_ = std::make_unique<BYTE[]>(kPsInjectionRecordSize);
  BYTE* record = injection_.get();
  auto send = [&](std::int32_t continuation, const char* piece, std::size_t length) {
    // Clearing the whole record drops the tail of a longer earlier piece. A full piece fills 12 +
    // 65535 = 65547 of the 65548 bytes.
    std::memset(record, 0, kPsInjectionRecordSize);
    const std::int32_t area = static_cast<std::int32_t>(kPsInjectionTextArea);
    std::memcpy(record, &continuation, 4);
    std::memcpy(record + 4, &area, 4);
    std::memcpy(record + 8, &point, 2);
    std::memcpy(record + 10, &page_index, 2);
    if (length) std::memcpy(record + kPsInjectionHeaderSize, piece, length);
    Escape(kEscPsInjection, record, static_cast<int>(kPsInjectionRecordSize), nullptr, 0);
  };
  const std::size_t full = text.size() / kPsInjectionPiece;
  const std::size_t rest = text.size() % kPsInjectionPiece;
  for (std::size_t i = 0; i < full; ++i) send(i > 0 ? 1 : 0, text.data() + i * kPsInjectionPiece, kPsInjectionPiece);
  // An exact multiple is finished here: 65535 bytes are one record. 70000 bytes give a full record
  // and a rest of 4465 marked as continuation.
  if (!text.empty() && rest == 0) return;
  send(full > 0 ? 1 : 0, text.data() + full * kPsInjectionPiece, rest);
}

}  // namespace Qvpf
