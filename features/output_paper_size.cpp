/*
 * Builds the option list of the output paper, answers questions about its options mostly through
 * "PaperSize", and keeps a few stored values in step with the choice. A successful write stores a
 * checksum of the form name and, for a local form, its width and length. A later read first takes
 * over an inherited value, then either reports a local form as the custom size or tests the
 * checksum. The second class supplies minimum and maximum texts, filled on first demand and kept
 * in the object.
 */
#include "features/output_paper_size.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/flag_scope.h"
#include "common/hash.h"
#include "constraints/constraint_macro.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_container.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/paper_text.h"

namespace Qvpf {
namespace {

// A null text compares as false, so names and keywords can be tested without a check at the
// caller.
bool Is(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFeature_OutputPaperSize
// ---------------------------------------------------------------------------

HRESULT CFeature_OutputPaperSize::GetOptions(const char* const** options, DWORD* count, DWORD) {
  if (!options || !count) return E_INVALIDARG;
  // The nested caller gets a snapshot, not option_list_ itself: later push_back calls can move
  // that list's storage and would leave the caller with a dangling pointer.
  if (building_options_) {
    // Asked again while the list is made (a macro over every option).
    reentry_list_ = option_list_;
    *options = reentry_list_.data();
    *count = static_cast<DWORD>(reentry_list_.size());
    return S_OK;
  }
  FlagScope building(building_options_);
  IDeviceModelMgr* manager = Manager();
  option_list_.clear();
  // option_list_ holds bare pointers while the keywords below live in local strings, so each goes
  // through KeepKeyword instead of being added by c_str().
  option_list_.push_back(KeepKeyword(kSameAsPaperSize));
  // Every exit below passes through here, so a failing call still hands back what was gathered:
  // when the fixed sizes cannot be listed, E_FAIL comes with a count of 1.
  const auto answer = [&](HRESULT hr) {
    *options = option_list_.data();
    *count = static_cast<DWORD>(option_list_.size());
    return hr;
  };

  const char* const* fixed = nullptr;
  DWORD fixed_count = 0;
  if (manager->EnumOptions("PaperSize", &fixed, &fixed_count, kPaperFixedSizes | kPaperNoMacroFilter) != S_OK) {
    return answer(E_FAIL);
  }
  // Copied at once: the next listing of "PaperSize" replaces its list.
  std::vector<std::string> sizes;
  for (DWORD i = 0; fixed && i < fixed_count; ++i) {
    if (fixed[i]) sizes.emplace_back(fixed[i]);
  }
  std::vector<std::string> cannot_output;
  // The macro collects the sizes to leave out; if it adds none, all fixed sizes stay.
  EvaluateConstraintMacro(manager->GetDescription(), manager, "@CM_PaperSize_Fixed_CannotOutput", "PaperSize",
                          cannot_output);
  for (const std::string& keyword : sizes) {
    if (std::find(cannot_output.begin(), cannot_output.end(), keyword) == cannot_output.end()) {
      option_list_.push_back(KeepKeyword(keyword));
    }
  }
  // Runs before the user forms are added, so this feature's own macro sees only "SameAsPaperSize"
  // and the fixed sizes. The forms are judged by the custom-size limits instead.
  FilterOptionsByMacro(GetKeyword(), option_list_);

  const char* const* forms = nullptr;
  DWORD form_count = 0;
  if (manager->EnumOptions("PaperSize", &forms, &form_count, kPaperDriverForms | kPaperLocalForms) != S_OK) {
    return answer(E_FAIL);
  }
  std::vector<std::string> user_forms;
  for (DWORD i = 0; forms && i < form_count; ++i) {
    if (forms[i]) user_forms.emplace_back(forms[i]);
  }
  CustomSizeLimits limits;
  // Without limits no form can be judged, so the call fails, yet the fixed sizes are still handed
  // back.
  if (!GetCustomSizeLimits(manager, limits)) return answer(E_FAIL);
  for (const std::string& keyword : user_forms) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    LONG width = 0;
    LONG length = 0;
    // A form whose dimensions cannot be read is skipped and does not fail the whole listing.
    if (FAILED(manager->GetOptionAttribute("PaperSize", keyword.c_str(), "PaperDimension", &type, &data, &size, 0)) ||
        !ReadSizeAnswer(data, size, width, length)) {
      continue;
    }
    if (limits.Contains(width, length)) option_list_.push_back(KeepKeyword(keyword));
  }
  return answer(S_OK);
}

HRESULT CFeature_OutputPaperSize::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  // "SameAsPaperSize" becomes the default when "@CM_OutputPaperSize" lists it. A failed macro, or
  // a list without it, falls through to the shared paper-size answer.
  if (Is(name, "DefaultOption")) {
    std::vector<std::string> listed;
    if (EvaluateConstraintMacro(Manager()->GetDescription(), Manager(), "@CM_OutputPaperSize", std::string(), listed) &&
        std::find(listed.begin(), listed.end(), kSameAsPaperSize) != listed.end()) {
      return AnswerAscii(kSameAsPaperSize, type, data, size);
    }
  }
  return CFeature_PaperSize_Common::ReadFeatureAttribute(name, type, data, size);
}

// Reads the option through CFeature_PlugIn, because this class's ReadOption would already have
// replaced a "QVL_" name with the custom size and the prefix test could not succeed.
bool CFeature_OutputPaperSize::ReadLocalFormSize() {
  const char* option = nullptr;
  if (FAILED(CFeature_PlugIn::ReadOption(&option)) || !option) return false;
  if (Manager()->GetInitMode() || !StartsWith(option, "QVL_")) return false;
  int width = 0;
  int length = 0;
  Manager()->GetOptionInt("SelectedLocalFormWidth", width);
  Manager()->GetOptionInt("SelectedLocalFormLength", length);
  // Kept in the object because GetOptionAttribute hands out a pointer to this pair, which must
  // outlive the call.
  local_size_[0] = width;
  local_size_[1] = length;
  return true;
}

HRESULT CFeature_OutputPaperSize::GetOptionAttribute(const char* option, const char* name, DWORD* type,
                                                     const BYTE** data, DWORD* size, WORD language) {
  if (!option || !name) return E_FAIL;
  IDeviceModelMgr* manager = Manager();
  if (Is(option, kSameAsPaperSize)) {
    if (Is(name, "DisplayName")) {
      // Fetched on first need and then reused; an empty result is fetched again next time.
      if (same_as_name_.empty()) same_as_name_ = DescriptionString(manager, kSameAsPaperSizeNameId);
      return AnswerWide(same_as_name_, type, data, size);
    }
    if (Is(name, "FormName")) {
      // Static, so the pointer stays valid after the return. The size of 2 is the terminator
      // alone, and the non-null pointer lets FormNameChecksum treat this as a readable name.
      static const char16_t kEmpty[] = u"";
      if (type) *type = kADT_UNICODE;
      if (data) *data = reinterpret_cast<const BYTE*>(kEmpty);
      if (size) *size = 2;
      return S_OK;
    }
    // The current "PaperSize" option is looked up for each question, so the answer follows a
    // change of the document's size.
    std::string paper;
    if (FAILED(manager->GetOptionString("PaperSize", paper))) return E_FAIL;
    return manager->GetOptionAttribute("PaperSize", paper.c_str(), name, type, data, size, 0);
  }
  // ReadLocalFormSize stands last so that the stored values are read only for this one question.
  // When it returns false, "PaperSize" answers for the custom size as usual.
  if (Is(name, "PaperDimension") && Is(option, kSpecifySize) && ReadLocalFormSize()) {
    if (type) *type = kADT_SIZE;
    if (data) *data = reinterpret_cast<const BYTE*>(local_size_);
    if (size) *size = sizeof local_size_;
    return S_OK;
  }
  return manager->GetOptionAttribute("PaperSize", option, Is(name, "DisplayName") ? "DisplayNameBase" : name, type,
                                     data, size, language);
}

// ReadOption calls this on every read. The "INITIAL" left in the source feature makes later calls
// return early, until that feature gets a new value. A feature that names itself is skipped, or it
// would overwrite its own value with the marker.
void CFeature_OutputPaperSize::InheritOutputPaperSize() {
  std::vector<std::string> values;
  if (FAILED(Manager()->GetFeatureAttributeValues(GetKeyword(), "*InheritFrom:", values)) || values.empty()) return;
  const std::string& from = values.front();
  if (from.empty() || from == GetKeyword()) return;
  std::string value;
  if (FAILED(Manager()->GetOptionString(from, value)) || value == "INITIAL") return;
  Manager()->SetOptionString(GetKeyword(), value);
  Manager()->SetOptionString(from, "INITIAL");
}

bool CFeature_OutputPaperSize::FormNameChecksum(const std::string& keyword, std::uint16_t& checksum) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // Through this feature: every option but "SameAsPaperSize" is answered by
  // "PaperSize"; that one names no form (an empty name, checksum 0).
  if (FAILED(GetOptionAttribute(keyword.c_str(), "FormName", &type, &data, &size, 0)) || !data) return false;
  const std::u16string name = AnswerWideOf(type, data, size);
  // The length is in bytes: a form name "A4" gives 2 * 2 = 4.
  checksum = ComputeCrc16(name.data(), name.size() * sizeof(char16_t));
  return true;
}

