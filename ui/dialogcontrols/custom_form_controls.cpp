/*
 * Runs the custom paper form dialog: the list of stored forms, the save and delete buttons, and
 * the add and share check boxes. The controls work together through the data manager's settings: a
 * selected row is copied into them, saving builds a form from them, and a posted refresh lets the
 * controls read them again. "CustomFormListView" holds the selected form's keyword, or "None", and
 * "AddCustomForm" tells whether a new form is being entered. The capacity handlers decide from the
 * form counts and access rights whether a form may be added or shared.
 */
#include "ui/dialogcontrols/custom_form_controls.h"

#include <algorithm>
#include <mutex>

#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "features/form.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/controls/check_box.h"
#include "ui/controls/ctrl_base.h"
#include "ui/shell/display/page_services.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr char kOn[] = "On";
constexpr char kOff[] = "Off";
constexpr char kNone[] = "None";

// The small icon of a shared form in the list.
constexpr UINT kSharedFormIcon = 20503;
// The list's column titles.
constexpr UINT kNameColumnTitle = 20487;
constexpr UINT kSizeColumnTitle = 20488;

// Guards g_share_choice, which is one value for the whole process and not one per dialog.
std::mutex g_share_mutex;
std::string g_share_choice = kOn;

plat::ResetRegistration g_reset("Qvpf.CustomFormShareChoice", plat::ResetRank::kCachedAnswers, [] {
  std::lock_guard lock(g_share_mutex);
  g_share_choice = kOn;
});

// A failed read gives an empty string, which equals neither "On", "Off" nor "None"; callers that
// test for one of these must expect it.
std::string Read(IDataMgr* data, const char* feature) {
  std::string value;
  if (!data || data->GetCurrentOption(feature, value) != S_OK) return {};
  return value;
}

bool ReadInt(IDataMgr* data, const char* feature, int& value) {
  return data && data->GetCurrentOptionInt(feature, value) == S_OK;
}

// PaperTypeOf is the reverse of this table, so the two must be changed together. An unknown number
// becomes "None", and an unknown option becomes 0.
const char* PaperTypeOption(int paper_type) {
  switch (paper_type) {
    case 1:
      return "EndopeningEnvelope";
    case 2:
      return "SideopeningEnvelope";
    default:
      return kNone;
  }
}

int PaperTypeOf(const std::string& option) {
  if (option == "EndopeningEnvelope") return 1;
  if (option == "SideopeningEnvelope") return 2;
  return 0;
}

// The list is empty both when there are no forms and when they cannot be read; only the read flag
// tells these apart.
FormInfoList AllForms(CForm* forms, bool& read) {
  FormInfoList out;
  read = forms && forms->EnumForms(out, 3, false);
  return out;
}

// A paper size's display name without its size suffix: cut at its last "("
// together with the character before it.
std::u16string NameWithoutSize(const std::u16string& name) {
  // In "A4 (210 x 297 mm)" the bracket is at 3, so two characters, "A4", are kept. A name that
  // starts with its last bracket becomes empty.
  const std::size_t open = name.rfind(u'(');
  if (open == std::u16string::npos) return name;
  return name.substr(0, open == 0 ? 0 : open - 1);
}

int SheetKindOf(const CCtrlBase& control) {
  return control.GetOwner() ? static_cast<int>(control.GetOwner()->SheetKind()) : 1;
}

}  // namespace

// --- The working settings ---------------------------------------------------------

std::string RememberedShareChoice() {
  std::lock_guard lock(g_share_mutex);
  return g_share_choice;
}

void SetRememberedShareChoice(const std::string& choice) {
  std::lock_guard lock(g_share_mutex);
  g_share_choice = choice;
}

