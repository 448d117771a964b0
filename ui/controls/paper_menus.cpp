/*
 * Builds the menu lines for paper sizes, input trays and the papers held in the trays, and turns a
 * chosen id back into a change of settings. Size and tray lines follow the options of the bound
 * feature, with one id spent on a separator in the size menu. The device list has no option behind
 * each line: Build gathers tray records into trayPapers, AddItems adds one line per record in that
 * order, and OnSelect uses the id's offset to find the record again. Applying a record changes
 * size, type and colour as one step, with a backup to undo a partial change.
 */
#include "ui/controls/paper_menus.h"

#include <cstring>

#include "common/text_fill.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "constraints/cst_message.h"
#include "settings/data_mgr.h"
#include "settings/finishing_rules.h"
#include "ui/controls/tray_texts.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/page_services.h"

namespace Qvpf {
namespace {

constexpr char kSpecifySize[] = "SpecifySize";

// Bins matched here take no tray number and show no paper details.
bool IsAutoBin(const std::string& bin) { return bin == "Auto" || bin == "Auto_Type_Color"; }

// An empty result stands for a missing data manager or a failed read; the value is cleared because
// a failed call might have written to it.
std::string ReadSetting(IDataMgr* data_mgr, const std::string& name) {
  std::string value;
  if (!data_mgr || data_mgr->GetCurrentOption(name, value) != S_OK) value.clear();
  return value;
}

}  // namespace

// --- CMenuItems_PaperSize -----------------------------------------------------

int CMenuItems_PaperSize::FormTypeOf(unsigned option_index) {
  // The attribute arrives as raw bytes, so a null pointer or fewer than four bytes counts as no
  // form type. The resulting -1 matches neither side of the separator test.
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const std::string option = dspInfo->GetOptionKeyword(option_index);
  if (dataMgr->GetOptionAttributeData(GetFeatureName().c_str(), option.c_str(), "FormType", &type, &data, &size) !=
          S_OK ||
      !data || size < sizeof(std::int32_t)) {
    return -1;
  }
  std::int32_t value = 0;
  std::memcpy(&value, data, sizeof value);
  return value;
}

bool CMenuItems_PaperSize::HasSeparatorAfter(unsigned option_index) {
  // A menu gets at most one separator, after an option of form type 0 whose next option that is
  // not hidden has type 1 to 3. With types 0, 0, 2, 0, 3 it follows the second option, and the
  // later change from 0 to 3 adds none.
  if (separatorId != 0 || !dspInfo || FormTypeOf(option_index) != 0) return false;
  unsigned next = option_index + 1;
  while (next < dspInfo->GetOptionCount() && dspInfo->GetOptionState(next) == kStateHidden) ++next;
  if (next >= dspInfo->GetOptionCount()) return false;
  const int next_type = FormTypeOf(next);
  if (next_type < 1 || next_type > 3) return false;
  // The separator is taken to receive the next free id, so the caller must have added this
  // option's line already and must add the separator before any other line.
  separatorId = nextId;
  return true;
}

// Ids after the separator are one too high for a line position. With firstId 100 and separatorId
// 103, id 102 gives 2 and id 104 gives 4 - 1 = 3.
unsigned CMenuItems_PaperSize::IdToIndex(UINT id) const {
  unsigned index = id - firstId;
  if (separatorId != 0 && id >= separatorId) --index;
  return index;
}

std::u16string CMenuItems_PaperSize::GetItemText(unsigned option_index) {
  const std::u16string name = dspInfo->GetOptionDisplayName(option_index);
  if (dspInfo->GetOptionKeyword(option_index) != kSpecifySize) return name;
  // Both settings are in tenths of a millimetre, so 2100 is shown as 210 and a remainder is
  // dropped. A setting that cannot be read is shown as 0.
  int width = 0, length = 0;
  if (dataMgr->GetCurrentOptionInt("CustomPageWidth", width) != S_OK) width = 0;
  if (dataMgr->GetCurrentOptionInt("CustomPageLength", length) != S_OK) length = 0;
  // The name is a format of two inserts, width then length in whole
  // millimetres, filled as every display-text format is ("%%" for "%").
  return FillTextInserts(name, {TextInsert(width / 10), TextInsert(length / 10)}, InsertCodes::kPercentEscape)
      .substr(0, 255);
}

bool CMenuItems_PaperSize::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id) || !dspInfo) return false;
  // The id yields a position among the menu's lines, which differs from the option index once an
  // option is hidden. The keyword lookup needs the index, while SelectIndex takes the position.
  const unsigned position = IdToIndex(id);
  const unsigned option = dspInfo->IndexFromPosition(position);
  // The custom size runs the option's action instead of being selected directly.
  if (dspInfo->GetOptionKeyword(option) == kSpecifySize) {
    RunOptionAction(option);
    return true;
  }
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  dspInfo->SelectIndex(&creator, position);
  dspInfo->UpdateValue();
  return true;
}

