/*
 * Turns per-tray settings into display texts. Each GetTray function reads its setting through
 * ReadSetting; size, type and colour values then go to the matching name function, while a feed
 * direction selects a string directly. Size names are shortened only when the short form is
 * unambiguous, so callers obtain the list from ListDuplicatePaperSizeNames first and pass it in.
 * Nothing is cached here: the texts follow the settings and hidden options at the time of the
 * call.
 */
#include "ui/controls/tray_texts.h"

#include <map>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/text_transform.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "features/paper_text.h"
#include "settings/data_mgr.h"
#include "ui/controls/custom_size_text.h"
#include "ui/controls/dsp_info.h"

namespace Qvpf {
namespace {

constexpr char16_t kUnknownName[] = u"unknown";

std::u16string Varied(const TrayTextRules& rules, const std::u16string& text) {
  return rules.variant ? rules.variant(text) : text;
}

// A null data manager, a failed read and a blank setting all come back as an empty string, which
// the callers treat as no text.
std::string ReadSetting(IDataMgr* data_mgr, const std::string& name) {
  std::string value;
  if (!data_mgr || data_mgr->GetCurrentOption(name, value) != S_OK) value.clear();
  return value;
}

// The options of `feature` that the constraint engine hides now.
std::vector<std::string> HiddenOptions(IDataMgr* data_mgr, const std::string& feature) {
  std::vector<std::string> hidden;
  ICstHandler* handler = data_mgr ? data_mgr->GetConstraintHandler() : nullptr;
  CCstOptionsInfo info;
  // Without an engine or an answer from it nothing counts as hidden, so the duplicate search then
  // covers the full option list.
  if (!handler || !handler->GetOptionsInfo(nullptr, 0, feature, info)) return hidden;
  for (const auto& record : info.GetList()) {
    if (record.state == kConstraintHide) hidden.push_back(record.option);
  }
  return hidden;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& entry : list) {
    if (entry == value) return true;
  }
  return false;
}

// The short name of a size, or the full one when the short one is shared.
std::u16string ChooseSizeName(IDataMgr* data_mgr, const std::u16string& full, const std::u16string& duplicates) {
  std::u16string short_name = full;
  StripBracketedPart(short_name, data_mgr, kSizeBracketsString, false);
  // The bars on both sides make this a whole-name match: "A4" is found in "|A4|" but not in "|A4
  // Plus|". A shared short name falls back to the full one, brackets included, so that the two
  // sizes can be told apart.
  if (duplicates.find(u"|" + short_name + u"|") != std::u16string::npos) return full;
  return short_name;
}

// A paper type's text (`type`: weights removed, tab numbers as the rules
// say) or a paper colour's.
bool PaperNameText(IDataMgr* data_mgr, const std::string& feature, const std::string& value,
                   const std::string& custom_key, const TrayTextRules& rules, bool type, std::u16string& out) {
  out.clear();
  if (!data_mgr || value.empty()) return false;
  // A user-given name is returned as it is, with no variant choice, bracket removal or tab number.
  // If there is none, the option's ordinary display name is tried.
  if (value.starts_with("Custom") && GetCustomDisplayName(data_mgr, custom_key, out)) return true;
  std::u16string name;
  if (!data_mgr->GetOptionDisplayNameW(feature, value, name) || name.empty() || name == kUnknownName) return false;
  out = Varied(rules, name);
  if (!type) return true;
  // Must come before the tab number: only the last bracketed part is examined, so an appended
  // "(3)" would shield a weight in front of it from removal.
  StripBracketedPart(out, data_mgr, kTypeBracketsString, true);
  if (rules.tabNumber) AppendTabNumber(data_mgr, value, out, rules.variant);
  return true;
}

}  // namespace

void StripBracketedPart(std::u16string& text, IDataMgr* data_mgr, UINT string_id, bool weight_only) {
  std::u16string pair;
  // Both characters of the pair are indexed below, so a shorter string leaves the text unchanged.
  if (!data_mgr || !data_mgr->GetString(string_id, pair) || pair.size() < 2) return;
  StripBracketedText(text, pair[0], pair[1], weight_only);
}

std::u16string ListDuplicatePaperSizeNames(IDataMgr* data_mgr) {
  std::vector<std::string> options;
  if (!data_mgr || data_mgr->GetOptionNames("PaperSize", options, 0) != S_OK) return {};
  const std::vector<std::string> hidden = HiddenOptions(data_mgr, "PaperSize");
  std::vector<std::u16string> order;
  std::map<std::u16string, int> counts;
  for (const std::string& option : options) {
    if (Contains(hidden, option)) continue;
    std::u16string name;
    if (!data_mgr->GetOptionDisplayNameW("PaperSize", option, name) || name == kUnknownName) continue;
    StripBracketedPart(name, data_mgr, kSizeBracketsString, false);
    // The map sorts by name, so `order` separately keeps the sequence of first occurrence. "A4
    // (Plain)" and "A4 (Wide)" both count under "A4", which enters `order` once and ends with a
    // count of 2, giving "|A4|".
    if (counts[name]++ == 0) order.push_back(name);
  }
  std::u16string list;
  for (const std::u16string& name : order) {
    if (counts[name] > 1) list += u"|" + name + u"|";
  }
  return list;
}

bool CustomSizeText(IDataMgr* data_mgr, long width, long length, std::u16string& out) {
  out.clear();
  std::vector<std::string> units;
  if (!data_mgr || data_mgr->GetFeatureAttribute("Units", "DefaultOption", units) != S_OK || units.empty()) {
    return false;
  }
  out = FormatCustomSize(width, length, units.front() == "Inches");
  return true;
}

