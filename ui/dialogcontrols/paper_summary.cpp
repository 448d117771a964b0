/*
 * Builds two multi-line texts from the current settings, one about paper and one about finishing,
 * and puts them in read-only boxes. Update refreshes the list, calls BuildText and hands the
 * result to ShowSummary. BuildText asks one method per part; each returns false when its part does
 * not apply, and the part is then left out. Paper lines can also include what is loaded in a tray,
 * found by turning the bin's place in the "InputBin" list into a tray number. Update returns early
 * without a data manager, which the name lookups use unchecked.
 */
#include "ui/dialogcontrols/paper_summary.h"

#include <vector>

#include "common/text_transform.h"
#include "settings/data_mgr.h"
#include "settings/finishing_rules.h"
#include "ui/controls/edit_text.h"
#include "settings/mix_size_rules.h"
#include "ui/shell/display/page_services.h"

namespace Qvpf {
namespace {

constexpr char16_t kLineBreak[] = u"\r\n";
constexpr char16_t kLabelJoin[] = u": ";
constexpr char16_t kPartJoin[] = u", ";
// Tray numbers are written with two digits at the most.
constexpr DWORD kHighestTrayNumber = 99;

bool IsAutoBin(const std::string& bin) { return bin == "Auto" || bin == "Auto_Type_Color"; }

}  // namespace

// --- What both summaries share ---------------------------------------------------

void CSummaryTextBox::ShowSummary(std::u16string text) {
  // Kept even when there is no window, so GetSummaryText works either way.
  summaryText = std::move(text);
  if (controlWindow) {
    // Two extra characters leave room for the terminator and for one character more than the
    // summary. With a summary of 2 characters up to 3 are read, so a longer window text that
    // starts the same still compares as different instead of being cut to an equal one.
    std::vector<WCHAR> shown(summaryText.size() + 2, 0);
    const int length = GetWindowTextW(controlWindow, shown.data(), static_cast<int>(shown.size()));
    if (std::u16string(shown.data(), static_cast<std::size_t>(length > 0 ? length : 0)) != summaryText) {
      SetWindowTextW(controlWindow, summaryText.c_str());
    }
  }
  ApplyDisplayState();
}

// The variant is chosen before the accelerator is removed, so the mark is taken from the text that
// is really shown.
std::u16string CSummaryTextBox::Label(const std::u16string& text) { return RemoveAccelerator(SelectTextVariant(text)); }

std::u16string CSummaryTextBox::FeatureName(const std::string& feature) {
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayNameW(feature, name)) name.clear();
  return SelectTextVariant(name);
}

std::u16string CSummaryTextBox::OptionName(const std::string& feature, const std::string& option) {
  std::u16string name;
  if (!dataMgr->GetOptionDisplayNameW(feature, option, name)) name.clear();
  return SelectTextVariant(name);
}

bool CSummaryTextBox::Current(const std::string& feature, std::string& option) {
  // Starts from an empty option, because several callers ignore the result and compare the text
  // directly; without a data manager they then see an empty option.
  option.clear();
  return dataMgr && dataMgr->GetCurrentOption(feature, option) == S_OK;
}

std::u16string CSummaryTextBox::LibraryText(UINT id) {
  std::u16string text;
  if (!dataMgr->GetString(id, text)) text.clear();
  return SelectTextVariant(text);
}

// --- The paper summary -----------------------------------------------------------

CEditBox_PaperSummary::CEditBox_PaperSummary(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                             std::string item)
    : CSummaryTextBox(owner_info, data_mgr, dialog, std::move(item)) {
  // Without a data manager dspInfo is not made here, and TrayPaperText tests for that before it
  // uses it.
  if (!data_mgr) return;
  dspInfo = CreateDspInfo(data_mgr, "InputBin", nullptr);
  dspInfo->SetFeatureName("InputBin");
}

