/*
 * Loads one printer library for the whole process and keeps its module and one entry point. The
 * name comes from a string resource, is checked, joined to the folder and loaded by full path;
 * only a library that has the entry reaches the shared state, which the two getters read. One
 * mutex guards that state throughout. The getters load nothing, so LoadPrinterLibrary has to
 * succeed first, and a later call then returns at once.
 */
#include "common/printer_library.h"

#include <mutex>

#include "common/library_binder.h"
#include "common/process_objects.h"
#include "common/qvps_log.h"
#include "platform/kernel.h"
#include "platform/layer.h"

namespace Qvpf {
namespace {

// Counts characters with the closing null, so LoadStringW cuts a name after 255.
constexpr int kNameBuffer = 256;

struct PrinterLibraryState {
  HMODULE core_module = nullptr;
  std::u16string core_folder;
  CLibraryBinder library;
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

// The tests' reset frees the library.
plat::ResetRegistration g_reset("Qvpf.PrinterLibrary", plat::ResetRank::kLibraryHolders, [] {
  std::lock_guard<std::mutex> hold(StateMutex());
  State() = PrinterLibraryState{};
});

}  // namespace

bool IsPlainFileName(const std::u16string& name) {
  if (name.empty() || name == u"." || name.find(u"..") != std::u16string::npos) return false;
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

// A library already bound stays bound; the new values count at the next load that is not answered
// from the state.
void SetFrameworkCore(HMODULE module, const std::u16string& folder) {
  std::lock_guard<std::mutex> hold(StateMutex());
  State().core_module = module;
  State().core_folder = folder;
}

// Adds no separator, so the folder must end with a backslash: "C:\drv\" and "abc" give
// "C:\drv\abc.zrl".
std::u16string MakePrinterLibraryPath(const std::u16string& folder, const std::u16string& name) {
  return folder + name + u".zrl";
}

bool LoadPrinterLibrary() {
  std::lock_guard<std::mutex> hold(StateMutex());
  PrinterLibraryState& state = State();
  if (state.library && state.entry) return true;

  WCHAR buffer[kNameBuffer] = {};
  const int length = LoadStringW(state.core_module, 2, buffer, kNameBuffer);
  if (length <= 0) return false;
  const std::u16string name(buffer, static_cast<std::size_t>(length));
  if (!IsPlainFileName(name)) return false;
  std::u16string folder = state.core_folder.empty() ? GetModuleFolder() : state.core_folder;
  if (folder.empty()) return false;
  if (folder.back() != u'\\') folder += u'\\';
  const std::u16string path = MakePrinterLibraryPath(folder, name);

  state.library.Free();
  CLibraryBinder library;
  if (!library.Load(path.c_str())) {
    // Read before the log call, which could change the thread's last error.
    const DWORD error = GetLastError();
    WriteQvpsLog(kQvpsLogError, __FILE__, __LINE__, __func__, "Cannot load the Printer DLL [name = %S, err = %d].",
                 path.c_str(), static_cast<int>(error));
    return false;
  }
  FARPROC entry = library.Find("OupmFunction");
  // A library without its entry is of no use: it does not stay loaded.
  if (!entry) return false;
  state.library = std::move(library);
  state.entry = entry;
  return true;
}

HMODULE GetPrinterLibraryModule() {
  std::lock_guard<std::mutex> hold(StateMutex());
  return State().library;
}

FARPROC GetPrinterLibraryEntry() {
  std::lock_guard<std::mutex> hold(StateMutex());
  return State().entry;
}

}  // namespace Qvpf
