#include "features/feature_computed_default.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/paper_info.h"
#include "features/preconfig_info.h"
#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

bool IsDefaultOption(const char* name) { return name && std::strcmp(name, "DefaultOption") == 0; }

HRESULT AnswerText(const char* text, DWORD* type, const BYTE** data, DWORD* size) {
  if (type) *type = kADT_ASCII;
  if (data) *data = reinterpret_cast<const BYTE*>(text);
  if (size) *size = static_cast<DWORD>(std::strlen(text) + 1);
  return S_OK;
}

HRESULT AnswerBlock(const void* block, DWORD block_size, DWORD* type, const BYTE** data, DWORD* size) {
  if (type) *type = kADT_BINARY;
  if (data) *data = static_cast<const BYTE*>(block);
  if (size) *size = block_size;
  return S_OK;
}

// The manager's current option of the feature is `wanted`.
bool CurrentIs(IDeviceModelMgr* manager, const char* feature, const char* wanted) {
  std::string option;
  return manager && manager->GetOptionString(feature, option) == S_OK && option == wanted;
}

// The user's country code as a number; false when the locale does not tell.
bool UserCountry(DWORD* country) {
  DWORD number = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number),
                     sizeof number / sizeof(WCHAR)) == 0) {
    return false;
  }
  *country = number;
  return true;
}

bool AllZeroCharacters(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p != '0') return false;
  }
  return true;
}

bool AllZeroBytes(const BYTE* data, DWORD size) {
  return std::all_of(data, data + size, [](BYTE b) { return b == 0; });
}

std::u16string SourceFolderOf(IDeviceModelMgr* manager) {
  std::u16string folder;
  if (CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr) {
    description->GetSourceFolder(folder);
  }
  return folder;
}

}  // namespace

bool FindPreConfiguredDefault(IDeviceModelMgr* manager, const std::string& feature, std::string& option) {
  CPreConfigInfo preconfig(manager ? manager->GetPrinterHandle() : nullptr);
  return preconfig.FindDefaultOption(feature, option) || preconfig.FindEnforcedOption(feature, option);
}

// ---------------------------------------------------------------------------
// CFeature_Units
// ---------------------------------------------------------------------------
CFeature_Units::CFeature_Units(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                               const NodeHandle& node)
    : CFeature_PlugIn(manager, container, keyword, node, 0) {}

HRESULT CFeature_Units::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (!IsDefaultOption(name)) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  if (default_.empty()) {
    WCHAR measure[2] = {};
    const bool metric = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 2) != 0 && measure[0] == u'0';
    default_ = metric ? "Millimeter" : "Inches";
  }
  return AnswerText(default_.c_str(), type, data, size);
}

// ---------------------------------------------------------------------------
// CFeature_RegionalPaperSetting, CFeature_SwitchPaperSize
// ---------------------------------------------------------------------------
CFeature_RegionalPaperSetting::CFeature_RegionalPaperSetting(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                             const char* keyword, const NodeHandle& node)
    : CFeature_PlugIn(manager, container, keyword, node, 0) {}

HRESULT CFeature_RegionalPaperSetting::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data,
                                                            DWORD* size) {
  if (!IsDefaultOption(name)) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  if (default_.empty() && !FindPreConfiguredDefault(Manager(), "RegionalPaperSetting", default_)) {
    const RegionalPaperDefaults* record = FindRegionalPaperDefaults();
    default_ = record ? record->regional_paper_setting : "Legal13";
  }
  return AnswerText(default_.c_str(), type, data, size);
}

CFeature_SwitchPaperSize::CFeature_SwitchPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                   const char* keyword, const NodeHandle& node)
    : CFeature_PlugIn(manager, container, keyword, node, 0) {}

HRESULT CFeature_SwitchPaperSize::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (!IsDefaultOption(name)) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  if (default_.empty() && !FindPreConfiguredDefault(Manager(), "SwitchPaperSize", default_)) {
    const RegionalPaperDefaults* record = FindRegionalPaperDefaults();
    default_ = record ? record->switch_paper_size : "Taiwan";
  }
  return AnswerText(default_.c_str(), type, data, size);
}

