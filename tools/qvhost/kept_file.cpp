#include "tools/qvhost/kept_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/layer.h"
#include "platform/paths.h"

namespace qvhost {
namespace {

int g_lock_wait_ms = 30000;

std::string Errno() { return std::strerror(errno); }

// The locks this process holds: the lock file's descriptor by the kept
// file's POSIX path.  What is still held when the process ends is given up.
// A forked child holds none of its parent's.
struct HeldLocks {
  pid_t owner = ::getpid();
  std::map<std::string, int> fds;
  ~HeldLocks() {
    if (owner != ::getpid()) return;
    for (const auto& [posix, fd] : fds) {
      ::unlink((posix + ".lock").c_str());
      ::close(fd);
    }
  }
};

HeldLocks& Held() {
  static HeldLocks held;
  if (held.owner != ::getpid()) {
    for (const auto& entry : held.fds) ::close(entry.second);
    held.fds.clear();
    held.owner = ::getpid();
  }
  return held;
}

bool SameFile(int fd, const std::string& path) {
  struct stat open_file{};
  struct stat named{};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

// Removes the lock file at `lock` when no process holds its flock: its
// creator died.  A creator that has not taken its flock yet finds the file
// gone (or its flock refused) and starts again.
void RemoveIfStale(const std::string& lock) {
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, lock)) ::unlink(lock.c_str());
  ::close(fd);
}

// Takes the lock of the file at `posix`: the descriptor of its lock file,
// or -1 with `*error`.
int TakeLock(const std::string& posix, const std::string& shown, std::string* error) {
  const std::string lock = posix + ".lock";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_lock_wait_ms);
  for (;;) {
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, lock)) return fd;
      // Taken for a stale lock by another command in the moment between the
      // creation and the flock: once more.
      ::close(fd);
      continue;
    }
    if (errno != EEXIST) {
      *error = shown + ".lock cannot be created: " + Errno();
      return -1;
    }
    RemoveIfStale(lock);
    if (std::chrono::steady_clock::now() >= deadline) {
      std::string waited = std::to_string(g_lock_wait_ms / 1000);
      if (g_lock_wait_ms % 1000 != 0) waited += "." + std::to_string(g_lock_wait_ms % 1000 / 100);
      *error = shown + " is in use by another command (" + shown + ".lock); waited " + waited + " seconds";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The lock this process holds on the file at `posix`, taken first when it
// does not: its descriptor, or -1 with `*error`.
int HeldLock(const std::string& posix, const std::string& shown, std::string* error) {
  const auto held = Held().fds.find(posix);
  if (held != Held().fds.end()) return held->second;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(posix).parent_path(), ec);
  const int fd = TakeLock(posix, shown, error);
  if (fd >= 0) Held().fds[posix] = fd;
  return fd;
}

// Flushes the folder's entries (the rename) to the disk.
bool SyncFolder(const std::string& posix) {
  const std::string folder = std::filesystem::path(posix).parent_path().string();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Reads at most kKeptFileLimit + 1 bytes of a regular file: 1 when read,
// 0 when there is none, -1 with `*error` when it cannot be opened, -2 with
// `*problem` when it is no regular file or too large.
int ReadBounded(const std::string& posix, std::string* bytes, std::string* problem, std::string* error) {
  const int fd = ::open(posix.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    *error = Errno();
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *problem = "it is not a regular file";
    return -2;
  }
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = Errno();
      ::close(fd);
      return -1;
    }
    if (got == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(got));
    if (bytes->size() > kKeptFileLimit) {
      ::close(fd);
      *problem = "it is larger than " + std::to_string(kKeptFileLimit) + " bytes";
      return -2;
    }
  }
  ::close(fd);
  return 1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string EndLine(std::string_view text) {
  const uLong crc = crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), text.size());
  char line[64];
  std::snprintf(line, sizeof line, "end\t%zu\t%08lx\n", text.size(), static_cast<unsigned long>(crc));
  return line;
}

}  // namespace

std::vector<std::string> KeptFields(std::string_view line) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.emplace_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::string WithEndLine(std::string_view text) {
  std::string lines(text);
  if (!lines.empty() && lines.back() != '\n') lines += '\n';
  return lines + EndLine(lines);
}

