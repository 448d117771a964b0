// The context, its community commands, the transport query and discovery.
#include "prnmgr/api/ktd_context.h"

#include <cstring>

#include "prnmgr/core/pmc_network_manager.h"

namespace {

// Implements the exported C calls that act on a printer-management context, and the SNMP discovery
// behind them. KTDInit builds a context that owns a finder and a settings object; later calls turn
// the handle back into that context, check their arguments and pass the work on, and KTDUnInit
// frees it. A discovery sends one sysObjectID request and keeps the supported, accepted responders
// in a linked list, which KTDGetDeviceNext then hands out one at a time. Filters and communities
// stay in the context between searches, so they must be set before the search they are meant for.
CKTDContext* ContextOf(KTDHANDLE handle) { return static_cast<CKTDContext*>(handle); }

// The discovery asks for sysObjectID; the request adds the instance ".0".
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2";
constexpr const char* kSysObjectIdInstance = "1.3.6.1.2.1.1.2.0";

}  // namespace

// ---------------------------------------------------------------------------
// The context
// ---------------------------------------------------------------------------
CKTDContext::~CKTDContext() {
  // Pointers may still be null here: KTDInit deletes a half-built context when an allocation
  // fails.
  if (option != nullptr) option->destroy();
  delete finder;
  delete status_tables;
  if (settings != nullptr) settings->release();
  ktd::Wipe(find_community, sizeof find_community);
  ktd::Wipe(get_option_community, sizeof get_option_community);
  ktd::Wipe(write_community, sizeof write_community);
}

void CKTDContext::Detach() {
  if (option != nullptr) option->destroy();
  // Cleared so that a second Detach or the destructor does not free the object again. The finder,
  // the settings and the communities stay usable.
  option = nullptr;
  delete status_tables;
  status_tables = nullptr;
}

// ---------------------------------------------------------------------------
// The device finder
// ---------------------------------------------------------------------------
CKTDDeviceFinder::CKTDDeviceFinder() = default;

CKTDDeviceFinder::~CKTDDeviceFinder() {
  ReleaseList();
  if (request_ != nullptr) request_->release();
  ktd::Wipe(community_, sizeof community_);
}

void CKTDDeviceFinder::ReleaseList() {
  if (list_ == nullptr) return;
  for (KTDFoundDevice* d = list_->head; d != nullptr;) {
    // The link is read before the node is deleted, since it lives inside the node.
    KTDFoundDevice* next = d->next;
    delete d;
    d = next;
  }
  delete list_;
  list_ = nullptr;
}

int CKTDDeviceFinder::AddFilter(const char* prefix) {
  // A filter that does not fit its slot is refused: cut, it would accept
  // more printers than asked for.
  if (!ktd::Terminated(prefix, 64)) return KTD_E_ARGUMENT;
  for (auto& slot : filters_) {
    // An empty first character marks a free slot. Slots fill from the front, which lets Accepted
    // take an empty slot 0 to mean that no filter is set.
    if (slot[0] == '\0') {
      ktd::CopyText(slot, prefix);
      return KTD_OK;
    }
  }
  return KTD_OK;
}

void CKTDDeviceFinder::ClearFilters() { std::memset(filters_, 0, sizeof filters_); }

void CKTDDeviceFinder::ResetPosition() {
  if (list_ != nullptr) list_->position = 0;
}

bool CKTDDeviceFinder::Accepted(const char* sys_object_id) const {
  if (filters_[0][0] == '\0') return true;
  for (const auto& slot : filters_) {
    std::size_t n = std::strlen(slot);
    // Filters are alternatives: one matching prefix is enough. Unused slots are skipped because a
    // comparison over zero characters would match every identifier.
    if (n != 0 && std::strncmp(sys_object_id, slot, n) == 0) return true;
  }
  return false;
}

// Walks from the head to the current position on each call, so position 2 gives the third entry.
// The position moves only after the copy, and false means no search result is left.
bool CKTDDeviceFinder::Next(char* address, char* model_name, std::uint8_t* flag, char* sys_object_id) {
  if (list_ == nullptr || list_->position >= list_->count) return false;
  KTDFoundDevice* d = list_->head;
  for (std::int32_t i = 0; d != nullptr && i < list_->position; ++i) d = d->next;
  if (d == nullptr) return false;
  // Whole 64-byte fields are copied, whatever the text length, so each of the three text buffers
  // must hold at least 64 bytes.
  std::memcpy(address, d->address, sizeof d->address);
  std::memcpy(model_name, d->model_name, sizeof d->model_name);
  std::memcpy(sys_object_id, d->sys_object_id, sizeof d->sys_object_id);
  *flag = 0;
  ++list_->position;
  return true;
}

