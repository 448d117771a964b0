// The classes behind the logging interfaces of pmc_log.h.
#pragma once

#include <cstdio>
#include <vector>

#include "prnmgr/core/pmc_log.h"

// Declares the objects that carry a log line from a module to its outputs. The manager owns
// channels and sinks and finds them by name; a channel formats a line and passes it to its sinks;
// a group spreads its settings and sinks over its members. Each new channel the manager makes
// joins its group "All", so settings made there reach it. The null classes stand in where a
// channel or sink cannot be given, so callers can go on calling. Channels keep plain pointers to
// sinks, which is why the manager releases channels first and sinks afterwards.
class CPmcLogGroup;

class CPmcLogChannel : public IPmcLogChannel {
 public:
  explicit CPmcLogChannel(const char* name);
  ~CPmcLogChannel() override;

  int query_interface(const char* identifier, void** out) override;
  int query_interface_2(const char* identifier, void** out) override;
  int reserved() override;
  void release() override;

  const char* name() override;
  int add_sink(IPmcLogSink* sink) override;
  void set_level_mask(std::uint32_t mask) override;
  std::uint32_t level_mask() override;
  void set_indent(std::int32_t steps) override;
  std::int32_t indent() override;
  int set_format(std::uint32_t flags) override;
  std::uint32_t format() override;
  int set_radix(std::int32_t radix) override;
  std::int32_t radix() override;
  int reserved_2() override;
  PMC_PRINTF_FORMAT(3, 4) int log(std::uint32_t level, const char* format, ...) override;
  PMC_PRINTF_FORMAT(3, 0) int log_va(std::uint32_t level, const char* format, va_list args) override;

  // Channel object operations.
  void destroy();
  void reset();

  bool has_sink_named(const char* name);
  std::size_t sink_count();

 private:
  // The group reads and writes the private fields of its embedded channel directly and uses that
  // channel's lock as its own, so a change to these fields or their locking affects CPmcLogGroup
  // too.
  friend class CPmcLogGroup;

  // Not owned. Lines are written in the order the sinks were added, and no two have the same name.
  std::vector<IPmcLogSink*> sinks_;
  CPmcString name_;
  std::uint32_t level_mask_;
  std::int32_t indent_;
  // Four blanks for each step of indent_; the two fields must change together, as in set_indent
  // and reset.
  CPmcString indent_text_;
  std::uint32_t format_;
  std::int32_t radix_;
  // Must stay recursive: the group's add_sink holds this lock while channel_.add_sink enters it
  // again.
  CPmcLock lock_;
};

// Each base has its own address inside the object, so going from one interface to the other needs
// a proper cast or query_interface, not a reinterpreted raw pointer.
class CPmcLogGroup : public IPmcLogGroup, public IPmcLogChannel {
 public:
  // A static group (the manager's "All") ignores release.
  CPmcLogGroup(const char* name, bool on_heap);
  ~CPmcLogGroup() override;

  int query_interface(const char* identifier, void** out) override;
  int query_interface_2(const char* identifier, void** out) override;
  int reserved() override;
  void release() override;

  const char* name() override;
  int add_sink(IPmcLogSink* sink) override;
  void set_level_mask(std::uint32_t mask) override;
  std::uint32_t level_mask() override;
  void set_indent(std::int32_t steps) override;
  std::int32_t indent() override;
  int set_format(std::uint32_t flags) override;
  std::uint32_t format() override;
  int set_radix(std::int32_t radix) override;
  std::int32_t radix() override;
  int reserved_2() override;
  PMC_PRINTF_FORMAT(3, 4) int log(std::uint32_t level, const char* format, ...) override;
  PMC_PRINTF_FORMAT(3, 0) int log_va(std::uint32_t level, const char* format, va_list args) override;

  int add_member(IPmcLogChannel* channel) override;
  IPmcLogChannel* remove_member(IPmcLogChannel* channel) override;

  // Group object operation: members forgotten, channel part reset.
  void reset();
  std::size_t member_count();

 private:
  CPmcLogChannel channel_;
  // Not owned. When a member is deleted it has to be removed, or the group reset, before the group
  // next passes on a change.
  std::vector<IPmcLogChannel*> members_;
  // True only for a group made with new, since release then deletes the object.
  bool on_heap_;
};

// Holds no data, so one instance can serve many callers. It is both channel and group because the
// manager returns it for either.
class CPmcNullLogChannel : public IPmcLogChannel, public IPmcLogGroup {
 public:
  int query_interface(const char* identifier, void** out) override;
  int query_interface_2(const char* identifier, void** out) override;
  int reserved() override;
  void release() override;