bool CheckEndLine(std::string_view bytes, std::string* text, std::string* problem) {
  if (bytes.empty()) {
    *problem = "it is empty";
    return false;
  }
  if (bytes.back() != '\n') {
    *problem = "it ends before its end line";
    return false;
  }
  const std::size_t start = bytes.find_last_of('\n', bytes.size() - 2);
  const std::size_t line_start = start == std::string_view::npos ? 0 : start + 1;
  const std::string_view before = bytes.substr(0, line_start);
  if (bytes.substr(line_start, 4) != "end\t") {
    *problem = "it ends before its end line";
    return false;
  }
  if (bytes.substr(line_start) != EndLine(before)) {
    *problem = "its end line does not match its lines";
    return false;
  }
  text->assign(before);
  return true;
}

bool OpenKeptFile(const std::u16string& file, std::string* text, std::string* error) {
  const std::string posix = plat::MapPath(file);
  text->clear();
  if (HeldLock(posix, plat::ToUtf8(file), error) < 0) return false;
  std::string bytes;
  std::string problem;
  std::string read_error;
  const int read = ReadBounded(posix, &bytes, &problem, &read_error);
  if (read == 0) return true;
  if (read == -1) {
    *error = plat::ToUtf8(file) + " cannot be read: " + read_error;
    ReleaseKeptFile(file);
    return false;
  }
  if (read == 1 && CheckEndLine(bytes, text, &problem)) return true;
  text->clear();
  return SetKeptFileAside(file, problem, error);
}

bool SetKeptFileAside(const std::u16string& file, const std::string& problem, std::string* error) {
  const std::string posix = plat::MapPath(file);
  const std::string shown = plat::ToUtf8(file);
  for (int n = 1; n < 1000; ++n) {
    const std::string suffix = ".damaged-" + std::to_string(n);
    struct stat st{};
    if (::lstat((posix + suffix).c_str(), &st) == 0) continue;
    if (::rename(posix.c_str(), (posix + suffix).c_str()) != 0) break;
    SyncFolder(posix);
    std::fprintf(stderr,
                 "qvhost: %s does not read (%s); it is kept as %s%s, and this command starts from the defaults\n",
                 shown.c_str(), problem.c_str(), shown.c_str(), suffix.c_str());
    return true;
  }
  *error = shown + " does not read (" + problem + ") and cannot be set aside: " + Errno();
  ReleaseKeptFile(file);
  return false;
}

bool StoreKeptFile(const std::u16string& file, std::string_view text, std::string* error) {
  const std::string posix = plat::MapPath(file);
  const std::string shown = plat::ToUtf8(file);
  const int fd = HeldLock(posix, shown, error);
  if (fd < 0) return false;
  Held().fds.erase(posix);
  const std::string lock = posix + ".lock";
  const std::string bytes = WithEndLine(text);
  const char* failed = nullptr;
  if (!WriteAll(fd, bytes)) {
    failed = "written";
  } else if (::fsync(fd) != 0) {
    failed = "flushed to the disk";
  } else if (::rename(lock.c_str(), posix.c_str()) != 0) {
    failed = "renamed over the old one";
  }
  if (failed) {
    *error = shown + " cannot be stored (its new text cannot be " + failed + ": " + Errno() + "); the old one stays";
    ::unlink(lock.c_str());
    ::close(fd);
    return false;
  }
  const bool synced = SyncFolder(posix);
  ::close(fd);
  if (!synced) {
    *error = shown + " was stored but its folder cannot be flushed to the disk: " + Errno();
    return false;
  }
  return true;
}

bool LockKeptFile(const std::u16string& file, std::string* error) {
  return HeldLock(plat::MapPath(file), plat::ToUtf8(file), error) >= 0;
}

void ReleaseKeptFile(const std::u16string& file) {
  const std::string posix = plat::MapPath(file);
  const auto held = Held().fds.find(posix);
  if (held == Held().fds.end()) return;
  ::unlink((posix + ".lock").c_str());
  ::close(held->second);
  Held().fds.erase(held);
}

void SetKeptFileLockWait(int milliseconds) { g_lock_wait_ms = milliseconds; }

}  // namespace qvhost
