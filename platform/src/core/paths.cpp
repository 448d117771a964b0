#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/layer.h"
#include "path_lookup.h"

namespace plat {
namespace {

struct PathState {
  std::mutex mutex;
  std::string default_root;  // made by the layer, removed at exit
  std::string root;
  std::u16string windows_folder = u"C:\\Windows";

  ~PathState() {
    if (!default_root.empty() && default_root != "/tmp") {
      std::error_code ec;
      std::filesystem::remove_all(default_root, ec);
    }
  }
};

PathState& State() {
  static PathState state;
  return state;
}

// Caller holds the mutex.  $QV_DRIVE_ROOT wins; otherwise the layer makes
// (once) a folder of its own under /tmp.
const std::string& RootLocked(PathState& s) {
  if (!s.root.empty()) return s.root;
  if (const char* env = std::getenv("QV_DRIVE_ROOT"); env && *env) {
    s.root = env;
    MakeDirectories(s.root);
    return s.root;
  }
  if (s.default_root.empty()) {
    char pattern[] = "/tmp/qvdrive-XXXXXX";
    s.default_root = mkdtemp(pattern) ? pattern : "/tmp";
  }
  s.root = s.default_root;
  return s.root;
}

void ForgetFolderNames();

ResetRegistration reset_paths("paths", ResetRank::kPaths, [] {
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.windows_folder = u"C:\\Windows";
  if (!s.default_root.empty() && s.default_root != "/tmp") {
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(s.default_root, ec)) std::filesystem::remove_all(entry, ec);
  }
  s.root.clear();
  ForgetFolderNames();
});

bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// `path` and "/" and `name`.
void AppendPart(std::string& path, std::string_view name) {
  if (path != "/") path += '/';
  path += name;
}

// The names of the folders searched for a name without regard to case, as
// they were read, each with what stat(2) said of its folder then.  A missing
// file is looked for again on every call (it may be installed later), and a
// folder's names are read again whenever its stat differs: a name made,
// removed or renamed in it moves its modification and change times.
struct FolderNames {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified {};
  struct timespec changed {};
  std::vector<std::string> names;  // in readdir(3) order
};

struct FolderNameCache {
  std::mutex mutex;
  std::unordered_map<std::string, FolderNames> folders;
};

FolderNameCache& Folders() {
  static FolderNameCache cache;
  return cache;
}

void ForgetFolderNames() {
  FolderNameCache& cache = Folders();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.folders.clear();
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// File systems take their time stamps from a clock that moves in steps of a
// few milliseconds: a name made in the step the names were read in could
// leave the folder's modification time as it was.  Names read within this
// margin of the folder's last modification are not kept; a later change
// moves the time past it.
constexpr long long kSettledNanoseconds = 50'000'000;

long long Nanoseconds(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool Settled(const struct stat& st, const struct timespec& now) {
  return Nanoseconds(now) - Nanoseconds(st.st_mtim) > kSettledNanoseconds;
}

// The entry of `folder` whose name equals `name` without regard to ASCII
// case (the first in readdir(3) order), or nothing.
// `now` is the time taken before `st`, stat(2) of the folder.
std::optional<std::string> FindNoCase(const std::string& folder, std::string_view name, const struct timespec& now,
                                      const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return std::nullopt;
  FolderNameCache& cache = Folders();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto it = cache.folders.find(folder);
  const bool known = it != cache.folders.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
                     SameTime(it->second.modified, st.st_mtim) && SameTime(it->second.changed, st.st_ctim);
  FolderNames read;
  if (!known) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    while (dirent* e = ::readdir(dir)) read.names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  const FolderNames& names = known ? it->second : read;
  std::optional<std::string> found;
  for (const auto& entry : names.names) {
    if (EqualsNoCase(std::string_view(entry), name)) {
      found = entry;
      break;
    }
  }
  if (!known) {
    if (Settled(st, now)) {
      read.device = st.st_dev;
      read.inode = st.st_ino;
      read.modified = st.st_mtim;
      read.changed = st.st_ctim;
      cache.folders[folder] = std::move(read);
    } else if (it != cache.folders.end()) {
      cache.folders.erase(it);
    }
  }
  return found;
}

// Appends one component to a POSIX path, matching an existing entry without
// regard to ASCII case when the exact name does not exist.
void AppendComponent(std::string& base, std::string_view name) {
  std::string exact = base;
  AppendPart(exact, name);
  if (Exists(exact)) {
    base = exact;
    return;
  }
  const std::string folder = base.empty() ? "." : base;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) {
    if (auto found = FindNoCase(folder, name, now, st)) {
      exact = base;
      AppendPart(exact, *found);
    }
  }
  base = exact;
}

// Calls `visit` with each component of `rest` (a view into it) but the empty
// ones and ".", in order.
template <typename Visit>
void ForEachComponent(std::string_view rest, Visit visit) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != '\\' && rest[i] != '/') continue;
    const std::string_view part = rest.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    visit(part);
  }
}