// Makes the settings mirror a stored form. Form sizes are in thousandths of a millimetre and the
// settings in tenths, so a width of 210000 is set as 2100. Adding is switched off, because from
// here on an existing form is being edited.
void StoreFormInSettings(IDataMgr* data, const FormInfo& form) {
  if (!data) return;
  data->SetCurrentOptionW("CustomFormName", form.FormName);
  data->SetCurrentOptionInt("CustomFormWidth", form.Width / 100);
  data->SetCurrentOptionInt("CustomFormLength", form.Length / 100);
  const bool shared = form.FormType == kFormTypeCommon;
  data->SetCurrentOption("ShareCustomForm", shared ? kOn : kOff);
  data->SetCurrentOption("IsSelectCommonForm", shared ? "True" : "False");
  data->SetCurrentOption("CustomFormListView", form.Keyword);
  data->SetCurrentOptionW("CustomFormSizeInfo", form.DisplayNameBase);
  data->SetCurrentOption("SaveCustomForm", "Disable");
  data->SetCurrentOption("AddCustomForm", kOff);
  data->SetCurrentOption("PaperType_CustomForm", PaperTypeOption(form.FormPaperType));
}

// Puts the entry fields back to a new form of 210 by 297 mm. "AddCustomForm" is left alone, so a
// reset does not end the entry of a new form.
void ResetFormSettings(IDataMgr* data) {
  if (!data) return;
  data->SetCurrentOptionW("CustomFormName", LibraryString(data, kNewFormNameString));
  data->SetCurrentOptionInt("CustomFormWidth", 2100);
  data->SetCurrentOptionInt("CustomFormLength", 2970);
  data->SetCurrentOption("ShareCustomForm", RememberedShareChoice());
  data->SetCurrentOption("CustomFormListView", kNone);
  data->SetCurrentOptionW("CustomFormSizeInfo", u"");
  data->SetCurrentOption("SaveCustomForm", "Disable");
  data->SetCurrentOption("PaperType_CustomForm", kNone);
  data->SetCurrentOption("IsSelectCommonForm", "False");
}

// Starts from an empty record, so a setting that cannot be read leaves its default: size 0, a
// personal form, no paper type. The keyword is not filled in here; a caller that needs it must
// look up the stored form.
bool BuildFormFromSettings(IDataMgr* data, FormInfo& form) {
  form = FormInfo{};
  int width = 0;
  int length = 0;
  if (data) {
    data->GetCurrentOptionW("CustomFormName", form.FormName);
    ReadInt(data, "CustomFormWidth", width);
    ReadInt(data, "CustomFormLength", length);
  }
  // Multiplied as long long and then clamped, because a large setting times 100 may not fit in 32
  // bits. 2100 gives 210000.
  form.Width = static_cast<std::int32_t>(std::clamp<long long>(100LL * width, INT32_MIN, INT32_MAX));
  form.Length = static_cast<std::int32_t>(std::clamp<long long>(100LL * length, INT32_MIN, INT32_MAX));
  form.ImageableArea.left = 0;
  form.ImageableArea.top = 0;
  form.ImageableArea.right = form.Width;
  // The imageable area covers the whole sheet; margins are not part of the form and are checked by
  // CheckFormAgainstMargins.
  form.ImageableArea.bottom = form.Length;
  form.FormType = Read(data, "ShareCustomForm") == kOn ? kFormTypeCommon : kFormTypeLocal;
  form.FormFlags = 0;
  form.FormPaperType = PaperTypeOf(Read(data, "PaperType_CustomForm"));
  return true;
}

// True only for a form that is at least as long as it is wide. Otherwise the user is told and the
// sides are swapped, so 2970 by 2100 becomes 2100 by 2970. The answer is still false then, so the
// save stops and the user can look at the new values before trying again.
bool CheckFormOrientation(IDataMgr* data, HWND parent) {
  int width = 0;
  int length = 0;
  if (!ReadInt(data, "CustomFormWidth", width) || !ReadInt(data, "CustomFormLength", length)) return false;
  if (width <= length) return true;
  CCstMessage_87(data, StringLibraryName(data), parent).Show();
  data->SetCurrentOptionInt("CustomFormWidth", length);
  data->SetCurrentOptionInt("CustomFormLength", width);
  return false;
}

