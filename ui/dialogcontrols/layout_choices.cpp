// The page-layout radio group without "Booklet" and the image-order combo
// boxes with the texts of 2-up orders.
#include "settings/data_mgr.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace Qvpf {
namespace {

constexpr UINT kRegularHorizontalText = 13423;
constexpr UINT kConverseHorizontalText = 13424;
constexpr char kBooklet[] = "Booklet";

}  // namespace

// A null manager or a failed lookup gives an empty text; the clear drops anything the failed call
// may have left in it.
std::u16string StringResource(IDataMgr* data, UINT id) {
  std::u16string text;
  if (!data || !data->GetString(id, text)) text.clear();
  return text;
}

std::u16string CDspInfo_ImageOrder::GetOptionDisplayName(unsigned index) const {
  // The special texts apply only while two pages go on a sheet. The bounds check must come before
  // entries[index] is read, and any other case falls through to the generic name.
  if (IsFeatureOption(dataMgr, "MultipleUp", "2Up") && index < entries.size()) {
    if (entries[index].keyword == "Regular_Horz") return regularText;
    if (entries[index].keyword == "Converse_Horz") return converseText;
  }
  return CDspInfo_Select::GetOptionDisplayName(index);
}

bool InitializeImageOrder(CCtrlBase& control, CToolTip* tooltip, const std::function<void()>& fill) {
  (void)tooltip;
  // Display information doubles as the mark of a finished setup, so a repeated call neither
  // replaces it nor fills the list again.
  if (control.HasDspInfo()) return true;
  IDataMgr* data = control.GetDataMgr();
  if (!data) return false;
  control.SetDspInfo(std::make_unique<CDspInfo_ImageOrder>(data, StringResource(data, kRegularHorizontalText),
                                                           StringResource(data, kConverseHorizontalText)));
  // The fill must follow SetDspInfo, because the list takes its lines from the display
  // information.
  fill();
  if (control.IsAvailable()) return true;
  control.ApplyDisplayState();
  return false;
}

bool CComboBox_ImageOrder::Initialize(CToolTip* tooltip) {
  return InitializeImageOrder(*this, tooltip, [&] {
    SetToolTip(tooltip);
    if (controlWindow) FillList(false);
  });
}

bool CIconicComboBox_ImageOrder::Initialize(CToolTip* tooltip) {
  return InitializeImageOrder(*this, tooltip, [&] {
    SetToolTip(tooltip);
    if (controlWindow) FillList(false);
  });
}

bool CDspInfo_PageLayout::BuildOptionList(std::vector<Entry>& out) {
  std::vector<std::string> keywords;
  if (dataMgr->GetOptionNames(featureName, keywords, 0) != S_OK) return false;
  // From the last to the first, each put in front: the description's order.
  for (auto it = keywords.rbegin(); it != keywords.rend(); ++it) {
    // Leaving the keyword out shifts the later ones up, so a position in this list is not a
    // position in the description's list.
    if (*it == kBooklet) continue;
    Entry entry{*it, {}, kStateNormal};
    if (!dataMgr->GetOptionDisplayNameW(featureName, *it, entry.displayName)) entry.displayName.clear();
    out.insert(out.begin(), std::move(entry));
  }
  return true;
}

// While "BookletLayout" is "On" this writes "Booklet" back if another layout is set, and returns
// true. Apply and SelectIndex then skip their base versions, so a radio choice cannot displace the
// booklet. With any other value it changes nothing.
bool CDspInfo_PageLayout::KeepsBooklet() {
  if (!IsFeatureOption(dataMgr, "BookletLayout", "On")) return false;
  if (!IsFeatureOption(dataMgr, featureName, kBooklet)) dataMgr->SetCurrentOption(featureName, kBooklet);
  return true;
}

bool CDspInfo_PageLayout::Apply() {
  if (KeepsBooklet()) return true;
  return CDspInfo_Select::Apply();
}

bool CDspInfo_PageLayout::SelectIndex(CCstMessageCreator* creator, unsigned position) {
  if (KeepsBooklet()) return true;
  return CDspInfo_Select::SelectIndex(creator, position);
}

bool CRadioButtons_PageLayout::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  SetDspInfo(std::make_unique<CDspInfo_PageLayout>(dataMgr, nullptr));
  return Base::Initialize(tooltip);
}

}  // namespace Qvpf
