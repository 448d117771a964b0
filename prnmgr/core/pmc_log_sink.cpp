// Log sinks (standard output, size-limited file, null sinks) and their
// factories.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/paths.h"
#include "prnmgr/core/pmc_log_impl.h"

namespace {

// Writes log lines to standard output or to a file kept under a size limit, and supplies
// do-nothing sinks that can stand in for either. A factory turns a name and options into a sink;
// where it cannot, it hands back a shared null sink, so its callers get a usable pointer either
// way. The file sink opens its file at the first line written, not when it is created. One lock
// covers its path, limit, size and handle. Sinks made with new delete themselves in release(),
// while the null sinks ignore that call.
constexpr std::uint64_t kDefaultMaxFileSize = 4194304;

// The log file's line end: the two bytes of a text-mode line feed, written as
// such so that the recorded size is the size of the file.
constexpr char kLineEnd[] = "\r\n";

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Standard output
// ---------------------------------------------------------------------------
CPmcStdoutSink::CPmcStdoutSink(const char* name) : name_(name) {}

// Each cast yields the pointer to that very base, which can differ from this when there are
// several bases. The count passed on has to match the table.
int CPmcStdoutSink::query_interface(const char* identifier, void** out) {
  const PmcInterfaceEntry entries[] = {
      {PMC_IID_COMPONENT, static_cast<IPmcComponent*>(this)},
      {PMC_IID_LOG_SINK, static_cast<IPmcLogSink*>(this)},
  };
  return pmc_query_table(entries, 2, identifier, out);
}
int CPmcStdoutSink::query_interface_2(const char* identifier, void** out) { return query_interface(identifier, out); }
int CPmcStdoutSink::reserved() { return PMC_COMPONENT_RESERVED; }
void CPmcStdoutSink::release() { delete this; }
const char* CPmcStdoutSink::kind() { return "stdout"; }
const char* CPmcStdoutSink::name() { return name_.c_str(); }
int CPmcStdoutSink::write_line(const char* text) {
  std::fprintf(stdout, "%s\n", text == nullptr ? "" : text);
  // Flushed line by line, so a line already written is not left in the buffer if the process ends
  // abruptly.
  std::fflush(stdout);
  return 0;
}

int CPmcNullStandardSink::query_interface(const char* identifier, void** out) {
  const PmcInterfaceEntry entries[] = {
      {PMC_IID_COMPONENT, static_cast<IPmcComponent*>(this)},
      {PMC_IID_LOG_SINK, static_cast<IPmcLogSink*>(this)},
  };
  return pmc_query_table(entries, 2, identifier, out);
}
int CPmcNullStandardSink::query_interface_2(const char* identifier, void** out) {
  return query_interface(identifier, out);
}
int CPmcNullStandardSink::reserved() { return PMC_COMPONENT_RESERVED; }
// Must not delete: the object is the function-local static below, shared by whoever asked for it.
void CPmcNullStandardSink::release() {}
const char* CPmcNullStandardSink::kind() { return "null_standard"; }
const char* CPmcNullStandardSink::name() { return "null_standard"; }
int CPmcNullStandardSink::write_line(const char*) { return 0; }

CPmcNullStandardSink* pmc_null_standard_sink() {
  static CPmcNullStandardSink sink;
  return &sink;
}

// ---------------------------------------------------------------------------
// File
// ---------------------------------------------------------------------------
CPmcFileSink::CPmcFileSink(const char* name)
    : name_(name), file_(nullptr), max_size_(kDefaultMaxFileSize), current_size_(0) {}

CPmcFileSink::~CPmcFileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

int CPmcFileSink::query_interface(const char* identifier, void** out) {
  const PmcInterfaceEntry entries[] = {
      {PMC_IID_COMPONENT, static_cast<IPmcComponent*>(this)},
      {PMC_IID_LOG_SINK, static_cast<IPmcLogSink*>(this)},
      {PMC_IID_LOG_FILE_SINK, static_cast<IPmcLogFileSink*>(this)},
  };
  return pmc_query_table(entries, 3, identifier, out);
}
int CPmcFileSink::query_interface_2(const char* identifier, void** out) { return query_interface(identifier, out); }
int CPmcFileSink::reserved() { return PMC_COMPONENT_RESERVED; }
void CPmcFileSink::release() { delete this; }
const char* CPmcFileSink::kind() { return "file"; }
const char* CPmcFileSink::name() { return name_.c_str(); }

// The new limit applies from the next line. With a limit below 2 no line fits, since even an empty
// text needs its two end bytes.
bool CPmcFileSink::set_max_size(std::uint64_t bytes) {
  CPmcLockGuard guard(lock_);
  max_size_ = bytes;
  return true;
}

// Opens nothing, so a path that cannot be opened shows up later, as PMC_LOG_CANNOT_OPEN from
// write_line.
int CPmcFileSink::set_path(const char* path) {
  if (path == nullptr) return PMC_LOG_BAD_ARGUMENT;
  CPmcLockGuard guard(lock_);
  path_.assign(path);
  return 0;
}

std::uint64_t CPmcFileSink::max_size() {
  CPmcLockGuard guard(lock_);
  return max_size_;
}

std::uint64_t CPmcFileSink::current_size() {
  CPmcLockGuard guard(lock_);
  return current_size_;
}

int CPmcFileSink::write_line(const char* text) {
  if (text == nullptr) text = "";
  CPmcLockGuard guard(lock_);
  const std::string path = plat::MapPath(std::string_view(path_.c_str()));
  if (file_ == nullptr) {
    if (path.empty()) return PMC_LOG_CANNOT_OPEN;
    file_ = std::fopen(path.c_str(), "ab");
    if (file_ == nullptr) return PMC_LOG_CANNOT_OPEN;
    // Append mode keeps what earlier runs wrote. The position before the first write is not
    // guaranteed to be the end, so seek there first; the old bytes then count towards the limit.
    std::fseek(file_, 0, SEEK_END);
    long end = std::ftell(file_);
    current_size_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }
  const std::uint64_t needed = std::strlen(text) + 2;
  // A line too long even for an empty file is refused before the rotation, so it does not push the
  // current file out.
  if (needed > max_size_) return PMC_LOG_LINE_TOO_LONG;
  // Reaching the limit exactly is allowed. With a limit of 100 and a text of 5 bytes, needed is 7:
  // at size 93 the line still fits, at 94 the file rotates first.
  if (current_size_ + needed > max_size_) {
    // Rotation: the full file becomes "<path>.bak" and a new file starts.
    std::fclose(file_);
    file_ = nullptr;
    if (path_exists(path)) {
      const std::string backup = path + ".bak";
      // On Windows rename fails when the target exists, so the older backup has to go first. One
      // backup is kept.
      if (path_exists(backup)) std::remove(backup.c_str());
      std::rename(path.c_str(), backup.c_str());
    }
    file_ = std::fopen(path.c_str(), "wb");
    // file_ is null here, so the next call starts again at the append branch and measures the size
    // afresh.
    if (file_ == nullptr) return PMC_LOG_CANNOT_OPEN;
    current_size_ = 0;
  }
  std::fputs(text, file_);
  std::fputs(kLineEnd, file_);
  std::fflush(file_);
  current_size_ += needed;
  return 0;
}

int CPmcNullFileSink::query_interface(const char* identifier, void** out) {
  const PmcInterfaceEntry entries[] = {
      {PMC_IID_COMPONENT, static_cast<IPmcComponent*>(this)},
      {PMC_IID_LOG_SINK, static_cast<IPmcLogSink*>(this)},
      {PMC_IID_LOG_FILE_SINK, static_cast<IPmcLogFileSink*>(this)},
  };
  return pmc_query_table(entries, 3, identifier, out);
}
int CPmcNullFileSink::query_interface_2(const char* identifier, void** out) { return query_interface(identifier, out); }
int CPmcNullFileSink::reserved() { return PMC_COMPONENT_RESERVED; }
void CPmcNullFileSink::release() {}
const char* CPmcNullFileSink::kind() { return "null_file"; }
const char* CPmcNullFileSink::name() { return "null_file"; }
int CPmcNullFileSink::write_line(const char*) { return 0; }
bool CPmcNullFileSink::set_max_size(std::uint64_t) { return true; }
int CPmcNullFileSink::set_path(const char*) { return 0; }

CPmcNullFileSink* pmc_null_file_sink() {
  static CPmcNullFileSink sink;
  return &sink;
}

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------
IPmcLogSink* CPmcStdoutSinkFactory::create(const char* name, const IPmcLogSinkOptions*) {
  if (name == nullptr) return pmc_null_standard_sink();
  IPmcLogSink* sink = new (std::nothrow) CPmcStdoutSink(name);
  return sink != nullptr ? sink : pmc_null_standard_sink();
}
const char* CPmcStdoutSinkFactory::kind() { return "stdout"; }

IPmcLogSink* CPmcFileSinkFactory::create(const char* name, const IPmcLogSinkOptions* options) {
  if (name == nullptr) return pmc_null_file_sink();
  CPmcFileSink* sink = new (std::nothrow) CPmcFileSink(name);
  if (sink == nullptr) return pmc_null_file_sink();
  // Without options the sink starts with an empty path, and the caller supplies one through
  // set_path.
  if (options == nullptr) return sink;
  const char* key = "ExtentionName";
  // Options that are given must hold the path under this key. If it is absent or null, the new
  // sink is released and the null sink returned.
  if (options->has_key(key)) {
    const char* value = options->value(key);
    if (value != nullptr && sink->set_path(value) == 0) return sink;
  }
  sink->release();
  return pmc_null_file_sink();
}
const char* CPmcFileSinkFactory::kind() { return "file"; }
