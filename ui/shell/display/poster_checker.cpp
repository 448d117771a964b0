/*
 * Checks whether a poster print fits the sheets of its grid, and warns when it does not. SaveState
 * comes first: it records the watched settings as they would be after a proposed change.
 * GetChangeKind then works on that record rather than on the live settings, and NotifyChanges
 * calls it and picks the message. Only "PLW" printers are checked; for others nothing is recorded
 * and the poster counts as fitting.
 */
#include "ui/shell/display/poster_checker.h"

#include <algorithm>

#include "common/number_text.h"
#include "constraints/cst_numbered_messages.h"
#include "features/paper_info.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"

namespace Qvpf {
namespace {

constexpr char kPosterMode[] = "PosterMode";
// The two sheets of this grid (one across, two down) are used turned.
constexpr DWORD kGridTurnedPair = 0x102;

// The watched settings, in the order they are recorded and listed.
constexpr const char* kWatched[] = {"PaperSize",        "OutputPaperSize", "ApplicationZoom",
                                    "SpecifyZoomValue", "PageLayout",      "PosterMode"};

bool IsPlw(IDataMgr* data_mgr) { return IsCurrentOption(data_mgr, "PDLKind", "PLW"); }

}  // namespace

CCstPosterChecker::CCstPosterChecker(IDataMgr* data_mgr, HWND parent) : dataMgr(data_mgr), parentWindow(parent) {}

bool CCstPosterChecker::SaveState(const std::string& feature, const std::string& option) {
  if (!IsPlw(dataMgr)) return true;
  entries.clear();
  for (const char* name : kWatched) entries.emplace_back(name, std::string());
  openingCheck = feature == kPosterOpeningFeature && option == kPosterOpeningOption;
  for (auto& [name, value] : entries) {
    if (name == feature) {
      // The proposed option takes the place of the current one, so the check sees the state after
      // the change.
      value = option;
    } else if (dataMgr->GetCurrentOption(name, value) != S_OK) {
      return false;
    }
  }
  return true;
}

std::string CCstPosterChecker::GetSavedValue(const std::string& feature) const {
  for (const auto& [name, value] : entries) {
    if (name == feature) return value;
  }
  return {};
}

bool CCstPosterChecker::GetPrintableSize(const std::string& paper, LONG& width, LONG& height) {
  IDeviceModelMgr* manager = dataMgr ? dataMgr->GetDeviceModelMgr() : nullptr;
  if (!manager || paper.empty()) return false;
  const std::unique_ptr<CPaperInfo> info = CreatePaperInfo(manager, paper);
  if (!info) return false;
  width = info->printable_width;
  height = info->printable_length;
  return true;
}

int CCstPosterChecker::GetChangeKind() {
  lastX = 0;
  lastY = 0;
  if (!IsPlw(dataMgr)) return kPosterFits;
  std::vector<std::string> map;
  const std::string mode = GetSavedValue(kPosterMode);
  // The grid comes from the mode's "*DdmMap:" attribute. This runs before the layout is looked at,
  // so an unmapped mode gives kPosterUnknown even when no poster is selected.
  if (mode.empty() || dataMgr->GetOptionAttribute(kPosterMode, mode, "*DdmMap:", map) != S_OK || map.empty()) {
    return kPosterUnknown;
  }
  const DWORD grid = StringToUInt(map.front());
  const long long across = PosterAcross(grid);
  const long long down = PosterDown(grid);
  if (GetSavedValue("PageLayout") != "Poster" || GetSavedValue("ApplicationZoom") != "On") return kPosterFits;

  const std::string paper = GetSavedValue("PaperSize");
  std::string output = GetSavedValue("OutputPaperSize");
  // Resolving the keyword first makes the two names equal, which skips the second size lookup
  // below.
  if (output == "SameAsPaperSize") output = paper;
  LONG parsed = 0;
  const long long zoom = ParseSignedDecimal(GetSavedValue("SpecifyZoomValue"), &parsed) ? parsed : 0;

  LONG pw = 0;
  LONG ph = 0;
  if (!GetPrintableSize(paper, pw, ph) || pw <= 0 || ph <= 0) return kPosterUnknown;
  LONG ow = pw;
  LONG oh = ph;
  if (output != paper && (!GetPrintableSize(output, ow, oh) || ow <= 0 || oh <= 0)) return kPosterUnknown;

  // 64-bit products: a long paper at a high zoom overflows 32 bits.
  long long x = 0;
  long long y = 0;
  if (grid == kGridTurnedPair) {
    x = oh * across * 100 - pw * zoom;
    y = ow * down * 100 - ph * zoom;
  } else {
    // What is left over after the enlarged page is laid on the grid, times 100 because the zoom is
    // a percentage. With pw 200, ow 100, two sheets across and zoom 150, x is 20000 - 30000 =
    // -10000, so the poster is cut off; at zoom 100 it is 0 and just fits.
    x = ow * across * 100 - pw * zoom;
    y = oh * down * 100 - ph * zoom;
  }
  lastX = x;
  lastY = y;
  int kind = x < 0 || y < 0 ? kPosterCutOff : kPosterFits;
  if (grid == kGridTurnedPair) {
    // With the sheets turned, the sheet width ow runs down the page, so a surplus in y above ow *
    // 100 means one of the two sheets would be enough.
    if (y > static_cast<long long>(ow) * 100) kind = kPosterTooManySheets;
  } else if (x >= static_cast<long long>(ow) * 100 && y >= static_cast<long long>(oh) * 100) {
    kind = kPosterTooManySheets;
  }
  return kind;
}

void CCstPosterChecker::NotifyChanges(const std::string& feature, const std::string& option) {
  const int kind = GetChangeKind();
  if (kind != kPosterCutOff && kind != kPosterTooManySheets) return;
  std::u16string library;
  dataMgr->GetResourceDllName(u"String", library);
  FeatureOptionPairs remaining;
  for (const auto& entry : entries) {
    // The changed feature goes to the message separately or is left out, and the page layout is
    // not listed; the rest keep the order of kWatched.
    if (entry.first != "PageLayout" && entry.first != feature) remaining.push_back(entry);
  }
  // The opening of the document properties has no window yet.
  HWND parent = openingCheck ? nullptr : parentWindow;
  if (kind == kPosterCutOff) {
    if (openingCheck) {
      CCstMessage_34(dataMgr, library, parent).ShowFor(remaining);
    } else {
      CCstMessage_25(dataMgr, library, parent).ShowFor(4129, 4132, feature, option, remaining);
    }
  } else if (openingCheck) {
    CCstMessage_35(dataMgr, library, parent).ShowFor(remaining);
  } else {
    CCstMessage_26(dataMgr, library, parent).ShowFor(feature, option, remaining);
  }
}

}  // namespace Qvpf
