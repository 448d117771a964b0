/*
 * Loads the fax library and a layout resource library, then runs the fax dialogs and the phone
 * book through the entry points found. Both module handles and the function pointers sit in one
 * binding, filled once by the constructor and released by the destructor. Each run first hands
 * over the help file, then prepares a buffer that carries the data key in and the destination text
 * out, and calls the library with flags built from the current options. A library that did not
 * load leaves null pointers, which the runs test before calling.
 */
#include "ui/shell/sheet/pc_fax_handler_proxy.h"

#include <cstdlib>
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/data_folder.h"
#include "common/ui_language.h"
#include "common/user_registry.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "features/feature_computed_default.h"
#include "platform/library.h"
#include "platform/shell.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

// Keeps the last backslash so that a file name can be appended directly: "C:\a\b.dll" gives
// "C:\a\". A path without a backslash gives an empty text.
std::u16string FolderOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The "*Name:" of the description's "RESDLL" option "LayoutRes", up to its
// first ",".
std::u16string LayoutLibraryName(CDeviceDescription_PlugIn* description) {
  if (!description) return {};
  NodeHandle feature, option;
  if (description->FindByKeyValue(nullptr, &feature, "*Feature:", "RESDLL") != S_OK) return {};
  if (description->FindByKeyValue(&feature, &option, "*Option:", "LayoutRes") != S_OK) return {};
  const char* names = nullptr;
  DWORD length = 0;
  if (description->GetChildValue(&option, &names, &length, "*Name:", 0) != S_OK || !names) return {};
  std::string first(names);
  const std::size_t comma = first.find(',');
  if (comma != std::string::npos) first.resize(comma);
  return Utf8ToWide(first);
}

// The altered search path makes Windows look for the library's own dependencies starting in the
// folder of the given path, not in that of the running program.
HMODULE LoadAltered(const std::u16string& path) {
  CModuleActivation activation;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The caller owns the copy and must release it with delete[]. An empty text still gives a valid
// pointer to a lone terminator, never null.
WCHAR* CopyWide(const std::u16string& text) {
  auto* copy = new WCHAR[text.size() + 1];
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return copy;
}

std::u16string GlobalText(IDataMgr* data_mgr, const char* keyword) {
  std::string value;
  if (!data_mgr || data_mgr->GetGlobalAttributeString(keyword, value) != S_OK) return {};
  return Utf8ToWide(value);
}

template <typename T>
T Resolve(HMODULE module, const char* name) {
  // An export that the library does not have gives null, so older or smaller libraries still bind
  // and each caller checks its pointer.
  return reinterpret_cast<T>(GetProcAddress(module, name));
}

}  // namespace

CPcFaxHandlerProxy::CPcFaxHandlerProxy(CSystemUIInfo* info, IDataMgr* data_mgr)
    : info_(info), data_mgr_(data_mgr), binding_(std::make_unique<PcFaxLibraryBinding>()) {
  OpenFaxLibrary();
}

CPcFaxHandlerProxy::~CPcFaxHandlerProxy() {
  // The fax library goes first, since it was loaded second and is given the layout module's handle
  // by StartDocFaxEx3.
  if (binding_->fax_library) FreeLibrary(binding_->fax_library);
  if (binding_->layout_library) FreeLibrary(binding_->layout_library);
}

void CPcFaxHandlerProxy::OpenFaxLibrary() {
  WCHAR self[MAX_PATH] = {};
  if (GetModuleFileNameW(GetUiModuleHandle(), self, MAX_PATH) == 0) return;
  IDeviceModelMgr* manager = data_mgr_ ? data_mgr_->GetDeviceModelMgr() : nullptr;
  std::string fax_name;
  if (!manager || manager->GetGlobalAttributeString("*PcFaxDLL:", fax_name) != S_OK) return;
  // The fax library is taken from the folder of the UI module, while the layout library below
  // comes from the description's source folder.
  const std::u16string fax_path = FolderOf(self) + Utf8ToWide(fax_name);

  CDeviceDescription_PlugIn* description = manager->GetDescription();
  std::u16string source;
  if (description) description->GetSourceFolder(source);
  if (!source.empty() && source.back() != u'\\') source += u'\\';
  const std::u16string layout = LayoutLibraryName(description);
  if (!layout.empty()) {
    // The name with the language suffix is tried first, and the plain name only if that one does
    // not load.
    binding_->layout_library = LoadAltered(source + AddLanguageSuffixToFileName(layout, 0));
    if (!binding_->layout_library) binding_->layout_library = LoadAltered(source + layout);
  }
  // Without a layout library the fax library is not loaded at all. SetHelpFax then stays null,
  // PrepareHelp returns 0 and every run ends early.
  if (!binding_->layout_library) return;

  binding_->fax_library = LoadAltered(fax_path);
  if (!binding_->fax_library) return;
  HMODULE fax = binding_->fax_library;
  binding_->SetHelpFax = Resolve<PfnSetHelpFax>(fax, "SetHelpFax");
  binding_->uiPhonebook = Resolve<PfnUiPhonebook>(fax, "uiPhonebook");
  binding_->uiPhonebookEx = Resolve<PfnUiPhonebook>(fax, "uiPhonebookEx");
  binding_->StartDocFax = Resolve<PfnStartDocFax>(fax, "StartDocFax");
  binding_->StartDocFaxEx = Resolve<PfnStartDocFaxEx>(fax, "StartDocFaxEx");
  binding_->StartDocFaxEx3 = Resolve<PfnStartDocFaxEx3>(fax, "StartDocFaxEx3");
  binding_->FreeAllocatedMemory_Fax = Resolve<PfnFreeAllocatedMemoryFax>(fax, "FreeAllocatedMemory_Fax");
  binding_->loaded = 1;
}

