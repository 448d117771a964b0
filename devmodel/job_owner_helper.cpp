/*
 * Loads the job-owner library on demand and asks it for the job-owner or host-address text.
 * LoadJobOwnerHelperDll fills the binder's module and entry pointers; both text functions call it
 * before they test the one pointer they need, and FreeJobOwnerHelperDll clears it all again. The
 * state lives in the binder, so one load serves later calls on it.
 */
#include "devmodel/job_owner_helper.h"

#include "common/code_page_conversion.h"
#include "common/printer_library.h"
#include "common/process_objects.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {
namespace {

constexpr WORD kJobOwnerCode = 5;
constexpr WORD kJobOwnerKind = 1;

}  // namespace

JobOwnerHelperBinder::~JobOwnerHelperBinder() { FreeJobOwnerHelperDll(*this); }

bool LoadJobOwnerHelperDll(JobOwnerHelperBinder& binder) {
  // A held module counts as loaded even if an entry was not found, so callers still test their own
  // pointer for null.
  if (binder.module) return true;
  if (!binder.manager) return false;
  std::string value;
  if (FAILED(binder.manager->GetGlobalAttributeString("*DHDLL:", value))) return false;
  const std::u16string name = Utf8ToWide(value);
  if (!IsPlainFileName(name)) return false;
  const std::u16string own = GetModulePath();
  const auto slash = own.rfind(u'\\');
  if (slash == std::u16string::npos) return false;
  // For C:\drv\plug.dll the last backslash is at 6, so the first 7 characters, C:\drv\, go before
  // the name.
  const std::u16string path = own.substr(0, slash + 1) + name;
  if (path.size() >= MAX_PATH) return false;
  CLibraryBinder& module = binder.module;
  // With a full path, this flag has Windows search the library's own folder for its dependencies,
  // in place of the program's folder.
  if (!module.LoadEx(path.c_str(), LOAD_WITH_ALTERED_SEARCH_PATH)) return false;
  binder.is_valid = module.Find<DHIsValidJobOwnerStringCodeAndLengthWFn>("DHIsValidJobOwnerStringCodeAndLengthW");
  binder.from_input = module.Find<DHGetVJCLStringOfJobOwnerFromInputWFn>("DHGetVJCLStringOfJobOwnerFromInputW");
  binder.from_user_host_name =
      module.Find<DHGetVJCLStringOfJobOwnerStringFromUserHostNameFn>("DHGetVJCLStringOfJobOwnerStringFromUserHostName");
  binder.host_address = module.Find<DHGetVJCLStringOfHostAddressFn>("DHGetVJCLStringOfHostAddress");
  binder.nup = module.Find<DHGetVJCLStringOfNupFn>("DHGetVJCLStringOfNup");
  return true;
}

void FreeJobOwnerHelperDll(JobOwnerHelperBinder& binder) {
  binder.module.Free();
  // The entries point into the module just freed, so none may outlive it.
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
  // The user option is read only when the admin one cannot be read; an admin value that is neither
  // mode ends in false below.
  if (FAILED(binder.manager->GetOptionString("SpecifyJobOwnerName_Admin", mode)) &&
      FAILED(binder.manager->GetOptionString("SpecifyJobOwnerName_User", mode)))
    return false;
  // The library gets the address of this copy and may change it, so size still bounds the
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
