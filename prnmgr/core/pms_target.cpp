// Targets: where and how a request is sent.
#include <cstdlib>
#include <cstring>
#include <new>

#include "prnmgr/core/pms_snmp.h"

namespace {

// Holds the settings for sending a request: an address, timing and version shared by both kinds of
// target, plus a community text or a set of user-based credentials. Callers reach the concrete
// kind in two ways: accept calls back the visitor method for it, and query hands out an untyped
// pointer for a numeric code. Assigning copies the common part first and then asks the source,
// through query, for the matching kind. Cloning is a factory call followed by such an assignment,
// so a field missing from assign is also missing from clones.
template <class T>
void* as_void(const T* object) {
  return const_cast<void*>(static_cast<const void*>(object));
}

}  // namespace

// ---------------------------------------------------------------------------
// CPmsSnmpTarget
// ---------------------------------------------------------------------------
CPmsSnmpTarget::~CPmsSnmpTarget() {
  if (address_ != nullptr) address_->release();
}

// The target stores its own clone, so the caller keeps ownership of the address passed in. Null
// clears the address, and a failed clone leaves the target with none.
int CPmsSnmpTarget::set_address(IPmcNetworkAddress* address) {
  if (address_ != nullptr) address_->release();
  address_ = nullptr;
  if (address == nullptr) return PMS_OK;
  IPmcNetworkAddress* copy = nullptr;
  int result = address->clone(&copy);
  if (result == PMS_OK) address_ = copy;
  return result;
}