// Every run depends on this step: 0 means no binding, no help file name or a refusal by the
// library, and the run stops before any dialog is shown.
int CPcFaxHandlerProxy::PrepareHelp() {
  if (!binding_ || !info_ || !binding_->SetHelpFax) return 0;
  std::u16string help;
  if (!info_->GetHelpFileName(help) || help.empty()) return 0;
  const std::u16string copy = help;
  return binding_->SetHelpFax(copy.c_str());
}

std::u16string CPcFaxHandlerProxy::GetFaxDataKey() {
  if (!data_mgr_) return {};
  IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
  DataFolderSpec spec;
  CreateModelResourceHandler(spec, manager ? manager->GetDescription() : nullptr, kFaxDataSubFolderId);
  std::u16string folder = GetDataFolderPath(spec);
  DestroyModelResourceHandler(spec);
  if (!folder.empty()) {
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // A folder that already exists is as good as a new one; any other result empties the path and
    // so ends in an empty key.
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) folder.clear();
  }
  if (folder.empty()) return {};
  std::u16string library, key;
  data_mgr_->GetResourceDllName(u"String", library);
  if (!data_mgr_->LoadResourceString(library, kFaxDataKeyId, key) || key.empty()) return {};
  CCurrentUserRegAccess registry(key);
  // The key is returned only if the folder was written to it, so a non-empty result means the
  // library can find the folder there.
  return registry.WriteString(u"", folder) ? key : std::u16string();
}

DWORD CPcFaxHandlerProxy::GetFaxFlags() {
  // The two fixed bits give 0x100020; with PDLKind at PS the value becomes 0x100030. Each option
  // adds its own bit independently of the others.
  DWORD flags = kFaxFlagAlways | kFaxFlagAlways2;
  auto is = [&](const char* feature, const char* option) { return IsCurrentOption(data_mgr_, feature, option); };
  if (is("PDLKind", "PS")) flags |= kFaxFlagPostScript;
  if (IsPjlUtf8Enabled(data_mgr_)) flags |= kFaxFlagUtf8;
  if (is("PhonebookExpansion", "True")) flags |= kFaxFlagPhonebookExpansion;
  if (is("ReentryFaxAddress", "On")) flags |= kFaxFlagReentry;
  if (is("RestrictMultiaddressSend", "On")) flags |= kFaxFlagRestrictMultiaddress;
  if (is("AddressSpecifyingMethod", "Speeddial")) flags |= kFaxFlagSpeeddial;
  if (is("AddressSpecifyingMethod", "Addressbook")) flags |= kFaxFlagAddressbook;
  if (is("pfsst_DMP", "DMP_XII")) flags |= kFaxFlagDmp;
  return flags;
}

DWORD CPcFaxHandlerProxy::GetFaxFlagsWithPaper() {
  DWORD flags = GetFaxFlags() | kFaxFlagPaper;
  std::vector<std::string> values;
  // This asks for the default paper size of the description, not the currently selected one.
  if (data_mgr_ && data_mgr_->GetFeatureAttribute("PaperSize", "DefaultOption", values) == S_OK && !values.empty() &&
      values.front() == "Letter")
    flags |= kFaxFlagLetter;
  return flags;
}

std::int32_t CPcFaxHandlerProxy::GetPhonebookAddressMax() {
  std::string value;
  if (!data_mgr_ || data_mgr_->GetCurrentOption("PhonebookAddressMax", value) != S_OK) return 0;
  char* end = nullptr;
  const long number = std::strtol(value.c_str(), &end, 10);
  // Only values above 2000 are passed on: "2000" gives 0 and "2001" gives 2001. Text without a
  // leading number also gives 0.
  if (end == value.c_str() || number <= 2000 || number > INT32_MAX) return 0;
  return static_cast<std::int32_t>(number);
}

bool CPcFaxHandlerProxy::PrepareTextBuffer(std::vector<BYTE>& buffer, bool need_key) {
  buffer.assign(kFaxTextBufferSize, 0);
  const std::u16string key = GetFaxDataKey();
  if (key.empty()) return !need_key;
  // The last two bytes are kept free, so the UTF-16 key always ends in a zero unit: at most 25710
  // of the 25712 bytes are copied.
  const std::size_t bytes = std::min(key.size() * sizeof(WCHAR), kFaxTextBufferSize - sizeof(WCHAR));
  std::memcpy(buffer.data(), key.data(), bytes);
  return true;
}

