#include "features/paper_size.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/flag_scope.h"
#include "common/ui_language.h"
#include "constraints/constraint_macro.h"
#include "devmodel/device_model_container.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/form.h"
#include "features/paper_text.h"
#include "settings/paper_helpers.h"

namespace Qvpf {
namespace {

bool Is(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

// The spooler's forms at level 1 on the printer handle; empty when there
// are none or they cannot be had.
class SpoolerForms {
 public:
  explicit SpoolerForms(HANDLE printer) {
    DWORD needed = 0;
    DWORD count = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    // The database may grow between the calls: ask again a few times.
    for (int attempt = 0; attempt < 4 && needed > 0; ++attempt) {
      buffer_.assign((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
      const DWORD size = needed;
      count = 0;
      if (EnumFormsW(printer, 1, reinterpret_cast<BYTE*>(buffer_.data()), size, &needed, &count)) {
        count_ = std::min<DWORD>(count, static_cast<DWORD>(size / sizeof(FORM_INFO_1W)));
        return;
      }
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) break;
    }
    count_ = 0;
  }

  const FORM_INFO_1W* Forms() const { return count_ ? reinterpret_cast<const FORM_INFO_1W*>(buffer_.data()) : nullptr; }
  DWORD Count() const { return count_; }

 private:
  std::vector<std::uint64_t> buffer_;
  DWORD count_ = 0;
};

bool NameIs(const FORM_INFO_1W& form, const std::u16string& name) {
  return form.pName && std::u16string_view(form.pName) == name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

bool GetCustomSizeLimits(IDeviceModelMgr* manager, CustomSizeLimits& limits) {
  if (!manager) return false;
  const auto read = [&](const char* feature, const char* attribute, LONG& out) {
    std::vector<std::string> values;
    if (FAILED(manager->GetFeatureAttributeValues(feature, attribute, values)) || values.empty()) return false;
    out = ScaleTenths(ReadDecimal(values.front()));
    return true;
  };
  CustomSizeLimits read_limits;
  if (!read("CustomPageLength", "*MaxValue:", read_limits.max_length) ||
      !read("CustomPageLength", "*MinValue:", read_limits.min_length) ||
      !read("CustomPageWidth", "*MaxValue:", read_limits.max_width) ||
      !read("CustomPageWidth", "*MinValue:", read_limits.min_width)) {
    return false;
  }
  limits = read_limits;
  return true;
}

bool ReadSizeAnswer(const BYTE* data, DWORD size, LONG& width, LONG& length) {
  if (!data || size < 2 * sizeof(std::int32_t)) return false;
  std::int32_t values[2];
  std::memcpy(values, data, sizeof values);
  width = values[0];
  length = values[1];
  return true;
}

// ---------------------------------------------------------------------------
// CFeature_PaperSize_Common
// ---------------------------------------------------------------------------

CFeature_PaperSize_Common::CFeature_PaperSize_Common(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                     const char* keyword, const NodeHandle& node,
                                                     int need_option_update)
    : CFeature_PlugIn(manager, container, keyword, node, need_option_update) {}

std::string CFeature_PaperSize_Common::GetRegionDefaultPaperSize() { return IsLetterPaperRegion() ? "Letter" : "A4"; }

HRESULT CFeature_PaperSize_Common::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (Is(name, "DefaultOption")) return AnswerAscii(GetRegionDefaultPaperSize(), type, data, size);
  return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
}

HRESULT CFeature_PaperSize_Common::AnswerAscii(const std::string& text, DWORD* type, const BYTE** data, DWORD* size) {
  const std::string& kept = *kept_texts_.insert(text).first;
  if (type) *type = kADT_ASCII;
  if (data) *data = reinterpret_cast<const BYTE*>(kept.c_str());
  if (size) *size = static_cast<DWORD>(kept.size() + 1);
  return S_OK;
}

HRESULT CFeature_PaperSize_Common::AnswerWide(const std::u16string& text, DWORD* type, const BYTE** data, DWORD* size) {
  const std::u16string& kept = *kept_wide_.insert(text).first;
  if (type) *type = kADT_UNICODE;
  if (data) *data = reinterpret_cast<const BYTE*>(kept.c_str());
  if (size) *size = static_cast<DWORD>(2 * kept.size());
  return S_OK;
}

const char* CFeature_PaperSize_Common::KeepKeyword(const std::string& keyword) {
  return kept_texts_.insert(keyword).first->c_str();
}

// ---------------------------------------------------------------------------
// CFeature_PaperSize: construction and numbers
// ---------------------------------------------------------------------------

CFeature_PaperSize::CFeature_PaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                       const NodeHandle& node, int need_option_update)
    : CFeature_PaperSize_Common(manager, container, keyword, node, need_option_update) {}

CFeature_PaperSize::~CFeature_PaperSize() = default;

int CFeature_PaperSize::ToPoints(LONG length, LONG units, bool round) {
  if (units == 0) return 0;
  const long long tenths = static_cast<long long>(length) * 10 / units;
  long long magnitude = (tenths < 0 ? -tenths : tenths) * 720 / 254;
  if (round) magnitude += 5;
  const long long points = (tenths < 0 ? -1 : 1) * (magnitude / 10);
  return static_cast<int>(std::clamp<long long>(points, INT_MIN, INT_MAX));
}

int CFeature_PaperSize::FromPoints(LONG points, LONG units, bool round) {
  long long magnitude = (points < 0 ? -static_cast<long long>(points) : points) * 2540 / 72;
  if (round) magnitude += 5;
  const long long tenths = (points < 0 ? -1 : 1) * (magnitude / 10);
  return static_cast<int>(std::clamp<long long>(tenths * units / 10, INT_MIN, INT_MAX));
}

std::vector<WORD> CFeature_PaperSize::DisplayLanguages() {
  const WORD user = GetUserUILanguage();
  std::vector<WORD> languages{user};
  for (DWORD supported : SupportedUILanguages) {
    if (supported != user) languages.push_back(static_cast<WORD>(supported));
  }
  return languages;
}

// ---------------------------------------------------------------------------
// The lists
// ---------------------------------------------------------------------------

void CFeature_PaperSize::MakeDeviceRecords(const char* keyword, const FORM_INFO_1W* forms, DWORD count,
                                           const std::vector<WORD>& languages, FormInfoList& out) {
  const DWORD index = FindSpoolerFormIndex(keyword, forms, count);
  bool have_dimension = false;
  bool dimension_read = false;
  LONG width = 0;
  LONG length = 0;
  for (WORD language : languages) {
    std::u16string name;
    if (!GetLocalizedDisplayName(keyword, name, language)) continue;
    FormInfo record;
    if (index < count) {
      const FORM_INFO_1W& form = forms[index];
      if (!dimension_read) {
        dimension_read = true;
        have_dimension = GetPaperDimension(keyword, width, length) == S_OK;
      }
      record.FormID = static_cast<std::int32_t>(index + 1);
      record.FormName = name == u"unknown" && form.pName ? std::u16string(form.pName) : name;
      record.FormType = kFormTypeFixed;
      record.Keyword = keyword;
      record.Width = have_dimension ? width : form.Size.cx;
      record.Length = have_dimension ? length : form.Size.cy;
      record.ImageableArea = ReorderSpoolerImageableArea(form.ImageableArea);
      record.LanguageId = language;
      record.FormFlags = static_cast<std::int32_t>(form.Flags);
    } else if (Is(keyword, kSpecifySize)) {
      std::u16string custom_name;
      if (!GetLocalizedDisplayName(kSpecifySize, custom_name, 0)) custom_name.clear();
      record.FormName = custom_name;
      record.FormID = GetCustomPaperNumber();
      record.FormType = kFormTypeCustom;
      record.Keyword = kSpecifySize;
      record.LanguageId = language;
    } else {
      continue;  // a device size without a spooler form is not offered
    }
    out.push_back(std::move(record));
  }
}

void CFeature_PaperSize::BuildDeviceSizes() {
  device_sizes_wanted_ = true;
  if (!device_sizes_.empty()) return;
  device_sizes_tried_ = true;
  const char* const* keywords = nullptr;
  DWORD keyword_count = 0;
  if (LoadOptionList(&keywords, &keyword_count) != S_OK || !keywords) return;

  const SpoolerForms spooler(Manager() ? Manager()->GetPrinterHandle() : nullptr);
  const std::vector<WORD> languages = DisplayLanguages();
  FormInfoList sizes;
  for (DWORD k = 0; k < keyword_count; ++k) {
    if (keywords[k]) MakeDeviceRecords(keywords[k], spooler.Forms(), spooler.Count(), languages, sizes);
  }
  device_sizes_ = std::move(sizes);
}

const FormInfo* CFeature_PaperSize::FindOneDeviceRecord(const std::string& keyword, WORD language) {
  const auto kept = single_sizes_.find({keyword, language});
  if (kept != single_sizes_.end()) return &kept->second;
  const std::vector<WORD> languages = DisplayLanguages();
  if (std::find(languages.begin(), languages.end(), language) == languages.end()) return nullptr;
  const char* const* keywords = nullptr;
  DWORD keyword_count = 0;
  if (LoadOptionList(&keywords, &keyword_count) != S_OK || !keywords) return nullptr;
  const char* const* end = keywords + keyword_count;
  const char* const* found = std::find_if(keywords, end, [&](const char* option) { return option && option == keyword; });
  if (found == end) return nullptr;
  const SpoolerForms spooler(Manager() ? Manager()->GetPrinterHandle() : nullptr);
  FormInfoList records;
  MakeDeviceRecords(*found, spooler.Forms(), spooler.Count(), {language}, records);
  if (records.empty()) return nullptr;
  return &single_sizes_.emplace(std::make_pair(keyword, language), std::move(records.front())).first->second;
}

void CFeature_PaperSize::BuildUserForms(bool force) {
  if (!force && !user_forms_.empty()) return;
  // The device sizes are made where they are read (FindPaperSizeByName).
  device_sizes_wanted_ = true;
  user_forms_.clear();
  CForm* forms = CForm::GetInstance(Manager());
  if (!forms) return;
  forms->EnumForms(user_forms_, 3, false);
  if (!Manager() || !Manager()->IsDevmodeEmulation()) return;
  BuildDeviceSizes();
  FormInfoList others;
  forms->EnumForms(others, 2, true);
  for (FormInfo& other : others) {
    auto device = std::find_if(device_sizes_.begin(), device_sizes_.end(),
                               [&](const FormInfo& record) { return record.FormName == other.FormName; });
    if (device != device_sizes_.end()) {
      device->DisplayNameBase = other.DisplayNameBase;
    } else {
      user_forms_.push_back(std::move(other));
    }
  }
}

const FormInfoList& CFeature_PaperSize::DeviceSizes() {
  BuildDeviceSizes();
  return device_sizes_;
}

const FormInfoList& CFeature_PaperSize::UserForms() {
  BuildUserForms(false);
  return user_forms_;
}

void CFeature_PaperSize::AddUserForms(int form_type, bool among_others, std::vector<const char*>& out) {
  CustomSizeLimits limits;
  if (!GetCustomSizeLimits(Manager(), limits)) return;
  FormInfoList others;
  if (Manager()->IsDevmodeEmulation()) {
    if (CForm* forms = CForm::GetInstance(Manager())) forms->EnumForms(others, 2, true);
  }
  for (const FormInfo& form : user_forms_) {
    if (form.FormType != form_type) continue;
    const bool is_other = std::find(others.begin(), others.end(), form) != others.end();
    if (is_other != among_others) continue;
    if (FindPaperSizeByName(form.FormName.c_str(), nullptr)) continue;
    if (!limits.Contains(form.Width, form.Length)) continue;
    out.push_back(KeepKeyword(form.Keyword));
  }
}

HRESULT CFeature_PaperSize::GetOptions(const char* const** options, DWORD* count, DWORD flags) {
  if (!options || !count) return E_INVALIDARG;
  const WORD user = GetUserUILanguage();
  if (building_options_) {
    // Asked again while the list is being made (a constraint macro that
    // needs "every option of the feature"): the fixed sizes as they are.
    reentry_list_.clear();
    for (const FormInfo& record : device_sizes_) {
      if (record.FormType == kFormTypeFixed && record.LanguageId == user) {
        reentry_list_.push_back(KeepKeyword(record.Keyword));
      }
    }
    *options = reentry_list_.data();
    *count = static_cast<DWORD>(reentry_list_.size());
    return S_OK;
  }
  FlagScope building(building_options_);

  if (flags == 0) flags = kPaperAllOptions;
  BuildDeviceSizes();
  BuildUserForms(true);
  std::vector<const char*> list;

  if (flags & kPaperFixedSizes) {
    bool suppressed = false;
    std::vector<std::string> cannot_output;
    if (HidesOversizedPaper()) {
      suppressed = !EvaluateConstraintMacro(Manager()->GetDescription(), Manager(), "@CM_PaperSize_Fixed_CannotOutput",
                                            "PaperSize", cannot_output);
    }
    if (!suppressed) {
      std::vector<const char*> fixed;
      for (const FormInfo& record : device_sizes_) {
        if (record.FormType != kFormTypeFixed || record.LanguageId != user) continue;
        if (std::find(cannot_output.begin(), cannot_output.end(), record.Keyword) != cannot_output.end()) continue;
        fixed.push_back(KeepKeyword(record.Keyword));
      }
      if (!(flags & kPaperNoMacroFilter)) FilterOptionsByMacro(GetKeyword(), fixed);
      list.insert(list.end(), fixed.begin(), fixed.end());
    }
  }

  std::string display_user_size;
  const bool show_driver_forms =
      SUCCEEDED(Manager()->GetOptionString("pfsst_DisplayUserSize", display_user_size)) && display_user_size == "On";
  if ((flags & kPaperDriverForms) && show_driver_forms) AddUserForms(kFormTypeCommon, false, list);
  if (flags & kPaperLocalForms) AddUserForms(kFormTypeLocal, false, list);
  if (flags & kPaperCustomSize) {
    for (const FormInfo& record : device_sizes_) {
      if (record.FormType == kFormTypeCustom && record.LanguageId == user) list.push_back(KeepKeyword(record.Keyword));
    }
  }
  if ((flags & kPaperOtherForms) && Manager()->IsDevmodeEmulation() && show_driver_forms) {
    AddUserForms(kFormTypeCommon, true, list);
  }

  option_list_ = std::move(list);
  *options = option_list_.data();
  *count = static_cast<DWORD>(option_list_.size());
  return S_OK;
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

bool CFeature_PaperSize::FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags) {
  // The list is made here when a lookup that wanted it made only a part.
  if (device_sizes_wanted_ && !device_sizes_tried_) BuildDeviceSizes();
  if (!display_name || !*display_name || device_sizes_.empty()) return false;
  const std::u16string_view name(display_name);
  if (name == u"CUSTOMSIZE") return false;
  for (const FormInfo& record : device_sizes_) {
    if (record.FormName == name) {
      if (form_flags) *form_flags = static_cast<DWORD>(record.FormFlags);
      return true;
    }
  }
  return false;
}

const FormInfo* CFeature_PaperSize::FindByKeyword(const std::string& keyword, WORD language) {
  if (language == 0) language = GetUserUILanguage();
  device_sizes_wanted_ = true;
  if (device_sizes_.empty()) {
    // Until the whole list is read only the record asked for is made: the
    // one the list would hold, and none where the list would hold none.
    if (const FormInfo* record = FindOneDeviceRecord(keyword, language)) return record;
  } else {
    for (const FormInfo& record : device_sizes_) {
      if (record.Keyword == keyword && record.LanguageId == language) return &record;
    }
  }
  BuildUserForms(false);
  for (const FormInfo& form : user_forms_) {
    if (form.Keyword == keyword && !FindPaperSizeByName(form.FormName.c_str(), nullptr)) return &form;
  }
  return nullptr;
}

const FormInfo* CFeature_PaperSize::FindByName(const std::u16string& name, bool local) {
  if (!local) {
    BuildDeviceSizes();
    const WORD user = GetUserUILanguage();
    for (const FormInfo& record : device_sizes_) {
      if (record.FormName == name && record.LanguageId == user) return &record;
    }
  }
  BuildUserForms(false);
  for (const FormInfo& form : user_forms_) {
    if (form.FormName != name) continue;
    const bool user_number = form.FormID == GetUserPaperNumber();
    if (local == user_number) return &form;
  }
  return nullptr;
}

std::u16string CFeature_PaperSize::GetSelectedFormName(const DEVMODEW* devmode, DWORD size) {
  const char* name = nullptr;
  if (FAILED(Manager()->GetOptionFromDevmode(devmode, size, "SelectedFormName", &name)) || !name) return {};
  return Utf8ToWide(name);
}

bool CFeature_PaperSize::IsSelectedFormLocal() {
  std::string type;
  return SUCCEEDED(Manager()->GetOptionString("SelectedFormType", type)) && type == "Local";
}

const FormInfo* CFeature_PaperSize::FindSelectedForm(const DEVMODEW* devmode, DWORD size) {
  const std::u16string name = GetSelectedFormName(devmode, size);
  if (name.empty()) return nullptr;
  return FindByName(name, IsSelectedFormLocal());
}

const FormInfo* CFeature_PaperSize::MatchDevmodePaper(const DEVMODEW* devmode, DWORD size) {
  BuildDeviceSizes();
  const auto matches = [&](const FormInfo& record) {
    if (!IsDevmodeFieldSet(devmode, size, DM_PAPERSIZE)) return false;
    const int number = GetDevmodePaperSize(devmode, size);
    if (number != record.FormID) return false;
    if (number != GetCustomPaperNumber() && number != GetUserPaperNumber()) return true;
    if (record.FormType == kFormTypeCustom) return true;
    int length = 0;
    int width = 0;
    if (FAILED(GetDevmodePaperLength(devmode, size, length)) || FAILED(GetDevmodePaperWidth(devmode, size, width))) {
      return true;
    }
    return record.Length / 100 == length && record.Width / 100 == width;
  };
  const FormInfo* custom = nullptr;
  for (const FormInfo& record : device_sizes_) {
    if (record.FormType == kFormTypeCustom) {
      custom = &record;
      continue;
    }
    if (matches(record)) return &record;
  }
  BuildUserForms(false);
  for (const FormInfo& form : user_forms_) {
    if (matches(form)) return &form;
  }
  if (custom && matches(*custom)) return custom;
  return nullptr;
}

int CFeature_PaperSize::GetDmPaperSizeNumber(const char* option) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!option || FAILED(Manager()->GetOptionAttribute(GetKeyword(), option, "*dmPaperSize:", &type, &data, &size, 0)) ||
      !data) {
    return 0;
  }
  if (type == kADT_DWORD || type == kADT_INT || type == kADT_LONG) {
    std::int32_t value = 0;
    if (size < sizeof value) return 0;
    std::memcpy(&value, data, sizeof value);
    return value;
  }
  return static_cast<int>(ReadDecimal(AnswerTextOf(type, data, size)));
}

DWORD CFeature_PaperSize::FindSpoolerFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) {
  if (const int number = GetDmPaperSizeNumber(option); number != 0) return static_cast<DWORD>(number - 1);
  if (!forms) return count;
  constexpr DWORD kBuiltinForms = 118;
  for (WORD language : DisplayLanguages()) {
    std::u16string name;
    if (!GetLocalizedDisplayName(option, name, language)) continue;
    for (DWORD i = kBuiltinForms; i < count; ++i) {
      if (NameIs(forms[i], name)) return i;
    }
    for (DWORD i = 0; i < std::min(kBuiltinForms, count); ++i) {
      if (NameIs(forms[i], name)) return i;
    }
  }
  return count;
}

