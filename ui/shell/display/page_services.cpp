/*
 * Reads settings through the data manager for the display code, and writes some of them back to
 * their defaults. The margin table takes a snapshot when it is constructed, and its getters answer
 * from that copy; resetting an entry writes to the data manager and leaves the copy alone, so a
 * new table is needed to see the result. The free functions keep no state and read the settings
 * anew on each call. A null data manager is accepted throughout and gives an empty, zero or false
 * answer.
 */
#include "ui/shell/display/page_services.h"

#include <list>
#include <vector>

#include "common/number_text.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/rule_helpers.h"
#include "ui/shell/display/dsp_base.h"

namespace Qvpf {
namespace {

constexpr UINT kEditionOffsetString = 352501;

// The leading decimal number of a text (blanks before it and a sign
// allowed), clamped to 32 bits; 0 when there is none.
int LeadingNumber(const std::u16string& text) {
  // Digits are read up to the first other character, so " -12px" gives -12 and "px12" gives 0.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Clamping inside the loop keeps a long run of digits from overflowing. The limit is one above
    // the largest int so that "-2147483648" still converts exactly; a positive value is cut to
    // 2147483647 below.
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) value = 2147483647LL;
  return static_cast<int>(value);
}

}  // namespace

std::string MarginBaseName(int entry) {
  return entry > 6 ? std::string("Margins") : "MarginsEntry" + std::to_string(entry);
}

std::vector<std::pair<std::string, std::string>> ReadMarginDefaults(IDataMgr* data_mgr, const std::string& base) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!data_mgr) return out;
  for (const char* side : {"_Left", "_Right", "_Top", "_Bottom"}) {
    std::vector<std::string> defaults;
    const std::string feature = base + side;
    // When a setting lists several defaults the first one counts, unlike in
    // ResetLayoutFeaturesToDefaults, which skips such a feature.
    if (data_mgr->GetFeatureAttribute(feature, "DefaultOption", defaults) == S_OK && !defaults.empty()) {
      out.emplace_back(feature, defaults.front());
    }
  }
  return out;
}

CMargins::CMargins(IDataMgr* data_mgr) : dataManager_(data_mgr) {
  static constexpr const char* kSides[] = {"_Left", "_Top", "_Right", "_Bottom"};
  for (int entry = 1; entry <= kOtherSizes; ++entry) {
    Entry& out = entries_[entry];
    const std::string base = MarginBaseName(entry);
    // Entry 7 has no paper size setting to read, so its keyword is fixed.
    if (entry == kOtherSizes) {
      out.paperSize = "dummy";
    } else if (!data_mgr || data_mgr->GetCurrentOption(base + "_PaperSize", out.paperSize) != S_OK) {
      out.paperSize = "NotDefined";
    }
    out.readable = data_mgr != nullptr;
    // The first side that fails to read or parse ends the loop and marks the whole entry
    // unreadable, so GetMargins never hands out a partly filled set. The paper size is kept
    // separately and stays available.
    for (int side = 0; side < 4 && out.readable; ++side) {
      std::string text;
      LONG value = 0;
      if (data_mgr->GetCurrentOption(base + kSides[side], text) != S_OK || !ParseSignedDecimal(text, &value)) {
        out.readable = false;
      } else {
        // The index follows kSides (left, top, right, bottom), which is not the order of
        // ReadMarginDefaults; GetMargins relies on it.
        out.margins[side] = value;
      }
    }
  }
}

std::string CMargins::GetPaperSize(int entry) const {
  auto it = entries_.find(entry);
  return it == entries_.end() ? std::string("NotDefined") : it->second.paperSize;
}

bool CMargins::GetMargins(int entry, long& left, long& top, long& right, long& bottom) const {
  auto it = entries_.find(entry);
  if (it == entries_.end() || !it->second.readable) return false;
  left = it->second.margins[0];
  top = it->second.margins[1];
  right = it->second.margins[2];
  bottom = it->second.margins[3];
  return true;
}

