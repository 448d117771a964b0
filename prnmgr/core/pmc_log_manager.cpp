// The process-wide log manager, the C entry and the module channel holders.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/layer.h"
#include "prnmgr/core/pmc_log_impl.h"

// Keeps the process-wide lists of channels, sinks and sink factories and gives modules a cached
// way to their channel. A holder's log call uses its cached pointer or, the first time, asks the
// manager, which finds or makes the channel under its lock and joins it to "All". That group is
// itself listed among the channels, so it can be found by name. Locks nest from holder to manager
// to group to channel. A reset clears the holders before the manager deletes the channels they
// point to.
CPmcLogManager::CPmcLogManager() : all_("All", false) {
  factories_.push_back(&stdout_factory_);
  factories_.push_back(&file_factory_);
  channels_.push_back(&all_);
}

CPmcLogManager::~CPmcLogManager() { release_all(); }

void CPmcLogManager::release_all() {
  // Channels go before sinks because they hold plain pointers to them.
  for (IPmcLogChannel* channel : channels_)
    if (channel != &all_) channel->release();
  channels_.clear();
  for (IPmcLogSink* sink : sinks_) sink->release();
  sinks_.clear();
}

void CPmcLogManager::reset() {
  CPmcLockGuard guard(lock_);
  release_all();
  // Until here the group still lists the deleted channels; its reset drops those pointers without
  // following them.
  all_.reset();
  channels_.push_back(&all_);
}

IPmcLogSinkFactory* CPmcLogManager::factory_of(const char* kind) {
  // The first match wins, so a factory registered later under a built-in kind is not chosen.
  // Callers hold lock_.
  for (IPmcLogSinkFactory* f : factories_)
    if (std::strcmp(f->kind(), kind) == 0) return f;
  return nullptr;
}

// Does not return null: each failure gives the null channel and a code. status may be null.
IPmcLogChannel* CPmcLogManager::get_or_create_channel(const char* name, IPmcLogSink* sink, int* status) {
  int local = 0;
  if (status == nullptr) status = &local;
  if (name == nullptr) {
    *status = PMC_LOG_BAD_ARGUMENT;
    return &null_channel_;
  }
  CPmcLockGuard guard(lock_);
  for (IPmcLogChannel* channel : channels_) {
    if (std::strcmp(channel->name(), name) == 0) {
      *status = 0;
      // The sink argument is ignored for a channel that already exists.
      return channel;
    }
  }
  CPmcLogChannel* channel = new (std::nothrow) CPmcLogChannel(name);
  if (channel == nullptr) {
    *status = PMC_LOG_NO_MEMORY;
    return &null_channel_;
  }
  // Joining gives the new channel the settings and sinks of "All": with mask 3 there, it writes
  // errors and warnings from its first line.
  int result = all_.add_member(channel);
  if (result == 0 && sink != nullptr) result = channel->add_sink(sink);
  if (result == 0) {
    try {
      channels_.push_back(channel);
    } catch (...) {
      result = PMC_LOG_NO_MEMORY;
    }
  }
  if (result != 0) {
    // Must come before release deletes the channel, or "All" would keep a dead pointer. For a
    // channel that did not get as far as joining, this changes nothing.
    all_.remove_member(channel);
    channel->release();
    *status = result;
    return &null_channel_;
  }
  *status = 0;
  return channel;
}

IPmcLogChannel* CPmcLogManager::get_channel(const char* name, int* status) {
  return get_or_create_channel(name, nullptr, status);
}

IPmcLogGroup* CPmcLogManager::get_group(const char* name, int* status) {
  int local = 0;
  if (status == nullptr) status = &local;
  if (name == nullptr) {
    *status = PMC_LOG_BAD_ARGUMENT;
    return &null_channel_;
  }
  CPmcLockGuard guard(lock_);
  for (IPmcLogChannel* channel : channels_) {
    if (std::strcmp(channel->name(), name) == 0) {
      void* group = nullptr;
      // Tells groups from plain channels: "All" succeeds, "socket" gives -1 once it exists and -6
      // before that.
      if (channel->query_interface(PMC_IID_LOG_GROUP, &group) == 0) {
        *status = 0;
        return static_cast<IPmcLogGroup*>(group);
      }
      *status = PMC_LOG_NOT_A_GROUP;
      return nullptr;
    }
  }
  *status = PMC_LOG_NO_CHANNEL;
  return nullptr;
}

IPmcLogGroup* CPmcLogManager::get_group_2(const char* name, int* status) { return get_group(name, status); }

