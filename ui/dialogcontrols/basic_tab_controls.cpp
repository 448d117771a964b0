/*
 * Checks the current settings before a control of the basic tab changes one, and hands over to the
 * base class where no special rule applies. Copies and job type guard the same pair from both
 * sides: a single copy together with "SamplePrint". The zoom field ties its editing to the layout
 * options and tells the poster checker about a committed value. The two constraint handlers start
 * from the result of CCstHandler_Dialog and then tighten it.
 */
#include "ui/dialogcontrols/basic_tab_controls.h"

#include "constraints/cst_info.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/paper_helpers.h"
#include "settings/rule_helpers.h"
#include "ui/dialogcontrols/job_type_controls.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/display/poster_checker.h"

namespace Qvpf {
namespace {

constexpr char kSamplePrint[] = "SamplePrint";
constexpr char kZoomItem[] = "EDT_T013_SpecifyZoomValue";

bool IsSamplePrint(IDataMgr* data_mgr) { return IsCurrentOption(data_mgr, "JobType", kSamplePrint); }

}  // namespace

bool IsControlSettingEqual(const CCtrlBase& control, const std::string& feature, const std::string& option) {
  return IsCurrentOption(control.GetDataMgr(), feature, option);
}

bool IsSampleCopyRuleOn(IDataMgr* data_mgr) {
  return IsCurrentOption(data_mgr, "pfsst_AccountingType", "Simple") ||
         IsCurrentOption(data_mgr, "pfsst_OEM", "Morvel") || IsCurrentOption(data_mgr, "PDLKind", "PLW");
}

// --- Copies -------------------------------------------------------------------------

void CSpinEditBox_Copies::ShowSingleCopyConflict() {
  CCstMessage_07 message(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  message.ShowConflict("Copies", "1", {{"JobType", kSamplePrint}});
}

// Tests the value the arrows would lead to, before it is applied: at iPos 2 a step of -1 gives 1,
// which is below 2 and refused. The sum is widened to long long so that a large step cannot
// overflow. Returning 1 tells the up-down control to drop the step.
LRESULT CSpinEditBox_Copies::OnDeltaPos(CMsgInfo& message) {
  auto* updown = reinterpret_cast<NMUPDOWN*>(message.lParam);
  if (dspInfo && updown && IsSampleCopyRuleOn(dataMgr) && IsSamplePrint(dataMgr) &&
      static_cast<long long>(updown->iPos) + updown->iDelta < 2) {
    // A position already below 2 means the field may show a refused number, so the stored value is
    // written back first.
    if (updown->iPos < 2) SetValueText(ToDisplayValue(dspInfo->GetValue()));
    ShowSingleCopyConflict();
    message.PostRefresh();
    return 1;
  }
  return Base::OnDeltaPos(message);
}

bool CSpinEditBox_Copies::NormalizeText(std::u16string& text) {
  // Set anew on each call, because ShowValueMessage later reads it to choose the message. True as
  // the return value means that the text was not accepted.
  singleCopyRefused = text == u"1" && IsSamplePrint(dataMgr);
  if (singleCopyRefused) return true;
  return Base::NormalizeText(text);
}

void CSpinEditBox_Copies::ShowValueMessage() {
  if (singleCopyRefused) {
    ShowSingleCopyConflict();
  } else {
    Base::ShowValueMessage();
  }
}

// Centres the text vertically by shrinking the formatting rectangle by the same margin above and
// below. At 96 dpi a client height of 21 and a text height of 16 give 2.5 + 0.5, so a margin of 3.
bool CSpinEditBox_Copies_Pellan::Initialize(CToolTip* tooltip) {
  if (controlWindow && !HasDspInfo()) {
    RECT client{};
    GetClientRect(controlWindow, &client);
    HDC dc = GetDC(controlWindow);
    if (dc) {
      auto font = reinterpret_cast<HFONT>(SendMessageW(controlWindow, WM_GETFONT, 0, 0));
      // The metrics must be those of the control's own font, not of the device context's default;
      // the previous font goes back before the context is released.
      HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
      TEXTMETRICW metrics{};
      if (GetTextMetricsW(dc, &metrics)) {
        const int text_height = MulDiv(metrics.tmHeight, GetDeviceCaps(dc, LOGPIXELSY), 96);
        const int margin = static_cast<int>((client.bottom - client.top - text_height) * 0.5 + 0.5);
        client.top += margin;
        client.bottom -= margin;
        // EM_SETRECT has an effect only on a multiline edit control.
        SendMessageW(controlWindow, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&client));
      }
      if (previous) SelectObject(dc, previous);
      ReleaseDC(controlWindow, dc);
    }
  }
  return Base::Initialize(tooltip);
}

// --- Job type ---------------------------------------------------------------------------

LRESULT CComboBox_JobType::OnSelChange(CMsgInfo& message) {
  if (dspInfo && controlWindow) {
    const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 without a selection; that case is left to the base class.
    if (selected >= 0) {
      const unsigned index = dspInfo->IndexFromPosition(static_cast<unsigned>(selected));
      if (IsSampleCopyRuleOn(dataMgr) && dspInfo->GetOptionKeyword(index) == kSamplePrint &&
          IsCurrentOption(dataMgr, "Copies", "1")) {
        // The choice is recorded in dspInfo, but Base::OnSelChange is skipped; the message and a
        // posted refresh follow instead.
        dspInfo->SetSelectedIndex(index);
        CCstMessage_106 refusal(dataMgr, StringLibraryName(dataMgr), dialogWindow);
        refusal.Show();
        message.PostRefresh();
        return 1;
      }
    }
  }
  return Base::OnSelChange(message);
}

void CButton_JobType::OpenDialog(const std::string& dialog_name) {
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(owner, dataMgr, GetOwnerFlag(), dialog_name);
  if (!dialog) return;
  dialog->SetParentWindow(dialogWindow);
  const std::vector<std::string> action = ActionValues();
  // The second action value names the command; with fewer than two values the dialog's own name
  // stands in.
  const std::string command_name = action.size() >= 2 ? action[1] : dialog_name;
  const bool held = dialog_name == "DLG_D002_SecurePrint" || dialog_name == "DLG_D003_SamplePrint";
  if (held && IsHeldJobTypeDefaultCurrent(dataMgr)) {
    // The command gets a bare pointer, while this function owns the dialog and destroys it on
    // return.
    CUICmd_OpenDlg_JobType(dialog.get(), dataMgr, command_name).Execute();
  } else {
    CUICmd_OpenDlg(dialog.get(), dataMgr).Execute();
  }
}

// --- Paper size -------------------------------------------------------------------------

bool OpenSpecifySize(CCtrlBase& control, CMsgInfo& message) {
  CDspInfo* info = control.GetDspInfo();
  IDataMgr* data = control.GetDataMgr();
  HWND window = control.GetControlWindow();
  if (!info || !data || !window) return false;
  const LRESULT selected = SendMessageW(window, CB_GETCURSEL, 0, 0);
  if (selected < 0) return false;
  const unsigned index = info->IndexFromPosition(static_cast<unsigned>(selected));
  if (info->GetOptionKeyword(index) != "SpecifySize") return false;
  CWhyCstInfo why;
  if (!data->CheckChangeAndClear(nullptr, 0, "PaperSize", "SpecifySize", why) ||
      why.GetKind() > kConstraintSelectionChange) {
    return false;
  }
  info->SetSelectedIndex(index);
  control.RunOptionAction(index);
  message.PostRefresh();
  return true;
}

// --- Zoom ---------------------------------------------------------------------------------

void CEditBox_ApplicationZoom::Refresh(unsigned char flags, bool value_changed) {
  const bool off = IsControlSettingEqual(*this, "ApplicationZoom", "Off");
  const bool single =
      IsControlSettingEqual(*this, "MultipleUp", "None") && IsControlSettingEqual(*this, "PageLayout", "None");
  // With the zoom off, the field still accepts input when "MultipleUp" or "PageLayout" is set to
  // something other than "None", except for "Poster".
  const bool read_only = off && (single || IsControlSettingEqual(*this, "PageLayout", "Poster"));
  if (controlWindow) SendMessageW(controlWindow, EM_SETREADONLY, read_only ? TRUE : FALSE, 0);
  RefreshList(flags, value_changed);
  RefreshValue();
}

bool CEditBox_ApplicationZoom::NormalizeText(std::u16string& text) {
  if (!IsControlSettingEqual(*this, "ApplicationZoom", "Off")) return Base::NormalizeText(text);
  // With the zoom off, a refused text is replaced by the stored value and false is returned, so
  // the caller sees no refusal.
  if (Base::NormalizeText(text) && dspInfo) typedValue = ToDisplayValue(dspInfo->GetValue());
  return false;
}

LRESULT CEditBox_ApplicationZoom::CommitText(CMsgInfo& message) {
  std::u16string text = ReadText();
  // The text is tested on a copy beforehand, because the result of Base::CommitText is passed on
  // without being examined here.
  const bool accepted = dspInfo && !NormalizeText(text);
  const LRESULT result = Base::CommitText(message);
  // The poster check waits until the focus has left the field, and runs only for an accepted text.
  if (!accepted || !IsCheckWanted(&message) || (controlWindow && GetFocus() == controlWindow)) return result;
  std::string zoom;
  // Read after the commit, so the checker gets the value as now stored.
  dataMgr->GetCurrentOption("SpecifyZoomValue", zoom);
  CCstPosterChecker poster(dataMgr, controlWindow);
  poster.SaveState("SpecifyZoomValue", zoom);
  busy = true;
  poster.NotifyChanges("SpecifyZoomValue", zoom);
  busy = false;
  return result;
}

LRESULT CCheckBox_ApplicationZoom::OnCommand(CMsgInfo& message) {
  // The base class runs first, so the check state read next is the one after its handling.
  const LRESULT result = Base::OnCommand(message);
  if (controlWindow && SendMessageW(controlWindow, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    DWORD id = 0;
    if (LayoutResource(kZoomItem, "Resource", id) && id != 0) {
      if (HWND zoom = GetDlgItem(dialogWindow, static_cast<int>(id))) SetFocus(zoom);
    }
    // Each command that leaves the box checked restarts the zoom at 100, whatever value was there
    // before.
    dataMgr->SetCurrentOption("SpecifyZoomValue", "100");
  }
  return result;
}

// --- Booklet ---------------------------------------------------------------------------

bool CCstHandler_Booklet::GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                         CCstOptionsInfo& info) {
  if (!CCstHandler_Dialog::GetOptionsInfo(devmode, size, feature, info)) return false;
  if (feature != "Booklet") return true;
  const auto hide = [&info](std::initializer_list<const char*> options) {
    for (const char* option : options) info.Add(option, kConstraintHide, "");
  };
  const auto selectable = [this](const char* name) { return IsSelectableKind(GetConstraintKind(name)); };
  // The poster and booklet button's feature.
  std::string button;
  const bool bound = CLayoutQuery(dataMgr).GetLayoutFeature("BTN_T013_OpenPosterBooklet", button);
  if (!bound && !selectable(button.c_str())) {
    hide({"On", "OnFold", "OnFoldAndStaple"});
    return true;
  }
  if (!selectable("PageLayout")) {
    hide({"On", "OnFold", "OnFoldAndStaple"});
    return true;
  }
  CCstOptionsInfo layouts;
  // Asks the base handler, not this one, for the single "PageLayout" options; without a base
  // handler the list stays empty and hides nothing.
  if (ICstHandler* base = GetBaseHandler()) base->GetOptionsInfo(devmode, size, "PageLayout", layouts);
  for (const auto& record : layouts.GetList()) {
    if (record.option == "Booklet" && !IsSelectableKind(record.state)) {
      hide({"On", "OnFold", "OnFoldAndStaple"});
      return true;
    }
  }
  // Plain "On" needs no finishing, so it stays available here.
  if (!selectable("BookletFinishing")) {
    hide({"OnFold", "OnFoldAndStaple"});
    return true;
  }
  CCstOptionsInfo finishing;
  if (ICstHandler* base = GetBaseHandler()) base->GetOptionsInfo(devmode, size, "BookletFinishing", finishing);
  for (const auto& record : finishing.GetList()) {
    if (IsSelectableKind(record.state)) continue;
    // Each finishing option takes away only its own booklet variant: a constrained "Fold" hides
    // "OnFold" and leaves "OnFoldAndStaple".
    if (record.option == "Fold") hide({"OnFold"});
    if (record.option == "FoldAndStaple") hide({"OnFoldAndStaple"});
  }
  return true;
}

// --- Dual-colour hue and open/save ----------------------------------------------------

void CIconicComboBox_DualColorHue::DrawItemIcon(DRAWITEMSTRUCT& item) {
  // The base class draws from a copy, so its changes to the rectangle do not reach the caller's
  // item. That item is then moved by the base class's offset, not by the one defined below.
  DRAWITEMSTRUCT copy = item;
  Base::DrawItemIcon(copy);
  Base::OffsetItemIcon(item);
}

void CIconicComboBox_DualColorHue::OffsetItemIcon(DRAWITEMSTRUCT& item) {
  item.rcItem.left += ScaleForDeviceDpi(item.hDC, 13, LOGPIXELSX);
  // Moves up 3 pixels at 96 dpi; the cast drops fractions, so 144 dpi gives 4.5 and moves 4.
  item.rcItem.top -= static_cast<int>(GetDeviceCaps(item.hDC, LOGPIXELSY) / 96.0 * 3);
}

int CCstHandler_OpenSaveSetting_Pellan::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  // While "IsFavoriteChanged" is "False" the answer is dimmed for whichever feature is asked
  // about, whatever kind the base class found.
  return IsCurrentOption(dataMgr, "IsFavoriteChanged", "False") ? kConstraintDimout : kind;
}

}  // namespace Qvpf