LRESULT CEditBox_PaperSummary::Update(CMsgInfo&) {
  if (!dataMgr) return 1;
  // Has to precede BuildText, which passes these names on when it writes the size of a tray's
  // paper.
  duplicateSizeNames = ListDuplicatePaperSizeNames(dataMgr);
  RefreshList(0, false);
  ShowSummary(BuildText());
  return 1;
}

std::u16string CEditBox_PaperSummary::BuildText() {
  std::u16string text;
  // The paper size goes straight into the text as its first line, so every later part can put a
  // line break before itself. A fax job stops after this line.
  FeatureLine("PaperSize", text);
  std::string job;
  Current("JobType", job);
  if (job == "Fax") return text;
  std::u16string line;
  // The argument is evaluated before the body runs, so the line method has already filled the
  // shared buffer when it is copied. Each of these methods clears the buffer first, so nothing
  // carries over from the part before.
  auto append = [&](bool made) {
    if (made) text += kLineBreak + line;
  };
  append(MixedSizeLine(line));
  append(FeatureLine("PaperColor", line));
  append(FeatureLine("PaperType", line));
  append(InputTrayLine(line));
  append(InsertionLine("AddFrontCover", "FrontCoverTray", kFrontCoverLabelString, line));
  append(InsertionLine("AddBackCover", "BackCoverTray", kBackCoverLabelString, line));
  append(InsertionLine("InsertSeparators", "SeparatorTray", kSeparatorsLabelString, line));
  append(SeparatorsLine(line));
  return text;
}

bool CEditBox_PaperSummary::FeatureLine(const std::string& feature, std::u16string& line) {
  line.clear();
  std::string bin, device;
  Current("InputBin", bin);
  Current("pfsst_DeviceType", device);
  // Colour is listed only while the bin is chosen automatically. Type is also listed for a fixed
  // bin on a "Printer" device, except "Bypass", whose type InputTrayLine adds after the tray name;
  // listing it here too would show it twice.
  if (feature == "PaperColor" && !IsAutoBin(bin)) return false;
  if (feature == "PaperType" &&
      ((!IsAutoBin(bin) && device != "Printer") || (bin == "Bypass" && device == "Printer"))) {
    return false;
  }
  std::string option;
  if (!Current(feature, option)) return false;
  std::u16string value = OptionName(feature, option);
  if (feature == "PaperType") AppendTabNumber(option, value);
  line = Label(FeatureName(feature)) + kLabelJoin + value;
  return true;
}

void CEditBox_PaperSummary::AppendTabNumber(const std::string& option, std::u16string& text) {
  // The qualification is needed: inside the class the plain name finds this method, which hides
  // the free function of the same name.
  Qvpf::AppendTabNumber(dataMgr, option, text, [this](const std::u16string& t) { return SelectTextVariant(t); });
}

bool CEditBox_PaperSummary::MixedSizeLine(std::u16string& line) {
  line.clear();
  std::string mixed;
  if (!Current("EnableMixSizePrint", mixed) || mixed != "True") return false;
  line = Label(LibraryText(kMixedSizeLabelString)) + kLabelJoin;
  std::string paper, pair;
  // The line is kept when no pair is found for the current size; it then ends after the label.
  if (Current("PaperSize", paper) && FindMixSizePairPaper(paper, pair)) line += OptionName("PaperSize", pair);
  return true;
}

std::u16string CEditBox_PaperSummary::InParentheses(const std::u16string& text) {
  return FeatureName("Parentheses_Left") + text + FeatureName("Parentheses_Right");
}

void CEditBox_PaperSummary::AppendTrayPaper(const std::string& bin, std::u16string& line) {
  std::u16string paper;
  if (TrayPaperText(bin, paper)) line += InParentheses(paper);
}

void CEditBox_PaperSummary::AppendBypassType(const std::string& ps_feature, std::u16string& line) {
  std::string pdl;
  Current("PDLKind", pdl);
  const std::string feature = pdl == "PS" ? ps_feature : std::string("BypassPaperType");
  std::string option;
  Current(feature, option);
  std::u16string type = OptionName(feature, option);
  AppendTabNumber(option, type);
  line += kPartJoin + type;
}