void CMargins::SetDefault(int entry) {
  // The upper bound matters because MarginBaseName turns every number above 6 into "Margins":
  // without it, entry 8 would reset the margins of the other sizes.
  if (!dataManager_ || entry < 1 || entry > kOtherSizes) return;
  for (const auto& [feature, option] : ReadMarginDefaults(dataManager_, MarginBaseName(entry))) {
    dataManager_->SetCurrentOption(feature, option);
  }
}

int GetMinDigitPasscode(IDataMgr* data_mgr) {
  std::string text;
  DWORD value = 0;
  if (!data_mgr || data_mgr->GetCurrentOption("MinDigitPasscode", text) != S_OK || text.empty() ||
      !ParseUnsignedDecimal(text, &value) || value > 12) {
    return 0;
  }
  return static_cast<int>(value);
}

bool IsBidiCommunicationOn(IDataMgr* data_mgr) {
  if (!data_mgr || IsCurrentOption(data_mgr, "IsIEProtectedProcess", "True")) return false;
  std::string feature;
  // CanGetTrayInformation fills in the name of the switch, so it has to run before the switch is
  // compared.
  return CanGetTrayInformation(data_mgr, feature) == S_OK && IsCurrentOption(data_mgr, feature, "On");
}

bool GetEditionItemOffset(IDataMgr* data_mgr, EditionItemOffset& offset) {
  offset = EditionItemOffset{};
  if (!data_mgr || ReadOption(data_mgr, "PDLKind") == "PLW") return false;
  std::string oem;
  // An OEM setting that cannot be read does not exclude the printer; the checks below still
  // decide.
  if (data_mgr->GetCurrentOption("pfsst_OEM", oem) == S_OK && oem == "Morvel") return false;
  const std::string finisher = ReadOption(data_mgr, "Finisher");
  const std::string coil_punch = ReadOption(data_mgr, "CoilPunch");
  const std::string coil_punch_pro = ReadOption(data_mgr, "CoilPunchPro");
  const std::string feature_set = ReadOption(data_mgr, "pfsst_FeatureSet");
  if (finisher != "None" || feature_set == "QV" || coil_punch == "True" || coil_punch_pro == "True") return false;
  std::u16string text;
  // A missing string still returns true, with y at 0.
  if (!data_mgr->GetString(kEditionOffsetString, text)) text.clear();
  offset.y = LeadingNumber(text);
  return true;
}

void ResetLayoutFeaturesToDefaults(IDataMgr* data_mgr, const std::string& layout) {
  if (!data_mgr) return;
  std::list<std::string> items;
  const CLayoutQuery query(data_mgr);
  if (!query.EnumLayout(layout, items, false)) return;
  for (const std::string& item : items) {
    std::list<std::string> features;
    if (!query.GetLayoutFeatures(item, features)) continue;
    for (const std::string& feature : features) {
      std::vector<std::string> defaults;
      // Zero or several defaults give no single value to restore, so the feature keeps its current
      // option.
      if (data_mgr->GetFeatureAttribute(feature, "DefaultOption", defaults) != S_OK || defaults.size() != 1) continue;
      data_mgr->SetCurrentOption(feature, defaults.front());
    }
  }
}

bool IsSecurePrintUserIDFromLoginName(IDataMgr* data_mgr) {
  if (!data_mgr) return false;
  std::string specify, accounting, oem;
  if (data_mgr->GetCurrentOption("SpecifySecurePrintUserID", specify) != S_OK) return false;
  const bool have_accounting = data_mgr->GetCurrentOption("pfsst_AccountingType", accounting) == S_OK;
  const bool have_oem = data_mgr->GetCurrentOption("pfsst_OEM", oem) == S_OK;
  if (!have_accounting && !have_oem) return false;
  if (specify != "LoginName") return false;
  // Either setting is enough, and each is compared only if its own read succeeded.
  return (have_accounting && accounting == "Simple") || (have_oem && oem == "Morvel");
}

}  // namespace Qvpf