IPmcLogSink* CPmcLogManager::get_or_create_sink(const char* kind, const char* name) {
  // Without a name nothing is recorded and the kind's null sink is returned. A null kind counts as
  // "stdout"; a kind with no factory gives null.
  if (kind == nullptr || name == nullptr) {
    IPmcLogSinkFactory* factory = nullptr;
    {
      CPmcLockGuard guard(lock_);
      factory = factory_of(kind == nullptr ? "stdout" : kind);
    }
    return factory != nullptr ? factory->create(nullptr, nullptr) : nullptr;
  }
  CPmcLockGuard guard(lock_);
  IPmcLogSinkFactory* factory = factory_of(kind);
  for (IPmcLogSink* sink : sinks_) {
    if (std::strcmp(sink->name(), name) == 0) {
      if (std::strcmp(sink->kind(), kind) == 0) return sink;
      // The name is taken by a sink of another kind, so the caller gets the null sink of the kind
      // asked for, not the existing sink.
      return factory != nullptr ? factory->create(nullptr, nullptr) : nullptr;
    }
  }
  if (factory == nullptr) return nullptr;
  IPmcLogSink* sink = factory->create(name, nullptr);
  try {
    sinks_.push_back(sink);
  } catch (...) {
    sink->release();
    return factory->create(nullptr, nullptr);
  }
  return sink;
}

IPmcLogSink* CPmcLogManager::find_sink(const char* name, int* status) {
  int local = 0;
  if (status == nullptr) status = &local;
  if (name == nullptr) {
    *status = PMC_LOG_BAD_ARGUMENT;
    return pmc_null_standard_sink();
  }
  CPmcLockGuard guard(lock_);
  *status = 0;
  for (IPmcLogSink* sink : sinks_)
    if (std::strcmp(sink->name(), name) == 0) return sink;
  return pmc_null_standard_sink();
}

int CPmcLogManager::register_sink_factory(IPmcLogSinkFactory* factory) {
  if (factory == nullptr) return PMC_LOG_BAD_ARGUMENT;
  CPmcLockGuard guard(lock_);
  try {
    factories_.push_back(factory);
  } catch (...) {
    return PMC_LOG_NO_MEMORY;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Process-wide entry points
// ---------------------------------------------------------------------------
IPmcLogManager* pmc_log_manager(int* status) {
  // Constructed once under the runtime's initialisation lock; destroyed when
  // the library unloads.
  static CPmcLogManager manager;
  if (status != nullptr) *status = 0;
  return &manager;
}

int pmc_log_output(const char* category, std::uint32_t level, const char* format, ...) {
  int status = 0;
  IPmcLogManager* manager = pmc_log_manager(&status);
  if (status != 0) return status;
  IPmcLogChannel* channel = manager->get_channel(category, nullptr);
  va_list args;
  va_start(args, format);
  // No null test is needed, as get_channel falls back to the null channel: a null category writes
  // nothing and returns 0.
  int result = channel->log_va(level, format, args);
  va_end(args);
  return result;
}

namespace {

std::mutex& holders_mutex() {
  // Built on first use, so a holder made during static initialisation finds it ready. It is
  // complete before that holder's constructor ends and is therefore destroyed after a static
  // holder.
  static std::mutex m;
  return m;
}

std::vector<CPmcLogChannelHolder*>& holders() {
  static std::vector<CPmcLogChannelHolder*> list;
  return list;
}

}  // namespace

CPmcLogChannelHolder::CPmcLogChannelHolder(const char* name) : channel_(nullptr), name_(name) {
  std::lock_guard<std::mutex> guard(holders_mutex());
  holders().push_back(this);
}

CPmcLogChannelHolder::~CPmcLogChannelHolder() {
  std::lock_guard<std::mutex> guard(holders_mutex());
  auto& list = holders();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

IPmcLogChannel* CPmcLogChannelHolder::channel() {
  // Pairs with the release store below: a thread that sees the pointer also sees the finished
  // channel.
  IPmcLogChannel* channel = channel_.load(std::memory_order_acquire);
  if (channel != nullptr) return channel;
  CPmcLockGuard guard(lock_);
  // Another thread may have stored the channel while this one waited; relaxed is enough because
  // lock_ orders the two.
  channel = channel_.load(std::memory_order_relaxed);
  if (channel == nullptr) {
    channel = pmc_log_manager(nullptr)->get_channel(name_.c_str(), nullptr);
    channel_.store(channel, std::memory_order_release);
  }
  return channel;
}

void CPmcLogChannelHolder::log(std::uint32_t level, const char* format, ...) {
  IPmcLogChannel* target = channel();
  if (target == nullptr) return;
  va_list args;
  va_start(args, format);
  target->log_va(level, format, args);
  va_end(args);
}

void CPmcLogChannelHolder::forget() {
  // Waits for a lookup in progress, which could otherwise store its pointer after this clear.
  CPmcLockGuard guard(lock_);
  channel_.store(nullptr, std::memory_order_release);
}

CPmcLogChannelHolder& pmc_log_socket() {
  static CPmcLogChannelHolder holder("socket");
  return holder;
}

CPmcLogChannelHolder& pmc_log_snmp() {
  static CPmcLogChannelHolder holder("snmp");
  return holder;
}

void pmc_log_reset() {
  {
    std::lock_guard<std::mutex> guard(holders_mutex());
    // Holders come first, so that the next call looks the channel up anew. No other thread may be
    // logging meanwhile, since it could still use a pointer it has already fetched.
    for (CPmcLogChannelHolder* holder : holders()) holder->forget();
  }
  pmc_log_manager(nullptr)->reset();
}

namespace {
plat::ResetRegistration reset_log("prnmgr-log", plat::ResetRank::kLibraries, [] { pmc_log_reset(); });
}  // namespace
