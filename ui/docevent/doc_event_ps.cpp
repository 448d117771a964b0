#include "ui/docevent/doc_event_ps.h"

#include "settings/private_devmode.h"

namespace Qvpf {

namespace {

// The PostScript core keeps the section's offset 114 bytes into its
// driver-extra part.
constexpr std::size_t kPsOffsetWord = 114;
constexpr WORD kPsMinimumExtra = 117;

}  // namespace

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
  ++page_index_;
  return 1;
}

}  // namespace Qvpf
