/*
 * Prepares the watermark settings when the editing dialog opens, and checks, tidies and stores
 * them when the user presses OK. The dialog and the tab hold no copy of the watermark: everything
 * passes through named settings in the data manager, such as "wmName" and "wmType". The
 * constructor notes the name in use before the dialog's initialisation can replace it with a
 * default, and the name check compares against that note. On OK, all refusals come before the
 * first change to the settings, so a refused dialog keeps what the user entered.
 */
#include "ui/watermark/watermark_displays.h"

#include <vector>

#include "constraints/cst_numbered_messages.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/controls/ctr_creator.h"
#include "ui/controls/ctrl_base.h"
#include "ui/controls/dsp_info.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_list.h"

namespace Qvpf {
namespace {

constexpr UINT kDefaultWatermarkName = 21089;
constexpr UINT kDefaultWatermarkText = 21091;
constexpr char kWatermarkFeature[] = "Watermark";

// Accepts a null manager because the destructor calls it even when the constructor stopped early
// for lack of one.
void SetFlag(IDataMgr* data, const char* flag, bool on) {
  if (data) data->SetCurrentOption(flag, on ? "True" : "False");
}

}  // namespace

// The old name is taken here, before OnInitDialog may write the default name over "wmName". A name
// that cannot be read is noted as empty.
CDlgEditWatermark::CDlgEditWatermark(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDspDlg(owner, data_mgr, std::move(name), editable) {
  if (!data_mgr_) return;
  watermarks = CWaterMarkList::GetInstance(data_mgr_);
  std::u16string current;
  if (data_mgr_->GetCurrentOptionW("wmName", current) != S_OK) current.clear();
  data_mgr_->SetCurrentOptionW("wmOldName", current);
  SetFlag(data_mgr_, "IsOpenWatermarkDialog", true);
}

// However the dialog closes, it no longer shows.
CDlgEditWatermark::~CDlgEditWatermark() { SetFlag(data_mgr_, "IsOpenWatermarkDialog", false); }

LRESULT CDlgEditWatermark::OnInitDialog(CMsgInfo& message) {
  if (data_mgr_) {
    // A new watermark starts with an empty selection, and then gets the default text, the default
    // name and identifier 0. The selection comes first so that it cannot replace these values.
    if (IsFeatureOption(data_mgr_, "IsNewWatermark", "True")) {
      if (watermarks) watermarks->Select(data_mgr_, u"");
      data_mgr_->SetCurrentOptionW("wmText", LibraryString(data_mgr_, kDefaultWatermarkText));
      data_mgr_->SetCurrentOptionW("wmName", LibraryString(data_mgr_, kDefaultWatermarkName));
      data_mgr_->SetCurrentOptionInt("wmID", 0);
    }
    ApplyWatermarkPreviewDefaults(data_mgr_);
  }
  return CDspDlg::OnInitDialog(message);
}

void CDlgEditWatermark::FocusItem(int id) {
  if (HWND item = GetDlgItem(window_, id)) SetFocus(item);
}

// Uses the data manager and the list without checking them; OnOK has made sure of both. Names of
// predefined watermarks are refused first, whatever the state of the list.
bool CDlgEditWatermark::RefusesName(const std::u16string& name) {
  const std::u16string library = StringLibraryName(data_mgr_);
  if (watermarks->IsPredefinedName(name)) {
    CCstMessage_81 message(data_mgr_, library, window_);
    message.Show();
    return true;
  }
  const bool full = watermarks->GetCount() >= watermarks->GetMaxCount(data_mgr_);
  const bool taken = watermarks->IsUserName(name);
  auto list_full = [&] {
    CCstMessage_29 message(data_mgr_, library, window_, kWatermarkFeature, watermarks->GetMaxUserCount(data_mgr_));
    message.Show();
  };
  // Overwriting another user watermark only when the user agrees.
  auto overwrite_refused = [&] {
    CCstMessage_30 message(data_mgr_, library, window_, kWatermarkFeature, name);
    // Only IDOK counts as consent; any other way of closing the message keeps the dialog open on
    // the name item.
    if (message.Show() == IDOK) return false;
    FocusItem(kWatermarkNameItem);
    return true;
  };
  // While editing, a full list matters only for a name not yet in it. An empty name passes this
  // test.
  if (IsFeatureOption(data_mgr_, "IsNewWatermark", "False")) {
    if (full && !taken && !name.empty()) {
      list_full();
      FocusItem(kWatermarkNameItem);
      return true;
    }
    std::u16string old_name;
    if (data_mgr_->GetCurrentOptionW("wmOldName", old_name) != S_OK) old_name.clear();
    // Saving under the opening name asks nothing. A watermark opened as "Draft" and saved as
    // "Final" brings up the question only if "Final" is already a user watermark.
    return name != old_name && taken && overwrite_refused();
  }
  // For a new watermark the full list is tested before the name, so a full list refuses even a
  // name that is already taken.
  if (full) {
    list_full();
    return true;
  }
  return taken && overwrite_refused();
}

// Sets what the chosen type does not use to neutral values, so that leftovers from another type
// are not stored. It must run after the checks and before the watermark is added to the list.
void CDlgEditWatermark::ClearUnusedValues() {
  std::string type;
  if (data_mgr_->GetCurrentOption("wmType", type) != S_OK) type.clear();
  if (type == "Text") {
    data_mgr_->SetCurrentOptionW("wmBitmap", u"");
    data_mgr_->SetCurrentOptionInt("wmScale", 100);
    data_mgr_->SetCurrentOption("wmTimeFormat", "DateAndTime");
    return;
  }
  // Both remaining types lose the typed text, which goes back to the default text from the
  // library.
  std::u16string text;
  if (!data_mgr_->GetString(kDefaultWatermarkText, text)) text.clear();
  data_mgr_->SetCurrentOptionW("wmText", text);
  if (type == "TimeStamp") {
    data_mgr_->SetCurrentOptionW("wmBitmap", u"");
    data_mgr_->SetCurrentOptionInt("wmScale", 100);
    return;
  }
  // Reached for a bitmap and also for a type that could not be read. It keeps the picture and the
  // scale, and resets border, angle, colour, time format and font.
  data_mgr_->SetCurrentOption("wmBorder", "Off");
  data_mgr_->SetCurrentOptionInt("wmAngle", 0);
  data_mgr_->SetCurrentOption("wmTimeFormat", "DateAndTime");
  data_mgr_->SetCurrentOptionInt("wmColor", 0);
  const BYTE* font = nullptr;
  DWORD size = 0;
  DWORD kind = 0;
  // Without a usable default the current font stays as it is.
  if (data_mgr_->GetFeatureAttributeData("wmLogfont", "DefaultOption", &kind, &font, &size) == S_OK && font) {
    data_mgr_->SetCurrentValue("wmLogfont", font, size);
  }
}

// Returns 1 after a refused name or a missing bitmap, and 0 otherwise. EndDialog is reached only
// when every check has passed.
LRESULT CDlgEditWatermark::OnOK(CMsgInfo&) {
  if (!Validate()) return 0;
  if (!data_mgr_ || !watermarks) return 0;
  std::u16string name;
  if (data_mgr_->GetCurrentOptionW("wmName", name) != S_OK) name.clear();
  if (RefusesName(name)) return 1;
  std::u16string bitmap;
  if (IsFeatureOption(data_mgr_, "wmType", "Bitmap") &&
      (data_mgr_->GetCurrentOptionW("wmBitmap", bitmap) != S_OK || bitmap.empty())) {
    CCstMessage_80 message(data_mgr_, StringLibraryName(data_mgr_), window_);
    message.Show();
    FocusItem(kWatermarkBitmapItem);
    return 1;
  }
  ClearUnusedValues();
  // A watermark the store refuses (an empty name, a name too long for the
  // registry) still closes the dialog: it lives on in this document's settings.
  watermarks->Add(data_mgr_, name, 0);
  // What was stored is a user watermark: a predefined one edited and
  // renamed gives up its identifier, else the tab would go on showing and
  // checking the predefined one.
  int id = 0;
  if (data_mgr_->GetCurrentOptionInt("wmID", id) == S_OK && watermarks->IsPredefinedID(id)) {
    data_mgr_->SetCurrentOptionInt("wmID", 0);
  }
  data_mgr_->ChangeOptionInteractive(kWatermarkFeature, "None", data_mgr_->GetConstraintHandler(), window_);
  // With "PS" output, a bitmap watermark set to "Transparency" is switched to "Background",
  // without a message.
  if (IsFeatureOption(data_mgr_, "PDLKind", "PS") && IsFeatureOption(data_mgr_, "WatermarkOptions", "Transparency") &&
      IsFeatureOption(data_mgr_, "wmType", "Bitmap")) {
    data_mgr_->SetCurrentOption("WatermarkOptions", "Background");
  }
  SetFlag(data_mgr_, "IsOpenWatermarkDialog", false);
  ApplyWatermarkPreviewDefaults(data_mgr_);
  EndDialog(window_, IDOK);
  return 0;
}

LRESULT CTabLayoutWatermark::OnSetActive(CMsgInfo& message) {
  if (data_mgr_) {
    SaveEditedWatermark(data_mgr_, window_);
    ApplyWatermarkPreviewDefaults(data_mgr_);
  }
  return CDspTab::OnSetActive(message);
}

void InstallWatermarkDisplays() {
  InstallDialogMaker(kEditWatermarkDialog, MakeDisplay<CDspDlg, CDlgEditWatermark>());
  InstallTabMaker(kLayoutWatermarkTab, MakeDisplay<CDspBase, CTabLayoutWatermark>());
}

void InstallWatermarks() {
  InstallStandardControls();
  InstallWatermarkServices();
  InstallWatermarkDisplays();
}

}  // namespace Qvpf