// --- CMenuItems_InputBin ------------------------------------------------------

CMenuItems_InputBin::CMenuItems_InputBin(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                         const std::string& item, UINT first_id)
    : CMenuItems(owner_info, data_mgr, dialog, item, first_id), duplicateNames(ListDuplicatePaperSizeNames(data_mgr)) {}

std::u16string CMenuItems_InputBin::GetItemText(unsigned option_index) {
  const std::string keyword = dspInfo->GetOptionKeyword(option_index);
  const std::u16string name = dspInfo->GetOptionDisplayName(option_index);
  if (IsAutoBin(keyword) || keyword == "Bypass") return name;
  std::u16string line = SelectTextVariant(name);
  // The tray number is the count of shown options before this one, which already allows for one
  // automatic bin. A second one, Auto_Type_Color, must be taken off: with both automatic bins
  // shown first, the first tray has two lines before it and becomes 2 - 1 = 1.
  DWORD position = dspInfo->CountShownBefore(option_index);
  for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
    if (dspInfo->GetOptionKeyword(i) == "Auto_Type_Color") {
      --position;
      break;
    }
  }
  const DWORD tray = MapTrayNumberByComposition(dataMgr, position);
  std::u16string joined;
  std::u16string part;
  // A detail that fails or comes back empty is left out together with its comma; if none remains,
  // the line is the bare tray name without a dash.
  auto add = [&](bool made) {
    if (!made || part.empty()) return;
    if (!joined.empty()) joined += u", ";
    joined += part;
  };
  add(GetTraySizeText(TraySettingName("PaperSize_Tray", tray), part, dataMgr, duplicateNames));
  add(GetTrayDirectionText(TraySettingName("PaperDirection_Tray", tray), part, dataMgr));
  add(GetTrayTypeText(TraySettingName("PaperType_Tray", tray), part, dataMgr));
  add(GetTrayColorText(TraySettingName("PaperColor_Tray", tray), part, dataMgr));
  if (!joined.empty()) line += u" - " + joined;
  return line;
}

// --- CMenuItems_PaperInDevice -------------------------------------------------

void CMenuItems_PaperInDevice::Build() {
  // Without two-way communication the menu adds no lines. The order below matters: collecting the
  // papers reads the feature names and the duplicate size names, and AddItems reads the collected
  // papers.
  if (!dataMgr || !IsBidiCommunicationOn(dataMgr)) return;
  SetFeatureNames();
  duplicateNames = ListDuplicatePaperSizeNames(dataMgr);
  CollectTrayPapers();
  AddItems();
}

void CMenuItems_PaperInDevice::SetFeatureNames() {
  sizeFeature = "PaperSize";
  colorFeature = "PaperColor";
  typeFeature = "PaperType";
  widthFeature = "CustomPageWidth";
  lengthFeature = "CustomPageLength";
}

// Keeps the options whose constraint record has exactly the wanted state. A missing handler or a
// failed query leaves the list empty, so nothing is then hidden or grayed.
void CMenuItems_PaperInDevice::CollectOptionsOfKind(const std::string& feature, std::vector<std::string>& out,
                                                    int kind) {
  out.clear();
  ICstHandler* handler = dataMgr->GetConstraintHandler();
  CCstOptionsInfo info;
  if (!handler || !handler->GetOptionsInfo(nullptr, 0, feature, info)) return;
  for (const auto& record : info.GetList()) {
    if (record.state == kind) out.push_back(record.option);
  }
}