int CPmsSnmpTarget::assign_common(const IPmsSnmpTarget* other) {
  if (other == nullptr) return PMS_BAD_ARGUMENT;
  // Self-assignment must leave here: set_address releases the held address before it clones the
  // given one, and both would be the same object.
  if (other == this) return PMS_OK;
  // The address goes first because it is the one step that can fail; the plain fields after it are
  // then copied together or not at all.
  int result = set_address(other->address());
  if (result != PMS_OK) return result;
  version_ = other->version();
  timeout_ = other->timeout();
  retries_ = other->retries();
  max_size_ = other->max_size();
  port_ = other->port();
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// CPmsCommunityTarget
// ---------------------------------------------------------------------------
CPmsCommunityTarget::~CPmsCommunityTarget() { free_community(); }

int CPmsCommunityTarget::accept(IPmsSnmpTargetVisitor* visitor) {
  // The visitor's own result is passed straight back, so a visitor that refuses this kind of
  // target makes accept fail with its code.
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_community_target(this);
}

void CPmsCommunityTarget::release() { delete this; }

void CPmsCommunityTarget::reset() { free_community(); }

CPmsCommunityTarget* CPmsCommunityTarget::clone(int* err) const {
  CPmsCommunityTarget* copy = core_create_community_target(err);
  if (copy == nullptr) return nullptr;
  int result = copy->assign(this);
  // The factory has already written PMS_OK here; the result of the copy replaces it, so a caller
  // that gets null also gets the reason.
  pms_set_err(err, result);
  if (result != PMS_OK) {
    copy->release();
    return nullptr;
  }
  return copy;
}

int CPmsCommunityTarget::assign(const IPmsSnmpTarget* other) {
  int result = assign_common(other);
  // For the target itself assign_common has returned PMS_OK, and there is nothing more to copy.
  if (result != PMS_OK || other == this) return result;
  void* raw = nullptr;
  other->query(PMS_TQ_COMMUNITY, &raw);
  // The cast must name the very type that query stored for this code, since a void pointer carries
  // no type to convert from.
  const CPmsCommunityTarget* community = static_cast<const CPmsCommunityTarget*>(raw);
  if (community == nullptr) return PMS_BAD_ARGUMENT;
  return set_community(community->community());
}

// Equality means the same community and nothing else: address, port, version and timing play no
// part.
bool CPmsCommunityTarget::equals(const IPmsSnmpTarget* other) const {
  if (other == nullptr) return false;
  void* raw = nullptr;
  other->query(PMS_TQ_COMMUNITY, &raw);
  const CPmsCommunityTarget* community = static_cast<const CPmsCommunityTarget*>(raw);
  if (community == nullptr) return false;
  const char* theirs = community->community();
  // With a null on either side strcmp cannot be used; the two are then equal only if both are
  // null.
  if (community_ == nullptr || theirs == nullptr) return community_ == theirs;
  return std::strcmp(community_, theirs) == 0;
}

// Each pointer is converted to its exact type before it becomes void, because base parts of one
// object may lie at different offsets. An unknown code yields null, which callers use as the test
// for a target of another kind.
void CPmsCommunityTarget::query(std::int32_t code, void** out) const {
  if (out == nullptr) return;
  switch (code) {
    case PMS_TQ_TARGET:
      *out = as_void(static_cast<const IPmsSnmpTarget*>(this));
      break;
    case PMS_TQ_COMMON:
      *out = as_void(static_cast<const CPmsSnmpTarget*>(this));
      break;
    case PMS_TQ_COMMUNITY:
    case PMS_TQ_COMMUNITY_2:
      *out = as_void(this);
      break;
    default:
      *out = nullptr;
      break;
  }
}

int CPmsCommunityTarget::set_community(const char* community) {
  if (community == nullptr) {
    free_community();
    return PMS_OK;
  }
  return set_community(community, std::strlen(community));
}

int CPmsCommunityTarget::set_community(const char* text, std::size_t length) {
  // A short text lives in the target; a text of the old one's length takes
  // its place.
  char* block = nullptr;
  // Strictly less, since the NUL needs a place too: a buffer of 16 bytes would take texts of up to
  // 15.
  if (length < sizeof short_community_) {
    block = short_community_;
  } else if (community_ != short_community_ && community_ != nullptr && std::strlen(community_) == length) {
    // Only an equal length may reuse the block, because free_community works out its size from the
    // text. A 41-byte block holding 30 characters would be handed back as 31 bytes.
    block = community_;
  } else {
    block = static_cast<char*>(pms_pool_allocate(length + 1));
    if (block == nullptr) return PMS_NO_MEMORY;
  }
  // The text may be part of the present community, so source and destination can overlap; memmove
  // allows that where memcpy does not.
  std::memmove(block, text, length);
  block[length] = 0;
  // The old block goes after the copy, as the text may have come from it. When the same block was
  // reused it has to stay.
  if (block != community_) free_community();
  community_ = block;
  return PMS_OK;
}

// A block of the pool holds the text and its NUL.
void CPmsCommunityTarget::free_community() {
  // The short buffer is part of the target and must never reach the pool.
  if (community_ != nullptr && community_ != short_community_) pms_pool_free(community_, std::strlen(community_) + 1);
  community_ = nullptr;
}

// ---------------------------------------------------------------------------
// CPmsUsmTarget
// ---------------------------------------------------------------------------
CPmsUsmTarget::CPmsUsmTarget() : engine_id_(core_create_string(nullptr)) {}

CPmsUsmTarget::~CPmsUsmTarget() {
  if (engine_id_ != nullptr) engine_id_->release();
}

int CPmsUsmTarget::accept(IPmsSnmpTargetVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_usm_target(this);
}

void CPmsUsmTarget::release() { delete this; }

CPmsUsmTarget* CPmsUsmTarget::clone(int* err) const {
  CPmsUsmTarget* copy = core_create_usm_target(err);
  if (copy == nullptr) return nullptr;
  int result = copy->assign(this);
  pms_set_err(err, result);
  if (result != PMS_OK) {
    copy->release();
    return nullptr;
  }
  return copy;
}

// The setters run one by one and the first failure ends the copy, so the fields set before it keep
// their new values.
int CPmsUsmTarget::assign(const IPmsSnmpTarget* other) {
  int result = assign_common(other);
  if (result != PMS_OK || other == this) return result;
  void* raw = nullptr;
  other->query(PMS_TQ_USM, &raw);
  // query stored an IPmsUsmTarget pointer for this code, so the cast goes to that interface and
  // not to the concrete class.
  const IPmsUsmTarget* usm = static_cast<const IPmsUsmTarget*>(raw);
  if (usm == nullptr) return PMS_BAD_ARGUMENT;
  if ((result = set_user_name(usm->user_name())) != PMS_OK) return result;
  if ((result = set_security_level(usm->security_level())) != PMS_OK) return result;
  if ((result = set_auth_protocol(usm->auth_protocol())) != PMS_OK) return result;
  if ((result = set_priv_protocol(usm->priv_protocol())) != PMS_OK) return result;
  if ((result = set_auth_pass_phrase(usm->auth_pass_phrase())) != PMS_OK) return result;
  if ((result = set_priv_pass_phrase(usm->priv_pass_phrase())) != PMS_OK) return result;
  if ((result = set_context_name(usm->context_name())) != PMS_OK) return result;
  const IPmsString* engine = usm->engine_id();
  // The engine ID is binary, so its counted length goes along with it; a length found by strlen
  // would stop at the first zero byte.
  return set_engine_id(engine == nullptr ? nullptr : reinterpret_cast<const std::uint8_t*>(engine->text()),
                       engine == nullptr ? 0 : engine->length());
}

// Compares the user, level, protocols, pass phrases and context. The engine ID, the address and
// the timing are left out, so targets for two different agents can be equal.
bool CPmsUsmTarget::equals(const IPmsSnmpTarget* other) const {
  if (other == nullptr) return false;
  void* raw = nullptr;
  other->query(PMS_TQ_USM, &raw);
  const IPmsUsmTarget* usm = static_cast<const IPmsUsmTarget*>(raw);
  if (usm == nullptr) return false;
  return std::strcmp(user_name(), usm->user_name()) == 0 && security_level_ == usm->security_level() &&
         auth_protocol_ == usm->auth_protocol() && priv_protocol_ == usm->priv_protocol() &&
         std::strcmp(auth_pass_phrase(), usm->auth_pass_phrase()) == 0 &&
         std::strcmp(priv_pass_phrase(), usm->priv_pass_phrase()) == 0 &&
         std::strcmp(context_name(), usm->context_name()) == 0;
}

void CPmsUsmTarget::query(std::int32_t code, void** out) const {
  if (out == nullptr) return;
  switch (code) {
    case PMS_TQ_TARGET:
      *out = as_void(static_cast<const IPmsSnmpTarget*>(this));
      break;
    case PMS_TQ_COMMON:
      *out = as_void(static_cast<const CPmsSnmpTarget*>(this));
      break;
    case PMS_TQ_USM:
    case PMS_TQ_USM_2:
      *out = as_void(static_cast<const IPmsUsmTarget*>(this));
      break;
    default:
      *out = nullptr;
      break;
  }
}

int CPmsUsmTarget::set_user_name(const char* name) {
  if (name == nullptr) name = "";
  // The length is checked before the assignment, so a name that is too long leaves the old one in
  // place. Null has become the empty name by now.
  if (std::strlen(name) > PMS_MAX_USER_NAME) return PMS_BAD_ARGUMENT;
  user_name_.assign(name);
  return PMS_OK;
}

int CPmsUsmTarget::set_security_level(std::int32_t level) {
  security_level_ = level;
  return PMS_OK;
}

int CPmsUsmTarget::set_auth_protocol(std::int32_t protocol) {
  auth_protocol_ = protocol;
  return PMS_OK;
}

int CPmsUsmTarget::set_priv_protocol(std::int32_t protocol) {
  priv_protocol_ = protocol;
  return PMS_OK;
}

int CPmsUsmTarget::set_auth_pass_phrase(const char* phrase) {
  // Null is stored as empty text, the same as a pass phrase that was never given.
  auth_pass_phrase_.assign(phrase == nullptr ? "" : phrase);
  return PMS_OK;
}

int CPmsUsmTarget::set_priv_pass_phrase(const char* phrase) {
  priv_pass_phrase_.assign(phrase == nullptr ? "" : phrase);
  return PMS_OK;
}

int CPmsUsmTarget::set_context_name(const char* name) {
  context_name_.assign(name == nullptr ? "" : name);
  return PMS_OK;
}

int CPmsUsmTarget::set_engine_id(const std::uint8_t* bytes, std::size_t length) {
  if (engine_id_ == nullptr) return PMS_NO_MEMORY;
  // A null pointer or a zero length clears the ID, whichever of the two the caller used.
  if (bytes == nullptr || length == 0) return engine_id_->assign(nullptr, 0);
  return engine_id_->assign(bytes, length);
}

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------
CPmsCommunityTarget* core_create_community_target(int* err) {
  CPmsCommunityTarget* target = new (std::nothrow) CPmsCommunityTarget;
  pms_set_err(err, target == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return target;
}

CPmsUsmTarget* core_create_usm_target(int* err) {
  CPmsUsmTarget* target = new (std::nothrow) CPmsUsmTarget;
  // The constructor asks for the engine ID string without an error slot, so a failure can only be
  // noticed afterwards. A target that is not ready is given up and reported as out of memory.
  if (target != nullptr && !target->ready()) {
    target->release();
    target = nullptr;
  }
  pms_set_err(err, target == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return target;
}

IPmsSnmpTarget* core_create_target(std::int32_t kind, int* err) {
  // Other kinds are refused here, the user-based one included; that one comes from
  // core_create_usm_target.
  if (kind != PMS_TARGET_COMMUNITY) {
    pms_set_err(err, PMS_BAD_ARGUMENT);
    return nullptr;
  }
  return core_create_community_target(err);
}