// The library overwrites the UTF-16 key with narrow text, so the buffer is read back as char. Call
// it only after a result of 1; before that the buffer may still hold the key.
std::string CPcFaxHandlerProxy::TextOf(std::vector<BYTE>& buffer) {
  // The library's text counts up to a NUL, put at the last byte whatever it left.
  buffer.back() = 0;
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

int CPcFaxHandlerProxy::RunStartDocFax(HWND owner, std::string& text, bool& cancelled) {
  if (PrepareHelp() == 0) return 0;
  std::vector<BYTE> buffer;
  // The key is optional here, so the return value is always true and an empty key just leaves the
  // buffer zeroed.
  PrepareTextBuffer(buffer, false);
  if (!binding_->StartDocFax) return 0;
  const int result = binding_->StartDocFax(nullptr, owner, buffer.data(), GetFaxFlags());
  // A return of 0 alone does not mean that the user cancelled, because the early exits above
  // return 0 too; only this flag tells the two apart.
  if (result == 0) cancelled = true;
  if (result == 1) text = TextOf(buffer);
  return result;
}

int CPcFaxHandlerProxy::RunStartDocFaxEx(HWND owner, std::string& text, const PcFaxCoverSheetSink& sink,
                                         bool& cancelled) {
  if (PrepareHelp() == 0) return 0;
  std::vector<BYTE> answer(kFaxCoverSheetHeadSize, 0);
  std::vector<BYTE> buffer;
  if (!PrepareTextBuffer(buffer, true)) return 0;
  if (!binding_->StartDocFaxEx) return 0;
  const int result = binding_->StartDocFaxEx(nullptr, owner, buffer.data(), GetFaxFlagsWithPaper(),
                                             info_ ? info_->Printer() : nullptr, answer.data());
  if (result == 0) cancelled = true;
  if (result == 1) {
    // The sink must run before the free call, because the answer's text pointers lead into memory
    // of the library. It has to copy what it wants to keep.
    if (sink) sink(answer.data());
    if (binding_->FreeAllocatedMemory_Fax) binding_->FreeAllocatedMemory_Fax(answer.data());
    text = TextOf(buffer);
  }
  return result;
}

int CPcFaxHandlerProxy::RunStartDocFaxEx3(HWND owner, std::string& text, const PcFaxCoverSheetSink& sink,
                                          bool& cancelled, bool want_cover_sheet, bool form_account_prompt) {
  if (PrepareHelp() == 0) return 0;
  std::vector<BYTE> answer(want_cover_sheet ? kFaxCoverSheetHeadSize : 0, 0);
  // Without a cover sheet the vector is empty and the library gets null in place of the answer
  // block.
  void* answer_pointer = want_cover_sheet ? answer.data() : nullptr;
  std::vector<BYTE> buffer;
  if (!PrepareTextBuffer(buffer, true)) return 0;
  PcFaxEx3Parameters parameters{};
  parameters.form_account_prompt = form_account_prompt ? 1 : 0;
  // These copies are made after the last early return, so the three deletes at the end are reached
  // on every normal path. A missing keyword is passed as an empty text.
  parameters.sys_object_id = CopyWide(GlobalText(data_mgr_, "*SysObjectID:"));
  parameters.pcfax_ex_dll = CopyWide(GlobalText(data_mgr_, "*PcFaxExDLL:"));
  parameters.add_reso_dll = CopyWide(GlobalText(data_mgr_, "*AddResoDLL:"));
  parameters.layout_library = binding_->layout_library;
  int result = 0;
  if (binding_->StartDocFaxEx3) {
    result = binding_->StartDocFaxEx3(nullptr, owner, buffer.data(), GetFaxFlagsWithPaper(),
                                      info_ ? info_->Printer() : nullptr, answer_pointer, &parameters,
                                      GetPhonebookAddressMax());
    if (result == 0) cancelled = true;
    if (result == 1) {
      if (sink && answer_pointer) sink(answer_pointer);
      if (binding_->FreeAllocatedMemory_Fax) binding_->FreeAllocatedMemory_Fax(answer_pointer);
      text = TextOf(buffer);
    }
  }
  delete[] parameters.sys_object_id;
  delete[] parameters.pcfax_ex_dll;
  delete[] parameters.add_reso_dll;
  return result;
}

bool CPcFaxHandlerProxy::ShowPhonebook(HWND owner) {
  if (PrepareHelp() == 0) return false;
  const std::u16string key = GetFaxDataKey();
  if (key.empty()) return false;
  const DWORD flags = GetFaxFlagsWithPaper();
  // The entry point is chosen by the flag alone; if the chosen one is missing, the other is not
  // tried and the result is false.
  PfnUiPhonebook show = (flags & kFaxFlagDmp) ? binding_->uiPhonebookEx : binding_->uiPhonebook;
  if (!show) return false;
  show(owner, key.c_str(), flags);
  // True means that the phone book was called; the entry point returns nothing, so what the user
  // did there is not known.
  return true;
}

}  // namespace Qvpf
