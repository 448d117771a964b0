// Log channels, the channel group and the null channel.
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "prnmgr/core/pmc_log_impl.h"

namespace {

// Filters log calls by level, builds one prefixed text line and hands it to the attached sinks
// while the channel's lock is held. A group keeps its settings and sinks in an embedded channel
// and copies changes to its members, but writes no lines itself; a null object accepts calls and
// does nothing. Locks are taken group first, then member, and are recursive, so a group may call
// locking methods of its embedded channel. Sinks and members are plain pointers that nothing here
// releases, so they must outlive their place in the lists.
struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// The local time of the line prefix.
LocalTime current_local_time() {
  struct timeval now {};
  gettimeofday(&now, nullptr);
  std::time_t seconds = now.tv_sec;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. Microseconds are
  // cut, not rounded: 123987 gives 123 milliseconds.
  return {parts.tm_year + 1900,
          parts.tm_mon + 1,
          parts.tm_mday,
          parts.tm_hour,
          parts.tm_min,
          parts.tm_sec,
          static_cast<int>(now.tv_usec / 1000)};
}

unsigned current_thread_id() { return static_cast<unsigned>(syscall(SYS_gettid)); }
unsigned current_process_id() { return static_cast<unsigned>(getpid()); }

// Matches the exact value, not single bits: a combined level such as 3 can pass the mask but
// prints no word. The words are all seven characters long, which keeps the text after them
// aligned.
const char* level_word(std::uint32_t level) {
  switch (level) {
    case PMC_LOG_ERROR:
      return "Error, ";
    case PMC_LOG_WARN:
      return "Warn , ";
    case PMC_LOG_INFO:
      return "Info , ";
    case PMC_LOG_DEBUG:
      return "Debug, ";
    case PMC_LOG_TRACE:
      return "Trace, ";
    case PMC_LOG_ALL:
      return "All  , ";
    default:
      return "";
  }
}

// Appends text to the line buffer, cut to the room left.
void put(char* line, std::size_t& used, const char* text) {
  // used stays at or below PMC_LOG_LINE_SIZE and the buffer has one byte more, so the terminator
  // fits even in a full line. With used at 1020 and a text of 10 characters, room is 4: four are
  // copied, used becomes 1024 and the zero goes to line[1024].
  std::size_t room = PMC_LOG_LINE_SIZE - used;
  std::size_t n = std::min(std::strlen(text), room);
  std::memcpy(line + used, text, n);
  used += n;
  line[used] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPmcLogChannel
// ---------------------------------------------------------------------------
CPmcLogChannel::CPmcLogChannel(const char* name)
    : name_(name), level_mask_(0), indent_(0), format_(PMC_LOG_FORMAT_DEFAULT), radix_(10) {}

CPmcLogChannel::~CPmcLogChannel() = default;

int CPmcLogChannel::query_interface(const char* identifier, void** out) {
  // Each entry is cast to its interface before it becomes a raw pointer, so the caller can cast
  // the result back to just that type.
  const PmcInterfaceEntry entries[] = {
      {PMC_IID_COMPONENT, static_cast<IPmcComponent*>(this)},
      {PMC_IID_LOG_CHANNEL, static_cast<IPmcLogChannel*>(this)},
      {PMC_IID_LOG_CHANNEL_OBJ, this},
  };
  return pmc_query_table(entries, 3, identifier, out);
}

int CPmcLogChannel::query_interface_2(const char* identifier, void** out) { return query_interface(identifier, out); }
int CPmcLogChannel::reserved() { return PMC_COMPONENT_RESERVED; }
void CPmcLogChannel::release() { destroy(); }
// Only a channel made with new may come here; the one embedded in a group is freed with the group.
void CPmcLogChannel::destroy() { delete this; }

const char* CPmcLogChannel::name() { return name_.c_str(); }

// Takes no lock itself; the callers hold lock_. The name is the identity, so two different sinks
// with one name count as the same.
bool CPmcLogChannel::has_sink_named(const char* name) {
  for (IPmcLogSink* s : sinks_)
    if (std::strcmp(s->name(), name) == 0) return true;
  return false;
}

std::size_t CPmcLogChannel::sink_count() {
  CPmcLockGuard guard(lock_);
  return sinks_.size();
}

int CPmcLogChannel::add_sink(IPmcLogSink* sink) {
  if (sink == nullptr) return PMC_LOG_BAD_ARGUMENT;
  CPmcLockGuard guard(lock_);
  if (has_sink_named(sink->name())) return 0;
  try {
    sinks_.push_back(sink);
  } catch (...) {
    return PMC_LOG_NO_MEMORY;
  }
  return 0;
}

void CPmcLogChannel::set_level_mask(std::uint32_t mask) { level_mask_ = mask; }
std::uint32_t CPmcLogChannel::level_mask() { return level_mask_; }

// The indent text is built in advance so that log_va only copies it: 2 steps give 8 blanks. Zero
// or a negative count leaves the text empty, though indent() still returns the number given.
void CPmcLogChannel::set_indent(std::int32_t steps) {
  indent_ = steps;
  indent_text_.clear();
  for (std::int32_t i = 0; i < steps; ++i) indent_text_.append("    ");
}
std::int32_t CPmcLogChannel::indent() { return indent_; }

int CPmcLogChannel::set_format(std::uint32_t flags) {
  format_ = flags;
  return 0;
}
std::uint32_t CPmcLogChannel::format() { return format_; }

int CPmcLogChannel::set_radix(std::int32_t radix) {
  if (radix != 10 && radix != 16) return PMC_LOG_BAD_ARGUMENT;
  radix_ = radix;
  return 0;
}
std::int32_t CPmcLogChannel::radix() { return radix_; }

int CPmcLogChannel::reserved_2() { return PMC_LOG_NO_CHANNEL; }

int CPmcLogChannel::log(std::uint32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = log_va(level, format, args);
  va_end(args);
  return result;
}

int CPmcLogChannel::log_va(std::uint32_t level, const char* format, va_list args) {
  // Held until the sinks have written, so lines of one channel go out one at a time and the sink
  // list cannot change during the loop.
  CPmcLockGuard guard(lock_);
  // One common bit is enough. With mask 5 (error and info), level 4 is written, while level 2
  // gives 0 and is dropped as a success, before any formatting is done.
  if ((level & level_mask_) == 0) return 0;

  char line[PMC_LOG_LINE_SIZE + 1];
  std::size_t used = 0;
  line[0] = 0;
  char field[64];

  if (format_ & PMC_LOG_FORMAT_TIME) {
    LocalTime t = current_local_time();
    std::snprintf(field, sizeof field, "%04d/%02d/%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    put(line, used, field);
  } else {
    put(line, used, "                       ");
  }
  put(line, used, ", ");
  const unsigned ids[2] = {current_process_id(), current_thread_id()};
  const std::uint32_t flags[2] = {PMC_LOG_FORMAT_PROCESS, PMC_LOG_FORMAT_THREAD};
  for (int i = 0; i < 2; ++i) {
    if (format_ & flags[i]) {
      // Both forms are 8 characters wide, as is the blank field below: process 4660 shows as
      // 00001234, or as four blanks and 4660.
      if (radix_ == 16)
        std::snprintf(field, sizeof field, "%08X", ids[i]);
      else
        std::snprintf(field, sizeof field, "%8d", static_cast<int>(ids[i]));
      put(line, used, field);
    } else {
      put(line, used, "        ");
    }
    put(line, used, ", ");
  }
  std::snprintf(field, sizeof field, "%-16.16s", name_.c_str());
  put(line, used, field);
  put(line, used, ", ");
  put(line, used, level_word(level));
  // With a named level, 70 characters stand before this point: 23 + 2 for the time, twice 8 + 2
  // for the ids, 16 + 2 for the name and 7 for the level. Two indent steps then make the message
  // start at offset 78.
  put(line, used, indent_text_.c_str());

  // A deep indent can fill the line: 239 steps want 956 characters where 954 are left. The message
  // is then skipped and the prefix alone goes to the sinks.
  if (used < PMC_LOG_LINE_SIZE) {
    if (format == nullptr) {
      put(line, used, "(client was about to output null message...)");
    } else {
      // The size includes the terminator. A message longer than the room left is cut, and the cut
      // is not reported in the result.
      std::vsnprintf(line + used, PMC_LOG_LINE_SIZE + 1 - used, format, args);
    }
  }

  int result = 0;
  // A failing sink does not stop the others; when several fail, the code of the last one is
  // returned.
  for (IPmcLogSink* sink : sinks_) {
    int r = sink->write_line(line);
    if (r != 0) result = r;
  }
  return result;
}

void CPmcLogChannel::reset() {
  CPmcLockGuard guard(lock_);
  sinks_.clear();
  level_mask_ = 0;
  indent_ = 0;
  indent_text_.clear();
  format_ = PMC_LOG_FORMAT_DEFAULT;
  radix_ = 10;
}

// ---------------------------------------------------------------------------
// CPmcLogGroup
// ---------------------------------------------------------------------------
CPmcLogGroup::CPmcLogGroup(const char* name, bool on_heap) : channel_(name), on_heap_(on_heap) {}

CPmcLogGroup::~CPmcLogGroup() = default;

int CPmcLogGroup::query_interface(const char* identifier, void** out) {
  const PmcInterfaceEntry entries[] = {
      {PMC_IID_COMPONENT, static_cast<IPmcComponent*>(this)},
      {PMC_IID_LOG_CHANNEL, static_cast<IPmcLogChannel*>(this)},
      {PMC_IID_LOG_GROUP, static_cast<IPmcLogGroup*>(this)},
      // The object itself: IPmcLogGroup is its first base, so this is the
      // same address as the group interface.
      {PMC_IID_LOG_GROUP_OBJ, static_cast<IPmcLogGroup*>(this)},
  };
  int result = pmc_query_table(entries, 4, identifier, out);
  // What the group does not list goes to the embedded channel, so PMC_IID_LOG_CHANNEL_OBJ yields
  // channel_, while PMC_IID_LOG_CHANNEL yields the group itself.
  if (result == PMC_COMPONENT_NO_INTERFACE) return channel_.query_interface(identifier, out);
  return result;
}

int CPmcLogGroup::query_interface_2(const char* identifier, void** out) { return query_interface(identifier, out); }
int CPmcLogGroup::reserved() { return PMC_COMPONENT_RESERVED; }
void CPmcLogGroup::release() {
  if (on_heap_) delete this;
}

const char* CPmcLogGroup::name() { return channel_.name(); }

int CPmcLogGroup::add_sink(IPmcLogSink* sink) {
  if (sink == nullptr) return PMC_LOG_BAD_ARGUMENT;
  CPmcLockGuard guard(channel_.lock_);
  // Tested here as well because channel_.add_sink also returns 0 for a known name, and the loop
  // below would then offer the sink to the members again.
  if (channel_.has_sink_named(sink->name())) return 0;
  int result = channel_.add_sink(sink);
  if (result != 0) return result;
  for (IPmcLogChannel* member : members_) {
    // The group keeps the sink even if a member fails, and the remaining members still get it.
    int r = member->add_sink(sink);
    if (r != 0) result = r;
  }
  return result;
}

void CPmcLogGroup::set_level_mask(std::uint32_t mask) {
  CPmcLockGuard guard(channel_.lock_);
  channel_.level_mask_ = mask;
  for (IPmcLogChannel* member : members_) member->set_level_mask(mask);
}
std::uint32_t CPmcLogGroup::level_mask() { return channel_.level_mask_; }

void CPmcLogGroup::set_indent(std::int32_t steps) {
  CPmcLockGuard guard(channel_.lock_);
  channel_.set_indent(steps);
  for (IPmcLogChannel* member : members_) member->set_indent(steps);
}
std::int32_t CPmcLogGroup::indent() { return channel_.indent_; }

int CPmcLogGroup::set_format(std::uint32_t flags) {
  CPmcLockGuard guard(channel_.lock_);
  channel_.format_ = flags;
  for (IPmcLogChannel* member : members_) member->set_format(flags);
  return 0;
}
std::uint32_t CPmcLogGroup::format() { return channel_.format_; }

int CPmcLogGroup::set_radix(std::int32_t radix) {
  CPmcLockGuard guard(channel_.lock_);
  channel_.radix_ = radix;  // stored as given; each member keeps only 10 or 16
  for (IPmcLogChannel* member : members_) member->set_radix(radix);
  return 0;
}
std::int32_t CPmcLogGroup::radix() { return channel_.radix_; }

int CPmcLogGroup::reserved_2() { return PMC_LOG_NO_CHANNEL; }
// pmc_log_output with the category "All" finds the group and so returns -6.
int CPmcLogGroup::log(std::uint32_t, const char*, ...) { return PMC_LOG_NO_CHANNEL; }
int CPmcLogGroup::log_va(std::uint32_t, const char*, va_list) { return PMC_LOG_NO_CHANNEL; }

int CPmcLogGroup::add_member(IPmcLogChannel* channel) {
  if (channel == nullptr) return PMC_LOG_BAD_ARGUMENT;
  CPmcLockGuard guard(channel_.lock_);
  if (std::find(members_.begin(), members_.end(), channel) != members_.end()) return 0;
  // The group's configuration becomes the member's.
  channel->set_level_mask(channel_.level_mask_);
  channel->set_format(channel_.format_);
  // The result is ignored: if the group holds radix 8, the channel refuses it, keeps its own and
  // still joins.
  channel->set_radix(channel_.radix_);
  channel->set_indent(channel_.indent_);
  for (IPmcLogSink* sink : channel_.sinks_) {
    int r = channel->add_sink(sink);
    if (r != 0) return r;
  }
  try {
    members_.push_back(channel);
  } catch (...) {
    return PMC_LOG_NO_MEMORY;
  }
  return 0;
}

// The channel keeps the settings and sinks it got from the group; only later changes no longer
// reach it.
IPmcLogChannel* CPmcLogGroup::remove_member(IPmcLogChannel* channel) {
  CPmcLockGuard guard(channel_.lock_);
  auto it = std::find(members_.begin(), members_.end(), channel);
  if (it == members_.end() || channel == nullptr) return nullptr;
  members_.erase(it);
  return channel;
}

void CPmcLogGroup::reset() {
  CPmcLockGuard guard(channel_.lock_);
  // Former members are not reset: they keep their settings and stop following the group.
  members_.clear();
  channel_.reset();
}

std::size_t CPmcLogGroup::member_count() {
  CPmcLockGuard guard(channel_.lock_);
  return members_.size();
}

// ---------------------------------------------------------------------------
// CPmcNullLogChannel
// ---------------------------------------------------------------------------
int CPmcNullLogChannel::query_interface(const char* identifier, void** out) {
  const PmcInterfaceEntry entries[] = {
      {PMC_IID_COMPONENT, static_cast<IPmcComponent*>(this)},
      {PMC_IID_LOG_CHANNEL, static_cast<IPmcLogChannel*>(this)},
      {PMC_IID_LOG_GROUP, static_cast<IPmcLogGroup*>(this)},
  };
  return pmc_query_table(entries, 3, identifier, out);
}
int CPmcNullLogChannel::query_interface_2(const char* identifier, void** out) {
  return query_interface(identifier, out);
}
int CPmcNullLogChannel::reserved() { return PMC_COMPONENT_RESERVED; }
void CPmcNullLogChannel::release() {}
const char* CPmcNullLogChannel::name() { return "null_session"; }
// Setters report success and keep nothing, so callers need no special case for this object.
int CPmcNullLogChannel::add_sink(IPmcLogSink*) { return 0; }
void CPmcNullLogChannel::set_level_mask(std::uint32_t) {}
std::uint32_t CPmcNullLogChannel::level_mask() { return 0; }
void CPmcNullLogChannel::set_indent(std::int32_t) {}
std::int32_t CPmcNullLogChannel::indent() { return 0; }
int CPmcNullLogChannel::set_format(std::uint32_t) { return 0; }
std::uint32_t CPmcNullLogChannel::format() { return 0; }
int CPmcNullLogChannel::set_radix(std::int32_t) { return 0; }
std::int32_t CPmcNullLogChannel::radix() { return 10; }
int CPmcNullLogChannel::reserved_2() { return PMC_LOG_NO_CHANNEL; }
// Success, unlike a group's -6: a line for this channel counts as dropped, not as failed.
int CPmcNullLogChannel::log(std::uint32_t, const char*, ...) { return 0; }
int CPmcNullLogChannel::log_va(std::uint32_t, const char*, va_list) { return 0; }
int CPmcNullLogChannel::add_member(IPmcLogChannel*) { return 0; }
IPmcLogChannel* CPmcNullLogChannel::remove_member(IPmcLogChannel*) { return nullptr; }
