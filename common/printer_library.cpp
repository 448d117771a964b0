#include "common/printer_library.h"

#include <mutex>

#include "common/process_objects.h"
#include "common/qvps_log.h"
#include "platform/kernel.h"
#include "platform/layer.h"

namespace Qvpf {
namespace {

constexpr int kNameBuffer = 256;

struct PrinterLibraryState {
  HMODULE core_module = nullptr;
  std::u16string core_folder;
  HMODULE module = nullptr;
  FARPROC entry = nullptr;
};

std::mutex& StateMutex() {
  static std::mutex mutex;
  return mutex;
}

PrinterLibraryState& State() {
  static PrinterLibraryState state;
  return state;
}

plat::ResetRegistration g_reset("Qvpf.PrinterLibrary", plat::ResetRank::kLibraryHolders, [] {
  std::lock_guard<std::mutex> hold(StateMutex());
  if (State().module) FreeLibrary(State().module);
  State() = PrinterLibraryState{};
});

}  // namespace

bool IsPlainFileName(const std::u16string& name) {
  if (name.empty() || name == u"." || name.find(u"..") != std::u16string::npos) return false;
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

void SetFrameworkCore(HMODULE module, const std::u16string& folder) {
  std::lock_guard<std::mutex> hold(StateMutex());
  State().core_module = module;
  State().core_folder = folder;
}

std::u16string MakePrinterLibraryPath(const std::u16string& folder, const std::u16string& name) {
  return folder + name + u".zrl";
}

bool LoadPrinterLibrary() {
  std::lock_guard<std::mutex> hold(StateMutex());
  PrinterLibraryState& state = State();
  if (state.module && state.entry) return true;

  WCHAR buffer[kNameBuffer] = {};
  const int length = LoadStringW(state.core_module, 2, buffer, kNameBuffer);
  if (length <= 0) return false;
  const std::u16string name(buffer, static_cast<std::size_t>(length));
  if (!IsPlainFileName(name)) return false;
  std::u16string folder = state.core_folder.empty() ? GetModuleFolder() : state.core_folder;
  if (folder.empty()) return false;
  if (folder.back() != u'\\') folder += u'\\';
  const std::u16string path = MakePrinterLibraryPath(folder, name);

  if (state.module) {
    FreeLibrary(state.module);
    state.module = nullptr;
  }
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    const DWORD error = GetLastError();
    WriteQvpsLog(kQvpsLogError, __FILE__, __LINE__, __func__, "Cannot load the Printer DLL [name = %S, err = %d].",
                 path.c_str(), static_cast<int>(error));
    return false;
  }
  FARPROC entry = GetProcAddress(module, "OupmFunction");
  if (!entry) {
    // A library without its entry is of no use: it does not stay loaded.
    FreeLibrary(module);
    return false;
  }
  state.module = module;
  state.entry = entry;
  return true;
}

HMODULE GetPrinterLibraryModule() {
  std::lock_guard<std::mutex> hold(StateMutex());
  return State().module;
}

FARPROC GetPrinterLibraryEntry() {
  std::lock_guard<std::mutex> hold(StateMutex());
  return State().entry;
}

}  // namespace Qvpf
