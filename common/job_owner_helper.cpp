/*
 * Loads a helper library, named by the manager's "*DHDLL:" attribute, from the module's own folder
 * and lets it write VJCL text into the caller's buffer. Loading happens on first need, and the
 * binder then keeps the module and its entries until FreeJobOwnerHelperDll or its destructor. An
 * entry the library lacks stays null without failing the load, so each caller tests the one it
 * uses.
 */
#include "common/job_owner_helper.h"

#include "common/code_page_conversion.h"
#include "common/printer_library.h"
#include "common/process_objects.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {
namespace {

constexpr WORD kJobOwnerCode = 5;
constexpr WORD kJobOwnerKind = 1;

template <class Fn>
Fn Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace

JobOwnerHelperBinder::~JobOwnerHelperBinder() { FreeJobOwnerHelperDll(*this); }

bool LoadJobOwnerHelperDll(JobOwnerHelperBinder& binder) {
  // Only success is remembered; after a failure the next call tries again from the start.
  if (binder.module) return true;
  if (!binder.manager) return false;
  std::string value;
  if (FAILED(binder.manager->GetGlobalAttributeString("*DHDLL:", value))) return false;
  const std::u16string name = Utf8ToWide(value);
  if (!IsPlainFileName(name)) return false;
  const std::u16string own = GetModulePath();
  const auto slash = own.rfind(u'\\');
  if (slash == std::u16string::npos) return false;
  // The slash is kept: "C:\drv\own.dll" and "help.dll" give "C:\drv\help.dll".
  const std::u16string path = own.substr(0, slash + 1) + name;
  if (path.size() >= MAX_PATH) return false;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return false;
  binder.module = module;
  binder.is_valid = Bind<DHIsValidJobOwnerStringCodeAndLengthWFn>(module, "DHIsValidJobOwnerStringCodeAndLengthW");
  binder.from_input = Bind<DHGetVJCLStringOfJobOwnerFromInputWFn>(module, "DHGetVJCLStringOfJobOwnerFromInputW");
  binder.from_user_host_name = Bind<DHGetVJCLStringOfJobOwnerStringFromUserHostNameFn>(
      module, "DHGetVJCLStringOfJobOwnerStringFromUserHostName");
  binder.host_address = Bind<DHGetVJCLStringOfHostAddressFn>(module, "DHGetVJCLStringOfHostAddress");
  binder.nup = Bind<DHGetVJCLStringOfNupFn>(module, "DHGetVJCLStringOfNup");
  return true;
}

void FreeJobOwnerHelperDll(JobOwnerHelperBinder& binder) {
  if (binder.module) FreeLibrary(binder.module);
  // Clearing the module and entries makes a second call harmless and lets a later load start
  // afresh.
  binder.module = nullptr;
  binder.is_valid = nullptr;
  binder.from_input = nullptr;
  binder.from_user_host_name = nullptr;
  binder.host_address = nullptr;
  binder.nup = nullptr;
}

bool GetJobOwnerVjclString(JobOwnerHelperBinder& binder, char* buffer, WORD size) {
  if (!buffer || size == 0) return false;
  buffer[0] = '\0';
  if (!binder.manager) return false;
  std::string mode;
  // The user's option is read only when the administrator's cannot be.
  if (FAILED(binder.manager->GetOptionString("SpecifyJobOwnerName_Admin", mode)) &&
      FAILED(binder.manager->GetOptionString("SpecifyJobOwnerName_User", mode)))
    return false;
  // The library gets a pointer to this copy, so `size` still marks the buffer's true end for the
  // terminator below.
  WORD capacity = size;
  WORD extra = 0;
  int result = 0;
  if (mode == "LoginName") {
    if (!LoadJobOwnerHelperDll(binder) || !binder.from_user_host_name) return false;
    result = binder.from_user_host_name(kJobOwnerCode, kJobOwnerKind, nullptr, buffer, &capacity, &extra);
  } else if (mode == "EnterName") {
    std::u16string name;
    if (FAILED(binder.manager->GetOptionW("JobOwnerName_User", name))) return false;
    if (!LoadJobOwnerHelperDll(binder) || !binder.from_input) return false;
    result = binder.from_input(kJobOwnerCode, name.c_str(), kJobOwnerKind, nullptr, buffer, &capacity, &extra);
  } else {
    return false;
  }
  // Zero counts as failure, and anything already written is blanked.
  if (result == 0) {
    buffer[0] = '\0';
    return false;
  }
  buffer[size - 1] = '\0';  // whatever the library wrote, the text ends in the buffer
  return true;
}

int GetVjclStringOfHostAddress(JobOwnerHelperBinder& binder, char* buffer, WORD* size, WORD* extra) {
  if (!LoadJobOwnerHelperDll(binder) || !binder.host_address) return 0;
  return binder.host_address(buffer, size, extra);
}

}  // namespace Qvpf
