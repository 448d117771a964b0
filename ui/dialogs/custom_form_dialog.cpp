/*
 * Carries a paper size from the settings into the dialog's working settings at opening, and back
 * into the real paper settings on OK. The working settings are filled before the base class
 * initialises the dialog. On OK, "CustomFormListView" picks the path: a stored form is applied as
 * "PaperSize", while "None" applies the entered width, then the length, then "SpecifySize". If one
 * of these changes is refused, the earlier paper size is put back where it is known and the dialog
 * stays open. The poster checker is told of the result just before the dialog closes.
 */
#include "ui/dialogs/custom_form_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/text_transform.h"
#include "constraints/cst_numbered_messages.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/form.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/text_helpers.h"
#include "ui/controls/ctrl_base.h"
#include "ui/controls/scaled_decimal.h"
#include "ui/dialogcontrols/custom_form_controls.h"
#include "ui/shell/display/poster_checker.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

// The option selection that lists the stored forms among the paper sizes.
constexpr DWORD kFormOptionSelection = 28;

bool Read(IDataMgr* data, const char* feature, std::string& value) {
  return data && data->GetCurrentOption(feature, value) == S_OK;
}

// The sizes are tenths of a millimetre, shown with one decimal.
constexpr int kLengthScale = 10;
// In millimetres a stored 2100 therefore reads as 210.0.
constexpr int kLengthDecimals = 1;

// A whole-number limit of the feature ("*MinValue:", "*MaxValue:").
bool ReadLimit(IDataMgr* data, const char* feature, const char* attribute, int& limit) {
  std::vector<std::string> values;
  if (data->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return false;
  const char* text = values.front().c_str();
  char* end = nullptr;
  limit = static_cast<int>(std::strtol(text, &end, 10));
  // strtol leaves end at the start when it finds no number, so such text counts as no limit. Text
  // after the digits is ignored.
  return end != text;
}

// The unit of "Units" in which the user reads lengths.
int UnitKindOf(IDataMgr* data) {
  std::string units;
  // An unreadable unit, like an unknown one below, falls back to millimetres.
  if (!Read(data, "Units", units)) return kUnitMillimetres;
  if (units == "Inches") return kUnitInches;
  return units == "Point" ? kUnitPoints : kUnitMillimetres;
}

}  // namespace