// A personal form may be changed whatever the rights. A shared one needs exactly the
// add-and-change right and also the form's own consent from CanModify.
bool CanChangeForm(CForm* forms, const FormInfo& form) {
  if (form.FormType == kFormTypeLocal) return true;
  if (!forms || form.FormType != kFormTypeCommon) return false;
  return forms->GetAccessRights() == kFormRightsAddChange && forms->CanModify(form, kFormOperationModify);
}

// Also returns false when forms is null, so a caller may use its form pointer after a true result.
bool FindSelectedForm(IDataMgr* data, CForm* forms, FormInfo& form) {
  const std::string selected = Read(data, "CustomFormListView");
  if (!forms || selected.empty() || selected == kNone) return false;
  return forms->FindByKeyword(selected, form);
}

// "A5 (148 x 210 mm)" gives "148 x 210 mm". The last character is removed without a look at it, so
// the text must end with its closing bracket; a text without an opening one is returned whole.
std::u16string FormSizeColumnText(const std::u16string& size_text) {
  const std::size_t open = size_text.rfind(u'(');
  if (open == std::u16string::npos) return size_text;
  std::u16string size = size_text.substr(open + 1);
  if (!size.empty()) size.pop_back();
  return size;
}

// --- The form list ------------------------------------------------------------------

CListView_FormList::~CListView_FormList() {
  if (images) ImageList_Destroy(images);
}

bool CListView_FormList::Initialize(CToolTip*) { return Base::Initialize(nullptr); }

void CListView_FormList::SetColumnWidths() {
  if (!controlWindow) return;
  RECT client{};
  GetClientRect(controlWindow, &client);
  // The columns take a tenth, five tenths and four tenths: 305 pixels give 30, 152 and 122. Each
  // division rounds down, so the sum does not exceed the client width.
  const int w = client.right - client.left;
  SendMessageW(controlWindow, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(w / 10, 0));
  SendMessageW(controlWindow, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(w * 5 / 10, 0));
  SendMessageW(controlWindow, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(w * 4 / 10, 0));
}