bool CEditBox_PaperSummary::InputTrayLine(std::u16string& line) {
  line.clear();
  std::string bin;
  // An automatic bin names no particular tray, so it gets no line; FeatureLine reports its colour
  // and type instead.
  if (!Current("InputBin", bin) || IsAutoBin(bin)) return false;
  const std::u16string tray = OptionName("InputBin", bin);
  if (bin == "Bypass") {
    // The manual feed gives "tray, type" without a label. Other bins give "label: tray", followed
    // by the loaded paper in parentheses when that is known.
    line = tray;
    AppendBypassType("PaperType", line);
    return true;
  }
  line = Label(LibraryText(kInputTrayLabelString)) + kLabelJoin + tray;
  AppendTrayPaper(bin, line);
  return true;
}

bool CEditBox_PaperSummary::InsertionLine(const std::string& switch_feature, const std::string& tray_feature,
                                          UINT label_id, std::u16string& line) {
  line.clear();
  std::string on;
  if (!Current(switch_feature, on) || on == "Off") return false;
  std::string tray;
  Current(tray_feature, tray);
  line = Label(LibraryText(label_id)) + kLabelJoin + OptionName(tray_feature, tray);
  // What follows the tray name depends on the tray: an interposer adds its paper type only for tab
  // stock, the manual feed adds its current type, and other trays add the paper reported for them.
  if (tray == "Interposer") {
    std::string stock;
    if (Current("InterposerPaperType", stock) && stock == "TabStock") {
      line += kPartJoin + OptionName("InterposerPaperType", stock);
    }
  } else if (tray == "Bypass") {
    // Passing "BypassPaperType" makes the choice by "PDLKind" irrelevant here, since both branches
    // then read the same feature.
    AppendBypassType("BypassPaperType", line);
  } else {
    AppendTrayPaper(tray, line);
  }
  return true;
}

bool CEditBox_PaperSummary::SeparatorsLine(std::u16string& line) {
  line.clear();
  std::string separators;
  if (!Current("SeparatorOptions", separators) || separators == "None") return false;
  line = Label(LibraryText(kTransparencySeparatorsLabelString)) + kLabelJoin;
  std::string tray;
  Current("OHPPaperTray", tray);
  // The automatic choice has a library text of its own and ends the line, as there is no single
  // tray whose paper could be described.
  if (tray == "Auto") {
    line += LibraryText(kAutoSeparatorTrayString);
    return true;
  }
  line += OptionName("OHPPaperTray", tray);
  if (tray == "Bypass") {
    AppendBypassType("OHPPaperType", line);
  } else {
    AppendTrayPaper(tray, line);
  }
  return true;
}

// The variant function captures this control, so the rules must not outlive it. The callers here
// pass them as temporaries for a single call.
TrayTextRules CEditBox_PaperSummary::SummaryRules() {
  TrayTextRules rules;
  rules.sizeFromDisplayNameBase = false;
  rules.customNameFromSetting = true;
  rules.tabNumber = true;
  rules.variant = [this](const std::u16string& text) { return SelectTextVariant(text); };
  return rules;
}