// ---------------------------------------------------------------------------
// CFeature_TrueTypeFont
// ---------------------------------------------------------------------------
std::string CFeature_TrueTypeFont::GetLocaleDefaultOption() {
  const bool tt_option = GetKeyword() && std::strcmp(GetKeyword(), "TTOption") == 0;
  DWORD country = 0;
  const bool bitmap_country = UserCountry(&country) && (country == 7 || country == 30 || country == 359);
  if (bitmap_country) return tt_option ? "Bitmap" : "UseTrueTypeFont";
  return tt_option ? "SubDev" : "UseTrueTypeFontReplacePrinterFont";
}

HRESULT CFeature_TrueTypeFont::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (!IsDefaultOption(name) || !CurrentIs(Manager(), "PDLKind", "PCL")) {
    return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  }
  if (default_.empty() && !FindPreConfiguredDefault(Manager(), "TrueTypeFont", default_)) {
    default_ = GetLocaleDefaultOption();
  }
  return AnswerText(default_.c_str(), type, data, size);
}

// ---------------------------------------------------------------------------
// CFeature_FoldingBookletFinishingCrease, CFeature_PreviewInColor
// ---------------------------------------------------------------------------
const char* CFeature_FoldingBookletFinishingCrease::GetCreaseDefaultOption() {
  if (CurrentIs(Manager(), "TriFoldOutputTray", "False") && CurrentIs(Manager(), "BookletTray", "False") &&
      CurrentIs(Manager(), "TwosidedTrimmer", "TrueWithCreaser")) {
    return "Crease";
  }
  return "FoldingBookletFinishing";
}

HRESULT CFeature_FoldingBookletFinishingCrease::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data,
                                                                     DWORD* size) {
  if (!IsDefaultOption(name)) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  return AnswerText(GetCreaseDefaultOption(), type, data, size);
}

HRESULT CFeature_PreviewInColor::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (!IsDefaultOption(name)) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  const bool mono = CurrentIs(Manager(), "ColorSwitch", "Mono") || CurrentIs(Manager(), "OutputColor", "Gray");
  return AnswerText(mono ? "Off" : "On", type, data, size);
}

// ---------------------------------------------------------------------------
// CFeature_AccountingSystem
// ---------------------------------------------------------------------------
CFeature_AccountingSystem::CFeature_AccountingSystem(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                     const char* keyword, const NodeHandle& node, std::string fallback)
    : CFeature_PlugIn(manager, container, keyword, node, 0), fallback_(std::move(fallback)) {}

HRESULT CFeature_AccountingSystem::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  const HRESULT described = CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  if (!IsDefaultOption(name)) return described;
  const char* feature_set = nullptr;
  if (!Manager() || Manager()->GetOption("pfsst_FeatureSet", &feature_set) != S_OK || !feature_set) {
    return described;
  }
  if (std::strcmp(feature_set, "QV") == 0 && ProbeAccountingComponent()) return described;
  AnswerText(fallback_.c_str(), type, data, size);
  return described;
}

// ---------------------------------------------------------------------------
// CFeature_FormFolder
// ---------------------------------------------------------------------------
void CreateModelResourceHandler(DataFolderSpec& spec, CDeviceDescription_PlugIn* description, UINT string_id) {
  std::u16string folder;
  if (description) description->GetSourceFolder(folder);
  spec.resources = std::make_unique<CResourceHandler>(folder);
  spec.description = description;
  spec.sub_folder_id = string_id;
}

void DestroyModelResourceHandler(DataFolderSpec& spec) {
  spec.resources.reset();
  spec.description = nullptr;
  spec.sub_folder_id = 0;
}

CFeature_FormFolder::CFeature_FormFolder(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                         const char* keyword, const NodeHandle& node)
    : CFeature_PlugIn(manager, container, keyword, node, 0) {}