LRESULT CListView_FormList::OnInitDialog(CMsgInfo& message) {
  if (controlWindow) {
    SetWindowLongPtrW(controlWindow, GWL_STYLE, GetWindowLongPtrW(controlWindow, GWL_STYLE) | LVS_REPORT);
    SendMessageW(controlWindow, LVM_SETEXTENDEDLISTVIEWSTYLE, 0x21, 0x21);
    const std::u16string titles[] = {u"", LibraryString(dataMgr, kNameColumnTitle),
                                     LibraryString(dataMgr, kSizeColumnTitle)};
    for (int column = 0; column < 3; ++column) {
      // A copy, because pszText points to a writable buffer.
      std::u16string text = titles[column];
      LVCOLUMNW info{};
      info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
      info.fmt = 0;
      // The columns start with no width and get it from SetColumnWidths below.
      info.cx = 0;
      info.pszText = text.data();
      info.iSubItem = column;
      SendMessageW(controlWindow, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
    }
    SetColumnWidths();
  }
  Update(message);
  // Cleared only after the first Update. While it is set, OnItemChanged does not reset the
  // settings for want of a selected row, so the values the dialog opened with survive the first
  // fill.
  keepSettings = false;
  return 0;
}

// Rebuilds the rows from held. They are inserted in held's order because OnItemChanged uses the
// row number as an index into it.
void CListView_FormList::Refill() {
  if (!controlWindow) return;
  SendMessageW(controlWindow, LVM_DELETEALLITEMS, 0, 0);
  if (held.empty()) return;
  // The image list is made once, at the first fill that has a form, and kept for later fills. If
  // the icon cannot be loaded the list stays empty and the rows are still shown.
  if (!images) {
    images = ImageList_Create(13, 13, ILC_COLOR32 | ILC_MASK, 1, 0);
    std::u16string library;
    if (images && dataMgr->GetResourceDllName(u"Layout", library)) {
      if (HMODULE module = dataMgr->FindResourceModule(library, kSharedFormIcon, RT_GROUP_ICON, 0)) {
        // LR_SHARED leaves the icon with the system, so it is not destroyed here; the image list
        // holds its own copy.
        if (HICON icon = static_cast<HICON>(
                LoadImageW(module, MAKEINTRESOURCEW(kSharedFormIcon), IMAGE_ICON, 13, 13, LR_SHARED))) {
          ImageList_AddIcon(images, icon);
        }
      }
    }
    SendMessageW(controlWindow, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    const FormInfo& entry = held[i];
    const bool shared = entry.FormType == kFormTypeCommon;
    std::u16string empty;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = empty.data();
    // Only shared forms show the icon: image 1 does not exist.
    item.iImage = shared ? 0 : 1;
    item.lParam = shared ? 1 : 2;
    const auto index =
        static_cast<int>(SendMessageW(controlWindow, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (index < 0) continue;
    std::u16string texts[] = {entry.FormName, FormSizeColumnText(entry.DisplayNameBase)};
    for (int column = 1; column <= 2; ++column) {
      LVITEMW sub{};
      sub.iSubItem = column;
      sub.pszText = texts[column - 1].data();
      SendMessageW(controlWindow, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
    }
  }
  // Set again after a fill, since a scroll bar that appears or goes changes the client width.
  SetColumnWidths();
}

LRESULT CListView_FormList::Update(CMsgInfo&) {
  bool read = false;
  FormInfoList forms = AllForms(form, read);
  // Forms that cannot be read leave the rows as they were, instead of emptying the list.
  if (!read) return 0;
  // An unchanged list is not refilled, because deleting the rows would also lose the selection.
  if (forms != held) {
    held = std::move(forms);
    Refill();
  }
  if (!controlWindow) return 0;
  const std::string selected = Read(dataMgr, "CustomFormListView");
  // With "None" an existing selection is left as it is; code that sets "None" must clear the
  // selected row itself, as the add check box does.
  if (!selected.empty() && selected != kNone) {
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (held[i].Keyword != selected) continue;
      // A form newly selected takes the focus to the list; one selected
      // already leaves the focus where the user is typing.
      const auto state_now = SendMessageW(controlWindow, LVM_GETITEMSTATE, i, LVIS_SELECTED);
      if (!(state_now & LVIS_SELECTED)) SetFocus(controlWindow);
      LVITEMW state{};
      state.state = LVIS_FOCUSED | LVIS_SELECTED;
      state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
      SendMessageW(controlWindow, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
      break;
    }
  }
  const auto count = SendMessageW(controlWindow, LVM_GETITEMCOUNT, 0, 0);
  LONG_PTR style = GetWindowLongPtrW(controlWindow, GWL_STYLE);
  if (count <= 0) {
    // An empty list is taken out of the tab order, and the tab stop comes back with the first
    // form.
    SetWindowLongPtrW(controlWindow, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_TABSTOP));
  } else {
    SetWindowLongPtrW(controlWindow, GWL_STYLE, style | WS_TABSTOP);
    // With no row selected, the first one gets the focus mark only. The arrow keys then have a
    // place to start from, and no form is loaded into the settings.
    if (SendMessageW(controlWindow, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) < 0) {
      LVITEMW state{};
      state.state = LVIS_FOCUSED;
      state.stateMask = LVIS_FOCUSED;
      SendMessageW(controlWindow, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    }
  }
  return 0;
}

// Carries the selection over into the settings. This runs for deselection too, so the state is
// read from the window and not from the message.
LRESULT CListView_FormList::OnItemChanged(CMsgInfo& message) {
  if (!dataMgr || !controlWindow) return 1;
  // Cleared first; StoreFormInSettings writes the keyword again when a row is selected.
  dataMgr->SetCurrentOption("CustomFormListView", kNone);
  const auto index =
      static_cast<long long>(SendMessageW(controlWindow, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  SetFocus(controlWindow);
  if (index >= 0 && static_cast<std::size_t>(index) < held.size()) {
    StoreFormInSettings(dataMgr, held[static_cast<std::size_t>(index)]);
  } else {
    if (keepSettings) return 1;
    ResetFormSettings(dataMgr);
  }
  message.PostRefresh();
  return 1;
}

// --- Save ---------------------------------------------------------------------------

void CButton_SaveCustomForm::ApplyDisplayState() {
  // Nothing is being added and no form is selected, so there is nothing to save. The button stays
  // visible but disabled, and the base is not asked. A setting that cannot be read equals neither
  // value and goes on to the base.
  if (Read(dataMgr, "AddCustomForm") == kOff && Read(dataMgr, "CustomFormListView") == kNone) {
    for (HWND window : {controlWindow, titleWindow}) {
      if (!window) continue;
      ShowWindow(window, SW_SHOW);
      EnableWindow(window, FALSE);
    }
    return;
  }
  Base::ApplyDisplayState();
}

// True means that the form is refused because its margins leave no printable area; the message has
// been shown by then. "PS" and sheet kind 2 are not checked.
bool CButton_SaveCustomForm::CheckFormAgainstMargins(const FormInfo& record) {
  if (Read(dataMgr, "PDLKind") == "PS" || SheetKindOf(*this) == 2) return false;
  // The margins of the entry whose paper size carries the form's name, else
  // those of all other sizes.
  const CMargins table(dataMgr);
  int entry = CMargins::kOtherSizes;
  for (int candidate = 1; candidate <= 6; ++candidate) {
    const std::string paper = table.GetPaperSize(candidate);
    std::u16string name;
    // Entries without a paper size or without a display name cannot match and are skipped; if none
    // of the six matches, the margins for other sizes apply.
    if (paper == "NotDefined" || !dataMgr->GetOptionDisplayNameW("PaperSize", paper, name)) continue;
    if (NameWithoutSize(name) == record.FormName) {
      entry = candidate;
      break;
    }
  }
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
  table.GetMargins(entry, left, top, right, bottom);
  const long long width = record.Width / 100;
  const long long length = record.Length / 100;
  // Both sides are in tenths of a millimetre. Margins of 42 and 42 need a width above 84: a record
  // of 8400 gives 84 and is refused, one of 8500 gives 85 and passes.
  const bool width_fits = static_cast<long long>(left) + right < width;
  const bool length_fits = static_cast<long long>(top) + bottom < length;
  if (width_fits && length_fits) return false;
  CCstMessage_51(dataMgr, StringLibraryName(dataMgr), dialogWindow).Show();
  // The focus goes to the side that is too small, and to the width when both are.
  if (HWND item = GetDlgItem(dialogWindow, width_fits ? kFormLengthItemId : kFormWidthItemId)) SetFocus(item);
  return true;
}

// A stored form is replaced only if it may be changed, the user answers yes and the margins leave
// room, in this order. False covers a refusal, a "no" and a failed update alike, and the caller
// then keeps the settings as typed.
bool CButton_SaveCustomForm::OverwriteStoredForm(const FormInfo& record) {
  if (CanChangeForm(form, record)) {
    CCstMessage_97 question(dataMgr, StringLibraryName(dataMgr), dialogWindow);
    if (question.ShowFor(4075, 4076, record.FormName) != IDYES) return false;
    if (CheckFormAgainstMargins(record)) return false;
    return form && form->UpdateForm(record);
  }
  CCstMessage_98(dataMgr, StringLibraryName(dataMgr), dialogWindow).ShowFor(record.FormName);
  if (HWND name = GetDlgItem(dialogWindow, kFormNameItemId)) SetFocus(name);
  return false;
}

LRESULT CButton_SaveCustomForm::OnCommand(CMsgInfo& message) {
  if (!dataMgr || !form) return 0;
  if (!CheckFormOrientation(dataMgr, dialogWindow)) {
    // The check may have swapped width and length in the settings, so the boxes must be refreshed
    // even though nothing is saved.
    message.PostRefresh();
    return 0;
  }
  FormInfo record;
  BuildFormFromSettings(dataMgr, record);
  const std::string add = Read(dataMgr, "AddCustomForm");
  int flags = 0;
  bool saved = false;
  // Looked up by name and type together, so a shared and a personal form of the same name count as
  // two forms.
  if (form->FindForm(record.FormName, record.FormType, flags)) {
    record.FormFlags = flags;
    saved = OverwriteStoredForm(record);
  } else {
    // Only a change of a stored form is checked against the margins.
    saved = form->AddForm(record);
  }
  if (saved) {
    FormInfo stored = record;
    // The record built from the settings has no keyword. It is fetched from the stored form,
    // because the list finds its row by the keyword set below.
    if (form->FindByName(record.FormName, record.FormType, stored)) record = stored;
    // The paper-size feature lists the new form.
    std::vector<std::string> options;
    // The names are not used; the call is made for its effect on the feature.
    dataMgr->GetOptionNames("PaperSize", options, 0);
    if (add == kOn) dataMgr->SetCurrentOption("AddCustomForm", kOff);
    dataMgr->SetCurrentOption("CustomFormListView", record.Keyword);
    dataMgr->SetCurrentOption("SaveCustomForm", "Disable");
  }
  // Posted after a failure as well. After a save, the refresh lets the list pick up the form and
  // select its row.
  message.PostRefresh();
  return 1;
}

// --- Delete -------------------------------------------------------------------------

int CCstHandler_DeleteCustomForm::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  FormInfo selected;
  if (!FindSelectedForm(dataMgr, forms_, selected)) return kind;
  const int rights = forms_->GetAccessRights();
  const bool shared = selected.FormType == kFormTypeCommon;
  if ((rights == kFormRightsNone && shared) || (rights == kFormRightsAdd && selected.FormFlags == FORM_PRINTER)) {
    return std::max(kind, kConstraintDimout);
  }
  return kind;
}

bool CButton_DeleteCustomForm::Initialize(CToolTip* tooltip) {
  const bool ready = Base::Initialize(tooltip);
  // The handler must get the form access; without it FindSelectedForm fails and the rights no
  // longer dim the button.
  if (auto* own = GetOwnHandler()) own->SetForm(form);
  return ready;
}

LRESULT CButton_DeleteCustomForm::OnCommand(CMsgInfo& message) {
  if (!dataMgr) return 0;
  const std::string selected = Read(dataMgr, "CustomFormListView");
  if (selected.empty() || selected == kNone) return 0;
  FormInfo record;
  // A keyword that names no stored form leaves nothing to delete.
  if (!FindSelectedForm(dataMgr, form, record)) return 0;
  CCstMessage_97 question(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  if (question.ShowFor(4083, 4084, record.FormName) != IDYES) return 1;
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  // The constraints run while the form still exists, and the messages they raise belong to this
  // dialog.
  dataMgr->ChangeOptionWithConstraints(GetFeatureName(), "", GetOwnHandler(), &creator);
  form->DeleteForm(record);
  // The settings still name the deleted form, so they go back to a new one.
  ResetFormSettings(dataMgr);
  bool read = false;
  // Once the last form is gone, the focus moves on to the next control. A failed read also gives
  // an empty list and must not count as that.
  if (AllForms(form, read).empty() && read) {
    if (HWND next = GetNextDlgTabItem(dialogWindow, controlWindow, FALSE)) SetFocus(next);
  }
  message.PostRefresh();
  return 1;
}

// --- Capacity rules -------------------------------------------------------------------

FormCapacity ReadFormCapacity(IDataMgr* data, CForm* forms) {
  // Without form access the defaults of FormCapacity are returned, so callers need no check of
  // their own.
  FormCapacity capacity;
  if (!forms) return capacity;
  // With a maximum of 10, ten shared forms are full and nine are not; a personal list of nine
  // still has room. The counts are widened so that the comparison does not depend on their types.
  capacity.sharedFull =
      static_cast<long long>(forms->GetCommonFormCount()) >= static_cast<long long>(forms->GetMaxCommonForm(data));
  capacity.personalHasRoom =
      static_cast<long long>(forms->GetLocalFormCount()) < static_cast<long long>(forms->GetMaxLocalForm(data));
  capacity.rights = forms->GetAccessRights();
  return capacity;
}

// Tests a change of the add or share option against the room left. The outcome is put into why;
// the return value is false on every path.
bool CCstHandler_constID826::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                 const std::string& option, CWhyCstInfo& why) {
  if (!CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why)) return false;
  std::string share = Read(dataMgr, "ShareCustomForm");
  std::string add = Read(dataMgr, "AddCustomForm");
  // The change has not been made yet, so the requested option takes the place of the stored one
  // for the feature being changed.
  if (feature == "ShareCustomForm") share = option;
  if (feature == "AddCustomForm") add = option;
  const FormCapacity capacity = ReadFormCapacity(dataMgr, forms_);
  bool conflict = false;
  if (!capacity.sharedFull) {
    // Shared forms have room here, so only a new personal form can fail, when its own list is
    // full.
    if (!capacity.personalHasRoom && add == kOn && share == kOff) {
      why.SetKind(kConstraintNotAllow);
      why.SetText("WARNING_100");
      conflict = true;
    }
  } else if (capacity.personalHasRoom) {
    // Remembered even if nothing is being added, so that the next reset of the fields starts with
    // a personal form.
    SetRememberedShareChoice(kOff);
    if (add == kOn && share == kOn) {
      why.SetKind(kConstraintSelection);
      // A new shared form finds the shared list full but the personal one with room: ticking
      // "AddCustomForm" while "ShareCustomForm" is "On" asks for "Off" with WARNING_99.
      why.AddResult("ShareCustomForm", kOff, kConstraintSelection);
      why.SetText("WARNING_99");
      conflict = true;
    }
  } else if (add == kOn) {
    why.SetKind(kConstraintNotAllow);
    why.SetText("WARNING_100");
    conflict = true;
  }
  // Without rights the form is made personal silently. A conflict found above goes first, as this
  // would replace its kind.
  if (!conflict && capacity.rights == kFormRightsNone) {
    why.SetKind(kConstraintSilentChange);
    why.AddResult("ShareCustomForm", kOff, kConstraintSilentChange);
  }
  return false;
}

// Adds the solution that goes with the checks above: the new form becomes personal when only that
// list has room, or when the user has no rights to shared forms.
bool CCstHandler_AddCustomForm::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                              const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_constID826::FindSolutions(devmode, size, feature, option, solutions)) return false;
  const FormCapacity capacity = ReadFormCapacity(dataMgr, forms_);
  if (capacity.sharedFull && capacity.personalHasRoom && Read(dataMgr, "ShareCustomForm") == kOn) {
    solutions.SetSolution("ShareCustomForm", kOff);
  }
  if (capacity.rights == kFormRightsNone) solutions.SetSolution("ShareCustomForm", kOff);
  return true;
}

// Dims the share box where its value is not the user's to choose: without rights, or while a form
// is added and only the personal list has room.
int CCstHandler_ShareCustomForm::GetConstraintKind(const char* feature) {
  int kind = CCstHandler_constID826::GetConstraintKind(feature);
  const FormCapacity capacity = ReadFormCapacity(dataMgr, forms_);
  if (capacity.rights == kFormRightsNone) kind = std::max(kind, kConstraintDimout);
  if (capacity.sharedFull && capacity.personalHasRoom && Read(dataMgr, "AddCustomForm") == kOn) {
    kind = std::max(kind, kConstraintDimout);
  }
  return kind;
}

// The two names are the texts that CheckChangeAndClear puts into why; a new text there needs its
// message here.
std::unique_ptr<CCstMessage> CCstMessageCreator_constID826::CreateMessage(int kind, const std::string& name) {
  if (name == "WARNING_99") return std::make_unique<CCstMessage_99>(GetDataMgr(), GetResourceName(), GetParentWindow());
  if (name == "WARNING_100")
    return std::make_unique<CCstMessage_100>(GetDataMgr(), GetResourceName(), GetParentWindow());
  return CCstMessageCreator::CreateMessage(kind, name);
}

namespace {

// The check box's On/Off option for its check state, applied through its
// display information with the creator.
bool ApplyCheckState(CCtrlBase& control, CDspInfo* info, CCstMessageCreator& creator) {
  if (!info) return false;
  const bool ticked = IsDlgButtonChecked(control.GetDialogWindow(), control.GetItemId()) == BST_CHECKED;
  // The index counts hidden options too, while SelectIndex gets the place among those shown. If
  // option 0 is hidden, option 2 has one shown before it and is selected as 1.
  const unsigned index = FindBooleanOptionIndex(&control, ticked);
  return info->SelectIndex(&creator, info->CountShownBefore(index));
}

}  // namespace

bool CCheckBox_AddCustomForm::Initialize(CToolTip* tooltip) {
  const bool ready = Base::Initialize(tooltip);
  // Without the form access ReadFormCapacity would return its defaults, and the real counts and
  // rights would be ignored.
  if (auto* own = GetOwnHandler()) own->SetForm(form);
  return ready;
}

LRESULT CCheckBox_AddCustomForm::OnCommand(CMsgInfo& message) {
  if (!dspInfo || !dataMgr) return 1;
  CCstMessageCreator_AddCustomForm creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  const bool applied = ApplyCheckState(*this, dspInfo.get(), creator);
  // Read after the change, because the constraints may have switched sharing off along with it.
  if (applied && Read(dataMgr, "ShareCustomForm") == kOff) SetRememberedShareChoice(kOff);
  // The stored option decides, not the tick, since the change may have been refused. Only an
  // accepted one clears the name, the selection and the paper type for a new form.
  if (Read(dataMgr, "AddCustomForm") == kOn) {
    dataMgr->SetCurrentOptionW("CustomFormName", LibraryString(dataMgr, kNewFormNameString));
    dataMgr->SetCurrentOption("CustomFormListView", kNone);
    dataMgr->SetCurrentOption("PaperType_CustomForm", kNone);
    if (HWND list = GetDlgItem(dialogWindow, kFormListItemId)) {
      const auto index = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
      if (index >= 0) {
        LVITEMW state{};
        // The row must be deselected here, since the list's Update does not do it for "None". The
        // change this causes in the list may reset the fields, but that leaves "AddCustomForm" on.
        state.state = 0;
        state.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
      }
    }
  }
  message.PostRefresh();
  return 1;
}

bool CCheckBox_ShareCustomForm::Initialize(CToolTip* tooltip) {
  const bool ready = Base::Initialize(tooltip);
  if (auto* own = GetOwnHandler()) own->SetForm(form);
  return ready;
}

LRESULT CCheckBox_ShareCustomForm::Update(CMsgInfo& message) {
  // Starts from "On" at each update; the capacity check sets "Off" again when the shared list is
  // full and the personal one has room.
  SetRememberedShareChoice(kOn);
  return Base::Update(message);
}

LRESULT CCheckBox_ShareCustomForm::OnCommand(CMsgInfo& message) {
  if (!dspInfo || !dataMgr) return 1;
  CCstMessageCreator_ShareCustomForm creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  ApplyCheckState(*this, dspInfo.get(), creator);
  // Refreshed whether or not the change was applied, so that a refused tick goes back to the
  // stored option.
  message.PostRefresh();
  return 1;
}

}  // namespace Qvpf