FormArea CFeature_PaperSize::ReorderSpoolerImageableArea(const RECTL& rectangle) {
  return FormArea::FromRectl(rectangle);
}

bool CFeature_PaperSize::HidesOversizedPaper() {
  std::string value;
  return SUCCEEDED(Manager()->GetOptionString("DisplayOversizedPaper", value)) && value == "Off";
}

// ---------------------------------------------------------------------------
// The public DEVMODE
// ---------------------------------------------------------------------------

int CFeature_PaperSize::GetDevmodePaperSize(const DEVMODEW* devmode, DWORD size) {
  CDeviceModel* model = ModelOfKind(kModelPublic);
  const char* text = nullptr;
  if (!model || model->GetOptionFromDevmode(devmode, size, "dmPaperSize", &text) != S_OK || !text) return 0;
  return static_cast<int>(ReadDecimal(text));
}

HRESULT CFeature_PaperSize::GetDevmodePaperLength(const DEVMODEW* devmode, DWORD size, int& length) {
  CDeviceModel* model = ModelOfKind(kModelPublic);
  const char* text = nullptr;
  if (!model || model->GetOptionFromDevmode(devmode, size, "PaperLength", &text) != S_OK || !text) return E_FAIL;
  length = static_cast<int>(ReadDecimal(text));
  return S_OK;
}