// A stored 0 means there is nothing to compare. Only the low 16 bits count, so a stored -1 matches
// checksum 65535. A name that cannot be read counts as 0, so a stored 4660 then mismatches. True
// is returned even if no factory default is found, and the caller reads the option again.
bool CFeature_OutputPaperSize::CheckOutputFormCrc(const std::string& keyword) {
  std::uint16_t checksum = 0;
  if (!FormNameChecksum(keyword, checksum)) checksum = 0;
  int stored = 0;
  if (FAILED(Manager()->GetOptionInt("SelectedOutputFormCRC", stored))) stored = 0;
  if (stored == 0 || (static_cast<unsigned>(stored) & 0xFFFFu) == checksum) return false;
  std::vector<std::string> values;
  if (SUCCEEDED(Manager()->GetFeatureAttributeValues(GetKeyword(), "*FactoryDefault:", values)) && !values.empty()) {
    Manager()->SetOptionString(GetKeyword(), values.front());
  }
  return true;
}

// For an option whose name cannot be read, the 0 is written but the result is still false.
bool CFeature_OutputPaperSize::StoreOutputFormCrc(const std::string& keyword) {
  std::uint16_t checksum = 0;
  const bool named = FormNameChecksum(keyword, checksum);
  // An option without a form name stores "none", so that an older checksum
  // cannot throw the new choice back to the factory default.
  const bool stored = SUCCEEDED(Manager()->SetOptionInt("SelectedOutputFormCRC", named ? checksum : 0));
  return named && stored;
}

