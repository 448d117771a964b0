/*
 * Looks up strings and other resources in separately loaded libraries and caches the loaded
 * modules for the whole process. CResourceHandler splits a comma-separated list and asks
 * CResourceAccess::GetLibrary for each name in turn, stopping at the first library that has what
 * is wanted. GetString obtains its list through GetDefaultResourceDll, which calls the registered
 * reader and remembers the answer per description, so SetLibraryListReader has to come before the
 * first such read. The module cache and the remembered lists are both guarded by ResourceLock.
 * Module handles given out belong to the cache, and callers must not free them.
 */
#include "common/resource_handler.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/process_objects.h"
#include "common/ui_language.h"
#include "platform/layer.h"
#include "platform/library.h"

namespace Qvpf {

namespace {

// Libraries are only read for their resources: their imports are not
// resolved and their entry points never run.
constexpr DWORD kLoadFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH;
// In characters, terminator included: LoadStringW cuts a longer string to 8191.
constexpr int kStringBufferSize = 8192;

// The tests' reset frees every library and forgets every name; the instance
// stays.
CProcessObject<CResourceAccess> g_access("CResourceAccess", ResourceLock, plat::ResetRank::kCaches,
                                         [](CResourceAccess& access) { access.Clear(); });

// The library lists of the kinds "String" and "Layout", remembered per
// description once read; forgotten by the tests' reset.
struct RememberedLists {
  std::u16string string_list;
  std::u16string layout_list;
};
using RememberedListMap = std::map<const CDeviceDescription_PlugIn*, RememberedLists>;
CProcessObject<RememberedListMap> g_lists("resource library lists", ResourceLock, plat::ResetRank::kCaches,
                                          [](RememberedListMap& lists) { lists.clear(); });

RememberedListMap& Lists() { return g_lists.Get(); }

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
  std::u16string path = folder;
  // Either form of folder gives one separator, and an empty folder gives the bare name.
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
  path += name;
  return path;
}

// The pieces of a comma-separated list, blanks trimmed, empty ones dropped.
std::vector<std::u16string> SplitLibraryList(const std::u16string& libraries) {
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  // "a.dll, ,b.dll" gives "a.dll" and "b.dll": the middle piece is blank and dropped, and after
  // the last piece start is 14, past the size of 13, which ends the loop. An empty list runs once
  // and yields nothing.
  while (start <= libraries.size()) {
    std::size_t comma = libraries.find(u',', start);
    if (comma == std::u16string::npos) comma = libraries.size();
    std::u16string piece = libraries.substr(start, comma - start);
    TrimBlanks(piece);
    if (!piece.empty()) pieces.push_back(std::move(piece));
    start = comma + 1;
  }
  return pieces;
}

}  // namespace

CCriticalSection2& ResourceLock() {
  // Never destroyed: unload actions that run while the process ends take it.
  static CCriticalSection2* lock = new CCriticalSection2;
  return *lock;
}

// ---------------------------------------------------------------------------
// CResourceAccess
// ---------------------------------------------------------------------------
CResourceAccess* CResourceAccess::GetInstance() { return &g_access.Get(); }

CResourceAccess::~CResourceAccess() { Clear(); }

// Module handles obtained earlier from GetLibrary are invalid after this. Handlers keep their own
// folder and load libraries afresh on their next request.
void CResourceAccess::Clear() {
  CCriticalSectionLock hold(ResourceLock());
  // In the order of their paths.
  for (auto& [path, library] : libraries_) library.Free();
  libraries_.clear();
  folder_.clear();
}

// Records the folder for GetFolder only; GetLibrary works from the folder passed to it.
void CResourceAccess::SetFolder(const std::u16string& folder) {
  CCriticalSectionLock hold(ResourceLock());
  folder_ = folder;
}

std::u16string CResourceAccess::GetFolder() {
  CCriticalSectionLock hold(ResourceLock());
  return folder_;
}

HMODULE CResourceAccess::GetLibrary(const std::u16string& folder, const std::u16string& file_name, WORD language) {
  if (folder.empty() || file_name.empty()) return nullptr;
  // Held across the load as well, so two threads asking for the same library cannot both load it.
  CCriticalSectionLock hold(ResourceLock());
  const std::u16string localized = JoinPath(folder, AddLanguageSuffixToFileName(file_name, language));
  // An empty entry can sit here when this very name was requested as a plain file and failed. It
  // is passed over so that the variant gets another try.
  if (auto it = libraries_.find(localized); it != libraries_.end() && it->second) return it->second;
  const std::u16string plain = JoinPath(folder, file_name);
  if (localized != plain) {
    // A variant that does not load is not remembered: it may be installed
    // later, and is tried again on the next call.
    CLibraryBinder variant(localized.c_str(), kLoadFlags);
    if (variant) return libraries_[localized] = std::move(variant);
  }
  // Unlike the lookup above, this accepts an empty entry: returning its null is how a failed plain
  // load avoids a second attempt.
  if (auto it = libraries_.find(plain); it != libraries_.end()) return it->second;
  return libraries_[plain] = CLibraryBinder(plain.c_str(), kLoadFlags);
}