bool CMenuItems_PaperInDevice::Contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& entry : list) {
    if (entry == value) return true;
  }
  return false;
}

bool CMenuItems_PaperInDevice::IsAnyValueIn(const TrayPaper& paper, const std::vector<std::string>& sizes,
                                            const std::vector<std::string>& types,
                                            const std::vector<std::string>& colors) {
  return Contains(sizes, paper.size) || Contains(types, paper.type) || Contains(colors, paper.color);
}

void CMenuItems_PaperInDevice::CollectTrayPapers() {
  trayPapers.clear();
  std::vector<std::string> bins;
  if (dataMgr->GetOptionNames("InputBin", bins, 0) != S_OK) return;
  // Papers with a hidden size, type or colour are dropped here, while dimmed ones are kept and
  // grayed later in AddItems.
  std::vector<std::string> excluded, sizes, types, colors;
  CollectOptionsOfKind("InputBin", excluded, kConstraintHide);
  CollectOptionsOfKind(sizeFeature, sizes, kConstraintHide);
  CollectOptionsOfKind(typeFeature, types, kConstraintHide);
  CollectOptionsOfKind(colorFeature, colors, kConstraintHide);
  DWORD counter = 1;
  for (const std::string& bin : bins) {
    if (IsAutoBin(bin) || Contains(excluded, bin)) continue;
    // Bypass uses up a number before it is skipped, so the bins after it keep their tray numbers.
    // For Auto, one tray, Bypass and another tray, the trays get 1 and 3, the same count that the
    // input-tray lines use.
    const DWORD tray = counter++;
    if (bin == "Bypass") continue;
    TrayPaper paper;
    if (!ReadTrayPaper(MapTrayNumberByComposition(dataMgr, tray), paper)) continue;
    if (IsAnyValueIn(paper, sizes, types, colors)) continue;
    // Papers are compared by their text, so two trays with the same description give one line,
    // taken from the first tray.
    bool seen = false;
    for (const TrayPaper& kept : trayPapers) seen = seen || kept.text == paper.text;
    if (!seen) trayPapers.push_back(std::move(paper));
  }
}

std::string CMenuItems_PaperInDevice::MakeTraySettingName(const std::string& prefix, DWORD tray) {
  return TraySettingName(prefix, tray);
}

// Fills the record for one tray and returns false when the tray should give no line. The record is
// reset first so that nothing from an earlier read remains.
bool CMenuItems_PaperInDevice::ReadTrayPaper(DWORD tray, TrayPaper& paper) {
  paper = TrayPaper{};
  paper.size = ReadSetting(dataMgr, MakeTraySettingName("PaperSize_Tray", tray));
  paper.color = ReadSetting(dataMgr, MakeTraySettingName("PaperColor_Tray", tray));
  paper.type = ReadSetting(dataMgr, MakeTraySettingName("PaperType_Tray", tray));
  if (paper.size.empty() || paper.color.empty() || paper.type.empty()) return false;
  // Types beginning with Custom_Paper are refused unless they begin with Custom_PaperType.
  if (paper.type.starts_with("Custom_Paper") && !paper.type.starts_with("Custom_PaperType")) return false;
  // The measurements must be parsed before the size is replaced. Afterwards the size equals the
  // option keyword, which the constraint lists, the current-entry test and the size change all
  // compare or set.
  if (paper.size.starts_with(kCustomSizePrefix)) {
    if (!ParseCustomSizeValue(paper.size, paper.width, paper.length)) return false;
    paper.size = kSpecifySize;
  }
  std::u16string part;
  auto add = [&](bool made) {
    if (!made || part.empty()) return;
    if (!paper.text.empty()) paper.text += u", ";
    paper.text += part;
  };
  add(GetSizeText(paper, part));
  add(GetColorText(paper, part));
  add(GetTypeText(paper, part));
  return IsDefined(paper);
}