bool CFeature_OutputPaperSize::StoreLocalFormSize(const std::string& keyword) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  std::int32_t form_type = -1;
  if (FAILED(GetOptionAttribute(keyword.c_str(), "FormType", &type, &data, &size, 0)) || !data ||
      size < sizeof form_type) {
    return false;
  }
  std::memcpy(&form_type, data, sizeof form_type);
  // Other forms leave the earlier width and length in place; ReadLocalFormSize ignores them unless
  // the chosen option starts with "QVL_".
  if (form_type != kFormTypeLocal) return false;
  LONG width = 0;
  LONG length = 0;
  if (FAILED(GetOptionAttribute(keyword.c_str(), "PaperDimension", &type, &data, &size, 0)) ||
      !ReadSizeAnswer(data, size, width, length)) {
    return false;
  }
  Manager()->SetOptionInt("SelectedLocalFormWidth", width);
  Manager()->SetOptionInt("SelectedLocalFormLength", length);
  return true;
}

HRESULT CFeature_OutputPaperSize::ReadOption(const char** option) {
  if (!option) return E_INVALIDARG;
  // A read that the steps below cause again is the plain one, so that the
  // fall-back to the factory default cannot go round in circles.
  if (reading_) return CFeature_PlugIn::ReadOption(option);
  FlagScope reading(reading_);
  // Comes before the read so that a value just taken over is the one returned and checked.
  InheritOutputPaperSize();
  const char* current = nullptr;
  if (HRESULT hr = CFeature_PlugIn::ReadOption(&current); FAILED(hr) || !current) return FAILED(hr) ? hr : E_FAIL;
  // Tested before the checksum, so outside init mode a local form is reported as the custom size
  // without its name being compared.
  if (!Manager()->GetInitMode() && StartsWith(current, "QVL_")) {
    *option = KeepKeyword(kSpecifySize);
    return S_OK;
  }
  // Copied because the checksum test calls back into the manager and may set another option while
  // current is still needed.
  const std::string keyword = current;
  if (CheckOutputFormCrc(keyword)) return CFeature_PlugIn::ReadOption(option);
  *option = KeepKeyword(keyword);
  return S_OK;
}

