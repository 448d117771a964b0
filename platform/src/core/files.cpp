// Files and folders over POSIX, through the path mapper.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_mapping.h"
#include "platform/find_file.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "path_lookup.h"

namespace plat {

// Counts in ticks of 100 ns, so the remainder below 100 ns is dropped: 250 ns becomes 2 ticks.
// Second 0 of 1970 gives 116444736000000000 ticks, which is split into high 0x019DB1DE and low
// 0xD53E8000.
FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  constexpr std::int64_t kEpochDelta = 11644473600LL;  // 1601-01-01 to 1970-01-01
  std::uint64_t ticks = static_cast<std::uint64_t>((seconds + kEpochDelta) * 10000000LL + nanoseconds / 100);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The division runs on the unsigned tick count before the epoch is subtracted. A time before 1970
// therefore gets negative seconds but nanoseconds that stay between 0 and 999999900, as a timespec
// needs.
void UnixFromFileTime(const FILETIME& ft, std::int64_t* seconds, std::int64_t* nanoseconds) {
  constexpr std::int64_t kEpochDelta = 11644473600LL;
  std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  *seconds = static_cast<std::int64_t>(ticks / 10000000ULL) - kEpochDelta;
  *nanoseconds = static_cast<std::int64_t>(ticks % 10000000ULL) * 100;
}

// Several errno values share one Windows code, so the mapping cannot be reversed. ENOENT does not
// tell whether the file or its folder is missing; callers that need the difference look at the
// parent themselves.
DWORD Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

namespace {

// One value per thread, read by GetLastError. The helpers below write it directly, and a call that
// succeeds without setting it leaves the earlier value in place.
thread_local DWORD t_last_error = 0;

// Owns the descriptor of an open file. Both OnClose and the destructor release it, and the -1 left
// behind makes the second release do nothing, so neither the close nor the delete on close runs
// twice.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, std::string path, DWORD access, bool delete_on_close)
      : fd_(fd), path_(std::move(path)), access_(access), delete_on_close_(delete_on_close) {}
  ~FileObject() override { OnClose(); }
  void OnClose() override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
      if (delete_on_close_) ::unlink(path_.c_str());
    }
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Only the generic bits count. A file opened with neither of them can be queried for its size or
  // times, but ReadFile and WriteFile refuse it.
  bool can_read() const { return (access_ & (GENERIC_READ | GENERIC_ALL)) != 0; }
  bool can_write() const { return (access_ & (GENERIC_WRITE | GENERIC_ALL)) != 0; }

 private:
  int fd_;
  std::string path_;
  DWORD access_;
  bool delete_on_close_;
};

// A finished list of matches, taken when the search starts. Files added to or removed from the
// folder later do not change what FindNextFileW returns.
class FindObject : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATAW> entries;
  std::size_t next = 0;
};

// Returns false so that a BOOL function can record the error and leave in one statement. Functions
// that return a handle or a count call it and then return their own failure value.
bool Fail(DWORD error) {
  t_last_error = error;
  return false;
}

// Reads errno, so it must come right after the failed call, before another library call can change
// it.
bool FailErrno() { return Fail(Win32ErrorFromErrno(errno)); }