// The components of `rest` (views into it), "." and ".." folded without
// climbing above the start.
std::vector<std::string_view> SplitComponents(std::string_view rest) {
  std::vector<std::string_view> parts;
  parts.reserve(16);
  ForEachComponent(rest, [&parts](std::string_view part) {
    if (part != "..") {
      parts.push_back(part);
    } else if (!parts.empty()) {
      parts.pop_back();
    }
  });
  return parts;
}

// What stat(2) says of a mapped path: asked for with a place for the result.
// Without `follow`, a link is described itself, as lstat(2) does.  When the
// path is missing and the folder it would be in was looked up on the way,
// `*parent` (when asked for) describes that folder.
struct Lookup {
  struct stat* st = nullptr;  // null: not asked for
  bool found = false;
  bool follow = true;
  struct stat* parent = nullptr;
  bool parent_found = false;
};

// stat(2) or lstat(2) of `path`, as the look-up asks.
bool LookUp(const std::string& path, Lookup* lookup) {
  return (lookup->follow ? ::stat(path.c_str(), lookup->st) : ::lstat(path.c_str(), lookup->st)) == 0;
}

// One look-up of a path as written: whether it exists (a link to nothing
// does), and what the look-up asks of it.  A name that is no link is
// answered by lstat(2) alone.
bool LookUpAsWritten(const std::string& path, Lookup* lookup, bool* exists) {
  if (::lstat(path.c_str(), lookup->st) != 0) {
    *exists = false;
    return false;
  }
  *exists = true;
  if (!lookup->follow || !S_ISLNK(lookup->st->st_mode)) return true;
  return ::stat(path.c_str(), lookup->st) == 0;
}

// The parts joined to `base`, each matched as AppendComponent does.  When the
// whole path exists as written, so does every component: one look-up answers
// for all of them, and for the caller's stat(2) when it asks (`lookup`).
// `missing_as_written`: the caller has looked the whole path up already, and
// it is missing.
std::string Join(std::string base, const std::vector<std::string_view>& parts, Lookup* lookup,
                 bool missing_as_written = false) {
  std::string whole;
  std::size_t length = base.size();
  for (auto p : parts) length += p.size() + 1;
  whole.reserve(length);
  whole = base;
  for (auto p : parts) AppendPart(whole, p);
  if (lookup && !missing_as_written) {
    bool exists = false;
    lookup->found = LookUpAsWritten(whole, lookup, &exists);
    if (exists) return whole;
    missing_as_written = true;
  }
  // A link to nothing exists as written too.  (A caller that looked the
  // path up found nothing there, not even a link.)
  if (parts.empty() || (!missing_as_written && Exists(whole))) return whole;
  // When the folder of the last part exists as written, so does every part
  // before it, and only the last (which does not) is matched.  (A folder
  // that is a link to nothing matches nothing either way.)
  std::string folder = base;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) AppendPart(folder, parts[i]);
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct stat st;
  if (parts.size() > 1 && ::stat(folder.c_str(), &st) == 0) {
    base = std::move(folder);
    const std::optional<std::string> found = FindNoCase(base, parts.back(), now, st);
    if (!found) {
      if (lookup) {
        lookup->found = false;  // as written, it is missing
        if (lookup->parent) {
          *lookup->parent = st;
          lookup->parent_found = true;
        }
      }
      return whole;
    }
    AppendPart(base, *found);
  } else {
    for (auto p : parts) AppendComponent(base, p);
  }
  if (lookup) lookup->found = LookUp(base, lookup);
  return base;
}

// Join over the text of the parts.  With a look-up, a path without ".." is
// built as written without a list of its parts (as Join builds it), and when
// it exists that one look-up answers.
std::string JoinText(std::string base, std::string_view rest, Lookup* lookup) {
  if (lookup) {
    std::string whole;
    whole.reserve(base.size() + rest.size() + 1);
    whole = base;
    bool climbs = false;
    ForEachComponent(rest, [&](std::string_view part) {
      if (part == "..") climbs = true;
      if (!climbs) AppendPart(whole, part);
    });
    if (!climbs) {
      bool exists = false;
      lookup->found = LookUpAsWritten(whole, lookup, &exists);
      if (exists) return whole;
      return Join(std::move(base), SplitComponents(rest), lookup, true);
    }
  }
  return Join(std::move(base), SplitComponents(rest), lookup);
}

}  // namespace

void SetDriveRoot(const std::string& posix_folder) {
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.root = posix_folder;
  while (s.root.size() > 1 && s.root.back() == '/') s.root.pop_back();
  MakeDirectories(s.root);
}

std::string DriveRoot() {
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return RootLocked(s);
}

void SetWindowsFolder(std::u16string_view windows_path) {
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.windows_folder = std::u16string(windows_path);
  while (!s.windows_folder.empty() && (s.windows_folder.back() == u'\\' || s.windows_folder.back() == u'/'))
    s.windows_folder.pop_back();
}

std::u16string WindowsFolder() {
  PathState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.windows_folder;
}

std::u16string SystemFolder() { return WindowsFolder() + u"\\System32"; }