// Both results are ignored: failing to store these extras does not turn a successful write into an
// error.
void CFeature_OutputPaperSize::AfterWrite(const char* option) {
  if (!option) return;
  const std::string keyword = option;
  StoreOutputFormCrc(keyword);
  StoreLocalFormSize(keyword);
}

HRESULT CFeature_OutputPaperSize::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                               const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                               DWORD* result) {
  const HRESULT hr =
      CFeature_PlugIn::WriteOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
  // Only the first pair is taken as this feature's new option.
  if (hr == S_OK && pairs && count > 0) AfterWrite(pairs[0].pszOption);
  return hr;
}

HRESULT CFeature_OutputPaperSize::WriteOption(const char* option, DWORD* result) {
  const HRESULT hr = CFeature_PlugIn::WriteOption(option, result);
  if (hr == S_OK) AfterWrite(option);
  return hr;
}

// ---------------------------------------------------------------------------
// CFeature_CustomSize
// ---------------------------------------------------------------------------

bool CFeature_CustomSize::LimitsFromDescription() {
  // Without a container, or with a GPD one, the description is used at once. Otherwise the version
  // decides: "1.2" gives a difference of 0 and passes, "1.1" gives 0.1 and does not. The margin of
  // 0.0005 absorbs rounding.
  if (!Container() || Container()->IsGpd()) return true;
  std::string version;
  if (!Manager() || FAILED(Manager()->GetGlobalAttributeString("*DXDSpecVersion:", version))) return false;
  const double v = std::strtod(version.c_str(), nullptr);
  return 1.2 - v < 0.0005;
}

// Asks CFeature_PlugIn directly, since this class's own ReadFeatureAttribute would lead back here.
// If only one limit is found it is kept, the call fails, and the next attempt asks for the other
// alone.
HRESULT CFeature_CustomSize::FillFromDescription() {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (max_text_.empty() && CFeature_PlugIn::ReadFeatureAttribute("*MaxValue:", &type, &data, &size) == S_OK) {
    max_text_ = AnswerTextOf(type, data, size);
  }
  if (min_text_.empty() && CFeature_PlugIn::ReadFeatureAttribute("*MinValue:", &type, &data, &size) == S_OK) {
    min_text_ = AnswerTextOf(type, data, size);
  }
  return min_text_.empty() || max_text_.empty() ? E_FAIL : S_OK;
}

HRESULT CFeature_CustomSize::FillFromPostScriptCore() {
  CDeviceModel* ppd = CoreModel();
  if (!ppd) return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (ppd->GetOptionAttribute("PageSize", "CustomPageSize", "ParamCustomPageSize", &type, &data, &size) != S_OK ||
      !data) {
    return E_FAIL;
  }
  int record = -1;
  if (Is(GetKeyword(), "CustomPageWidth")) record = CUSTOMPARAM_WIDTH;
  if (Is(GetKeyword(), "CustomPageLength")) record = CUSTOMPARAM_HEIGHT;
  // Record n needs n + 1 whole records in the answer, so index 1 needs two. A keyword other than
  // the two above leaves -1 and fails.
  if (record < 0 || size < (static_cast<DWORD>(record) + 1) * sizeof(CUSTOMSIZEPARAM)) return E_FAIL;
  CUSTOMSIZEPARAM param{};
  std::memcpy(&param, data + static_cast<std::size_t>(record) * sizeof(CUSTOMSIZEPARAM), sizeof param);
  // The core gives microns; dividing by 100 yields tenths of a millimetre, so 76200 becomes "762".
  if (min_text_.empty()) min_text_ = std::to_string(param.lMinVal / 100);
  if (max_text_.empty()) max_text_ = std::to_string(param.lMaxVal / 100);
  return S_OK;
}

HRESULT CFeature_CustomSize::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  const bool minimum = Is(name, "*MinValue:");
  if (!minimum && !Is(name, "*MaxValue:")) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  // Either question fills both limits. A text is assigned only while empty, so the pointers handed
  // out below stay valid as long as the object.
  if (min_text_.empty() || max_text_.empty()) {
    const HRESULT hr = LimitsFromDescription() ? FillFromDescription() : FillFromPostScriptCore();
    if (FAILED(hr)) return hr;
  }
  const std::string& text = minimum ? min_text_ : max_text_;
  if (type) *type = kADT_ASCII;
  if (data) *data = reinterpret_cast<const BYTE*>(text.c_str());
  if (size) *size = static_cast<DWORD>(text.size());
  return S_OK;
}

}  // namespace Qvpf