// Looks at the mode bits and not at the caller's rights, so the answer is the same for root, whom
// the kernel would let write anyway.
bool NoWriteBits(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".". A trailing slash is not skipped:
// "/a/b/" gives "/a/b".
std::string ParentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ParentIsFolder(const std::string& path) {
  struct stat st;
  return ::stat(ParentOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows refuses to create in a read-only folder whoever asks; so does the
// layer.  `folder`: what a look-up just said of the path's folder, if any.
bool ParentWritable(const std::string& path, const struct stat* folder = nullptr) {
  struct stat st;
  if (!folder) {
    if (::stat(ParentOf(path).c_str(), &st) != 0) return Fail(ERROR_PATH_NOT_FOUND);
    folder = &st;
  }
  if (!S_ISDIR(folder->st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
  if (NoWriteBits(*folder)) return Fail(ERROR_ACCESS_DENIED);
  return true;
}

// The result is never 0, since an entry is marked either as a folder or as an archive file.
DWORD AttributesOf(const struct stat& st) {
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (NoWriteBits(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

// The zeroing also supplies the terminator of cFileName, because both branches below copy at most
// MAX_PATH - 1 units and write no NUL.
void FillFindData(std::string_view name, const struct stat& st, WIN32_FIND_DATAW* data) {
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = AttributesOf(st);
  data->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  data->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  data->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  // A file of 5 GiB is 0x140000000 bytes and is stored as high 1, low 0x40000000. Folders report
  // 0.
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  // An ASCII name (most are) is its UTF-16 form a byte a unit.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    for (std::size_t i = 0; i < n; ++i) data->cFileName[i] = static_cast<WCHAR>(name[i]);
    return;
  }
  std::u16string wide = ToUtf16(name);
  std::size_t n = std::min<std::size_t>(wide.size(), MAX_PATH - 1);
  std::memcpy(data->cFileName, wide.data(), n * sizeof(WCHAR));
}

// Windows wildcard match without regard to ASCII case; "*.*" matches every name.
bool WildMatch(std::u16string_view pattern, std::u16string_view name) {
  // Without this, "*.*" would demand a dot and miss names such as "Makefile".
  if (pattern == u"*.*") pattern = u"*";
  // star remembers the last '*' passed in the pattern, and mark the place in the name up to which
  // that star has swallowed characters.
  std::size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. With
      // "a*c" and "abcc" the star first takes "b", then "bc", and the final c matches. Earlier
      // stars never need widening.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Whatever is left of the pattern after trailing stars would need more name, so "a?" does not
  // match "a".
  return p == pattern.size();
}

// The entry a name without wildcards names, as FindFirstFileW finds it: one
// look-up of the whole path.
bool FindExact(std::u16string_view path, WIN32_FIND_DATAW* data) {
  std::string posix;
  struct stat st;
  if (!MapPathAndStat(path, &posix, &st)) return false;
  // A path without a slash makes find_last_of return npos, and npos + 1 wraps to 0, which selects
  // the whole string.
  FillFindData(std::string_view(posix).substr(posix.find_last_of('/') + 1), st, data);
  return true;
}

// A null result comes with the last error already set, so callers can return at once. The shared
// pointer keeps the object in memory for the length of the call.
std::shared_ptr<FileObject> FileFromHandle(HANDLE h) {
  auto file = LookupHandleAs<FileObject>(h);
  if (!file) t_last_error = ERROR_INVALID_HANDLE;
  return file;
}

// For "C:\" a buffer of 4 units gets the text and the result 3, while a buffer of 3 stays
// untouched and the result is 4. A result below the buffer length therefore means success.
DWORD CopyOut(const std::u16string& text, DWORD buffer_length, LPWSTR buffer) {
  // Windows: on success the length without NUL; when too small, the needed size with NUL.
  if (!buffer || buffer_length < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(text.size());
}

}  // namespace
}  // namespace plat

using namespace plat;

namespace {
// The bytes ReadFile delivered, by the POSIX path of the file.
std::mutex g_read_mutex;
std::map<std::string, std::uint64_t> g_bytes_read;
// Clears the counters when the layer is reset, so that counts do not carry over from one run to
// the next.
plat::ResetRegistration g_read_reset("file bytes read", plat::ResetRank::kPaths, [] {
  std::lock_guard<std::mutex> lock(g_read_mutex);
  g_bytes_read.clear();
});

void CountRead(const std::string& path, DWORD bytes) {
  // Leaves early so that reads at the end of a file make no entry.
  if (bytes == 0) return;
  std::lock_guard<std::mutex> lock(g_read_mutex);
  g_bytes_read[path] += bytes;
}
}  // namespace

namespace plat {
std::uint64_t FileBytesRead(std::u16string_view path) {
  // The path is mapped before the lock is taken, which keeps the mapping work out of the locked
  // part. The result has to equal the path CreateFileW stored in the file object, since that is
  // the key CountRead uses.
  const std::string mapped = MapPath(path);
  std::lock_guard<std::mutex> lock(g_read_mutex);
  const auto it = g_bytes_read.find(mapped);
  return it == g_bytes_read.end() ? 0 : it->second;
}
}  // namespace plat

namespace {
std::mutex g_disk_mutex;
// No value means no limit. A value is the number of bytes WriteFile may still write in total, over
// all files.
std::optional<std::uint64_t> g_disk_free;
plat::ResetRegistration g_disk_reset("disk free space", plat::ResetRank::kPaths, [] {
  std::lock_guard<std::mutex> lock(g_disk_mutex);
  g_disk_free.reset();
});

// How much of a write of `wanted` bytes the disk takes; the budget shrinks.
DWORD TakeDiskSpace(DWORD wanted) {
  std::lock_guard<std::mutex> lock(g_disk_mutex);
  if (!g_disk_free) return wanted;
  // The minimum is at most wanted, so it fits a DWORD. With 10 bytes left a request for 16 is
  // granted 10, and the next request is granted 0.
  const DWORD granted = static_cast<DWORD>(std::min<std::uint64_t>(wanted, *g_disk_free));
  *g_disk_free -= granted;
  return granted;
}
}  // namespace

namespace plat {
void SetDiskFreeBytes(std::optional<std::uint64_t> bytes) {
  std::lock_guard<std::mutex> lock(g_disk_mutex);
  g_disk_free = bytes;
}
}  // namespace plat

namespace {
// The files some mapping object or view maps, with the size mapped: such a
// file cannot be made shorter than that.
using FileId = std::pair<dev_t, ino_t>;
std::mutex g_mapped_mutex;
// A multimap, because one file can have several sections of different sizes, and each must be
// counted until it goes away.
std::multimap<FileId, std::uint64_t> g_mapped_files;
// Mirrors the number of entries in g_mapped_files, so that the usual case of no mapped file can be
// answered without the lock.
std::atomic<std::size_t> g_mapped_count{0};

// What a mapping object maps: a copy of the file's descriptor (closing the
// file keeps the mapping) or fresh memory, and its size.  It lives while
// its object or one of its views does.
class Section {
 public:
  // Takes over the descriptor, which the destructor closes. Fresh memory comes without a file
  // identity and is not entered in g_mapped_files, since no file has to be kept from shrinking.
  Section(int fd, std::uint64_t size, DWORD protect, std::optional<FileId> file)
      : fd_(fd), size_(size), protect_(protect), file_(file) {
    if (!file_) return;
    std::lock_guard<std::mutex> lock(g_mapped_mutex);
    g_mapped_files.emplace(*file_, size_);
    g_mapped_count.fetch_add(1, std::memory_order_relaxed);
  }
  ~Section() {
    if (file_) {
      std::lock_guard<std::mutex> lock(g_mapped_mutex);
      // Removes a single entry of this size. Entries of equal size are interchangeable, so it does
      // not matter which section added it. The break is needed because erasing invalidates the
      // iterator.
      for (auto [it, end] = g_mapped_files.equal_range(*file_); it != end; ++it) {
        if (it->second == size_) {
          g_mapped_files.erase(it);
          g_mapped_count.fetch_sub(1, std::memory_order_relaxed);
          break;
        }
      }
    }
    ::close(fd_);
  }
  // A copy would close the same descriptor twice and remove an entry that another section still
  // needs.
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  DWORD protect() const { return protect_; }

 private:
  int fd_;
  std::uint64_t size_;
  DWORD protect_;
  std::optional<FileId> file_;
};

class MappingObject : public KernelObject {
 public:
  explicit MappingObject(std::shared_ptr<Section> section) : section_(std::move(section)) {}
  // Drops only this object's share of the section. Views hold their own, so they outlive the
  // closed handle. Afterwards section() is null, which MapViewOfFile checks for.
  void OnClose() override { section_.reset(); }
  const std::shared_ptr<Section>& section() const { return section_; }

 private:
  std::shared_ptr<Section> section_;
};

// The most bytes of the file some mapping holds; 0 when none maps it.
std::uint64_t MappedSize(const struct stat& st) {
  if (g_mapped_count.load(std::memory_order_relaxed) == 0) return 0;
  std::lock_guard<std::mutex> lock(g_mapped_mutex);
  std::uint64_t most = 0;
  for (auto [it, end] = g_mapped_files.equal_range(FileId{st.st_dev, st.st_ino}); it != end; ++it)
    most = std::max(most, it->second);
  return most;
}

// The views by their base address.
struct View {
  // Kept because munmap needs the length, while UnmapViewOfFile is given just the base address.
  std::size_t length;
  // Keeps the section alive, and with it the entry that stops the file from being shortened under
  // the view.
  std::shared_ptr<Section> section;
};
std::mutex g_views_mutex;
std::map<std::uintptr_t, View> g_views;
plat::ResetRegistration g_views_reset("file views", plat::ResetRank::kHandles, [] {
  std::map<std::uintptr_t, View> views;
  {
    // The table is emptied under the lock and unmapped outside it. The sections are released when
    // the local map goes away, so the section destructor takes g_mapped_mutex without
    // g_views_mutex being held.
    std::lock_guard<std::mutex> lock(g_views_mutex);
    views.swap(g_views);
  }
  for (const auto& [base, view] : views) ::munmap(reinterpret_cast<void*>(base), view.length);
});

// View offsets must be multiples of this.
constexpr std::uint64_t kAllocationGranularity = 65536;
}  // namespace

namespace plat {
std::size_t MappedViewCount() {
  std::lock_guard<std::mutex> lock(g_views_mutex);
  return g_views.size();
}
}  // namespace plat

extern "C" {

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }

BOOL CloseHandle(HANDLE handle) {
  // The pseudo handles of GetCurrentProcess (-1) and GetCurrentThread (-2) close without effect.
  if (handle == reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)) ||
      handle == reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)))
    return TRUE;
  // INVALID_HANDLE_VALUE equals the first pseudo handle, so closing the result of a failed
  // CreateFileW has already returned TRUE above.
  if (!RemoveHandle(handle)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

// Works in three steps: look the path up, let the disposition decide between creating, truncating
// and refusing, and open only when the checks have passed. Each failure returns
// INVALID_HANDLE_VALUE with the last error set. The last error is also written on success, where
// it can be ERROR_ALREADY_EXISTS.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD /*share*/, LPSECURITY_ATTRIBUTES /*security*/, DWORD disposition,
                   DWORD flags, HANDLE /*template_file*/) {
  if (!name || !*name) {
    Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  struct stat st;
  // A missing file's folder, as the mapping looked it up (when it did).
  struct stat folder;
  bool folder_known = false;
  // st may be used only when exists is true, and folder only when folder_known is true. The code
  // below tests these flags before reading either structure.
  const bool exists = MapPathForCreate(std::u16string_view(name), &path, &st, &folder, &folder_known);
  if (path.empty()) {
    Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  bool wants_write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  bool wants_read = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
  if (exists && S_ISDIR(st.st_mode)) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int oflags = O_CLOEXEC;
  if (flags & FILE_FLAG_OPEN_REPARSE_POINT) oflags |= O_NOFOLLOW;
  // Access without a generic bit still opens the file for reading, because the queries on a handle
  // need a descriptor.
  oflags |= wants_write ? (wants_read ? O_RDWR : O_WRONLY) : O_RDONLY;
  bool truncate = false, create = false;
  // The last error of a successful call: CREATE_ALWAYS and OPEN_ALWAYS report that the file was
  // already there although the handle is good.
  DWORD error_after = ERROR_SUCCESS;
  switch (disposition) {
    case CREATE_NEW:
      if (exists) {
        Fail(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      create = true;
      break;
    case CREATE_ALWAYS:
      if (exists) {
        truncate = true;
        error_after = ERROR_ALREADY_EXISTS;
      } else {
        create = true;
      }
      break;
    case OPEN_EXISTING:
      if (!exists) {
        // Tells a missing file in an existing folder from a missing folder, and spares a second
        // stat when the look-up has already seen the folder.
        const bool in_folder = folder_known ? S_ISDIR(folder.st_mode) : ParentIsFolder(path);
        Fail(in_folder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      break;
    case OPEN_ALWAYS:
      if (exists)
        error_after = ERROR_ALREADY_EXISTS;
      else
        create = true;
      break;
    case TRUNCATE_EXISTING:
      if (!exists) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      if (!wants_write) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      truncate = true;
      break;
    default:
      Fail(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Tested by mode bits before the open, because root could open a read-only file for writing
  // without an error.
  if (exists && (wants_write || truncate) && NoWriteBits(st)) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Must come before the open, since O_TRUNC would cut the file at once and leave existing views
  // without their pages.
  if (truncate && MappedSize(st) > 0) {
    Fail(ERROR_USER_MAPPED_FILE);
    return INVALID_HANDLE_VALUE;
  }
  if (create && !ParentWritable(path, folder_known ? &folder : nullptr)) return INVALID_HANDLE_VALUE;
  // The read-only attribute matters only for a file that is created here. The mode does not limit
  // the descriptor of the creating open, so the caller can still fill the new file.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) && create ? 0444 : 0666;
  // If someone else creates the file between the look-up and the open, O_EXCL makes the open fail
  // with EEXIST instead of quietly using that file.
  if (create) oflags |= O_CREAT | O_EXCL;
  // An empty file is not truncated again: on ext4 a truncation to zero makes
  // the close flush the file's new contents to disk, which turns every
  // rewrite of a just-made temporary file into a disk write.  Its write time
  // still moves, as the truncation would have moved it.
  const bool already_empty = truncate && S_ISREG(st.st_mode) && st.st_size == 0;
  if (truncate && !already_empty) oflags |= O_TRUNC;
  int fd = ::open(path.c_str(), oflags, mode);
  if (fd < 0) {
    FailErrno();
    return INVALID_HANDLE_VALUE;
  }
  if (already_empty) {
    // The access time is left alone and the write time becomes now.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::futimens(fd, times);
  }
  bool delete_on_close = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  HANDLE h = InsertHandle(std::make_shared<FileObject>(fd, path, access, delete_on_close));
  // Written last, so that nothing done while opening the file can replace the value the caller is
  // to see.
  t_last_error = error_after;
  return h;
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE template_file) {
  std::u16string wide = name ? ToUtf16(name) : std::u16string();
  // A null name is passed on as null, so that CreateFileW is the one place that reports it.
  return CreateFileW(name ? wide.c_str() : nullptr, access, share, security, disposition, flags, template_file);
}

// Reads until the request is filled or the file ends. The end of the file is a success with a
// smaller count: 10 bytes left and 16 asked for gives TRUE and 10, and the next call gives TRUE
// and 0.
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED /*overlapped*/) {
  if (read) *read = 0;
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  if (!file->can_read()) return Fail(ERROR_ACCESS_DENIED);
  DWORD total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < to_read) {
    ssize_t n = ::read(file->fd(), out + total, to_read - total);
    if (n < 0) {
      // A signal arriving before data was read is no failure, so the read is tried again.
      if (errno == EINTR) continue;
      return FailErrno();
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  CountRead(file->path(), total);
  if (read) *read = total;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD to_write, LPDWORD written, LPOVERLAPPED /*overlapped*/) {
  if (written) *written = 0;
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  if (!file->can_write()) return Fail(ERROR_ACCESS_DENIED);
  // The budget is charged before the write. With 10 bytes left and 16 asked for, 10 bytes are
  // written, *written is 10 and the call fails with ERROR_DISK_FULL.
  const DWORD granted = TakeDiskSpace(to_write);
  const bool full = granted < to_write;
  to_write = granted;
  DWORD total = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (total < to_write) {
    ssize_t n = ::write(file->fd(), in + total, to_write - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Reports the bytes that reached the file before the error, since they stay written.
      if (written) *written = total;
      return FailErrno();
    }
    total += static_cast<DWORD>(n);
  }
  if (written) *written = total;
  if (full) return Fail(ERROR_DISK_FULL);
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method) {
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) return Fail(ERROR_INVALID_PARAMETER);
  // One move: lseek(2) refuses a position before the start with EINVAL and
  // leaves the pointer where it was, as Windows does.
  if (whence == SEEK_SET && distance.QuadPart < 0) return Fail(ERROR_NEGATIVE_SEEK);
  off_t pos = ::lseek(file->fd(), static_cast<off_t>(distance.QuadPart), whence);
  if (pos < 0) return errno == EINVAL ? Fail(ERROR_NEGATIVE_SEEK) : FailErrno();
  // A position beyond the end is accepted and does not change the file's size until something is
  // written or SetEndOfFile is called.
  if (new_position) new_position->QuadPart = pos;
  // Needed by SetFilePointer: its failure value 0xFFFFFFFF is also a possible low half of a
  // position, and just the last error tells the two apart.
  t_last_error = ERROR_SUCCESS;
  return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distance_high, DWORD method) {
  LARGE_INTEGER d;
  if (distance_high) {
    // The cast keeps the low half from being sign-extended over the high one: high 1 and low -1
    // give 0x1FFFFFFFF, where without the cast the result would be -1.
    d.QuadPart = (static_cast<LONGLONG>(*distance_high) << 32) | static_cast<DWORD>(distance);
  } else {
    // Without a high half the distance is a signed 32-bit number, so -1 moves back by one byte.
    d.QuadPart = distance;
  }
  LARGE_INTEGER pos;
  if (!SetFilePointerEx(h, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (distance_high) *distance_high = static_cast<LONG>(pos.QuadPart >> 32);
  return static_cast<DWORD>(pos.QuadPart & 0xFFFFFFFF);
}

BOOL GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  struct stat st;
  if (::fstat(file->fd(), &st) != 0) return FailErrno();
  size->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE h, LPDWORD size_high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return INVALID_FILE_SIZE;
  if (size_high) *size_high = static_cast<DWORD>(size.QuadPart >> 32);
  // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE, so success has to clear the
  // last error.
  t_last_error = ERROR_SUCCESS;
  return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

// Makes the file end at the current file pointer, which can shorten it or extend it with zeros.
BOOL SetEndOfFile(HANDLE h) {
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  off_t pos = ::lseek(file->fd(), 0, SEEK_CUR);
  if (pos < 0) return FailErrno();
  // The file is examined only when some file is mapped at all. With 8192 bytes mapped, an end at
  // 4096 is refused and an end at 8192 is allowed.
  if (g_mapped_count.load(std::memory_order_relaxed) > 0) {
    struct stat st;
    if (::fstat(file->fd(), &st) == 0 && MappedSize(st) > static_cast<std::uint64_t>(pos))
      return Fail(ERROR_USER_MAPPED_FILE);
  }
  if (::ftruncate(file->fd(), pos) != 0) return FailErrno();
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  return ::fsync(file->fd()) == 0 ? TRUE : FailErrno();
}

BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write) {
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  struct stat st;
  if (::fstat(file->fd(), &st) != 0) return FailErrno();
  if (creation) *creation = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  if (last_access) *last_access = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  if (last_write) *last_write = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return TRUE;
}

// The creation time is ignored, because futimens sets only the access and the write time.
BOOL SetFileTime(HANDLE h, const FILETIME* /*creation*/, const FILETIME* last_access, const FILETIME* last_write) {
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  if (!file->can_write()) return Fail(ERROR_ACCESS_DENIED);
  struct timespec times[2];
  // Both times start as "leave unchanged", and just those the caller passes are filled in. The
  // seconds are not read while the nanoseconds hold UTIME_OMIT.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  std::int64_t s, ns;
  if (last_access) {
    UnixFromFileTime(*last_access, &s, &ns);
    times[0].tv_sec = s;
    times[0].tv_nsec = ns;
  }
  if (last_write) {
    UnixFromFileTime(*last_write, &s, &ns);
    times[1].tv_sec = s;
    times[1].tv_nsec = ns;
  }
  return ::futimens(file->fd(), times) == 0 ? TRUE : FailErrno();
}

BOOL GetFileInformationByHandle(HANDLE h, BY_HANDLE_FILE_INFORMATION* info) {
  auto file = FileFromHandle(h);
  if (!file) return FALSE;
  struct stat st;
  if (::fstat(file->fd(), &st) != 0) return FailErrno();
  std::memset(info, 0, sizeof(*info));
  info->dwFileAttributes = AttributesOf(st);
  info->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  info->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  info->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  info->nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
  info->nFileSizeLow = static_cast<DWORD>(st.st_size & 0xFFFFFFFF);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  // The inode number serves as the file index, so two names that are hard links to one file report
  // the same index.
  info->nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_ino) >> 32);
  info->nFileIndexLow = static_cast<DWORD>(st.st_ino & 0xFFFFFFFF);
  return TRUE;
}

// Makes a section either from fresh memory or from an open file. Both cases end in a descriptor
// plus a size, so MapViewOfFile need not tell them apart. Success clears the last error, and
// failure returns null, not INVALID_HANDLE_VALUE.
HANDLE CreateFileMappingW(HANDLE h, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect, DWORD maximum_size_high,
                          DWORD maximum_size_low, LPCWSTR name) {
  constexpr DWORD kSecCommit = 0x08000000;
  const DWORD page = protect & ~kSecCommit;
  if (name || (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY)) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::uint64_t size = (static_cast<std::uint64_t>(maximum_size_high) << 32) | maximum_size_low;
  if (h == INVALID_HANDLE_VALUE) {
    // Fresh memory, zeroed, shared by the object's views.
    if (size == 0) {
      Fail(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // A memory file behaves like a file of zeros once ftruncate has given it a size, and it
    // disappears when its descriptor and its views are gone.
    const int fd = ::memfd_create("file mapping", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      if (fd >= 0) ::close(fd);
      Fail(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    t_last_error = ERROR_SUCCESS;
    return InsertHandle(std::make_shared<MappingObject>(std::make_shared<Section>(fd, size, page, std::nullopt)));
  }
  auto file = FileFromHandle(h);
  if (!file) return nullptr;
  // Read access is needed for each kind of mapping, and write access only for PAGE_READWRITE. A
  // copy-on-write mapping never changes the file.
  if (!file->can_read() || (page == PAGE_READWRITE && !file->can_write())) {
    Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (::fstat(file->fd(), &st) != 0) {
    FailErrno();
    return nullptr;
  }
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  // Size 0 stands for the whole file as it is now. An empty file has nothing to map and is
  // refused.
  if (size == 0) {
    if (file_size == 0) {
      Fail(ERROR_FILE_INVALID);
      return nullptr;
    }
    size = file_size;
  } else if (size > file_size) {
    if (page != PAGE_READWRITE) {
      Fail(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The file is extended right away, because touching a mapped page beyond the end of a file
    // raises SIGBUS.
    if (::ftruncate(file->fd(), static_cast<off_t>(size)) != 0) {
      FailErrno();
      return nullptr;
    }
  }
  // The section needs its own descriptor, as closing the file handle closes the original.
  const int fd = ::fcntl(file->fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    FailErrno();
    return nullptr;
  }
  t_last_error = ERROR_SUCCESS;
  return InsertHandle(
      std::make_shared<MappingObject>(std::make_shared<Section>(fd, size, page, FileId{st.st_dev, st.st_ino})));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD offset_high, DWORD offset_low,
                     SIZE_T bytes_to_map) {
  // Holding the object in a local variable keeps it, and the reference to its section taken below,
  // valid until the view is recorded.
  const auto object = LookupHandleAs<MappingObject>(mapping);
  if (!object || !object->section()) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::shared_ptr<Section>& section = object->section();
  // As the system reads the access: a copy view only for FILE_MAP_COPY alone.
  const bool copy = desired_access == FILE_MAP_COPY;
  const bool write = !copy && (desired_access & FILE_MAP_WRITE) != 0;
  if (!copy && !write && (desired_access & FILE_MAP_READ) == 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A copy view is allowed over a read-only section too, since its changes stay private to the
  // view.
  if (write && section->protect() != PAGE_READWRITE) {
    Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::uint64_t offset = (static_cast<std::uint64_t>(offset_high) << 32) | offset_low;
  if (offset % kAllocationGranularity != 0) {
    Fail(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The offset is compared first, so the subtraction cannot wrap below zero. In a section of
  // 100000 bytes a view at offset 65536 may cover at most 34464 bytes, which is also what a length
  // of 0 maps below.
  if (offset >= section->size() || bytes_to_map > section->size() - offset) {
    Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::size_t length = bytes_to_map != 0 ? bytes_to_map : static_cast<std::size_t>(section->size() - offset);
  // A private mapping copies a page on the first write to it. A shared one shows writes to other
  // views of the section and carries them to the file.
  void* base = ::mmap(nullptr, length, PROT_READ | (copy || write ? PROT_WRITE : 0), copy ? MAP_PRIVATE : MAP_SHARED,
                      section->fd(), static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(g_views_mutex);
    g_views.emplace(reinterpret_cast<std::uintptr_t>(base), View{length, section});
  }
  t_last_error = ERROR_SUCCESS;
  return base;
}

BOOL UnmapViewOfFile(LPCVOID base) {
  // Declared outside the locked block so that the section, if this was its last user, is released
  // after g_views_mutex is free.
  View view;
  {
    std::lock_guard<std::mutex> lock(g_views_mutex);
    const auto it = g_views.find(reinterpret_cast<std::uintptr_t>(base));
    // The address must be exactly the one MapViewOfFile returned. A pointer into the middle of a
    // view is not found.
    if (it == g_views.end()) return Fail(ERROR_INVALID_ADDRESS);
    view = std::move(it->second);
    // The entry goes before the memory does. In the other order another thread could be given the
    // same address by mmap, and its emplace would do nothing while the old entry was still there.
    g_views.erase(it);
  }
  ::munmap(const_cast<void*>(base), view.length);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  std::string path;
  struct stat st;
  // Uses lstat, so a symbolic link is judged and deleted itself, not the file it points to.
  if (!MapPathAndLstat(std::u16string_view(name), &path, &st)) return Fail(ERROR_FILE_NOT_FOUND);
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  struct stat parent;
  // POSIX lets a read-only file be unlinked when its folder is writable, so its write bits have to
  // be tested here. If the folder cannot be examined, unlink decides.
  if (NoWriteBits(st) || (::stat(ParentOf(path).c_str(), &parent) == 0 && NoWriteBits(parent)))
    return Fail(ERROR_ACCESS_DENIED);
  return ::unlink(path.c_str()) == 0 ? TRUE : FailErrno();
}

BOOL DeleteFileA(LPCSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string wide = ToUtf16(name);
  return DeleteFileW(wide.c_str());
}

// Built from the calls above, so a copy obeys the same rules on read-only files and mapped
// targets, uses up the disk budget and counts as bytes read.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists) {
  if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
  HANDLE in = CreateFileW(existing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE out = CreateFileW(target, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // Saved first, because CloseHandle may set an error of its own.
    DWORD err = GetLastError();
    CloseHandle(in);
    return Fail(err);
  }
  char buf[65536];
  DWORD n = 0;
  BOOL ok = TRUE;
  while (ok && ReadFile(in, buf, sizeof(buf), &n, nullptr) && n > 0) {
    DWORD w = 0;
    ok = WriteFile(out, buf, n, &w, nullptr) && w == n;
  }
  DWORD err = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) return Fail(err);
  t_last_error = ERROR_SUCCESS;
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
  std::string from = MapPath(std::u16string_view(existing));
  std::string to = MapPath(std::u16string_view(target));
  struct stat st;
  if (from.empty() || ::lstat(from.c_str(), &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  // Checked by hand, since rename(2) would replace an existing file without a word.
  if (::lstat(to.c_str(), &st) == 0 && !(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
  if (!ParentWritable(to)) return FALSE;
  if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
  // rename(2) cannot cross file systems. If the flag permits it, the file is copied instead, and
  // the source is deleted only after the copy has reported success. The copy may overwrite, as an
  // unwanted target was refused above.
  if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
    if (!CopyFileW(existing, target, FALSE)) return FALSE;
    return DeleteFileW(existing);
  }
  return FailErrno();
}

// Without flags an existing target is refused, and so is a move to another file system.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) { return MoveFileExW(existing, target, 0); }

// Trailing slashes are removed before the checks, because ParentOf would otherwise take "/a/b" as
// the parent of "/a/b/" and report a missing folder.
BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES /*security*/) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  std::string path = MapPath(std::u16string_view(name));
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (!ParentWritable(path)) return FALSE;
  // The folder can appear between the stat and the mkdir. The common table would turn EEXIST into
  // ERROR_FILE_EXISTS, so this case is handled apart to give the same error as the check above.
  if (::mkdir(path.c_str(), 0777) != 0) return errno == EEXIST ? Fail(ERROR_ALREADY_EXISTS) : FailErrno();
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string wide = ToUtf16(name);
  return CreateDirectoryW(wide.c_str(), security);
}

BOOL RemoveDirectoryW(LPCWSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  std::string path = MapPath(std::u16string_view(name));
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // rmdir removes only an empty folder; for a full one ENOTEMPTY becomes ERROR_DIR_NOT_EMPTY.
  return ::rmdir(path.c_str()) == 0 ? TRUE : FailErrno();
}

DWORD GetFileAttributesW(LPCWSTR name) {
  if (!name) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = MapPath(std::u16string_view(name));
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    // The empty path is tested first, because in that case stat was not called and errno means
    // nothing.
    Fail(path.empty() || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st);
}

DWORD GetFileAttributesA(LPCSTR name) {
  if (!name) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::u16string wide = ToUtf16(name);
  return GetFileAttributesW(wide.c_str());
}

// Only the read-only attribute has a counterpart here; the others are ignored. Setting it turns
// mode 0664 into 0444, and clearing it then gives 0644, since just the owner's write bit comes
// back.
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  std::string path = MapPath(std::u16string_view(name));
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~0222;
  else
    mode |= 0200;
  return ::chmod(path.c_str(), mode) == 0 ? TRUE : FailErrno();
}

// Collects all matches at once, hands out the first and keeps the rest in the object behind the
// handle for FindNextFileW. When nothing matches there is no handle to close.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string text(pattern);
  auto sep = text.find_last_of(u"\\/");
  // The folder keeps its separator: "C:\dir\*.txt" splits into "C:\dir\" and "*.txt". A pattern
  // without a separator searches the current folder.
  std::u16string folder = sep == std::u16string::npos ? u"." : text.substr(0, sep + 1);
  std::u16string leaf = sep == std::u16string::npos ? text : text.substr(sep + 1);
  // The folder is mapped only where it is used: a name without wildcards is
  // looked up by its whole path.
  const bool folder_maps = MapsToPosix(std::u16string_view(folder));
  std::string dir;
  auto find = std::make_shared<FindObject>();
  bool wild = leaf.find_first_of(u"*?") != std::u16string::npos;
  // A pattern that ends in a separator has an empty leaf and finds nothing, even if the folder
  // exists.
  if (folder_maps && !leaf.empty()) {
    if (wild) dir = MapPath(std::u16string_view(folder));
    if (!wild) {
      WIN32_FIND_DATAW d;
      if (FindExact(text, &d)) find->entries.push_back(d);
    } else if (DIR* dh = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(dh)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!WildMatch(leaf, ToUtf16(name))) continue;
        struct stat st;
        // An entry that vanished since readdir, or a link whose target is missing, is left out
        // rather than failing the search.
        if (::stat((dir + "/" + name).c_str(), &st) != 0) continue;
        WIN32_FIND_DATAW d;
        FillFindData(name, st, &d);
        find->entries.push_back(d);
      }
      ::closedir(dh);
    }
  }
  if (find->entries.empty()) {
    // For a name without wildcards the folder has not been mapped yet. It is needed now to choose
    // between a missing file and a missing folder.
    if (folder_maps && dir.empty()) dir = MapPath(std::u16string_view(folder));
    struct stat st;
    Fail(!dir.empty() && ::stat(dir.c_str(), &st) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  // Entry 0 has just been handed out, so FindNextFileW continues at 1.
  find->next = 1;
  return InsertHandle(find);
}

}  // extern "C"

namespace plat {

std::optional<WIN32_FIND_DATAW> FindFile(std::u16string_view path) {
  const auto sep = path.find_last_of(u"\\/");
  const std::u16string_view folder = sep == std::u16string_view::npos ? u"." : path.substr(0, sep + 1);
  const std::u16string_view leaf = sep == std::u16string_view::npos ? path : path.substr(sep + 1);
  WIN32_FIND_DATAW data;
  if (!leaf.empty() && leaf.find_first_of(u"*?") == std::u16string_view::npos) {
    // As FindFirstFileW looks up a name without wildcards, without a handle.
    if (MapsToPosix(folder) && FindExact(path, &data)) return data;
    return std::nullopt;
  }
  // The view need not end in a NUL, which FindFirstFileW relies on, so it is copied into a string.
  // The handle is closed at once, because just the first match is wanted.
  const HANDLE find = FindFirstFileW(std::u16string(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE || find == nullptr) return std::nullopt;
  FindClose(find);
  return data;
}

}  // namespace plat

extern "C" {

BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  auto find = LookupHandleAs<FindObject>(h);
  if (!find) return Fail(ERROR_INVALID_HANDLE);
  // The last entry is a success; the call after it reports that there are no more files.
  if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE h) {
  // Checks the kind of handle first, so that a file or mapping handle passed by mistake stays
  // open.
  if (!LookupHandleAs<FindObject>(h)) return Fail(ERROR_INVALID_HANDLE);
  return CloseHandle(h);
}

// Makes sure the folder exists and is private to its owner, even when the buffer turns out too
// small. The chmod after mkdir is needed because the umask can take bits away from the requested
// mode.
DWORD GetTempPathW(DWORD buffer_length, LPWSTR buffer) {
  std::u16string folder = u"C:\\Users\\" + GetSystemProfile().user_name + u"\\AppData\\Local\\Temp\\";
  std::string posix;
  struct stat st;
  if (!MapPathAndStat(std::u16string_view(folder), &posix, &st)) {
    MakeDirectories(ParentOf(posix));
    ::mkdir(posix.c_str(), 0700);
    ::chmod(posix.c_str(), 0700);
  } else if ((st.st_mode & 07777) != 0700) {
    ::chmod(posix.c_str(), 0700);  // a folder already private is left as it is
  }
  return CopyOut(folder, buffer_length, buffer);
}

DWORD GetTempPathA(DWORD buffer_length, LPSTR buffer) {
  WCHAR wide[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, wide);
  // A value above MAX_PATH is the size GetTempPathW would have needed, which means that wide was
  // not filled.
  if (n == 0 || n > MAX_PATH) return 0;
  std::string text = ToUtf8(std::u16string_view(wide, n));
  // The length is counted in UTF-8 bytes, which can be more than the UTF-16 units of the same
  // path.
  if (!buffer || buffer_length < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR temp_file_name) {
  if (!path || !temp_file_name) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string folder(path);
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  std::u16string pre = prefix ? std::u16string(prefix).substr(0, 3) : std::u16string();
  auto make_name = [&](UINT number) {
    char hex[16];
    // Uses the low 16 bits as upper-case hex without padding. Folder "C:\T", prefix "abcd" and
    // number 0x1A2B give "C:\T\abc1A2B.tmp", as the prefix is cut to three units.
    std::snprintf(hex, sizeof(hex), "%X", number & 0xFFFF);
    return folder + pre + ToUtf16(hex) + u".tmp";
  };
  auto store = [&](const std::u16string& name) {
    // The terminator must fit as well, so a name of exactly MAX_PATH units is refused.
    if (name.size() >= MAX_PATH) return false;
    std::memcpy(temp_file_name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return true;
  };
  // With a number from the caller the name is only built. No file is created, and nothing checks
  // whether one exists.
  if (unique != 0) {
    if (!store(make_name(unique))) {
      Fail(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    return unique & 0xFFFF;
  }
  // Starting from the process id makes it likely that two processes begin at different numbers.
  // The atomic counter gives threads different ones.
  static std::atomic<UINT> counter{static_cast<UINT>(::getpid())};
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    UINT number = (counter.fetch_add(1) & 0xFFFF);
    // Zero is the failure result, so it cannot be used as a number.
    if (number == 0) continue;
    std::u16string name = make_name(number);
    // CREATE_NEW both tests and claims the name, so two callers cannot end up with the same file.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      if (!store(name)) {
        // The name does not fit the caller's buffer, so the file just made is removed and not left
        // behind unnamed.
        DeleteFileW(name.c_str());
        Fail(ERROR_FILENAME_EXCED_RANGE);
        return 0;
      }
      t_last_error = ERROR_SUCCESS;
      return number;
    }
    // A taken name leads to the next number. Other errors would come back for each number, so the
    // call ends with that error in place.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  Fail(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetCurrentDirectoryW(DWORD buffer_length, LPWSTR buffer) {
  char cwd[4096];
  if (!::getcwd(cwd, sizeof(cwd))) {
    FailErrno();
    return 0;
  }
  return CopyOut(UnmapPath(cwd), buffer_length, buffer);
}

// Makes no short names: an existing path comes back exactly as it was given.
DWORD GetShortPathNameW(LPCWSTR long_path, LPWSTR short_path, DWORD buffer_length) {
  if (!long_path) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (GetFileAttributesW(long_path) == INVALID_FILE_ATTRIBUTES) return 0;  // its error stays
  const std::u16string path(long_path);
  const auto length = static_cast<DWORD>(path.size());
  // With a path of 5 units a buffer of 5 has no room for the terminator, so 6 is returned and
  // nothing is written.
  if (!short_path || buffer_length <= length) return length + 1;
  std::copy(path.begin(), path.end(), short_path);
  short_path[length] = 0;
  return length;
}

// Works on the text alone: the path need not exist, and ".." removes the component before it
// without regard to links. The path is split into a root and components, cleaned and joined again.
DWORD GetFullPathNameW(LPCWSTR name, DWORD buffer_length, LPWSTR buffer, LPWSTR* file_part) {
  if (file_part) *file_part = nullptr;
  if (!name || !*name) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string path(name);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  std::u16string full;
  // Paths with these prefixes are taken literally, so "..", trailing dots and trailing spaces stay
  // in them.
  if (path.rfind(u"\\\\?\\", 0) == 0 || path.rfind(u"\\\\.\\", 0) == 0) {
    full = path;
  } else {
    // root: "X:" or "\\server\share"; rest: the components below it.
    std::u16string root;
    std::u16string rest;
    const bool drive = path.size() >= 2 && path[1] == u':' &&
                       ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    if (drive) {
      root = path.substr(0, 2);
      rest = path.substr(2);
    } else if (path.rfind(u"\\\\", 0) == 0) {
      std::size_t server_end = path.find(u'\\', 2);
      // When no share follows the server, npos is carried over. Adding 1 to it would wrap to 0 and
      // start the search again at the front.
      std::size_t share_end = server_end == std::u16string::npos ? server_end : path.find(u'\\', server_end + 1);
      // "\\srv\share\a\..\b" gets the root "\\srv\share" and the rest "\a\..\b", and ends up as
      // "\\srv\share\b". Since the share belongs to the root, ".." cannot remove it.
      root = path.substr(0, share_end);
      rest = share_end == std::u16string::npos ? std::u16string() : path.substr(share_end);
    } else if (path[0] == u'\\') {
      root = u"C:";
      rest = path;
    } else {
      WCHAR cwd[4096];
      const DWORD n = GetCurrentDirectoryW(4096, cwd);
      if (n == 0 || n >= 4096) return 0;
      std::u16string base(cwd, n);
      // The first two units of the current folder are taken as its drive, and the name is appended
      // to the remainder.
      root = base.substr(0, 2);
      rest = base.substr(2) + u"\\" + path;
    }
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    // The comparison includes the size so that the piece behind the last separator is visited too.
    // Then start becomes size + 1 and the loop ends.
    while (start <= rest.size()) {
      std::size_t end = rest.find(u'\\', start);
      if (end == std::u16string::npos) end = rest.size();
      std::u16string part = rest.substr(start, end - start);
      if (part == u"..") {
        // At the root there is nothing to remove, so "C:\..\a" becomes "C:\a".
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != u".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
    const bool trailing = !rest.empty() && rest.back() == u'\\';
    // Trailing dots and spaces are cut from the last component only: "C:\a\b. ." becomes "C:\a\b".
    // If nothing remains, the component is dropped. With a trailing separator this step is
    // skipped.
    if (!trailing && !parts.empty()) {
      std::u16string& last = parts.back();
      while (!last.empty() && (last.back() == u'.' || last.back() == u' ')) last.pop_back();
      if (last.empty()) parts.pop_back();
    }
    full = root;
    for (const auto& part : parts) full += u"\\" + part;
    // A bare root needs its separator, so "C:" becomes "C:\", and a separator the caller ended
    // with is kept.
    if (parts.empty() || trailing) full += u"\\";
  }
  const DWORD result = CopyOut(full, buffer_length, buffer);
  // The pointer is set only when the text was really copied and has a last component. It points
  // into the caller's buffer, so it is valid just as long as that buffer.
  if (file_part && buffer && result < buffer_length && !full.empty() && full.back() != u'\\') {
    *file_part = buffer + full.rfind(u'\\') + 1;
  }
  t_last_error = ERROR_SUCCESS;
  return result;
}

// Follows the CopyOut rule: too small a buffer yields the needed size with the terminator, a
// larger number than on success.
DWORD GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return CopyOut(WindowsFolder(), size, buffer); }

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) { return CopyOut(SystemFolder(), size, buffer); }

}  // extern "C"