HRESULT CFeature_PaperSize::GetDevmodePaperWidth(const DEVMODEW* devmode, DWORD size, int& width) {
  CDeviceModel* model = ModelOfKind(kModelPublic);
  const char* text = nullptr;
  if (!model || model->GetOptionFromDevmode(devmode, size, "PaperWidth", &text) != S_OK || !text) return E_FAIL;
  width = static_cast<int>(ReadDecimal(text));
  return S_OK;
}

HRESULT CFeature_PaperSize::GetDevmodeFormName(std::u16string& name) {
  CDeviceModel* model = ModelOfKind(kModelPublic);
  const char* text = nullptr;
  if (!model || model->GetOptionFromDevmode(nullptr, 0, "dmFormName", &text) != S_OK || !text) return E_FAIL;
  std::u16string wide;
  if (LocaleMultiByteToWide(text, wide)) {
    if (wide.size() > 255) wide.resize(255);
    name = std::move(wide);
  } else {
    name.clear();
  }
  return S_OK;
}

HRESULT CFeature_PaperSize::UpdateDmFields(DEVMODEW* devmode, DWORD size, DWORD bits, bool set) {
  CDeviceModel* model = ModelOfKind(kModelPublic);
  const char* text = nullptr;
  if (!model || model->GetOptionFromDevmode(devmode, size, "DMFields", &text) != S_OK || !text) return E_FAIL;
  auto fields = static_cast<std::uint32_t>(static_cast<std::int32_t>(ReadDecimal(text)));
  fields = set ? (fields | bits) : (fields & ~bits);
  const std::string value = std::to_string(static_cast<std::int32_t>(fields));
  const PRINT_FEATURE_OPTION pair{"DMFields", value.c_str()};
  DWORD result = 0;
  return model->SetOptionInDevmode(devmode, size, &pair, &result);
}

