// The management library's logging: named channels with a level mask, a line
// format and attached sinks; groups that pass their settings on to their
// members; one process-wide manager that creates and finds channels and sinks.
//
// The library configures nothing: every channel starts with the level mask 0
// and no sink, so every line is dropped until a host asks for output.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "prnmgr/core/pmc_component.h"
#include "prnmgr/core/pmc_lock.h"
#include "prnmgr/core/pmc_string.h"

// Levels (bits of the level mask).
constexpr std::uint32_t PMC_LOG_ERROR = 1;
constexpr std::uint32_t PMC_LOG_WARN = 2;
constexpr std::uint32_t PMC_LOG_INFO = 4;
constexpr std::uint32_t PMC_LOG_DEBUG = 8;
constexpr std::uint32_t PMC_LOG_TRACE = 16;
constexpr std::uint32_t PMC_LOG_ALL = 31;

// Format flags of a channel (default all three).
constexpr std::uint32_t PMC_LOG_FORMAT_TIME = 1;
constexpr std::uint32_t PMC_LOG_FORMAT_PROCESS = 2;
constexpr std::uint32_t PMC_LOG_FORMAT_THREAD = 4;
constexpr std::uint32_t PMC_LOG_FORMAT_DEFAULT = 7;

// Result codes.
constexpr int PMC_LOG_NOT_A_GROUP = -1;
constexpr int PMC_LOG_BAD_ARGUMENT = -2;
constexpr int PMC_LOG_NO_MEMORY = -3;
constexpr int PMC_LOG_NO_CHANNEL = -6;  // get_group of an absent name; log on a group
constexpr int PMC_LOG_LINE_TOO_LONG = -7;
constexpr int PMC_LOG_CANNOT_OPEN = -10;

// Room for one line, without its terminator.
constexpr int PMC_LOG_LINE_SIZE = 1024;

#define PMC_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

class IPmcLogSink : public IPmcComponent {
 public:
  virtual const char* kind() = 0;
  virtual const char* name() = 0;
  virtual int write_line(const char* text) = 0;
};

class IPmcLogFileSink : public IPmcLogSink {
 public:
  virtual bool set_max_size(std::uint64_t bytes) = 0;
  // -2 for null; the path is used when the file is next opened.
  virtual int set_path(const char* path) = 0;
};

class IPmcLogChannel : public IPmcComponent {
 public:
  virtual const char* name() = 0;
  virtual int add_sink(IPmcLogSink* sink) = 0;
  virtual void set_level_mask(std::uint32_t mask) = 0;
  virtual std::uint32_t level_mask() = 0;
  virtual void set_indent(std::int32_t steps) = 0;
  virtual std::int32_t indent() = 0;
  virtual int set_format(std::uint32_t flags) = 0;
  virtual std::uint32_t format() = 0;
  virtual int set_radix(std::int32_t radix) = 0;
  virtual std::int32_t radix() = 0;
  virtual int reserved_2() = 0;
  PMC_PRINTF_FORMAT(3, 4) virtual int log(std::uint32_t level, const char* format, ...) = 0;
  PMC_PRINTF_FORMAT(3, 0) virtual int log_va(std::uint32_t level, const char* format, va_list args) = 0;
};

class IPmcLogGroup {
 public:
  virtual int add_member(IPmcLogChannel* channel) = 0;
  // The removed channel, or null when it is no member.
  virtual IPmcLogChannel* remove_member(IPmcLogChannel* channel) = 0;

 protected:
  virtual ~IPmcLogGroup() = default;
};

// Options a sink factory may be given (nothing in the library passes any).
class IPmcLogSinkOptions {
 public:
  virtual bool has_key(const char* key) const = 0;
  virtual const char* value(const char* key) const = 0;

 protected:
  virtual ~IPmcLogSinkOptions() = default;
};

class IPmcLogSinkFactory {
 public:
  // A null name yields the kind's null sink.
  virtual IPmcLogSink* create(const char* name, const IPmcLogSinkOptions* options) = 0;
  virtual const char* kind() = 0;

 protected:
  virtual ~IPmcLogSinkFactory() = default;
};

class IPmcLogManager {
 public:
  virtual IPmcLogChannel* get_or_create_channel(const char* name, IPmcLogSink* sink, int* status) = 0;
  virtual IPmcLogGroup* get_group(const char* name, int* status) = 0;
  virtual IPmcLogChannel* get_channel(const char* name, int* status) = 0;
  virtual IPmcLogGroup* get_group_2(const char* name, int* status) = 0;
  virtual IPmcLogSink* get_or_create_sink(const char* kind, const char* name) = 0;
  virtual IPmcLogSink* find_sink(const char* name, int* status) = 0;
  virtual int register_sink_factory(IPmcLogSinkFactory* factory) = 0;
  virtual void reset() = 0;

 protected:
  virtual ~IPmcLogManager() = default;
};

// Logs one line on the channel of the category (created on first use).
PMC_PRINTF_FORMAT(3, 4) int pmc_log_output(const char* category, std::uint32_t level, const char* format, ...);

// The process-wide manager, made on first use.
IPmcLogManager* pmc_log_manager(int* status);

// A module's cached channel: the manager is asked once, then the pointer is
// read without a lock.
class CPmcLogChannelHolder {
 public:
  explicit CPmcLogChannelHolder(const char* name);
  ~CPmcLogChannelHolder();
  CPmcLogChannelHolder(const CPmcLogChannelHolder&) = delete;
  CPmcLogChannelHolder& operator=(const CPmcLogChannelHolder&) = delete;

  IPmcLogChannel* channel();
  // One line on the channel; nothing when the manager gives none.
  PMC_PRINTF_FORMAT(3, 4) void log(std::uint32_t level, const char* format, ...);
  // Forgets the cached channel (used together with a manager reset).
  void forget();

 private:
  std::atomic<IPmcLogChannel*> channel_;
  CPmcString name_;
  CPmcLock lock_;
};

// The library's two module channels.
CPmcLogChannelHolder& pmc_log_socket();  // "socket"
CPmcLogChannelHolder& pmc_log_snmp();    // "snmp"

// The trace lines of a call on a module channel: "[<call>] enter." when the
// scope is made, "[<call>] exit." when it goes.
class CPmcTraceScope {
 public:
  CPmcTraceScope(CPmcLogChannelHolder& holder, const char* call) : holder_(holder), call_(call) {
    holder_.log(PMC_LOG_TRACE, "[%s] enter.", call_);
  }
  ~CPmcTraceScope() { holder_.log(PMC_LOG_TRACE, "[%s] exit.", call_); }
  CPmcTraceScope(const CPmcTraceScope&) = delete;
  CPmcTraceScope& operator=(const CPmcTraceScope&) = delete;

 private:
  CPmcLogChannelHolder& holder_;
  const char* call_;
};

// Back to the state of a freshly loaded library: the manager is reset and
// every holder forgets its channel.  The test fixture runs this before each
// test (registered with the platform layer's resets).
void pmc_log_reset();
