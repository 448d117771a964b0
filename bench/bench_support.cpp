/*
 * Replaces the binary's global operator new and delete so that peak heap growth can be measured,
 * and adds helpers that make and open PPD files and run child processes. The replaced operators go
 * through Allocate, AllocateAligned and Release, which update shared atomic counters only while
 * counting is on. BeginHeapCount clears the counters and turns counting on; EndHeapCount turns it
 * off and answers the peak. There is one set of counters for the whole process, so measurements
 * cannot be nested or overlap.
 */
#include "bench_support.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // libcups' PPD functions
#include <cups/ppd.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern char** environ;

namespace qvbench {
namespace {

// Counted only while a measurement runs, so that timed runs pay nothing:
// the bytes handed out minus those taken back since it began, and the most
// that difference reached.
std::atomic<bool> g_counting{false};
// Signed, because blocks allocated before the count began may be freed during it and take the
// growth below zero.
std::atomic<std::int64_t> g_growth{0};
// Starts at 0 and is only raised during a count, so it is never negative when EndHeapCount casts
// it.
std::atomic<std::int64_t> g_peak{0};

// Adds the block's usable size rather than the requested one, because Release can ask malloc for
// the same figure again without a stored size.
void Count(void* p) {
  if (!g_counting.load(std::memory_order_relaxed)) return;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  const std::int64_t now = g_growth.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads `peak`. With `now` at 300 and `peak` at 200, another thread storing
  // 350 makes the exchange fail, and the loop ends because 300 is no longer higher.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void* Allocate(std::size_t size) {
  // malloc(0) may answer null, which would look like exhausted memory, while operator new must
  // give a real pointer for size 0.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  Count(p);
  return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  // Rounds the size up to a multiple of the alignment, a power of two: 100 bytes at alignment 64
  // become (100 + 63) & ~63 = 128.
  void* p = std::aligned_alloc(static_cast<std::size_t>(alignment), (size + static_cast<std::size_t>(alignment) - 1) &
                                                                        ~(static_cast<std::size_t>(alignment) - 1));
  if (!p) throw std::bad_alloc();
  Count(p);
  return p;
}

void Release(void* p) {
  if (!p) return;
  if (g_counting.load(std::memory_order_relaxed)) {
    // The size has to be read before free, after which the pointer may no longer be used.
    g_growth.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  std::free(p);
}

}  // namespace

void BeginHeapCount() {
  g_growth.store(0, std::memory_order_relaxed);
  g_peak.store(0, std::memory_order_relaxed);
  g_counting.store(true, std::memory_order_relaxed);
}

std::size_t EndHeapCount() {
  g_counting.store(false, std::memory_order_relaxed);
  return static_cast<std::size_t>(g_peak.load(std::memory_order_relaxed));
}

// Appends whole features until the text reaches `bytes`, so the result runs over by up to one
// feature. A size below the header's length gives the header alone.
std::string GeneratePpd(std::size_t bytes) {
  std::string text =
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
      "*LanguageEncoding: ISOLatin1\n*PCFileName: \"QVBENCH.PPD\"\n*Manufacturer: \"QV\"\n*Product: \"(Bench)\"\n"
      "*ModelName: \"QV Bench\"\n*ShortNickName: \"QV Bench\"\n*NickName: \"QV Bench\"\n*PSVersion: \"(3010.000) 0\"\n";
  // The extra 1024 bytes leave room for the feature that runs past `bytes`.
  text.reserve(bytes + 1024);
  for (int f = 0; text.size() < bytes; ++f) {
    const std::string name = "Feature" + std::to_string(f);
    text += "*OpenUI *" + name + "/Feature " + std::to_string(f) +
            ": PickOne\n*OrderDependency: " + std::to_string(10 + f) + " AnySetup *" + name + "\n*Default" + name +
            ": Option0\n";
    for (int o = 0; o < 12; ++o) {
      const std::string option = std::to_string(o);
      text += "*" + name + " Option" + option + "/Option " + option + ": \"<</" + name + " " + option +
              ">>setpagedevice\"\n";
    }
    text += "*CloseUI: *" + name + "\n";
  }
  return text;
}

bool OpenAndClosePpd(const std::string& posix_path) {
  ppd_file_t* ppd = ppdOpenFile(posix_path.c_str());
  if (!ppd) return false;
  ppdClose(ppd);
  return true;
}

}  // namespace qvbench

// The binary's heap, counted.
void* operator new(std::size_t size) { return qvbench::Allocate(size); }
void* operator new[](std::size_t size) { return qvbench::Allocate(size); }
// The nothrow forms report failure as null. A bad_alloc leaving a noexcept function would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return qvbench::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return qvbench::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return qvbench::AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return qvbench::AllocateAligned(size, alignment); }
void operator delete(void* p) noexcept { qvbench::Release(p); }
void operator delete[](void* p) noexcept { qvbench::Release(p); }
// The sized and aligned forms ignore their extra arguments, since free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept { qvbench::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { qvbench::Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { qvbench::Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { qvbench::Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { qvbench::Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { qvbench::Release(p); }

namespace qvbench {

bool RunQuietly(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  if (argv.empty()) return false;
  // The environment's variables but those `environment` sets, then those.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    const std::string variable(*e);
    bool replaced = false;
    for (const std::string& set : environment) {
      // The compared name includes its '=', so "PATH=x" replaces "PATH=/bin" but leaves
      // "PATHEXT=y" alone. Every entry must therefore contain an '='.
      const std::size_t name = set.find('=') + 1;
      replaced |= variable.compare(0, name, set, 0, name) == 0;
    }
    if (!replaced) env_strings.push_back(variable);
  }
  env_strings.insert(env_strings.end(), environment.begin(), environment.end());
  std::vector<char*> env;
  // These pointers lead into `env_strings`, which must not change until the spawn is done.
  for (auto& text : env_strings) env.push_back(text.data());
  env.push_back(nullptr);
  // The spawn call takes mutable char pointers, so the const arguments are copied first.
  std::vector<std::string> argv_strings = argv;
  std::vector<char*> args;
  for (auto& text : argv_strings) args.push_back(text.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp answers an error number directly, with 0 for success.
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child ended by a signal did not exit normally and counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qvbench