int CKTDDeviceFinder::Find(const char* address, std::int32_t protocol, IKTDPluginUSM* settings,
                           const char* find_community, std::uint32_t timeout, std::uint32_t retries,
                           std::int32_t* count) {
  if (protocol == ktd::kNoTransport) return KTD_E_UNSUPPORTED;
  const char* destination = address;
  // Over IPv6 the default is the multicast group of all nodes on the local link, since IPv6 has no
  // broadcast.
  if (destination == nullptr) destination = protocol == ktd::kUdpIpv6 ? "ff02::1" : "255.255.255.255";
  // A null or empty community leaves the one from an earlier search in place; the configured
  // default is used only while community_ is still empty.
  if (find_community != nullptr && find_community[0] != '\0') ktd::CopyText(community_, find_community);

  // The old results go before anything can fail, so after a failed search Next finds no entries
  // instead of stale ones.
  ReleaseList();
  if (request_ != nullptr) request_->release();
  int code = PMS_OK;
  // The member is overwritten even when creation fails, so it does not keep pointing at the
  // request released above.
  request_ = pmc_create_find_device_snmp(&code);
  if (request_ == nullptr) {
    KTD_LOG_STEP("pmc_create_find_device_snmp()");
    return code == PMS_OK ? KTD_E_MEMORY : code;
  }
  // The destination as a peer name: a host name resolved, a port of its own.
  if (!ktd::Terminated(destination, sizeof ktd::Destination::host)) return KTD_E_ARGUMENT;
  ktd::Destination parsed{};
  code = ktd::ParseDestination(destination, protocol, &parsed);
  if (code != KTD_OK) return code;

  char community[256];
  if (community_[0] != '\0')
    ktd::CopyText(community, community_);
  else
    ktd::DefaultCommunity(community);
  request_->set_community(community);
  // Wiped here, ahead of the early returns below, so that no exit leaves the community on the
  // stack.
  ktd::Wipe(community, sizeof community);

  PmcUsmSettingsBlock usm{
      settings->get_user_name(),     settings->get_security_level(),   settings->get_auth_protocol(),
      settings->get_priv_protocol(), settings->get_auth_pass_phrase(), settings->get_priv_pass_phrase(),
      settings->get_extra()};
  code = request_->init(parsed.host, protocol, parsed.port, settings->get_version(), &usm, ktd::ClampToInt(timeout),
                        ktd::RetriesOf(retries), 0);
  if (code != PMS_OK) {
    KTD_LOG_STEP("m_pFindDeviceSnmp->init()");
    return code;
  }
  list_ = new (std::nothrow) KTDFoundDeviceList{0, 0, nullptr};
  if (list_ == nullptr) return KTD_E_MEMORY;
  *count = 0;
  code = request_->add_oid_string(kSysObjectId);
  if (code != PMS_OK) {
    KTD_LOG_STEP("m_pFindDeviceSnmp->add_oid_string()");
    return code;
  }
  IPmsSnmpPacketList* responses = nullptr;
  code = request_->send_broad_cast(&responses);
  if (code != PMS_OK) {
    KTD_LOG_STEP("m_pFindDeviceSnmp->send_broad_cast()");
    return code;
  }
  IPmsSnmpPacketList::Iterator* it = responses->begin(&code);
  if (it == nullptr) {
    // From here on the response list must be released on every exit, and the iterator too once it
    // exists.
    responses->release();
    return KTD_E_MEMORY;
  }
  // The advance sits in the loop header, so each continue below still moves to the next packet.
  for (IPmsSnmpPacket* packet; (packet = responses->item_at(it)) != nullptr; responses->advance(it)) {
    IPmsPdu* pdu = packet->pdu();
    IPmsVarBindList* bindings = pdu == nullptr ? nullptr : pdu->bindings();
    IPmsVarBind* first = bindings == nullptr || bindings->size() == 0 ? nullptr : bindings->at(0);
    // Only an answer for sysObjectID.0 tells the model.
    if (first == nullptr || first->value() == nullptr || first->oid() == nullptr ||
        first->oid()->compare_text(kSysObjectIdInstance, nullptr) != PMS_OID_EQUAL)
      continue;
    IPmcNetworkAddress* from = packet->target() == nullptr ? nullptr : packet->target()->address();
    const char* from_text = from == nullptr ? nullptr : from->get_address_text();
    if (from_text == nullptr) continue;
    // The text object is owned here and must be released on each path. The sender is checked
    // first, so a packet without an address is skipped before there is anything to release.
    IPmsString* id = first->value()->to_string(nullptr);
    if (id == nullptr) continue;
    const char* id_text = id->text() == nullptr ? "" : id->text();
    const ktd::Model* model = ktd::FindModel(id_text);
    if (model != nullptr && Accepted(id_text)) {
      KTDFoundDevice* d = new (std::nothrow) KTDFoundDevice{};
      // Devices already linked stay in list_ on this exit, but the caller's count remains 0
      // because it is written only after the loop.
      if (d == nullptr) {
        id->release();
        responses->release_iterator(it);
        responses->release();
        return KTD_E_MEMORY;
      }
      ktd::CopyText(d->sys_object_id, id_text);
      ktd::CopyText(d->model_name, model->name);
      ktd::DestinationText(from_text, from->get_protocol(), from->get_port(), d->address);
      // Each device goes in front, so the list runs from the last responder kept to the first.
      d->next = list_->head;
      list_->head = d;
      ++list_->count;
    }
    id->release();
  }
  responses->release_iterator(it);
  responses->release();
  *count = list_->count;
  return KTD_OK;
}

