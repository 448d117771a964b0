// The platform layer's own API: what tests and the command-line host use to
// set up and inspect the stand-ins.  The Windows calls themselves are declared
// in the per-area headers (kernel.h, codepage.h, ...).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/wintypes.h"

namespace plat {

// When a reset runs: ResetAll() runs the resets in ascending rank, and those
// of one rank in the order they registered.  The plug-in module's unload goes
// first, while every stand-in it uses (the log, libraries, handles) is still
// as the test left it.
enum class ResetRank : int {
  // Plug-in objects still alive at the end of a test (document-event
  // handlers), while the module they belong to is loaded.
  kPlugInObjects = 0,
  // The plug-in module's unload (all it made on first use), then the debug
  // log that the unload may still write to.
  kModuleUnload = 1,
  kDebugLog = 2,
  // The stand-ins' own state: the system profile, paths and the drive
  // folder, the clock, the registry.
  kSystemProfile = 5,
  kPaths = 10,
  kClock = 15,
  kRegistry = 20,
  // GDI's objects, contexts and printer jobs (which hold spooler handles),
  // before the spooler.
  kGraphics = 25,
  // Open sockets, before the Windows Sockets state that counts them.
  kSockets = 29,
  // Spooler, environment, shell folders, the host model, Windows Sockets.
  kSystemServices = 30,
  // Message boxes, COM classes and servers, GUID sources.
  kUserAndCom = 40,
  // Objects that hold outside libraries or their logs (the framework's
  // library binders, the QVPS log), before the caches and the loader.
  kLibraryHolders = 44,
  // Caches and managers made on first use (attribute cache, resource
  // libraries, the network manager), then the forms that use them.
  kCaches = 45,
  kForms = 46,
  // The library loader; the management library's log and codecs.
  kLibraries = 50,
  // Kernel handles, then the named objects behind them.
  kHandles = 90,
  kSync = 91,
  // The loaded device descriptions.
  kDescriptions = 200,
  // Answers read once from the system and kept for the process (OS
  // generation, UI language, the PostScript flag, the accounting probe).
  kCachedAnswers = 1000,
};

// Every stand-in and framework object that keeps process-wide state
// registers a reset with a rank; ResetAll() runs them (the test main calls it
// before every test).
//
// `owner` is the object that registers (a ResetRegistration, a framework
// singleton): a registration is its name and its owner.  A plug-in module
// links its own copy of the framework, so its objects register the same names
// as the process's own copies, with other owners; every copy keeps its reset
// and each one runs.  Registering a name again with the same owner replaces
// the earlier function.
void RegisterReset(const std::string& name, ResetRank rank, std::function<void()> reset, const void* owner = nullptr);
// Removes the registration of `name` by `owner` (the owner is destroyed: its
// module is unloaded, the process ends); false when there is none.  A
// ResetAll under way skips it from then on.
bool UnregisterReset(const std::string& name, const void* owner);
void ResetAll();

// Registers a reset at static-initialisation time, and removes it when the
// object goes (a module unloaded):
//   static plat::ResetRegistration reg("registry", plat::ResetRank::kRegistry, [] { ... });
class ResetRegistration {
 public:
  ResetRegistration(std::string name, ResetRank rank, std::function<void()> reset) : name_(std::move(name)) {
    RegisterReset(name_, rank, std::move(reset), this);
  }
  ~ResetRegistration() { UnregisterReset(name_, this); }
  ResetRegistration(const ResetRegistration&) = delete;
  ResetRegistration& operator=(const ResetRegistration&) = delete;

 private:
  std::string name_;
};

// UTF-8 <-> UTF-16 for the layer's own use (file names, test set-up).  Bad
// sequences become U+FFFD; these never fail.  Code-page conversions that the
// Windows API exposes are in codepage.h.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// Length of a NUL-terminated UTF-16 text (0 for null).
std::size_t WideLength(const WCHAR* text);

// ASCII-only case folding, as the registry and the file system use for names.
char16_t FoldAscii(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace plat