CDlgCustomForm::CDlgCustomForm(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDspDlg(owner, data_mgr, std::move(name), editable) {
  IDeviceModelMgr* manager = data_mgr_ ? data_mgr_->GetDeviceModelMgr() : nullptr;
  // Without a data manager or model manager forms_ stays null, so the code below tests it before
  // each use.
  if (manager) forms_ = CForm::GetInstance(manager);
}

// Uses data_mgr_ unchecked; OnInitDialog calls this only after testing it.
void CDlgCustomForm::InitNewFormSettings() {
  IDataMgr* data = data_mgr_;
  data->SetCurrentOptionW("CustomFormName", LibraryString(data, kNewFormNameString));
  int width = 2100;
  int length = 2970;
  std::string paper;
  if (Read(data, "PaperSize", paper) && paper == "SpecifySize") {
    int w = 0;
    int l = 0;
    // Both values must be read before either is used, so a one-off width is never paired with the
    // default length.
    if (data->GetCurrentOptionInt("CustomPageWidth", w) == S_OK &&
        data->GetCurrentOptionInt("CustomPageLength", l) == S_OK) {
      width = w;
      length = l;
    }
  }
  data->SetCurrentOptionInt("CustomFormWidth", width);
  data->SetCurrentOptionInt("CustomFormLength", length);
  data->SetCurrentOption("ShareCustomForm", "On");
  data->SetCurrentOption("CustomFormListView", "None");
  data->SetCurrentOptionW("CustomFormSizeInfo", u"");
  data->SetCurrentOption("PaperType_CustomForm", "None");
  std::string add = "Off";
  // A dialog without an owner is treated as belonging to the document sheet.
  const bool document_sheet = !owner_ || owner_->SheetKind() == kSheetKindDocument;
  if (document_sheet && forms_) {
    // The comparison is strict: with a maximum of 20, 19 stored forms still allow adding and 20 do
    // not. Outside the document sheet, or without a form store, "add" stays "Off".
    if (static_cast<long long>(forms_->GetCommonFormCount()) < forms_->GetMaxCommonForm(data)) add = "On";
    if (forms_->GetAccessRights() == kFormRightsNone) data->SetCurrentOption("ShareCustomForm", "Off");
  }
  data->SetCurrentOption("AddCustomForm", add);
}

LRESULT CDlgCustomForm::OnInitDialog(CMsgInfo& message) {
  if (data_mgr_) {
    std::string paper;
    FormInfo form;
    // A paper name that matches no stored form, "SpecifySize" included if the store does not know
    // it, takes the new-form branch.
    if (Read(data_mgr_, "PaperSize", paper) && forms_ && forms_->FindByKeyword(paper, form)) {
      StoreFormInSettings(data_mgr_, form);
    } else {
      InitNewFormSettings();
    }
  }
  return CDspDlg::OnInitDialog(message);
}

bool CDlgCustomForm::ChangePaperSize(const std::string& option) {
  return data_mgr_->ChangeOptionInteractive("PaperSize", option, data_mgr_->GetConstraintHandler(), window_);
}

bool CDlgCustomForm::ChangeCustomPageSize(const char* feature, int value) {
  // The constraint engine decides first. The range is examined only after a refusal, and the
  // message appears only when both limits can be read and the value lies outside them; the limits
  // themselves are allowed. A refusal for another reason returns false without this message.
  if (data_mgr_->ChangeOptionIntInteractive(feature, value, data_mgr_->GetConstraintHandler(), window_)) return true;
  int minimum = 0;
  int maximum = 0;
  if (ReadLimit(data_mgr_, feature, "*MinValue:", minimum) && ReadLimit(data_mgr_, feature, "*MaxValue:", maximum) &&
      (value < minimum || value > maximum)) {
    ShowRangeMessage(feature, minimum, maximum);
  }
  return false;
}

void CDlgCustomForm::ShowRangeMessage(const char* feature, int minimum, int maximum) {
  std::u16string name;
  if (!data_mgr_->GetFeatureDisplayNameW(feature, name)) name.clear();
  const std::u16string label = LabelBeforePlaceholder(RemoveAccelerator(SelectTextVariant("", name)));
  const int unit = UnitKindOf(data_mgr_);
  std::u16string separator;
  // A missing or empty separator setting falls back to a point.
  if (data_mgr_->GetCurrentOptionW("DecimalComma", separator) != S_OK || separator.empty()) separator = u".";
  // Value, scale and decimals are all converted with the same unit; mixing units here would shift
  // the decimal point in the message.
  auto length_text = [&](int stored) {
    return FormatScaledDecimal(LengthToDisplay(stored, unit, true), DisplayScale(kLengthScale, unit, true),
                               DisplayDecimals(kLengthDecimals, unit, true), separator, false);
  };
  CCstMessage_01 message(data_mgr_, StringLibraryName(data_mgr_), window_);
  message.ShowFor(label, length_text(minimum), length_text(maximum));
}

LRESULT CDlgCustomForm::OnOK(CMsgInfo& message) {
  if (!data_mgr_ || !Validate()) return 0;
  // On failure the dialog stays open and asks for a refresh, before any paper setting has been
  // touched.
  if (!CheckFormOrientation(data_mgr_, window_)) {
    message.PostRefresh();
    return 0;
  }
  std::string selected;
  if (!Read(data_mgr_, "CustomFormListView", selected)) return 0;
  std::string previous;
  std::vector<std::string> defaults;
  IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
  const bool has_default = manager ? manager->GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults) == S_OK
                                   : data_mgr_->GetFeatureAttribute("PaperSize", "DefaultOption", defaults) == S_OK;
  // The && order matters: previous is filled only once a default has been found. If the current
  // size cannot be read, the default is applied so that there is a paper size to start from.
  if (has_default && !Read(data_mgr_, "PaperSize", previous) && !defaults.empty()) ChangePaperSize(defaults[0]);
  // Puts the earlier size back unless it is empty or equals the size just tried.
  // restore("SpecifySize") does nothing when previous is "SpecifySize", while restore("") goes
  // back to any known size.
  auto restore = [&](const std::string& chosen) {
    if (!previous.empty() && chosen != previous) ChangePaperSize(previous);
  };
  if (selected != "None") {
    std::vector<std::string> options;
    data_mgr_->GetOptionNames("PaperSize", options, kFormOptionSelection);
    // Only a name listed among the paper sizes is applied; for one that is not listed the change
    // is skipped and the steps below still run.
    if (std::find(options.begin(), options.end(), selected) != options.end() && !ChangePaperSize(selected)) {
      restore(selected);
      return 0;
    }
    // The flag is raised through the constraint handler and put back with a plain set, so it acts
    // as a short signal and does not stay "True".
    data_mgr_->ChangeOptionInteractive("IsCustomDlgReadyToClose", "True", data_mgr_->GetConstraintHandler(), window_);
    data_mgr_->SetCurrentOption("IsCustomDlgReadyToClose", "False");
    std::string output;
    // Submits the unchanged output size again, so that the constraint handler judges it against
    // the new paper size. The result does not stop the closing.
    if (Read(data_mgr_, "OutputPaperSize", output)) {
      data_mgr_->ChangeOptionInteractive("OutputPaperSize", output, data_mgr_->GetConstraintHandler(), window_);
    }
  } else {
    CCstMessage_102 question(data_mgr_, StringLibraryName(data_mgr_), window_);
    // Any answer but OK keeps the dialog open, before the one-off size is changed.
    if (question.ShowFor(4085, 4086) != IDOK) {
      restore("");
      return 0;
    }
    int width = 0;
    int length = 0;
    data_mgr_->GetCurrentOptionInt("CustomFormWidth", width);
    data_mgr_->GetCurrentOptionInt("CustomFormLength", length);
    // A size the one-off size cannot take leaves everything as it was.
    int old_width = 0;
    // The width is changed before the length, so its old value is needed for undoing. If 2100
    // becomes 3000 and the length is then refused, 2100 is written back with a plain set, without
    // asking the constraint handler again.
    const bool width_known = data_mgr_->GetCurrentOptionInt("CustomPageWidth", old_width) == S_OK;
    if (!ChangeCustomPageSize("CustomPageWidth", width)) {
      restore("");
      return 0;
    }
    if (!ChangeCustomPageSize("CustomPageLength", length)) {
      if (width_known) data_mgr_->SetCurrentOptionInt("CustomPageWidth", old_width);
      restore("");
      return 0;
    }
    // Comes last, so the document switches to the one-off size only after both dimensions have
    // been accepted.
    if (!ChangePaperSize("SpecifySize")) {
      restore("SpecifySize");
      return 0;
    }
  }
  std::string paper;
  // Reads the size actually in force, which need not be the selected name when the change was
  // skipped above.
  if (Read(data_mgr_, "PaperSize", paper)) {
    CCstPosterChecker checker(data_mgr_, nullptr);
    checker.SaveState("PaperSize", paper);
    checker.NotifyChanges("PaperSize", paper);
  }
  EndDialog(window_, IDOK);
  return 0;
}

void InstallCustomFormDialog() { InstallDialogMaker("DLG_D052_CustomForm", MakeDisplay<CDspDlg, CDlgCustomForm>()); }

}  // namespace Qvpf