// ---------------------------------------------------------------------------
// CResourceHandler
// ---------------------------------------------------------------------------
CResourceHandler::CResourceHandler(const std::u16string& folder) : access_(CResourceAccess::GetInstance()) {
  // Needs access_ already set, which the initialiser list ensures.
  SetLibraryFolder(folder);
}

void CResourceHandler::SetLibraryFolder(const std::u16string& folder) {
  folder_ = folder;
  access_->SetFolder(folder);
}

HMODULE CResourceHandler::FindLibraryWithResource(const std::u16string& libraries, UINT id, LPCWSTR type,
                                                  WORD language) {
  for (const auto& piece : SplitLibraryList(libraries)) {
    HMODULE module = access_->GetLibrary(folder_, piece, language);
    if (!module) continue;
    // With identifier 0 loading is enough, and type is not looked at.
    if (id == 0) return module;
    if (FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), type)) return module;
  }
  return nullptr;
}

bool CResourceHandler::LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& out,
                                          WORD language) {
  std::unique_ptr<WCHAR[]> buffer;
  for (const auto& piece : SplitLibraryList(libraries)) {
    // The piece is a single name and the identifier is 0, so this call only loads the library or
    // fetches it from the cache.
    HMODULE module = FindLibraryWithResource(piece, 0, nullptr, language);
    if (!module) continue;
    // Allocated once a library has loaded, then reused for the remaining ones.
    if (!buffer) buffer = std::make_unique_for_overwrite<WCHAR[]>(kStringBufferSize);
    buffer[0] = 0;
    int length = LoadStringW(module, id, buffer.get(), kStringBufferSize);
    // LoadStringW returns 0 for a missing string and for an empty one alike, so an empty string
    // counts as not found and the search moves on.
    if (length > 0) {
      out.assign(buffer.get(), static_cast<std::size_t>(length));
      return true;
    }
  }
  return false;
}

bool CResourceHandler::GetString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& out) {
  // Once filled, the list stays with this handler and later calls do not consult the description
  // for it. A failed read leaves it empty, so the next call tries again.
  if (string_list_.empty() && !GetDefaultResourceDll(description, u"String", string_list_)) return false;
  return LoadStringFromDlls(string_list_, id, out, 0);
}

// ---------------------------------------------------------------------------
// Library lists
// ---------------------------------------------------------------------------
namespace {

// Atomic because one thread may set the reader while another is looking up a list.
std::atomic<LibraryListReader> g_list_reader{nullptr};

}  // namespace

void SetLibraryListReader(LibraryListReader reader) { g_list_reader.store(reader); }

bool RememberLibraryList(const CDeviceDescription_PlugIn* description, const std::u16string& kind,
                         const std::function<bool(const std::string& keyword, std::u16string& out)>& read,
                         std::u16string& out) {
  const char* keyword = nullptr;
  bool string_kind = false;
  if (kind == u"String") {
    keyword = "*DefaultStringDLL:";
    string_kind = true;
  } else if (kind == u"Layout") {
    keyword = "*DefaultLayoutDLL:";
  } else {
    return false;
  }
  if (!description) return false;
  CCriticalSectionLock hold(ResourceLock());
  // Creates the entry if needed; an empty list in it means not read yet.
  RememberedLists& lists = Lists()[description];
  std::u16string& list = string_kind ? lists.string_list : lists.layout_list;
  // The reader fills the map entry in place while the lock is held. It must not lead to
  // ForgetResourceLists for the same description, which would erase the string being written.
  if (list.empty() && !read(keyword, list)) return false;
  if (list.empty()) return false;  // a "*Name:" without any library names nothing
  out = list;
  return true;
}

void ForgetResourceLists(const CDeviceDescription_PlugIn* description) {
  CCriticalSectionLock hold(ResourceLock());
  // Peek can give null, and then there is nothing to forget.
  if (RememberedListMap* lists = g_lists.Peek()) lists->erase(description);
}

bool GetDefaultResourceDll(CDeviceDescription_PlugIn* description, const std::u16string& kind, std::u16string& out) {
  // Loaded once, so the null test and the call below use the same pointer even if the reader is
  // replaced meanwhile.
  const LibraryListReader reader = g_list_reader.load();
  return RememberLibraryList(
      description, kind,
      [&](const std::string& keyword, std::u16string& list) { return reader && reader(description, keyword, list); },
      out);
}

void TrimBlanks(std::u16string& text) {
  std::size_t end = text.find_last_not_of(u' ');
  // Covers empty and all-blank text, so the search for the first non-blank below always finds one.
  // For "  a b " end is 4, the first erase leaves "  a b" and the second "a b".
  if (end == std::u16string::npos) {
    text.clear();
    return;
  }
  text.erase(end + 1);
  text.erase(0, text.find_first_not_of(u' '));
}

}  // namespace Qvpf