namespace {

// The path without a leading "\\?\" (or "//?/"), in UTF-8 or UTF-16.
template <typename Char>
std::basic_string_view<Char> WithoutLongPrefix(std::basic_string_view<Char> path) {
  static constexpr Char kLong[] = {'\\', '\\', '?', '\\'};
  static constexpr Char kLongSlashes[] = {'/', '/', '?', '/'};
  const auto head = path.substr(0, 4);
  if (head == std::basic_string_view<Char>(kLong, 4) || head == std::basic_string_view<Char>(kLongSlashes, 4))
    path.remove_prefix(4);
  return path;
}

// A drive letter and ":".  A UTF-16 unit outside ASCII is no letter: in
// UTF-8 it is several bytes, and no ":" follows its first.
template <typename Char>
bool NamesDrive(std::basic_string_view<Char> path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const auto first = static_cast<std::make_unsigned_t<Char>>(path[0]);
  return (sizeof(Char) == 1 || first < 0x80) && std::isalpha(first);
}

template <typename Char>
bool MapsToPosixOf(std::basic_string_view<Char> path) {
  path = WithoutLongPrefix(path);
  if (path.empty()) return false;
  if (!NamesDrive(path)) return true;
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return drive == 'C' || drive == 'Z';
}

}  // namespace

bool MapsToPosix(std::string_view path) { return MapsToPosixOf(path); }

// The UTF-16 text decides as its UTF-8 form would: only ASCII characters are
// separators, "?", ":" or drive letters, in either form.
bool MapsToPosix(std::u16string_view path) { return MapsToPosixOf(path); }

namespace {

// MapPath; with `lookup`, stat(2) of the result too.
std::string Map(std::string_view path, Lookup* lookup) {
  path = WithoutLongPrefix(path);
  if (path.empty()) return {};
  if (NamesDrive(path)) {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (drive == 'C') return JoinText(DriveRoot(), path.substr(2), lookup);
    if (drive == 'Z') return JoinText("/", path.substr(2), lookup);
    return {};
  }
  if (path.substr(0, 2) == "\\\\" || path.substr(0, 2) == "\\/") {
    auto parts = SplitComponents(path.substr(2));
    parts.insert(parts.begin(), "UNC");
    return Join(DriveRoot(), parts, lookup);
  }
  if (path[0] == '/') return JoinText("/", path, lookup);
  if (path[0] == '\\') return JoinText(DriveRoot(), path, lookup);
  // Relative: keep ".." as the working directory would resolve it.
  std::string rel;
  for (char c : path) rel += c == '\\' ? '/' : c;
  if (lookup) lookup->found = LookUp(rel, lookup);
  return rel;
}

}  // namespace

std::string MapPath(std::string_view path) { return Map(path, nullptr); }

std::string MapPath(std::u16string_view windows_path) { return MapPath(ToUtf8(windows_path)); }

bool MapPathAndStat(std::u16string_view windows_path, std::string* posix, struct stat* st) {
  Lookup lookup{st};
  *posix = Map(ToUtf8(windows_path), &lookup);
  return !posix->empty() && lookup.found;
}

bool MapPathForCreate(std::u16string_view windows_path, std::string* posix, struct stat* st, struct stat* folder,
                      bool* folder_found) {
  Lookup lookup{st};
  lookup.parent = folder;
  *posix = Map(ToUtf8(windows_path), &lookup);
  *folder_found = lookup.parent_found;
  return !posix->empty() && lookup.found;
}

bool MapPathAndLstat(std::u16string_view windows_path, std::string* posix, struct stat* st) {
  Lookup lookup{st};
  lookup.follow = false;
  *posix = Map(ToUtf8(windows_path), &lookup);
  return !posix->empty() && lookup.found;
}

std::u16string UnmapPath(const std::string& posix_path) {
  std::string abs = posix_path;
  if (abs.empty() || abs[0] != '/') {
    std::error_code ec;
    abs = std::filesystem::absolute(posix_path, ec).lexically_normal().string();
  }
  std::string root = DriveRoot();
  std::string rest;
  std::u16string drive;
  if (abs == root || (abs.size() > root.size() && abs.compare(0, root.size(), root) == 0 && abs[root.size()] == '/')) {
    drive = u"C:";
    rest = abs.substr(root.size());
  } else {
    drive = u"Z:";
    rest = abs;
  }
  std::u16string out = drive;
  for (char16_t c : ToUtf16(rest)) out += c == u'/' ? u'\\' : c;
  if (out.size() == 2) out += u'\\';
  return out;
}

bool MakeDirectories(const std::string& posix_folder, unsigned mode) {
  if (posix_folder.empty()) return false;
  std::string cur;
  std::size_t i = 0;
  if (posix_folder[0] == '/') {
    cur = "/";
    i = 1;
  }
  while (i <= posix_folder.size()) {
    std::size_t j = posix_folder.find('/', i);
    if (j == std::string::npos) j = posix_folder.size();
    if (j > i) {
      if (!cur.empty() && cur.back() != '/') cur += '/';
      cur.append(posix_folder, i, j - i);
      struct stat st;
      if (::stat(cur.c_str(), &st) != 0) {
        if (::mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
      } else if (!S_ISDIR(st.st_mode)) {
        return false;
      }
    }
    i = j + 1;
  }
  return true;
}

}  // namespace plat
