/*
 * Connects the driver's settings with the hidden-watermark library. ExchangeSettings and
 * CheckConflict open a library handle, let CheckFunctionIDs fill the records with the driver's
 * current values through the adapters, and pass those records to the library; GetNumOfOutputs
 * sends only the blocks its caller supplies. IsPrinterRegistered is what stores the driver name
 * that CreateLibraryHandle passes on, so it has to run first, directly or through
 * IsInteractionEnabled; until then that name is empty.
 */
#include "ddm/hvb_handler.h"

#include <cstdio>
#include <cstdlib>

#include "common/code_page_conversion.h"
#include "common/printer_info.h"
#include "common/resource_handler.h"
#include "ddm/ddm_adapters.h"
#include "ddm/ddm_adapters_paper.h"
#include "ddm/ddm_feature.h"
#include "ddm/setting_code_table.h"
#include "devmodel/device_description.h"
#include "devmodel/hvb_info.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/kernel.h"
#include "platform/spooler.h"

namespace Qvpf {

namespace {

constexpr UINT kHvbNumberString = 8308;
// The most records the library may ask for: its IDs are 16-bit setting
// codes, so a longer list only repeats them.  A larger count is refused
// rather than allocated (the library answers it, and fills that many).
constexpr int kHvbMaxIds = 65536;

std::string PrinterNameOf(HANDLE printer) {
  DWORD needed = 0;
  // The first call has no buffer and serves only to learn the size; the second fills a block of
  // that size. The name pointer in the result refers to that block, so the text is converted
  // before the block goes out of scope.
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> block(needed, 0);
  if (!GetPrinterW(printer, 4, block.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(block.data());
  return info->pPrinterName ? WideToAnsi(info->pPrinterName) : std::string();
}

// Releases a library handle when it goes out of scope.
struct HandleGuard {
  HVBHANDLE handle;
  ~HandleGuard() {
    if (handle) HvbLib_ReleaseHandle(handle);
  }
};

}  // namespace

CHvbHandler::CHvbHandler(HANDLE printer, IDeviceModelMgr* manager) : printer_(printer), manager_(manager) {}

CHvbHandler::~CHvbHandler() {
  catalogue_.reset();
  if (!adapters_.empty()) {
    id_map_.clear();
    adapters_.clear();
  }
  records_.clear();
}

bool CHvbHandler::IsInteractionEnabled() {
  std::string capability;
  // The comparison is exact: "true" or "TRUE" leaves the interaction off, as does any result other
  // than S_OK.
  if (!manager_ || manager_->GetGlobalAttributeString("*CapSupport_ENABLE_HVB_INTERACTION:", capability) != S_OK ||
      capability != "True") {
    return false;
  }
  // The installation test comes first, so the registration query is made only when the library is
  // there.
  return HvbLib_IsInstalled() != 0 && IsPrinterRegistered();
}

bool CHvbHandler::IsPrinterRegistered() {
  driver_name_ = WideToAnsi(GetPrinterDriverName(printer_));
  return HvbLib_IsPrinterRegistered(driver_name_.c_str());
}

HVBHANDLE CHvbHandler::CreateLibraryHandle() {
  printer_name_ = PrinterNameOf(printer_);
  if (printer_name_.empty() || !manager_) return nullptr;
  std::string pdl;
  manager_->GetOptionString("PDLKind", pdl);
  // Only two kinds have a library name: "PLW" gives "Strelix" and "PCL" gives "PCLXL". With any
  // other, such as "PS", no handle is made and the callers report their failure value.
  const char* pdl_name = pdl == "PLW" ? "Strelix" : pdl == "PCL" ? "PCLXL" : nullptr;
  if (!pdl_name) return nullptr;
  CDeviceDescription_PlugIn* description = manager_->GetDescription();
  if (!description) return nullptr;
  std::u16string folder;
  description->GetSourceFolder(folder);
  CResourceHandler resources(folder);
  std::u16string text;
  if (!resources.GetString(description, kHvbNumberString, text)) return nullptr;
  // Leading blanks and a sign are allowed; no digits read as 0.
  const int number = static_cast<int>(std::strtol(WideToUtf8(text).c_str(), nullptr, 10));
  return HvbLib_CreateHandle(printer_name_.c_str(), driver_name_.c_str(), pdl_name, number);
}

CDdmAdapter* CHvbHandler::FindAdapter(WORD id) const { return FindDdmAdapter(id_map_, id); }

void CHvbHandler::RegisterAdapter(std::unique_ptr<CDdmAdapter> adapter) {
  RegisterDdmAdapter(adapters_, id_map_, std::move(adapter));
}

void CHvbHandler::BuildAdapterSet() {
  if (!catalogue_) catalogue_ = std::make_unique<CDdmFeature>(manager_);
  // The set is built once per handler; later calls keep the adapters already registered.
  if (!adapters_.empty()) return;
  // The first adapter to list an ID keeps it, so these two must precede the catalogue adapter to
  // answer for their paper IDs even when the description maps them.
  RegisterAdapter(std::make_unique<CDdmAdpt_PaperSizeForHVB>(manager_));
  RegisterAdapter(std::make_unique<CDdmAdpt_OutputPaperSizeForHVB>(manager_));
  RegisterAdapter(std::make_unique<CDdmAdapter_SimpleMap>(manager_, catalogue_.get()));
  for (std::unique_ptr<CDdmAdapter>& adapter : MakeFixedAdapters(manager_, FixedAdapterUse::HiddenWatermark))
    RegisterAdapter(std::move(adapter));
}

bool CHvbHandler::CheckFunctionIDs(HVBHANDLE handle) {
  // Emptied first, so that a refused count leaves no records of an earlier call behind.
  records_.clear();
  const int count = HvbLib_GetNumOfIDs(handle);
  if (count > kHvbMaxIds) return false;
  if (count > 0) records_.assign(static_cast<std::size_t>(count), HvbDriverSetting{12, 0, 0, 0});
  // A zero answer is not treated as a failure: the records stay as they are, no adapter is asked
  // and the caller goes on.
  if (HvbLib_GetIDList(handle, Records()) == 0) return true;
  BuildAdapterSet();
  for (HvbDriverSetting& record : records_) {
    // The library identifies a setting by its code, the adapters by function ID. A code without an
    // ID gives 0, which registration never maps, so such a record is skipped and its value stays
    // as the library left it.
    const WORD id = SettingCodeToFunctionId(record.id);
    CDdmAdapter* adapter = FindAdapter(id);
    if (!adapter) continue;
    int value = 0;
    // The first failing read ends the loop: its record gets 0, the records after it are not filled
    // from the driver, and the result is still true.
    if (FAILED(adapter->GetInteger(nullptr, 0, id, &value))) {
      WCHAR line[260];
      std::u16string text = u"Fail to access iKRW Devmode from HVB. a_wFuncID = ";
      char digits[8];
      std::snprintf(digits, sizeof digits, "%04x\n", static_cast<unsigned>(id));
      text += Utf8ToWide(digits);
      // Cut to 259 characters to leave room for the terminating zero in the 260-character line.
      text.resize(std::min<std::size_t>(text.size(), 259));
      std::copy(text.begin(), text.end(), line);
      line[text.size()] = 0;
      OutputDebugStringW(line);
      record.value = 0;
      break;
    }
    record.value = value;
  }
  return true;
}

int CHvbHandler::ExchangeSettings(HWND parent) {
  // The guard releases the handle on every return path below, including the early ones.
  HandleGuard guard{CreateLibraryHandle()};
  if (!guard.handle || !CheckFunctionIDs(guard.handle)) return 2;
  if (HvbLib_SetDriverSettings(guard.handle, Records()) == 0) return 2;
  // The manager needs no null test here, because CreateLibraryHandle gives no handle without one.
  CHvbInfo* info = manager_->GetHvbInfo();
  if (!info) return 2;
  const std::vector<BYTE>& block = info->GetInfo();
  if (HvbLib_SetHvbSettings(guard.handle, block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()),
                            nullptr, 0) == 0) {
    return 2;
  }
  // A block larger than the stores can read back counts as one that cannot
  // be allocated.
  const int size = HvbLib_GetSizeOfSettings(guard.handle);
  // The sign is tested before the cast, which would turn -1 into 4294967295.
  if (size < 0 || static_cast<DWORD>(size) > kHvbInfoFileBlockLimit) return 2;
  std::vector<BYTE> buffer(static_cast<std::size_t>(size), 0);
  int state = 0;
  const int result = HvbLib_DisplayUI(guard.handle, parent, buffer.data(), static_cast<DWORD>(size), &state);
  // Only a confirmed dialog changes anything: the "Halvion" option follows the returned state, and
  // the whole buffer replaces the stored block. With any other result both stay as they were.
  if (result == 1) {
    manager_->SetOptionString("Halvion", state != 0 ? "On" : "Off");
    info->SetInfo(buffer);
  }
  return result;
}

int CHvbHandler::CheckConflict(HWND parent) {
  HandleGuard guard{CreateLibraryHandle()};
  if (!guard.handle || !CheckFunctionIDs(guard.handle)) return -1;
  CHvbInfo* info = manager_->GetHvbInfo();
  if (!info) return -1;
  const std::vector<BYTE>& block = info->GetInfo();
  // Tested only after the handle and the IDs were obtained, so without the library the answer is
  // -1 even when no block is stored.
  if (block.empty()) return 1;
  return HvbLib_CheckConflict(guard.handle, Records(), block.data(), static_cast<DWORD>(block.size()), parent);
}

bool CHvbHandler::GetNumOfOutputs(const std::vector<BYTE>& settings, const std::vector<BYTE>& job, int* outputs) {
  HandleGuard guard{CreateLibraryHandle()};
  if (!guard.handle) return false;
  if (HvbLib_SetHvbSettings(guard.handle, settings.empty() ? nullptr : settings.data(),
                            static_cast<DWORD>(settings.size()), job.empty() ? nullptr : job.data(),
                            static_cast<DWORD>(job.size())) == 0) {
    return false;
  }
  const int n = HvbLib_GetNumOfOutputs(guard.handle);
  // Only -1 means failure; a count of 0 is a valid answer. On failure the caller's variable is not
  // written.
  if (n == -1) return false;
  if (outputs) *outputs = n;
  return true;
}

}  // namespace Qvpf