void AppendTabNumber(IDataMgr* data_mgr, const std::string& option, std::u16string& text,
                     const std::function<std::u16string(const std::u16string&)>& variant) {
  if (!data_mgr || (option != "Tab1" && option != "Tab2" && option != "Tab3" && option != "Tab4")) return;
  int number = 0;
  // An unreadable number leaves the text without any parentheses, since nothing has been appended
  // yet.
  if (data_mgr->GetCurrentOptionInt("NumberInSequence", number) != S_OK) return;
  std::u16string left, right;
  data_mgr->GetFeatureDisplayNameW("Parentheses_Left", left);
  data_mgr->GetFeatureDisplayNameW("Parentheses_Right", right);
  // Only the parentheses go through the variant; `text` must already be in the caller's chosen
  // form, as PaperNameText ensures.
  if (variant) {
    left = variant(left);
    right = variant(right);
  }
  text += left + Utf8ToWide(std::to_string(number)) + right;
}

bool PaperSizeNameText(IDataMgr* data_mgr, const std::string& feature, const std::string& option,
                       const std::u16string& duplicates, const TrayTextRules& rules, std::u16string& out) {
  out.clear();
  if (!data_mgr) return false;
  std::u16string full;
  if (rules.sizeFromDisplayNameBase) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The attribute arrives as raw bytes, so its type and size are needed to read it as text. A
    // successful call that yields no data also counts as having no name.
    if (data_mgr->GetOptionAttributeData(feature.c_str(), option.c_str(), "DisplayNameBase", &type, &data, &size) !=
            S_OK ||
        !data) {
      return false;
    }
    full = AnswerWideOf(type, data, size);
  } else if (!data_mgr->GetOptionDisplayNameW(feature, option, full)) {
    return false;
  }
  if (full.empty() || full == kUnknownName) return false;
  // The variant is chosen before shortening, so the name looked up in `duplicates` is cut from the
  // variant text.
  out = ChooseSizeName(data_mgr, Varied(rules, full), duplicates);
  return true;
}

bool PaperTypeNameText(IDataMgr* data_mgr, const std::string& feature, const std::string& value,
                       const std::string& custom_key, const TrayTextRules& rules, std::u16string& out) {
  return PaperNameText(data_mgr, feature, value, custom_key, rules, true, out);
}

bool PaperColorNameText(IDataMgr* data_mgr, const std::string& feature, const std::string& value,
                        const std::string& custom_key, const TrayTextRules& rules, std::u16string& out) {
  return PaperNameText(data_mgr, feature, value, custom_key, rules, false, out);
}

bool GetTraySizeText(const std::string& setting, std::u16string& out, IDataMgr* data_mgr,
                     const std::u16string& duplicates, const TrayTextRules& rules) {
  out.clear();
  const std::string value = ReadSetting(data_mgr, setting);
  if (value.empty()) return false;
  // A custom size is no "PaperSize" option and is formatted from its numbers, without `duplicates`
  // or `rules`: "*Size:210000,297000" gives "210x297mm" when the unit is not inches.
  if (value.starts_with(kCustomSizePrefix)) {
    long width = 0, length = 0;
    if (!ParseCustomSizeValue(value, width, length)) return false;
    return CustomSizeText(data_mgr, width, length, out);
  }
  return PaperSizeNameText(data_mgr, "PaperSize", value, duplicates, rules, out);
}

bool GetTrayDirectionText(const std::string& setting, std::u16string& out, IDataMgr* data_mgr) {
  out.clear();
  const std::string feed = ReadSetting(data_mgr, "pfsst_FeedDirection");
  const std::string value = ReadSetting(data_mgr, setting);
  UINT id = 0;
  if (value == "LEF") {
    id = kLongEdgeFeedString;
  } else if (value == "SEF") {
    id = kShortEdgeFeedString;
  } else {
    // A null data manager also ends here, because ReadSetting then returned an empty value; the
    // GetString call below relies on that.
    return false;
  }
  // The exchange happens after the value is recognised: "LEF" under "FB" selects the short-edge
  // string, and "SEF" the long-edge one.
  if (feed == "FB" || feed == "FB_BF_PATH") id = id == kLongEdgeFeedString ? kShortEdgeFeedString : kLongEdgeFeedString;
  return data_mgr->GetString(id, out) && !out.empty();
}

bool GetTrayTypeText(const std::string& setting, std::u16string& out, IDataMgr* data_mgr, const TrayTextRules& rules) {
  const std::string value = ReadSetting(data_mgr, setting);
  // The option is looked up under "PaperType" whatever the tray. For "PaperType_Tray2" holding
  // "Custom1", the user-given name is sought under "Custom1", or under "PaperType_Tray2" when
  // customNameFromSetting is set.
  return PaperTypeNameText(data_mgr, "PaperType", value, rules.customNameFromSetting ? setting : value, rules, out);
}

bool GetTrayColorText(const std::string& setting, std::u16string& out, IDataMgr* data_mgr, const TrayTextRules& rules) {
  const std::string value = ReadSetting(data_mgr, setting);
  return PaperColorNameText(data_mgr, "PaperColor", value, rules.customNameFromSetting ? setting : value, rules, out);
}

// "PaperSize_Tray" and 2 give "PaperSize_Tray2".
std::string TraySettingName(const std::string& prefix, DWORD tray) { return prefix + std::to_string(tray); }

}  // namespace Qvpf