  const char* name() override;
  int add_sink(IPmcLogSink* sink) override;
  void set_level_mask(std::uint32_t mask) override;
  std::uint32_t level_mask() override;
  void set_indent(std::int32_t steps) override;
  std::int32_t indent() override;
  int set_format(std::uint32_t flags) override;
  std::uint32_t format() override;
  int set_radix(std::int32_t radix) override;
  std::int32_t radix() override;
  int reserved_2() override;
  PMC_PRINTF_FORMAT(3, 4) int log(std::uint32_t level, const char* format, ...) override;
  PMC_PRINTF_FORMAT(3, 0) int log_va(std::uint32_t level, const char* format, va_list args) override;

  int add_member(IPmcLogChannel* channel) override;
  IPmcLogChannel* remove_member(IPmcLogChannel* channel) override;
};

class CPmcStdoutSink : public IPmcLogSink {
 public:
  explicit CPmcStdoutSink(const char* name);
  int query_interface(const char* identifier, void** out) override;
  int query_interface_2(const char* identifier, void** out) override;
  int reserved() override;
  void release() override;
  const char* kind() override;
  const char* name() override;
  int write_line(const char* text) override;

 private:
  CPmcString name_;
};

// find_sink returns this for an unknown name with status 0 and for a null name with -2, so the
// status alone does not show that a name is missing.
class CPmcNullStandardSink : public IPmcLogSink {
 public:
  int query_interface(const char* identifier, void** out) override;
  int query_interface_2(const char* identifier, void** out) override;
  int reserved() override;
  void release() override;
  const char* kind() override;
  const char* name() override;
  int write_line(const char* text) override;
};

class CPmcFileSink : public IPmcLogFileSink {
 public:
  explicit CPmcFileSink(const char* name);
  ~CPmcFileSink() override;
  int query_interface(const char* identifier, void** out) override;
  int query_interface_2(const char* identifier, void** out) override;
  int reserved() override;
  void release() override;
  const char* kind() override;
  const char* name() override;
  int write_line(const char* text) override;
  bool set_max_size(std::uint64_t bytes) override;
  int set_path(const char* path) override;

  std::uint64_t max_size();
  std::uint64_t current_size();

 private:
  CPmcString name_;
  CPmcString path_;
  std::FILE* file_;
  std::uint64_t max_size_;
  std::uint64_t current_size_;
  // Belongs to the sink because a channel calls write_line under its own lock only: two channels
  // that share the sink can enter it from two threads at once.
  CPmcLock lock_;
};

// Has the file interface as well, so a caller that expects a file sink can still call set_max_size
// and set_path.
class CPmcNullFileSink : public IPmcLogFileSink {
 public:
  int query_interface(const char* identifier, void** out) override;
  int query_interface_2(const char* identifier, void** out) override;
  int reserved() override;
  void release() override;
  const char* kind() override;
  const char* name() override;
  int write_line(const char* text) override;
  bool set_max_size(std::uint64_t bytes) override;
  int set_path(const char* path) override;
};

CPmcNullStandardSink* pmc_null_standard_sink();
CPmcNullFileSink* pmc_null_file_sink();

class CPmcStdoutSinkFactory : public IPmcLogSinkFactory {
 public:
  IPmcLogSink* create(const char* name, const IPmcLogSinkOptions* options) override;
  const char* kind() override;
};

class CPmcFileSinkFactory : public IPmcLogSinkFactory {
 public:
  IPmcLogSink* create(const char* name, const IPmcLogSinkOptions* options) override;
  const char* kind() override;
};

class CPmcLogManager : public IPmcLogManager {
 public:
  CPmcLogManager();
  ~CPmcLogManager() override;

  IPmcLogChannel* get_or_create_channel(const char* name, IPmcLogSink* sink, int* status) override;
  IPmcLogGroup* get_group(const char* name, int* status) override;
  IPmcLogChannel* get_channel(const char* name, int* status) override;
  IPmcLogGroup* get_group_2(const char* name, int* status) override;
  IPmcLogSink* get_or_create_sink(const char* kind, const char* name) override;
  IPmcLogSink* find_sink(const char* name, int* status) override;
  int register_sink_factory(IPmcLogSinkFactory* factory) override;
  void reset() override;

 private:
  IPmcLogSinkFactory* factory_of(const char* kind);
  void release_all();

  CPmcLock lock_;
  // Owned, except for &all_, which is listed so that lookups find it by name.
  std::vector<IPmcLogChannel*> channels_;
  // Owned. A name is used once across all kinds.
  std::vector<IPmcLogSink*> sinks_;
  // Not owned: a registered factory must live as long as the manager, and reset keeps it in the
  // list.
  std::vector<IPmcLogSinkFactory*> factories_;
  // The factories are data members, so their addresses in factories_ stay valid for the life of
  // the manager.
  CPmcStdoutSinkFactory stdout_factory_;
  CPmcFileSinkFactory file_factory_;
  CPmcLogGroup all_;
  // Handed out by address when a channel cannot be given, so callers may use it only while the
  // manager exists.
  CPmcNullLogChannel null_channel_;
};
