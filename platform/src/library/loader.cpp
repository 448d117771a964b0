// The module table: LoadLibrary, FreeLibrary, GetProcAddress, module handles
// and names, and the resource calls over each module's resources.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "ansi.h"
#include "library_internal.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"

#ifndef QV_SYSTEM_MODULE_DIR
#define QV_SYSTEM_MODULE_DIR ""
#endif

namespace plat {
namespace {

using DllMainProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// One resource in one language. An HRSRC is the address of one of these, so Module holds them by
// unique_ptr: the vector may grow without moving an object a caller already has a handle to.
struct Resource {
  ResourceId type;
  ResourceId name;
  LANGID language;
  std::vector<std::uint8_t> data;
};

// One entry of the module table, and the target of an HMODULE, which is simply this object's
// address. The same type serves code libraries, resource-only files, data-file loads, the
// executable and objects the process linked itself; dl, image and foreign tell them apart.
struct Module {
  std::string posix_path;  // the file as found (mapped, exact case)
  std::string key;         // its real path: one module per file
  std::u16string windows_path;
  std::u16string base_name;  // file name, for bare-name matching
  void* dl = nullptr;        // dlopen handle when the code is loaded
  // Identifies the shared object behind dl. Symbols and addresses are traced to their link_map and
  // compared with this one, because dlsym by itself does not say which object answered.
  link_map* map = nullptr;
  bool image = true;      // false for data-file loads
  bool attached = false;  // DllMain(PROCESS_ATTACH) has run
  bool foreign = false;   // linked by the process, not loaded here
  bool pinned = false;    // GET_MODULE_HANDLE_EX_FLAG_PIN: FreeLibrary never unloads it
  // Owners counted by LoadLibrary and FreeLibrary. The executable and foreign modules start at 1
  // for the process itself and are not counted below that.
  int refs = 0;
  std::optional<ResourceFile> resources;
  std::vector<std::unique_ptr<Resource>> entries;
  // String table: id -> (language, text) from "strings" and RT_STRING blocks.
  std::map<UINT, std::vector<std::pair<LANGID, std::u16string>>> strings;
};

// All state of the loader, guarded by one mutex. The mutex is recursive because DllMain runs while
// it is held and may call LoadLibrary, GetProcAddress or FreeLibrary on the same thread.
struct LoaderState {
  std::recursive_mutex mutex;
  std::vector<std::unique_ptr<Module>> modules;  // load order
  // Held by value, outside the modules vector, so the unload loops never meet it. Reach it through
  // Exe(), which fills it in on first use and after a reset.
  Module exe;                                    // never unloaded; its handle is stable
  bool exe_ready = false;
  std::string system_module_folder;  // override; empty: default
  std::u16string exe_name_override;
  std::optional<ResourceFile> exe_resources_override;
  std::set<std::u16string> hidden_libraries;                        // upper-case base names
  std::set<std::pair<std::u16string, std::string>> hidden_exports;  // (upper-case base name, symbol)
};

LoaderState& State() {
  static LoaderState* state = new LoaderState;  // outlives static destructors of loaded code
  return *state;
}

HMODULE HandleOf(Module* m) { return reinterpret_cast<HMODULE>(m); }

// The hidden sets are keyed by this folded form, so both the code that inserts and the code that
// looks up must pass names through here. Only ASCII letters are folded.
std::u16string UpperName(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = FoldAscii(c);
  return out;
}

// A drive colon in second place counts as a path too, so "C:foo.dll" is mapped as a path and not
// searched for as a bare name.
bool IsPathName(std::u16string_view name) {
  return name.find_first_of(u"\\/") != std::u16string_view::npos || (name.size() >= 2 && name[1] == u':');
}

// Windows' extension rule: no extension gets ".dll"; a trailing "." is dropped.
std::u16string WithDefaultExtension(std::u16string_view name) {
  // The search for a dot starts after the last separator, so a dot in a folder name does not
  // count: "C:\a.b\foo" becomes "C:\a.b\foo.dll", while "foo." becomes "foo" and "foo.drv" stays
  // as it is.
  std::u16string out(name);
  std::size_t file = out.find_last_of(u"\\/");
  file = file == std::u16string::npos ? 0 : file + 1;
  if (!out.empty() && out.back() == u'.') {
    out.pop_back();
    return out;
  }
  if (out.find(u'.', file) == std::u16string::npos) out += u".dll";
  return out;
}

std::u16string FileNamePart(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

bool IsRegularFile(const std::string& posix) {
  struct stat st;
  return ::stat(posix.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Resolves symbolic links and relative parts so that two spellings of one file give one key. When
// realpath fails the input comes back unchanged, so the key is then only as unique as its
// spelling. Hard links keep separate keys.
std::string RealPath(const std::string& posix) {
  char buf[PATH_MAX];
  if (::realpath(posix.c_str(), buf)) return buf;
  return posix;
}

// A file of a folder, matched without regard to ASCII case; empty if none.
std::string FindInFolder(const std::string& folder, const std::string& file) {
  if (folder.empty()) return {};
  std::string exact = folder + "/" + file;
  // Trying the exact spelling first saves the directory scan in the common case, and settles which
  // file wins when a folder holds several names that differ only in case.
  if (IsRegularFile(exact)) return exact;
  std::string found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (EqualsNoCase(std::string_view(e->d_name), std::string_view(file))) {
        std::string candidate = folder + "/" + e->d_name;
        // A folder or device of the same name is passed over and the scan goes on. stat follows
        // symbolic links, so a link to a regular file is accepted.
        if (IsRegularFile(candidate)) {
          found = candidate;
          break;
        }
      }
    }
    ::closedir(dir);
  }
  return found;
}

std::string DefaultSystemModuleFolder() {
  // The environment is read on each call, not cached, and a variable that is set but empty counts
  // as unset, leaving the value fixed at build time.
  if (const char* env = std::getenv("QV_SYSTEM_MODULE_DIR"); env && *env) return env;
  return QV_SYSTEM_MODULE_DIR;
}

// The caller must hold s.mutex, as with the other helpers here that take a LoaderState.
std::string SystemModuleFolderLocked(LoaderState& s) {
  return s.system_module_folder.empty() ? DefaultSystemModuleFolder() : s.system_module_folder;
}

std::string ExecutablePosixPath() {
  char buf[PATH_MAX];
  // readlink writes no terminating NUL, so one byte of the buffer is kept back for the one added
  // below.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return buf;
}

// ---------------------------------------------------------------------------
// Resources of a module
// ---------------------------------------------------------------------------
void BuildResources(Module& m, ResourceFile file) {
  // Old entries are destroyed here, so an HRSRC or a string pointer handed out for this module
  // before a rebuild is no longer valid.
  m.entries.clear();
  m.strings.clear();
  std::set<std::pair<WORD, LANGID>> explicit_blocks;
  for (const auto& e : file.Resources()) {
    m.entries.push_back(std::make_unique<Resource>(Resource{e.type, e.name, e.language, e.data}));
    if (!(e.type.IsNumber() && e.type.Number() == 6 && e.name.IsNumber() && e.name.Number() > 0)) continue;
    // An RT_STRING block given as data: sixteen counted UTF-16 strings.
    explicit_blocks.insert({e.name.Number(), e.language});
    std::size_t pos = 0;
    // Each string is a 16-bit little-endian count of UTF-16 units followed by the units. A block
    // that ends early keeps the strings read so far: the bounds are checked before the count is
    // read and again before the text. Slot i of block b is string id (b - 1) * 16 + i, so slot 1
    // of block 2 is id 17.
    for (UINT i = 0; i < 16 && pos + 2 <= e.data.size(); ++i) {
      std::size_t len = e.data[pos] | (static_cast<std::size_t>(e.data[pos + 1]) << 8);
      pos += 2;
      if (pos + len * 2 > e.data.size()) break;
      std::u16string text;
      for (std::size_t k = 0; k < len; ++k)
        text += static_cast<char16_t>(e.data[pos + 2 * k] | (e.data[pos + 2 * k + 1] << 8));
      pos += len * 2;
      if (!text.empty()) m.strings[(e.name.Number() - 1u) * 16u + i].push_back({e.language, std::move(text)});
    }
  }
  // The "strings" table, and the RT_STRING blocks it makes.
  std::map<WORD, std::vector<std::uint8_t>> blocks;
  for (const auto& [id, text] : file.Strings()) {
    WORD block = static_cast<WORD>(id / 16 + 1);
    // A block given as raw data in the file's own language wins over the "strings" table as a
    // whole: ids of that block are skipped here, so the string map and the raw RT_STRING entry
    // cannot disagree.
    if (explicit_blocks.count({block, file.Language()})) continue;
    if (!text.empty()) m.strings[id].push_back({file.Language(), text});
    auto& data = blocks[block];
    if (data.empty()) data.assign(32, 0);  // sixteen empty strings
  }
  // Encodes each block again from the string table, so that FindResource on type 6 finds the same
  // texts as LoadString. An id without a text becomes a count of zero, two bytes, so later slots
  // keep their places.
  for (auto& [block, data] : blocks) {
    std::vector<std::uint8_t> out;
    for (UINT i = 0; i < 16; ++i) {
      UINT id = (block - 1u) * 16u + i;
      auto it = file.Strings().find(id);
      std::u16string text = it == file.Strings().end() ? std::u16string() : it->second;
      // The count in front of a string has only 16 bits, so longer text is cut in the encoded
      // block. The copy in m.strings, used by LoadString, keeps its full length.
      if (text.size() > 0xFFFF) text.resize(0xFFFF);
      out.push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
      out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
      for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
      }
    }
    m.entries.push_back(std::make_unique<Resource>(Resource{ResourceId(6), ResourceId(block), file.Language(), out}));
  }
  // This must stay last: the loops above still read the strings and the language from file.
  m.resources = std::move(file);
}

// The sidecar "<file>.res.json" of a code library.  Missing is fine; a broken
// one fails the load.
bool LoadSidecar(Module& m) {
  // Splits the path into a folder to scan and a file name: "/lib/Foo.so" gives "/lib" and
  // "Foo.so.res.json". Without a slash the folder is ".", and a file directly under the root
  // leaves an empty folder that is replaced by "/", since FindInFolder finds nothing in an empty
  // one.
  std::size_t slash = m.posix_path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : m.posix_path.substr(0, slash);
  std::string name = (slash == std::string::npos ? m.posix_path : m.posix_path.substr(slash + 1)) + ".res.json";
  std::string sidecar = FindInFolder(folder.empty() ? "/" : folder, name);
  // m.resources stays empty in this case, which the resource calls later report as
  // ERROR_RESOURCE_DATA_NOT_FOUND.
  if (sidecar.empty()) return true;
  auto file = ResourceFile::ReadFrom(sidecar);
  if (!file) return false;
  BuildResources(m, std::move(*file));
  return true;
}

// Returns the executable's entry, building it when exe_ready is false. SetExecutableResources and
// the library reset clear that flag to have the resources built again; the object itself is
// reused, so its handle does not change.
Module& Exe(LoaderState& s) {
  if (!s.exe_ready) {
    s.exe_ready = true;
    s.exe.posix_path = ExecutablePosixPath();
    s.exe.key = RealPath(s.exe.posix_path);
    s.exe.base_name = FileNamePart(ToUtf16(s.exe.posix_path));
    s.exe.refs = 1;
    s.exe.attached = true;
    s.exe.foreign = true;
    // The handle outlives a rebuild, so the program is opened only once however often exe_ready is
    // cleared.
    if (!s.exe.dl) {
      s.exe.dl = ::dlopen(nullptr, RTLD_NOW);
      if (s.exe.dl) ::dlinfo(s.exe.dl, RTLD_DI_LINKMAP, &s.exe.map);
    }
    s.exe.resources.reset();
    s.exe.entries.clear();
    s.exe.strings.clear();
    if (s.exe_resources_override)
      BuildResources(s.exe, *s.exe_resources_override);
    else
      LoadSidecar(s.exe);
  }
  // Worked out on every call, outside the block above, so that a name set by SetExecutableFileName
  // takes effect without rebuilding the resources.
  s.exe.windows_path = s.exe_name_override.empty() ? UnmapPath(s.exe.posix_path) : s.exe_name_override;
  return s.exe;
}

// The module of a handle; NULL is the executable when null_is_exe.
Module* FindModule(LoaderState& s, HMODULE h, bool null_is_exe = true) {
  if (!h) return null_is_exe ? &Exe(s) : nullptr;
  if (h == HandleOf(&s.exe)) return &Exe(s);
  for (auto& m : s.modules)
    if (HandleOf(m.get()) == h) return m.get();
  return nullptr;
}

// Windows system libraries whose calls the platform library itself carries:
// loading one of them by name gives a module over the platform library, so
// that GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryExA")
// finds the layer's own call.
constexpr const char16_t* kPlatformLibraries[] = {
    u"kernel32.dll", u"kernelbase.dll", u"ntdll.dll",   u"user32.dll",  u"gdi32.dll",    u"advapi32.dll", u"ole32.dll",
    u"oleaut32.dll", u"rpcrt4.dll",     u"shell32.dll", u"shlwapi.dll", u"winspool.drv", u"version.dll",
    u"comctl32.dll", u"comdlg32.dll",   u"hhctrl.ocx",
};

// Exports of those libraries that callers take by ordinal.
struct PlatformOrdinal {
  const char16_t* library;
  WORD ordinal;
  const char* name;
};
constexpr PlatformOrdinal kPlatformOrdinals[] = {
    {u"hhctrl.ocx", 15, "HtmlHelpW"},
    {u"shlwapi.dll", 191, "SHMessageBoxCheckW"},
};

// Gives nullptr for an ordinal that is not listed, and GetProcAddress then fails with
// ERROR_PROC_NOT_FOUND.
const char* OrdinalName(std::u16string_view library, WORD ordinal) {
  for (const auto& o : kPlatformOrdinals)
    if (o.ordinal == ordinal && EqualsNoCase(library, std::u16string_view(o.library))) return o.name;
  return nullptr;
}

// Finds or enters the module that stands for one Windows system library, or returns nullptr when
// the base name is not in the list. The reference count is left to the caller: a new entry starts
// at 1 for the process, and Load adds one, so the first LoadLibrary leaves it at 2.
Module* PlatformLibrary(LoaderState& s, std::u16string_view base) {
  const char16_t* canonical = nullptr;
  for (const char16_t* name : kPlatformLibraries)
    if (EqualsNoCase(base, std::u16string_view(name))) canonical = name;
  if (!canonical) return nullptr;
  for (auto& m : s.modules)
    if (m->foreign && m->image && EqualsNoCase(m->base_name, std::u16string_view(canonical))) return m.get();
  void* self;
  // The address of one of the layer's own functions leads dladdr1 to the shared object that
  // contains this code. memcpy turns the function pointer into the void* that dladdr1 takes.
  auto own = &LoadLibraryW;
  std::memcpy(&self, &own, sizeof self);
  Dl_info info;
  link_map* map = nullptr;
  if (!::dladdr1(self, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map || !map->l_name) return nullptr;
  auto entry = std::make_unique<Module>();
  entry->posix_path = map->l_name;
  // A real path never starts with "system:", so this key cannot match a file. It also keeps
  // kernel32.dll and user32.dll apart as two modules although both share one link_map.
  entry->key = "system:" + ToUtf8(canonical);  // not the platform library's own file entry
  entry->windows_path = SystemFolder() + u"\\" + canonical;
  entry->base_name = canonical;
  // RTLD_NOLOAD loads nothing: it gives a handle to the object already in the process and raises
  // the dynamic linker's count, which the dlclose in Unload balances.
  entry->dl = ::dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
  entry->map = map;
  entry->attached = true;
  entry->foreign = true;
  entry->refs = 1;
  Module* raw = entry.get();
  s.modules.push_back(std::move(entry));
  return raw;
}

// Index of the best language: asked is 0 for the default order (UI language,
// its primary language, neutral, U.S. English, the first).
int BestLanguage(const std::vector<LANGID>& langs, LANGID asked) {
  if (langs.empty()) return -1;
  auto find = [&](auto pred) -> int {
    for (std::size_t i = 0; i < langs.size(); ++i)
      if (pred(langs[i])) return static_cast<int>(i);
    return -1;
  };
  LANGID want = asked ? asked : GetSystemProfile().ui_language;
  int i = find([&](LANGID l) { return l == want; });
  if (i < 0) i = find([&](LANGID l) { return PRIMARYLANGID(l) == PRIMARYLANGID(want) && PRIMARYLANGID(l) != 0; });
  if (i < 0) i = find([&](LANGID l) { return PRIMARYLANGID(l) == LANG_NEUTRAL; });
  // A language asked for by name stops after the neutral step; falling back to U.S. English or to
  // the first entry is only for the default order.
  if (asked) return i;
  if (i < 0) i = find([&](LANGID l) { return l == 0x0409; });
  if (i < 0) i = 0;
  return i;
}

// Narrows by type, then name, then language, and sets a different last error at the step that
// fails, so callers can tell a missing type from a missing name or language.
Resource* FindResourceIn(Module& m, const ResourceId& type, const ResourceId& name, LANGID lang) {
  if (!m.resources) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  bool type_seen = false;
  std::vector<Resource*> candidates;
  for (auto& e : m.entries) {
    if (!(e->type == type)) continue;
    type_seen = true;
    if (e->name == name) candidates.push_back(e.get());
  }
  if (!type_seen) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (candidates.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Built in the same order as candidates, so the index BestLanguage returns selects from both.
  std::vector<LANGID> langs;
  for (auto* c : candidates) langs.push_back(c->language);
  int best = BestLanguage(langs, lang);
  if (best < 0) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  return candidates[static_cast<std::size_t>(best)];
}

// Checks that a handle is a live resource by searching every module for its address, the
// executable first. Nothing is read through h itself, so a handle from an unloaded module is not
// followed. owner is written only on success.
Resource* ResourceOf(LoaderState& s, HRSRC h, Module** owner = nullptr) {
  if (!h) return nullptr;
  auto check = [&](Module& m) -> Resource* {
    for (auto& e : m.entries)
      if (reinterpret_cast<HRSRC>(e.get()) == h) {
        if (owner) *owner = &m;
        return e.get();
      }
    return nullptr;
  };
  if (Resource* r = check(Exe(s))) return r;
  for (auto& m : s.modules)
    if (Resource* r = check(*m)) return r;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Loading and unloading
// ---------------------------------------------------------------------------
DllMainProc FindDllMain(Module& m) {
  if (!m.dl) return nullptr;
  void* sym = ::dlsym(m.dl, "DllMain");
  if (!sym) return nullptr;
  Dl_info info;
  link_map* map = nullptr;
  // dlsym also searches the module's dependencies. Without this comparison a library that has no
  // DllMain would run one belonging to a library it links to.
  if (!::dladdr1(sym, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || map != m.map) return nullptr;
  DllMainProc proc;
  std::memcpy(&proc, &sym, sizeof(proc));
  return proc;
}

void Unload(LoaderState& s, Module* m) {
  // The detach call comes first, while the module is still in the table and its code still mapped,
  // so DllMain can use its own handle. Foreign modules are marked attached without DllMain having
  // been called here, so they get no detach call either.
  if (m->attached && !m->foreign) {
    if (DllMainProc main = FindDllMain(*m)) main(HandleOf(m), DLL_PROCESS_DETACH, nullptr);
  }
  m->attached = false;
  // Copied out because erasing the table entry frees m. Closing last means that library
  // destructors run by dlclose no longer find the module in the table.
  void* dl = m->dl;
  auto it = std::find_if(s.modules.begin(), s.modules.end(), [&](const auto& p) { return p.get() == m; });
  if (it != s.modules.end()) s.modules.erase(it);  // frees m
  if (dl) ::dlclose(dl);
}

// Runs DllMain(PROCESS_ATTACH) once for a module whose code is loaded.
bool Attach(Module& m) {
  if (m.attached || !m.dl) return true;
  // Set before the call, so that a DllMain which loads its own library again does not enter itself
  // a second time. A refusal clears it, which also keeps Unload from sending a detach for an
  // attach that failed.
  m.attached = true;
  if (DllMainProc main = FindDllMain(m)) {
    if (!main(HandleOf(&m), DLL_PROCESS_ATTACH, nullptr)) {
      m.attached = false;
      return false;
    }
  }
  return true;
}

enum class FileKind { kMissing, kElf, kResources, kOther };

// Decides by content, not by extension. An empty file or one with nothing but blanks is kOther,
// which Load reports as ERROR_BAD_EXE_FORMAT.
FileKind KindOf(const std::string& posix) {
  std::ifstream in(posix, std::ios::binary);
  if (!in) return FileKind::kMissing;
  char magic[4] = {};
  in.read(magic, 4);
  if (in.gcount() == 4 && std::memcmp(magic,
                                      "\x7f"
                                      "ELF",
                                      4) == 0)
    return FileKind::kElf;
  // A resource file is a JSON object: its first non-blank byte is "{".
  in.clear();
  // The clear just before is needed for files under four bytes: reading "{}" above sets the end
  // and fail bits, and a stream in that state would neither seek nor read.
  in.seekg(0);
  char c;
  while (in.get(c)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{' ? FileKind::kResources : FileKind::kOther;
  }
  return FileKind::kOther;
}

// Resolves the name to a file, answers from the table if that file is already there, and otherwise
// reads resources, opens the code, enters the module and runs DllMain, in that order. A result
// that is not null has taken one reference; a null one has set the last error.
HMODULE Load(std::u16string_view file_name, DWORD flags) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  const bool as_data =
      (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE)) != 0;
  const bool no_init = (flags & DONT_RESOLVE_DLL_REFERENCES) != 0;
  std::u16string name = WithDefaultExtension(file_name);
  std::u16string base = FileNamePart(name);
  // An empty name does not end up here, since it has become ".dll". This catches names such as "."
  // or "a\.", whose only dot is dropped and leaves no file part.
  if (base.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Tested before the table is searched, so a hidden library is refused even when it is already
  // loaded, by path as well as by bare name.
  if (s.hidden_libraries.count(UpperName(base))) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }

  std::string posix;
  if (IsPathName(name)) {
    struct stat st;
    bool regular = MapPathAndStat(name, &posix, &st) && S_ISREG(st.st_mode);
    std::u16string folder = name.substr(0, name.size() - base.size());
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
    // The fallbacks apply only when no regular file is mapped at that path, so a real file placed
    // in the system folder takes precedence over them.
    if (!regular && EqualsNoCase(folder, SystemFolder())) {
      if (!as_data) {
        if (Module* system = PlatformLibrary(s, base)) {
          ++system->refs;
          return HandleOf(system);
        }
      }
      // The stand-in system libraries stand in the system folder too, so a
      // full path to one loads the same module as its bare name.
      std::string standin = FindInFolder(SystemModuleFolderLocked(s), ToUtf8(base));
      if (!standin.empty()) {
        posix = standin;
        regular = IsRegularFile(posix);
      }
    }
    if (posix.empty() || !regular) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    // dlopen searches the library path for a name without a slash; "./" ties it to the file that
    // was just checked.
    if (posix.find('/') == std::string::npos) posix = "./" + posix;
  } else {
    // A module already loaded under this base name answers a bare name.
    for (auto& m : s.modules) {
      if (m->image && EqualsNoCase(m->base_name, base)) {
        // An earlier load with DONT_RESOLVE_DLL_REFERENCES left DllMain uncalled; the first plain
        // load makes up for it. On failure the count is not raised, as the caller gets no handle.
        if (!as_data && !no_init && !Attach(*m)) {
          SetLastError(ERROR_DLL_INIT_FAILED);
          return nullptr;
        }
        ++m->refs;
        return HandleOf(m.get());
      }
    }
    // The order for a bare name is the system module folder, then the layer's own libraries, then
    // the mapped Windows system folder. A data-file load skips the second, since those entries
    // carry no resources.
    posix = FindInFolder(SystemModuleFolderLocked(s), ToUtf8(base));
    if (posix.empty() && !as_data) {
      if (Module* system = PlatformLibrary(s, base)) {
        ++system->refs;
        return HandleOf(system);
      }
    }
    if (posix.empty()) {
      std::string mapped = MapPath(SystemFolder() + u"\\" + base);
      if (!mapped.empty() && IsRegularFile(mapped)) posix = mapped;
    }
    if (posix.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  }

  std::string key = RealPath(posix);
  for (auto& m : s.modules) {
    if (m->key != key) continue;
    // A loaded image can serve a data-file request, but a data-file entry has no code opened, so a
    // code load passes over it and enters a second module with the same key.
    if (m->image || as_data) {
      if (m->image && !as_data && !no_init && !Attach(*m)) {
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
      }
      ++m->refs;
      return HandleOf(m.get());
    }
  }

  FileKind kind = KindOf(posix);
  if (kind == FileKind::kMissing) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (kind == FileKind::kOther) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto m = std::make_unique<Module>();
  m->posix_path = posix;
  m->key = key;
  m->windows_path = UnmapPath(posix);
  m->base_name = FileNamePart(ToUtf16(posix));
  m->image = !as_data;
  m->refs = 1;
  // A resource file becomes a module without a dlopen handle, even for a plain LoadLibrary. Attach
  // then has nothing to run, and GetProcAddress finds nothing.
  if (kind == FileKind::kResources) {
    auto file = ResourceFile::ReadFrom(posix);
    if (!file) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    BuildResources(*m, std::move(*file));
  } else {
    // Read before dlopen, so that a broken sidecar fails the load before any of the library's
    // constructors run.
    if (!LoadSidecar(*m)) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    if (!as_data) {
      m->dl = ::dlopen(posix.c_str(), (no_init ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL);
      if (!m->dl) {
        const char* why = ::dlerror();
        // KindOf has already opened the file itself, so this message normally means that a library
        // it depends on was not found.
        bool missing = why && std::strstr(why, "cannot open shared object file");
        SetLastError(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
        return nullptr;
      }
      ::dlinfo(m->dl, RTLD_DI_LINKMAP, &m->map);
    }
  }
  Module* raw = m.get();
  // The module enters the table before Attach, so that DllMain can pass its own handle to
  // GetModuleFileName or FindResource and be found.
  s.modules.push_back(std::move(m));
  if (raw->dl && !no_init && !Attach(*raw)) {
    Unload(s, raw);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return HandleOf(raw);
}

// A module by name for GetModuleHandle: loaded images only.
Module* FindByName(LoaderState& s, std::u16string_view module_name) {
  std::u16string name = WithDefaultExtension(module_name);
  if (IsPathName(name)) {
    std::string posix = MapPath(name);
    if (posix.empty()) return nullptr;
    std::string key = RealPath(posix);
    if (Exe(s).key == key) return &Exe(s);
    for (auto& m : s.modules)
      if (m->image && m->key == key) return m.get();
    return nullptr;
  }
  std::u16string base = FileNamePart(name);
  for (auto& m : s.modules)
    if (m->image && EqualsNoCase(m->base_name, base)) return m.get();
  // May add an entry to the table, so GetModuleHandle answers for kernel32.dll even before
  // anything has loaded it.
  if (Module* system = PlatformLibrary(s, base)) return system;
  // The executable answers to its real file name and also to the name set by
  // SetExecutableFileName.
  if (EqualsNoCase(Exe(s).base_name, base) || EqualsNoCase(FileNamePart(Exe(s).windows_path), base)) return &Exe(s);
  return nullptr;
}

// Copies a name with its NUL, cutting it when the buffer is too small. The return value alone does
// not tell the cases apart: a name of 10 characters returns 10 with size 11, where it fits, and
// with size 10, where 9 are copied. The last error does, so it is set on success as well.
template <typename Ch>
DWORD CopyName(const std::basic_string<Ch>& name, Ch* buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() + 1 <= size) {
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
  }
  std::size_t n = size - 1;
  if constexpr (sizeof(Ch) == 1) n = ansi::CutLength(name, n);
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

// Puts the loader back to its starting state. Pinned and foreign entries go too, since Unload
// looks at neither pinned nor refs. The back of the table is read again each round, so a module
// loaded by a DllMain during its detach is unloaded as well.
ResetRegistration reset_library("library", ResetRank::kLibraries, [] {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Unload in reverse load order, as a process ends.
  while (!s.modules.empty()) {
    Module* m = s.modules.back().get();
    Unload(s, m);
  }
  s.system_module_folder.clear();
  s.exe_name_override.clear();
  s.exe_resources_override.reset();
  s.hidden_libraries.clear();
  s.hidden_exports.clear();
  s.exe_ready = false;
});

}  // namespace

// ---------------------------------------------------------------------------
// Internal interface for FormatMessage
// ---------------------------------------------------------------------------
namespace library_internal {

// Fills *text on success and *error on failure, leaving the other alone. The last error is not set
// here.
bool ModuleMessage(HMODULE module, DWORD id, DWORD language, std::u16string* text, DWORD* error) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* m = FindModule(s, module);
  if (!m) {
    *error = ERROR_INVALID_HANDLE;
    return false;
  }
  if (!m->resources) {
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
  }
  const auto& messages = m->resources->Messages();
  if (messages.empty()) {
    *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return false;
  }
  auto it = messages.find(id);
  if (it == messages.end()) {
    *error = ERROR_MR_MID_NOT_FOUND;
    return false;
  }
  // The message table has a single language, so this only asks whether it will do: with a table in
  // 0x0409, asking for 0x0809 passes on the primary language 0x09, and asking for 0x0407 fails.
  if (language != 0 && BestLanguage({m->resources->Language()}, static_cast<LANGID>(language)) < 0) {
    *error = ERROR_RESOURCE_LANG_NOT_FOUND;
    return false;
  }
  *text = it->second;
  return true;
}

}  // namespace library_internal

// ---------------------------------------------------------------------------
// The layer's own API
// ---------------------------------------------------------------------------
void SetSystemModuleFolder(const std::string& posix_folder) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Folder and file are joined with "/", so trailing slashes are trimmed, except that a lone "/"
  // stays. An empty folder brings the default back.
  s.system_module_folder = posix_folder;
  while (s.system_module_folder.size() > 1 && s.system_module_folder.back() == '/') s.system_module_folder.pop_back();
}

std::string SystemModuleFolder() {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return SystemModuleFolderLocked(s);
}

bool PlaceModuleFile(const std::string& posix_file, std::u16string_view windows_path, std::string* error) {
  const std::filesystem::path target = MapPath(std::u16string(windows_path));
  std::error_code ec;
  // A hard link cannot be made over an existing name, so the old file goes first. Its result is
  // not looked at; if something still stands in the way, the link fails and the copy is tried.
  std::filesystem::remove(target, ec);
  std::filesystem::create_hard_link(posix_file, target, ec);
  if (!ec) return true;
  // Reached when linking fails, for instance because the two paths lie on different file systems.
  // The error reported is the one from this copy.
  std::filesystem::copy_file(posix_file, target, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) return true;
  if (error) *error = ec.message();
  return false;
}

void SetExecutableFileName(std::u16string_view windows_path) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.exe_name_override = std::u16string(windows_path);
}

void SetExecutableResources(const ResourceFile& resources) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.exe_resources_override = resources;
  // The next use of the executable rebuilds its entries, which ends the life of resource handles
  // taken from it before.
  s.exe_ready = false;
}

void HideLibrary(std::u16string_view base_name) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Brings the name to the form Load checks: "foo" and "C:\x\foo.dll" both give the key of
  // foo.dll.
  s.hidden_libraries.insert(UpperName(WithDefaultExtension(FileNamePart(base_name))));
}

void HideExport(std::u16string_view library_base_name, std::string_view proc_name) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The library name ignores ASCII case, but the symbol must match exactly, as exported names are
  // case-sensitive.
  s.hidden_exports.insert({UpperName(WithDefaultExtension(FileNamePart(library_base_name))), std::string(proc_name)});
}

std::vector<LoadedModule> LoadedModules() {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  std::vector<LoadedModule> out;
  for (auto& m : s.modules)
    out.push_back({HandleOf(m.get()), m->windows_path, m->posix_path, m->refs, m->dl != nullptr, !m->image});
  return out;
}

int ModuleReferences(HMODULE module) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // NULL gives 0 here instead of the executable's count, and so does a handle that is not in the
  // table.
  Module* m = FindModule(s, module, false);
  return m ? m->refs : 0;
}

// The pointer leads into the module's own entry and the lock is released on return, so it holds
// only until the module is unloaded or its resources are rebuilt.
const ResourceFile* ModuleResources(HMODULE module) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* m = FindModule(s, module);
  return m && m->resources ? &*m->resources : nullptr;
}

}  // namespace plat