bool CEditBox_PaperSummary::TrayPaperText(const std::string& bin, std::u16string& text) {
  text.clear();
  if (!IsBidiCommunicationOn(dataMgr) || !dspInfo) return false;
  std::vector<std::string> bins;
  // The bin is looked up among the options of "InputBin" even when it comes from a cover or
  // separator setting, so only names that also occur there can give a paper.
  if (dataMgr->GetOptionNames("InputBin", bins, 0) != S_OK) return false;
  unsigned index = 0;
  while (index < bins.size() && bins[index] != bin) ++index;
  if (index >= bins.size()) return false;
  // Comes before the count, which depends on the options being shown at this moment.
  dspInfo->NeedsUpdate("InputBin");
  DWORD position = dspInfo->CountShownBefore(index);
  // "Auto_Type_Color" takes a place in the list without being a tray, so its presence lowers the
  // position by one. If it stands second and all options are shown, the bin at index 3 has 3 shown
  // before it and ends at position 2, which is then mapped to the tray number.
  for (const std::string& option : bins) {
    if (option == "Auto_Type_Color") {
      --position;
      break;
    }
  }
  const DWORD tray = MapTrayNumberByComposition(dataMgr, position);
  if (tray > kHighestTrayNumber) return false;
  std::u16string part;
  // Size, colour and type are joined with commas only between parts that exist: without a colour
  // the result is "size, type", and without a size it starts with the colour. One part is enough
  // to succeed.
  TraySizeText(TraySettingName("PaperSize_Tray", tray), text);
  if (TrayColorText(TraySettingName("PaperColor_Tray", tray), part) && !part.empty()) {
    if (!text.empty()) text += kPartJoin;
    text += part;
  }
  if (TrayTypeText(TraySettingName("PaperType_Tray", tray), part) && !part.empty()) {
    if (!text.empty()) text += kPartJoin;
    text += part;
  }
  return !text.empty();
}

bool CEditBox_PaperSummary::TraySizeText(const std::string& setting, std::u16string& text) {
  return GetTraySizeText(setting, text, dataMgr, duplicateSizeNames, SummaryRules());
}

bool CEditBox_PaperSummary::TrayTypeText(const std::string& setting, std::u16string& text) {
  return GetTrayTypeText(setting, text, dataMgr, SummaryRules());
}

bool CEditBox_PaperSummary::TrayColorText(const std::string& setting, std::u16string& text) {
  return GetTrayColorText(setting, text, dataMgr, SummaryRules());
}

std::string CEditBox_PaperSummary::GetMenuName() {
  // Other items built on this class get an empty name, as the button and menu below belong to this
  // one box.
  if (itemName != "EDT_T003_PaperSummary") return {};
  return MenuUnlessButtonDisabled("BTN_T003_SelectPaper", "MN_SelectPaper");
}

// --- The finishing summary --------------------------------------------------------

LRESULT CEditBox_FinishingSummary::Update(CMsgInfo&) {
  if (!dataMgr) return 1;
  RefreshList(0, false);
  ShowSummary(BuildText());
  return 1;
}

std::u16string CEditBox_FinishingSummary::BuildText() {
  std::u16string text;
  std::string job;
  Current("JobType", job);
  if (job == "Fax") return text;
  // Must stay first: it writes into the text itself and clears it on the way, so parts added
  // earlier would be lost. It may leave the text empty, which is why the helper below tests for
  // that before adding a line break.
  StapleLine(text);
  std::u16string line;
  auto append = [&](bool made) {
    if (!made) return;
    if (!text.empty()) text += kLineBreak;
    text += line;
  };
  append(PunchLine(line));
  append(FoldLine(line));
  append(CreaseLine(line));
  append(ZFoldLine(line));
  append(CollateLine(line));
  return text;
}

bool CEditBox_FinishingSummary::PositionLine(const std::string& feature, const std::string& off_option,
                                             const std::string& position_feature, std::u16string& line) {
  line.clear();
  std::string option;
  // The option that means "no finishing" differs by feature, "Off" for stapling and "None" for
  // punching, so the caller supplies it.
  if (!Current(feature, option) || option == off_option) return false;
  line = OptionName(feature, option);
  std::string mixed;
  // The position is added only when mixed sizes are known to be off; an unreadable setting counts
  // as not off. The part then takes two lines, "name:" and the position below it.
  if (Current("EnableMixSizePrint", mixed) && mixed == "False") {
    std::string position;
    Current(position_feature, position);
    line += u":" + std::u16string(kLineBreak) +
            RemoveAccelerator(ConvertLineBreaks(OptionName(position_feature, position)));
  }
  return true;
}