HRESULT CFeature_PaperSize::SetUserPaperSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length) {
  if (CDeviceModel* model = ModelOfKind(kModelPublic)) {
    const std::string number = std::to_string(GetUserPaperNumber());
    const std::string length_text = std::to_string(length / 100);
    const std::string width_text = std::to_string(width / 100);
    const PRINT_FEATURE_OPTION pairs[] = {
        {"dmPaperSize", number.c_str()}, {"PaperLength", length_text.c_str()}, {"PaperWidth", width_text.c_str()}};
    for (const PRINT_FEATURE_OPTION& pair : pairs) {
      DWORD result = 0;
      model->SetOptionInDevmode(devmode, size, &pair, &result);
    }
    UpdateDmFields(devmode, size, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, true);
    UpdateDmFields(devmode, size, DM_FORMNAME, false);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// The custom size
// ---------------------------------------------------------------------------

bool CFeature_PaperSize::PrepareCustomSize() { return ReadCustomSize() && ComputeCustomImageableArea(); }

bool CFeature_PaperSize::ReadCustomSize() {
  LONG width = 0;
  LONG length = 0;
  const bool read =
      Manager()->GetInitMode() ? GetSettingsCustomSize(width, length) : GetDevmodeCustomSize(width, length);
  if (!read) return false;
  custom_width_ = width;
  custom_length_ = length;
  return true;
}

bool CFeature_PaperSize::GetDevmodeCustomSize(LONG& width, LONG& length) {
  int devmode_length = 0;
  int devmode_width = 0;
  if (FAILED(GetDevmodePaperLength(nullptr, 0, devmode_length)) ||
      FAILED(GetDevmodePaperWidth(nullptr, 0, devmode_width))) {
    return false;
  }
  length = ScaleTenths(devmode_length);
  width = ScaleTenths(devmode_width);
  return true;
}

bool CFeature_PaperSize::GetSettingsCustomSize(LONG& width, LONG& length) {
  int settings_width = 0;
  int settings_length = 0;
  if (FAILED(Manager()->GetOptionInt("CustomPageWidth", settings_width)) ||
      FAILED(Manager()->GetOptionInt("CustomPageLength", settings_length))) {
    return false;
  }
  width = ScaleTenths(settings_width);
  length = ScaleTenths(settings_length);
  return true;
}

bool CFeature_PaperSize::ReadLocalFormSize(const DEVMODEW* devmode, DWORD size, LONG& width, LONG& length) {
  const char* width_text = nullptr;
  const char* length_text = nullptr;
  if (FAILED(Manager()->GetOptionFromDevmode(devmode, size, "SelectedLocalFormWidth", &width_text)) || !width_text)
    return false;
  const LONG read_width = static_cast<LONG>(ReadDecimal(width_text));
  if (FAILED(Manager()->GetOptionFromDevmode(devmode, size, "SelectedLocalFormLength", &length_text)) || !length_text)
    return false;
  const LONG read_length = static_cast<LONG>(ReadDecimal(length_text));
  if (read_width <= 0 || read_length <= 0) return false;
  width = read_width;
  length = read_length;
  return true;
}

void CFeature_PaperSize::FixedSizeWritten(DEVMODEW*, DWORD, const FormInfo&) {}

bool CFeature_PaperSize::ComputeFormImageableArea(FormInfo&) { return true; }
bool CFeature_PaperSize::ReadImageableArea(FormInfo&) { return true; }
bool CFeature_PaperSize::ApplyNoMargins(FormInfo&) { return true; }
bool CFeature_PaperSize::ApplySpecifiedMargins(FormInfo&) { return true; }

// ---------------------------------------------------------------------------
// Current option
// ---------------------------------------------------------------------------

HRESULT CFeature_PaperSize::ReadPlainOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
}

HRESULT CFeature_PaperSize::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  if (!option) return E_INVALIDARG;
  const SettingsKind kind = Manager()->GetCurrentStore();
  if (kind == SettingsKind::DeviceProperties || kind == SettingsKind::None)
    return ReadPlainOptionFromDevmode(devmode, size, option);
  const FormInfo* record = nullptr;
  if (devmode ||
      (!selection_made_ && (kind == SettingsKind::DocumentProperties || kind == SettingsKind::NoPropertySheet))) {
    record = MatchDevmodePaper(devmode, size);
  } else {
    record = FindSelectedForm(nullptr, 0);
    if (!record) record = MatchDevmodePaper(devmode, size);
  }
  if (!record) return ReadPlainOptionFromDevmode(devmode, size, option);
  *option = KeepKeyword(record->Keyword);
  return S_OK;
}