// ---------------------------------------------------------------------------
// Windows calls
// ---------------------------------------------------------------------------
using plat::LoaderState;
using plat::Module;

extern "C" {

HMODULE LoadLibraryExW(LPCWSTR file_name, HANDLE file, DWORD flags) {
  if (!file_name || file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return plat::Load(std::u16string_view(file_name, plat::WideLength(file_name)), flags);
}

HMODULE LoadLibraryW(LPCWSTR file_name) { return LoadLibraryExW(file_name, nullptr, 0); }

HMODULE LoadLibraryExA(LPCSTR file_name, HANDLE file, DWORD flags) {
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string wide = plat::ansi::ToWide(file_name);
  return LoadLibraryExW(wide.c_str(), file, flags);
}

HMODULE LoadLibraryA(LPCSTR file_name) { return LoadLibraryExA(file_name, nullptr, 0); }

BOOL FreeLibrary(HMODULE module) {
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* m = plat::FindModule(s, module, false);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m == &s.exe) return TRUE;
  if (m->pinned) return TRUE;
  if (m->foreign) {
    if (m->refs > 1) --m->refs;  // the process's own link is never undone
    return TRUE;
  }
  // Unload frees m, so nothing may touch it after this line.
  if (--m->refs == 0) plat::Unload(s, m);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* m = plat::FindModule(s, module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (proc_name && IS_INTRESOURCE(proc_name) && m->foreign)
    if (const char* named = plat::OrdinalName(m->base_name, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(proc_name))))
      proc_name = named;
  // An ordinal that was not turned into a name above fails here, as do modules without a dlopen
  // handle: data-file loads and resource files.
  if (!proc_name || IS_INTRESOURCE(proc_name) || !m->dl) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Comes after the ordinal has been replaced, so hiding "HtmlHelpW" in hhctrl.ocx also hides its
  // ordinal 15.
  if (s.hidden_exports.count({plat::UpperName(m->base_name), std::string(proc_name)})) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* sym = ::dlsym(m->dl, proc_name);
  // Only the module's own exports count: dlsym also searches the module's
  // dependencies (the C library among them), which Windows never does.
  if (sym) {
    Dl_info info;
    link_map* map = nullptr;
    if (!::dladdr1(sym, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || map != m->map) sym = nullptr;
  }
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc;
  std::memcpy(&proc, &sym, sizeof(proc));
  return proc;
}

HMODULE GetModuleHandleW(LPCWSTR module_name) {
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!module_name) return plat::HandleOf(&plat::Exe(s));
  Module* m = plat::FindByName(s, std::u16string_view(module_name, plat::WideLength(module_name)));
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return plat::HandleOf(m);
}

HMODULE GetModuleHandleA(LPCSTR module_name) {
  if (!module_name) return GetModuleHandleW(nullptr);
  std::u16string wide = plat::ansi::ToWide(module_name);
  return GetModuleHandleW(wide.c_str());
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module) {
  if (!module) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* m = nullptr;
  // In this mode module_name is not a string but an address inside the wanted module.
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    Dl_info info;
    link_map* map = nullptr;
    if (!module_name || !::dladdr1(module_name, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    Module& exe = plat::Exe(s);
    // The dynamic linker gives the main program an empty name, so an object without a name is
    // taken as the executable.
    if (map == exe.map || !map->l_name || !*map->l_name) {
      m = &exe;
    } else {
      for (auto& candidate : s.modules)
        if (candidate->map == map) m = candidate.get();
      if (!m) {
        // A shared object the process linked: enter it, pinned.
        auto entry = std::make_unique<Module>();
        entry->posix_path = map->l_name;
        entry->key = plat::RealPath(entry->posix_path);
        entry->windows_path = plat::UnmapPath(entry->posix_path);
        entry->base_name = plat::FileNamePart(plat::ToUtf16(entry->posix_path));
        entry->dl = ::dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
        entry->map = map;
        entry->attached = true;
        entry->foreign = true;
        entry->refs = 1;
        plat::LoadSidecar(*entry);
        m = entry.get();
        s.modules.push_back(std::move(entry));
        if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) {
          *module = plat::HandleOf(m);
          return TRUE;
        }
      }
    }
  } else {
    m = module_name ? plat::FindByName(s, std::u16string_view(module_name, plat::WideLength(module_name)))
                    : &plat::Exe(s);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
  }
  // The executable's count stays at 1, matching FreeLibrary, which does not lower it.
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && m != &s.exe) ++m->refs;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) m->pinned = true;
  *module = plat::HandleOf(m);
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size) {
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* m = plat::FindModule(s, module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return plat::CopyName(m->windows_path, file_name, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size) {
  std::u16string wide;
  {
    LoaderState& s = plat::State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Module* m = plat::FindModule(s, module);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    // The name is copied under the lock and converted after it is released, so the module may be
    // unloaded in between.
    wide = m->windows_path;
  }
  return plat::CopyName(plat::ansi::FromWide(wide), file_name, size);
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  auto type_id = plat::ResourceId::FromWindows(type);
  auto name_id = plat::ResourceId::FromWindows(name);
  if (!type_id || !name_id) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* m = plat::FindModule(s, module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(plat::FindResourceIn(*m, *type_id, *name_id, language));
}

// The two calls take type and name in opposite order, hence the swap.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return FindResourceExW(module, type, name, 0); }

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  auto widen = [](LPCSTR id, std::u16string* store) -> LPCWSTR {
    if (!id) return nullptr;
    // An integer id travels in the pointer value itself and must not be read as a string.
    if (IS_INTRESOURCE(id)) return reinterpret_cast<LPCWSTR>(id);
    *store = plat::ansi::ToWide(id);
    return store->c_str();
  };
  // These hold the widened names for the length of the call; the pointers from widen lead into
  // them, so they cannot live inside the lambda.
  std::u16string n, t;
  return FindResourceExW(module, widen(type, &t), widen(name, &n), 0);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* owner = nullptr;
  plat::Resource* r = plat::ResourceOf(s, resource, &owner);
  // A NULL module accepts a resource of any module; otherwise the handle must belong to the one
  // given.
  if (!r || (module && plat::HandleOf(owner) != module)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // An empty vector may give a null data pointer, which callers would take for failure, so a
  // resource of no bytes is answered with the address of this one.
  static std::uint8_t empty = 0;
  return r->data.empty() ? static_cast<HGLOBAL>(&empty) : static_cast<HGLOBAL>(r->data.data());
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* owner = nullptr;
  plat::Resource* r = plat::ResourceOf(s, resource, &owner);
  if (!r || (module && plat::HandleOf(owner) != module)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(r->data.size());
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

BOOL EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW callback, LONG_PTR param) {
  auto type_id = plat::ResourceId::FromWindows(type);
  if (!type_id || !callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Names are copied under the lock and the callbacks run without it, so a callback may load or
  // free modules without disturbing the loop. A name present in several languages is reported
  // once.
  std::vector<plat::ResourceId> names;
  {
    LoaderState& s = plat::State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Module* m = plat::FindModule(s, module);
    if (!m) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!m->resources) {
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return FALSE;
    }
    for (auto& e : m->entries)
      if (e->type == *type_id && std::find(names.begin(), names.end(), e->name) == names.end())
        names.push_back(e->name);
  }
  if (names.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    // The callback takes a writable pointer, so it gets this copy, which lasts only until the
    // callback returns.
    std::u16string text = n.Name();
    LPWSTR arg = n.IsNumber() ? MAKEINTRESOURCEW(n.Number()) : text.data();
    if (!callback(module, type, arg, param)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  return TRUE;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int buffer_size) {
  if (!buffer || buffer_size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LoaderState& s = plat::State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Module* m = plat::FindModule(s, instance);
  const std::u16string* text = nullptr;
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else if (!m->resources) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  } else if (auto it = m->strings.find(id & 0xFFFF); it == m->strings.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  } else {
    std::vector<LANGID> langs;
    for (auto& [lang, t] : it->second) langs.push_back(lang);
    // The index is never -1: an id is in the map only with at least one text, and language 0
    // always picks one from a list that is not empty.
    text = &it->second[static_cast<std::size_t>(plat::BestLanguage(langs, 0))].second;
  }
  if (buffer_size == 0) {
    // The caller gets a read-only pointer to the text (NUL-terminated here).
    *reinterpret_cast<LPCWSTR*>(buffer) = text ? text->c_str() : nullptr;
    return text ? static_cast<int>(text->size()) : 0;
  }
  // Leaves room for the NUL: "Hello" with a buffer of 4 gives "Hel" and returns 3. When no text
  // was found the buffer becomes an empty string and the result is 0.
  std::size_t n = text ? std::min(text->size(), static_cast<std::size_t>(buffer_size - 1)) : 0;
  if (text) std::copy(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_size) {
  if (!buffer || buffer_size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  // Size 0 asks for a pointer to the whole text, so nothing is cut in UTF-16 before the
  // conversion. The pointer leads into the module's string table and is used after LoadStringW has
  // released the lock, so the module must stay loaded during the call.
  int len = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (len <= 0 || !text) {
    buffer[0] = 0;
    return 0;
  }
  std::string narrow = plat::ansi::FromWide(std::u16string_view(text, static_cast<std::size_t>(len)));
  std::size_t n = plat::ansi::CutLength(narrow, static_cast<std::size_t>(buffer_size - 1));
  std::memcpy(buffer, narrow.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // extern "C"