HRESULT CFeature_FormFolder::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (!IsDefaultOption(name)) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  if (default_.empty()) {
    DataFolderSpec spec;
    CreateModelResourceHandler(spec, Manager() ? Manager()->GetDescription() : nullptr, kFormDataSubFolderId);
    default_ = WideToUtf8(GetDataFolderPath(spec));
    DestroyModelResourceHandler(spec);
  }
  return AnswerText(default_.c_str(), type, data, size);
}

// ---------------------------------------------------------------------------
// CFeature_LogFont
// ---------------------------------------------------------------------------
CFeature_LogFont::CFeature_LogFont(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                   const NodeHandle& node)
    : CFeature_PlugIn(manager, container, keyword, node, 0),
      resources_(std::make_unique<CResourceHandler>(SourceFolderOf(manager))) {}

CFeature_LogFont::~CFeature_LogFont() = default;

void CFeature_LogFont::BuildDefault() {
  if (built_) return;
  CDeviceDescription_PlugIn* description = Manager() ? Manager()->GetDescription() : nullptr;
  std::u16string charset_text;
  std::u16string face;
  resources_->GetString(description, 21090, charset_text);
  resources_->GetString(description, 50109, face);
  DWORD charset = 0;
  if (!ParseUnsignedDecimal(WideToUtf8(charset_text), &charset)) charset = 0;

  default_font_ = LOGFONTW{};
  default_font_.lfHeight = 72;
  default_font_.lfWeight = 400;
  default_font_.lfCharSet = static_cast<BYTE>(charset & 0xFF);
  default_font_.lfQuality = 2;  // proof quality
  // The face name field holds 31 characters and its terminator; a longer
  // name is cut there.
  const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  std::copy_n(face.begin(), length, default_font_.lfFaceName);
  default_text_ = BytesToHex(reinterpret_cast<const BYTE*>(&default_font_), kValueSize);
  built_ = true;
}

const LOGFONTW& CFeature_LogFont::DefaultFont() {
  BuildDefault();
  return default_font_;
}

const std::string& CFeature_LogFont::DefaultText() {
  BuildDefault();
  return default_text_;
}

HRESULT CFeature_LogFont::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (!IsDefaultOption(name)) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  return AnswerBlock(&DefaultFont(), kValueSize, type, data, size);
}

HRESULT CFeature_LogFont::ReadOption(const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOption(option);
  if (hr == S_OK && option && *option && AllZeroCharacters(*option)) *option = DefaultText().c_str();
  return hr;
}

HRESULT CFeature_LogFont::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (hr == S_OK && option && *option && AllZeroCharacters(*option)) *option = DefaultText().c_str();
  return hr;
}

HRESULT CFeature_LogFont::WriteOption(const char* option, DWORD* result) {
  if (option && AllZeroCharacters(option)) option = DefaultText().c_str();
  return CFeature_PlugIn::WriteOption(option, result);
}

HRESULT CFeature_LogFont::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                       const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                       DWORD* result) {
  if (pairs && count != 0 && pairs[0].pszOption && AllZeroCharacters(pairs[0].pszOption)) {
    std::vector<PRINT_FEATURE_OPTION> replaced(pairs, pairs + count);
    replaced[0].pszOption = DefaultText().c_str();
    return CFeature_PlugIn::WriteOptions(devmode, size, resolve_conflicts, replaced.data(), count, pairs_written,
                                         result);
  }
  return CFeature_PlugIn::WriteOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
}

HRESULT CFeature_LogFont::ReadOptionBuffer(BYTE* buffer, DWORD* size) {
  if (!size) return E_INVALIDARG;
  if (!buffer || *size < kValueSize) {
    *size = kValueSize;
    return E_OUTOFMEMORY;
  }
  // Cleared first, so that a stored value shorter than the buffer (or an
  // empty one) reads as zeros and not as what the buffer held.
  std::memset(buffer, 0, *size);
  const HRESULT hr = CFeature_PlugIn::ReadOptionBuffer(buffer, size);
  if (hr == S_OK && AllZeroBytes(buffer, *size)) std::memcpy(buffer, &DefaultFont(), kValueSize);
  return hr;
}