HRESULT CFeature_PaperSize::ReadOption(const char** option) { return ReadOptionFromDevmode(nullptr, 0, option); }

HRESULT CFeature_PaperSize::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                         const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                         DWORD* result) {
  if (!pairs || count == 0 || !pairs[0].pszOption) return E_FAIL;
  const FormInfo* found = FindByKeyword(pairs[0].pszOption, 0);
  if (!found) return E_FAIL;
  const FormInfo record = *found;

  // The rendering side reads a personal form as the custom size (the
  // devmode's user paper); writing it back keeps the form's own size and
  // the selection of the form.
  LONG local_width = 0;
  LONG local_length = 0;
  const bool keeps_local_form = record.FormType == kFormTypeCustom && !Manager()->GetInitMode() &&
                                IsSelectedFormLocal() && ReadLocalFormSize(devmode, size, local_width, local_length);
  if (!keeps_local_form && SUCCEEDED(Manager()->SetOptionW("SelectedFormName", record.FormName))) {
    Manager()->SetOptionString("SelectedFormType", std::string(FormTypeName(record.FormType)));
  }

  HRESULT hr = E_FAIL;
  switch (record.FormType) {
    case kFormTypeFixed:
      hr = CFeature_PlugIn::WriteOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
      if (hr == S_OK) FixedSizeWritten(devmode, size, record);
      break;
    case kFormTypeCustom: {
      if (keeps_local_form) {
        hr = SetCustomPaperSize(devmode, size, local_width, local_length, result);
        break;
      }
      const char* width = nullptr;
      const char* length = nullptr;
      if (FAILED(Manager()->GetOptionFromDevmode(devmode, size, "CustomPageWidth", &width)) || !width ||
          FAILED(Manager()->GetOptionFromDevmode(devmode, size, "CustomPageLength", &length)) || !length) {
        hr = E_FAIL;
        break;
      }
      // The texts belong to the answering features: read both before use.
      const LONG width_value = ScaleTenths(ReadDecimal(width));
      const LONG length_value = ScaleTenths(ReadDecimal(length));
      hr = SetCustomPaperSize(devmode, size, width_value, length_value, result);
      break;
    }
    case kFormTypeCommon: {
      hr = Manager()->SetOptionInDevmode(devmode, size, "dmPaperSize", std::to_string(record.FormID).c_str());
      if (SUCCEEDED(hr)) UpdateDmFields(devmode, size, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME, false);
      break;
    }
    case kFormTypeLocal:
      hr = SetUserPaperSizeInDevmode(devmode, size, record.Width, record.Length);
      if (hr == S_OK) {
        Manager()->SetOptionInt("SelectedLocalFormWidth", record.Width);
        Manager()->SetOptionInt("SelectedLocalFormLength", record.Length);
      }
      break;
    default:
      hr = E_FAIL;
  }
  if (hr == S_OK) selection_made_ = true;
  return hr;
}