bool CEditBox_FinishingSummary::StapleLine(std::u16string& line) {
  std::string option;
  Current("StapleInMenu", option);
  // Single staples, with or without a staple, have their position in a different feature from all
  // other choices. "Staple1" reads "1Staple"; an option not named here reads "2Staple", which
  // PunchLine uses for its position as well.
  const char* position = option == "Staple1" || option == "Stapless1" ? "1Staple" : "2Staple";
  return PositionLine("StapleInMenu", "Off", position, line);
}

bool CEditBox_FinishingSummary::PunchLine(std::u16string& line) {
  return PositionLine("PunchHoleInMenu", "None", "2Staple", line);
}

bool CEditBox_FinishingSummary::FoldLine(std::u16string& line) {
  line.clear();
  std::string option;
  if (!Current("FoldingType", option) || option == "Off") return false;
  // Variants of one fold share a title feature: "BiFoldSingleInside" is labelled by
  // "BiFoldSingleTitle", while its own name still follows the colon. An option outside these
  // groups is looked up as a feature under its own keyword.
  std::string label = option;
  if (option == "BiFoldSingleInside" || option == "BiFoldSingleOutside" || option == "BiFoldSingle") {
    label = "BiFoldSingleTitle";
  } else if (option == "BiFoldMutiple" || option == "BiFoldAndStapleMultiple") {
    label = "BiFoldMultipleTitle";
  } else if (option == "CTriFoldSingleInside" || option == "CTriFoldSingleOutside" || option == "CTriFoldSingle") {
    label = "CTriFoldSingleTitle";
  } else if (option == "ZTriFoldSingleInside" || option == "ZTriFoldSingleOutside" || option == "ZTriFoldSingle") {
    label = "ZTriFoldSingleTitle";
  }
  line = FeatureName(label) + kLabelJoin + RemoveAccelerator(OptionName("FoldingType", option));
  AttributeLine("ImagePosition", line);
  return true;
}

// Unlike the line methods this one adds to the text and does not clear it, so it has to be called
// after the main line is set. An unreadable setting leaves the text as it was.
bool CEditBox_FinishingSummary::AttributeLine(const std::string& feature, std::u16string& text) {
  std::string option;
  if (!Current(feature, option)) return false;
  text += kLineBreak + Label(FeatureName(feature)) + kLabelJoin + RemoveAccelerator(OptionName(feature, option));
  return true;
}

bool CEditBox_FinishingSummary::CreaseLine(std::u16string& line) {
  line.clear();
  std::string option;
  if (!Current("Crease", option) || option == "NoCrease") return false;
  line = Label(FeatureName("Crease")) + kLabelJoin + RemoveAccelerator(OptionName("Crease", option));
  AttributeLine("CreaseOrientation", line);
  // The edge is kept in a separate setting when the crease goes with a half-sheet Z-fold; other
  // creases use the image position, as folds do. The whole part can take three lines.
  AttributeLine(option == "ZFoldHalfSheet" ? "BindEdge_Crease_ZFoldHalfSheet" : "ImagePosition", line);
  return true;
}

bool CEditBox_FinishingSummary::ZFoldLine(std::u16string& line) {
  line.clear();
  std::string option;
  if (!Current("ZFoldHalfSheet", option) || option == "Off") return false;
  line = Label(FeatureName("ZFoldHalfSheet"));
  std::string mixed;
  // With mixed sizes on or unreadable the line is the bare label, without colon or orientation.
  if (Current("EnableMixSizePrint", mixed) && mixed == "False") {
    std::string orientation;
    Current("ZFoldHalfSheetOrientation", orientation);
    line += kLabelJoin + RemoveAccelerator(OptionName("ZFoldHalfSheetOrientation", orientation));
  }
  return true;
}

// Reports a line in every case, so collation is the last part of any summary that is not for a fax
// job.
bool CEditBox_FinishingSummary::CollateLine(std::u16string& line) {
  std::string option;
  Current("Collate", option);
  line = OptionName("Collate", option);
  return true;
}

std::string CEditBox_FinishingSummary::GetMenuName() {
  return MenuUnlessButtonDisabled("BTN_T003_SelectFinishing", "MN_SelectFinishing");
}

}  // namespace Qvpf