bool CMenuItems_PaperInDevice::GetSizeText(const TrayPaper& paper, std::u16string& out) {
  if (paper.size == kSpecifySize) return CustomSizeText(dataMgr, paper.width, paper.length, out);
  TrayTextRules rules;
  rules.sizeFromDisplayNameBase = false;
  return PaperSizeNameText(dataMgr, sizeFeature, paper.size, duplicateNames, rules, out);
}

bool CMenuItems_PaperInDevice::GetTypeText(const TrayPaper& paper, std::u16string& out) {
  return PaperTypeNameText(dataMgr, typeFeature, paper.type, paper.type, TrayTextRules{}, out);
}

bool CMenuItems_PaperInDevice::GetColorText(const TrayPaper& paper, std::u16string& out) {
  return PaperColorNameText(dataMgr, colorFeature, paper.color, paper.color, TrayTextRules{}, out);
}

bool CMenuItems_PaperInDevice::IsDefined(const TrayPaper& paper) {
  return paper.size != "*Undefined" && paper.type != "*Undefined" && paper.color != "*Undefined";
}

void CMenuItems_PaperInDevice::AddItems() {
  std::vector<std::string> sizes, types, colors;
  CollectOptionsOfKind(sizeFeature, sizes, kConstraintDimout);
  CollectOptionsOfKind(typeFeature, types, kConstraintDimout);
  CollectOptionsOfKind(colorFeature, colors, kConstraintDimout);
  for (const TrayPaper& paper : trayPapers) {
    // One dimmed value among size, type and colour is enough to gray the whole line.
    UINT state = IsAnyValueIn(paper, sizes, types, colors) ? MFS_GRAYED : 0;
    if (IsCurrentEntry(paper)) state |= MFS_CHECKED;
    // The text lives in a deque because adding at its end leaves earlier strings in place, so
    // pointers already handed to AddItem remain valid.
    texts.push_back(paper.text);
    AddItem(MIIM_STATE | MIIM_ID | MIIM_TYPE, MFT_STRING, state, &texts.back());
  }
}

bool CMenuItems_PaperInDevice::IsCurrentEntry(const TrayPaper& paper) {
  if (ReadSetting(dataMgr, sizeFeature) != paper.size || ReadSetting(dataMgr, typeFeature) != paper.type ||
      ReadSetting(dataMgr, colorFeature) != paper.color) {
    return false;
  }
  // For a standard size the three keywords decide. A custom size must match its measurements too,
  // with micrometres brought to the settings' tenths of a millimetre: 210000 / 100 = 2100.
  if (paper.size != kSpecifySize) return true;
  int width = 0, length = 0;
  return dataMgr->GetCurrentOptionInt(widthFeature.c_str(), width) == S_OK &&
         dataMgr->GetCurrentOptionInt(lengthFeature.c_str(), length) == S_OK && width == paper.width / 100 &&
         length == paper.length / 100;
}

bool CMenuItems_PaperInDevice::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  // This menu has no separator, so the offset from firstId is directly the index into trayPapers.
  const unsigned record = id - firstId;
  if (record >= trayPapers.size()) return false;
  return ApplyTrayPaper(trayPapers[record]);
}

bool CMenuItems_PaperInDevice::ChangeOption(const std::string& feature, const std::string& option) {
  return dataMgr->SolveOptionChange(feature, option, dataMgr->GetConstraintHandler());
}

bool CMenuItems_PaperInDevice::ApplyTrayPaper(const TrayPaper& paper) {
  // The backup has to be taken before the custom width and length are written, or a later refusal
  // could not bring them back.
  CUICmd_SettingsBackup backup(dataMgr);
  backup.Execute();
  if (paper.size == kSpecifySize) {
    dataMgr->SetCurrentOptionInt(widthFeature.c_str(), static_cast<int>(paper.width / 100));
    dataMgr->SetCurrentOptionInt(lengthFeature.c_str(), static_cast<int>(paper.length / 100));
  }
  // The chain stops at the first refused change, and Restore then also undoes those already made.
  const bool applied = ChangeOption(sizeFeature, paper.size) && ChangeOption(typeFeature, paper.type) &&
                       ChangeOption(colorFeature, paper.color);
  if (!applied) backup.Restore();
  return applied;
}

}  // namespace Qvpf