HRESULT CFeature_LogFont::WriteOptionBuffer(const BYTE* data, DWORD size) {
  if (data && size != 0 && AllZeroBytes(data, size)) {
    return CFeature_PlugIn::WriteOptionBuffer(reinterpret_cast<const BYTE*>(&DefaultFont()), kValueSize);
  }
  return CFeature_PlugIn::WriteOptionBuffer(data, size);
}

// ---------------------------------------------------------------------------
// CFeature_SpecialPageSummary
// ---------------------------------------------------------------------------
CFeature_SpecialPageSummary::CFeature_SpecialPageSummary(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                         const char* keyword, const NodeHandle& node)
    : CFeature_PlugIn(manager, container, keyword, node, 0) {
  DWORD value_size = 0;
  if (CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr) {
    NodeHandle data_type;
    if (description->FindByKey(&node, &data_type, "*DataType:", 0) == S_OK) {
      std::vector<std::string> items;
      if (const char* text = description->GetNodeValue(&data_type); text && description->SplitValue(text, items) &&
                                                                    items.size() >= 2 &&
                                                                    !ParseUnsignedDecimal(items[1], &value_size)) {
        value_size = 0;
      }
    }
  }
  if (value_size == 0) value_size = kDefaultValueSize;
  default_block_.assign(value_size, 0);
}

HRESULT CFeature_SpecialPageSummary::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data,
                                                          DWORD* size) {
  if (!IsDefaultOption(name)) return CFeature_PlugIn::ReadFeatureAttribute(name, type, data, size);
  return AnswerBlock(default_block_.data(), GetValueSize(), type, data, size);
}

// ---------------------------------------------------------------------------
// ProbeAccountingComponent
// ---------------------------------------------------------------------------
namespace {

// What the probe thread and its starter share: freed by whichever of the two
// finishes last.
struct ProbeShared {
  std::atomic<int> owners{2};
  std::atomic<bool> found{false};
};

void ReleaseProbeShared(ProbeShared* shared) {
  if (shared->owners.fetch_sub(1) == 1) delete shared;
}

DWORD ProbeThread(LPVOID parameter) {
  auto* shared = static_cast<ProbeShared*>(parameter);
  const HRESULT initialized = CoInitialize(nullptr);
  IUnknown* object = nullptr;
  if (SUCCEEDED(CoCreateInstance(kAccountingComponentClsid, nullptr, CLSCTX_INPROC_SERVER, kAccountingComponentIid,
                                 reinterpret_cast<void**>(&object))) &&
      object) {
    shared->found.store(true);
    object->Release();
  }
  if (SUCCEEDED(initialized)) CoUninitialize();
  ReleaseProbeShared(shared);
  return 0;
}

bool RunAccountingProbe() {
  auto* shared = new ProbeShared;
  HANDLE thread = CreateThread(nullptr, 0, ProbeThread, shared, 0, nullptr);
  if (!thread) {
    delete shared;
    return false;
  }
  const bool finished = WaitForSingleObject(thread, kAccountingProbeTimeout) == WAIT_OBJECT_0;
  CloseHandle(thread);
  const bool found = finished && shared->found.load();
  ReleaseProbeShared(shared);
  return found;
}

// The process's answer: -1 until the probe has run.
std::mutex g_probe_lock;
int g_probe_answer = -1;
plat::ResetRegistration g_probe_reset("Qvpf.AccountingProbe", plat::ResetRank::kCachedAnswers, [] {
  std::lock_guard<std::mutex> hold(g_probe_lock);
  g_probe_answer = -1;
});

}  // namespace

bool ProbeAccountingComponent() {
  // Callers that come while the probe runs wait for its answer rather than
  // start another.
  std::lock_guard<std::mutex> hold(g_probe_lock);
  if (g_probe_answer < 0) g_probe_answer = RunAccountingProbe() ? 1 : 0;
  return g_probe_answer == 1;
}

}  // namespace Qvpf