// ---------------------------------------------------------------------------
// Exported: context, commands, transport, discovery
// ---------------------------------------------------------------------------
extern "C" {

// Writes the handle only on success; on failure the caller's variable is left as it was.
int32_t KTDInit(KTDHANDLE* handle) {
  if (handle == nullptr) return KTD_E_ARGUMENT;
  CKTDContext* context = new (std::nothrow) CKTDContext;
  if (context == nullptr) return KTD_E_MEMORY;
  context->finder = new (std::nothrow) CKTDDeviceFinder;
  context->settings = context->finder == nullptr ? nullptr : new (std::nothrow) CKTDPluginUSM;
  // One test covers both allocations, because settings stays null when the finder could not be
  // made.
  if (context->finder == nullptr || context->settings == nullptr) {
    delete context;
    return KTD_E_MEMORY;
  }
  *handle = context;
  return KTD_OK;
}

void KTDUnInit(KTDHANDLE handle) { delete ContextOf(handle); }

// Picks the context field by the exact, case-sensitive command name. An unknown name is refused
// before the length of the value is looked at.
int32_t KTDCommandString(KTDHANDLE handle, const char* command, const char* value) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr || command == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  char* field = nullptr;
  if (std::strcmp(command, "CmdSetCommunityGetOption") == 0)
    field = c->get_option_community;
  else if (std::strcmp(command, "CmdSetCommunityFind") == 0)
    field = c->find_community;
  else if (std::strcmp(command, "CmdSetCommunityWrite") == 0)
    field = c->write_community;
  else
    return KTD_E_UNSUPPORTED;
  // A community that does not fit is refused: cut, it would be another one.
  if (!ktd::Terminated(value, 256)) return KTD_E_ARGUMENT;
  // The capacity is passed explicitly because field is a plain pointer here; it must match the
  // size of the three community arrays.
  ktd::CopyText(field, 256, value);
  return KTD_OK;
}

int32_t KTDCommandInteger(KTDHANDLE handle, const char*, int32_t* value) {
  if (handle == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  return KTD_E_UNSUPPORTED;
}

// Answers 1 only when the code maps to a real transport and the core reports it available; an
// unlisted code or a failed query also gives 0.
int16_t KTDTransportAvailable(int32_t protocol) {
  std::int32_t kind = 0;
  if (ktd::MapProtocol(protocol, &kind) != KTD_OK || kind == ktd::kNoTransport) return 0;
  std::uint8_t available = 0;
  return pmc_transport_available(kind, &available) == PMS_OK && available != 0 ? 1 : 0;
}

int32_t KTDFindDeviceSNMPEx(KTDHANDLE handle, const char* address, int32_t protocol, int32_t version,
                            const KTDUSMSettings* settings, uint32_t timeout, uint32_t retries, int32_t* count) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr || count == nullptr || settings == nullptr) return KTD_E_ARGUMENT;
  std::int32_t kind = 0;
  if (ktd::MapProtocol(protocol, &kind) != KTD_OK) return KTD_E_ARGUMENT;
  if (!CKTDPluginUSM::RecordValid(settings) || !ktd::RetriesAccepted(retries)) return KTD_E_ARGUMENT;
  if (kind == ktd::kNoTransport) return KTD_E_UNSUPPORTED;
  // The settings object is given a local copy instead of the caller's const record, and the copy
  // is wiped as soon as it has been applied. The applied values remain in the context's settings
  // object.
  KTDUSMSettings record = *settings;
  c->settings->apply_settings(version, &record);
  ktd::Wipe(&record, sizeof record);
  return c->finder->Find(address, kind, c->settings, c->find_community, timeout, retries, count);
}

// Runs the extended call with version 0 and a zeroed record, so it relies on RecordValid accepting
// such a record.
int32_t KTDFindDeviceSNMP(KTDHANDLE handle, const char* address, int32_t protocol, uint32_t timeout, uint32_t retries,
                          int32_t* count) {
  KTDUSMSettings zero{};
  return KTDFindDeviceSNMPEx(handle, address, protocol, 0, &zero, timeout, retries, count);
}

int32_t KTDFindAddFilter(KTDHANDLE handle, const char* prefix) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr || prefix == nullptr) return KTD_E_ARGUMENT;
  return c->finder->AddFilter(prefix);
}

void KTDFindClearFilter(KTDHANDLE handle) {
  if (CKTDContext* c = ContextOf(handle)) c->finder->ClearFilters();
}

// Lets the caller read the last results again from the head without a new search.
void KTDFindResetPosition(KTDHANDLE handle) {
  if (CKTDContext* c = ContextOf(handle)) c->finder->ResetPosition();
}

// Returns 0 both at the end of the list and for a null argument, so the caller cannot tell the two
// apart.
int16_t KTDGetDeviceNext(KTDHANDLE handle, char* address, char* model_name, uint8_t* flag, char* sys_object_id) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr || address == nullptr || model_name == nullptr || flag == nullptr || sys_object_id == nullptr)
    return 0;
  return c->finder->Next(address, model_name, flag, sys_object_id) ? 1 : 0;
}

}  // extern "C"