HRESULT CFeature_PaperSize::WriteOption(const char* option, DWORD* result) {
  const PRINT_FEATURE_OPTION pair{GetKeyword(), option};
  DWORD written = 0;
  return WriteOptions(nullptr, 0, TRUE, &pair, 1, &written, result);
}

// ---------------------------------------------------------------------------
// Option attributes
// ---------------------------------------------------------------------------

HRESULT CFeature_PaperSize::GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                                               DWORD* size, WORD language) {
  if (!name) return E_FAIL;
  const bool display_name = Is(name, "DisplayName");
  if (display_name || Is(name, "DisplayNameBase")) {
    if (!option) return E_FAIL;
    const FormInfo* record = FindByKeyword(option, 0);
    if (display_name && Manager()->IsDevmodeEmulation()) {
      if (!record) return E_FAIL;
      if (record->FormType == kFormTypeFixed || record->FormType == kFormTypeCommon) {
        return AnswerWide(record->FormName, type, data, size);
      }
    }
    if (!record) return E_FAIL;
    if (record->FormType == kFormTypeFixed || record->FormType == kFormTypeCustom) {
      return CFeature_PlugIn::GetOptionAttribute(option, "DisplayName", type, data, size, display_name ? language : 0);
    }
    return AnswerWide(record->DisplayNameBase, type, data, size);
  }

  const bool custom = Is(option, kSpecifySize);
  if (Is(name, "PaperDimension")) {
    const FormInfo* record = option ? FindByKeyword(option, 0) : nullptr;
    if (!record) return E_FAIL;
    if (custom) {
      if (!PrepareCustomSize()) return E_FAIL;
      answer_size_[0] = custom_width_;
      answer_size_[1] = custom_length_;
    } else {
      answer_size_[0] = record->Width;
      answer_size_[1] = record->Length;
    }
    if (type) *type = kADT_SIZE;
    if (data) *data = reinterpret_cast<const BYTE*>(answer_size_);
    if (size) *size = sizeof answer_size_;
    return S_OK;
  }
  if (Is(name, "ImageableArea")) {
    const FormInfo* record = option ? FindByKeyword(option, 0) : nullptr;
    if (!record) return E_FAIL;
    FormArea area;
    if (custom) {
      if (!PrepareCustomSize()) return E_FAIL;
      area = custom_area_;
    } else {
      // Worked out on a copy each time, so that a margin setting that is
      // turned off again leaves the size's own area.
      FormInfo copy = *record;
      if (copy.FormType == kFormTypeFixed) {
        ReadImageableArea(copy);
      } else {
        ComputeFormImageableArea(copy);
      }
      ApplyNoMargins(copy);
      ApplySpecifiedMargins(copy);
      area = copy.ImageableArea;
    }
    answer_area_[0] = area.left;
    answer_area_[1] = area.bottom;
    answer_area_[2] = area.right;
    answer_area_[3] = area.top;
    if (type) *type = kADT_RECT;
    if (data) *data = reinterpret_cast<const BYTE*>(answer_area_);
    if (size) *size = sizeof answer_area_;
    return S_OK;
  }
  if (Is(name, "FormID") || Is(name, "FormType") || Is(name, "FormPaperType")) {
    const FormInfo* record = option ? FindByKeyword(option, 0) : nullptr;
    if (!record) return E_FAIL;
    std::int32_t* answer = &answer_number_;
    DWORD answer_type = kADT_DWORD;
    if (Is(name, "FormID")) {
      answer_number_ = record->FormID;
    } else if (Is(name, "FormType")) {
      answer_number_ = record->FormType;
      answer_type = kADT_INT;
    } else {
      answer_paper_type_ = record->FormPaperType;
      std::string paper_type;
      if (custom && SUCCEEDED(Manager()->GetOptionString("PaperType_CustomForm", paper_type))) {
        if (paper_type == "EndopeningEnvelope") answer_paper_type_ = 1;
        if (paper_type == "SideopeningEnvelope") answer_paper_type_ = 2;
      }
      answer = &answer_paper_type_;
    }
    if (type) *type = answer_type;
    if (data) *data = reinterpret_cast<const BYTE*>(answer);
    if (size) *size = sizeof *answer;
    return S_OK;
  }
  if (Is(name, "FormName")) {
    const FormInfo* record = option ? FindByKeyword(option, language) : nullptr;
    if (!record) return E_FAIL;
    return AnswerWide(record->FormName, type, data, size);
  }
  return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, language);
}

}  // namespace Qvpf
