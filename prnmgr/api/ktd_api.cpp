// Exported: attach, options, status tables, jobs and character sets.
#include "prnmgr/api/ktd_api.h"

#include <cstring>

#include "prnmgr/api/ktd_context.h"

namespace {

// Carries the exported C calls to the two objects a context owns after an attach: the option
// object for keyed values and the status-table object for records, jobs and character sets. Attach
// builds both from one address and one set of settings, so it has to come before the calls that
// read. Those mostly pass through Option or Tables, which turn a handle into the object or into a
// result code. Failures travel back as return codes, and allocation uses the non-throwing form of
// new.
CKTDContext* ContextOf(KTDHANDLE handle) { return static_cast<CKTDContext*>(handle); }

// Validates first, then replaces the old attachment, then sets up the option object and the status
// tables in that order. KTD_OK comes back only if both Init calls succeeded.
int Attach(CKTDContext* c, const char* address, int32_t protocol, int32_t version, const KTDUSMSettings* settings,
           uint32_t timeout, uint32_t retries) {
  std::int32_t kind = 0;
  if (ktd::MapProtocol(protocol, &kind) != KTD_OK) return KTD_E_ARGUMENT;
  // Both argument checks stand before Detach, so a call rejected here leaves an existing
  // attachment in place.
  if (!CKTDPluginUSM::RecordValid(settings) || !ktd::RetriesAccepted(retries)) return KTD_E_ARGUMENT;
  c->Detach();
  c->option = new (std::nothrow) CKTDTavixKHNOption;
  if (c->option == nullptr) return KTD_E_MEMORY;
  // The caller's record is const while apply_settings takes a writable pointer, hence the local
  // copy. It can hold pass phrases, so it is wiped before any later return.
  KTDUSMSettings record = *settings;
  c->settings->apply_settings(version, &record);
  ktd::Wipe(&record, sizeof record);
  // Communities must be handed over before Init. An empty one is skipped, which leaves the
  // object's own value in force. The write community goes to the status tables only.
  if (c->get_option_community[0] != '\0') c->option->SetCommunityStr(c->get_option_community);
  int32_t code = c->option->Init(kind, address, c->settings, timeout, retries, 0);
  if (code != KTD_OK) return code;
  c->status_tables = new (std::nothrow) CKTDStatusTables;
  if (c->status_tables == nullptr) return KTD_E_MEMORY;
  if (c->get_option_community[0] != '\0') c->status_tables->SetCommunity(c->get_option_community);
  if (c->write_community[0] != '\0') c->status_tables->SetWriteCommunity(c->write_community);
  return c->status_tables->Init(kind, address, c->settings, timeout, retries, 0);
}

// The status-table object of the context, or the code to return.
CKTDStatusTables* Tables(KTDHANDLE handle, const void* out, int32_t* code) {
  CKTDContext* c = ContextOf(handle);
  // Arguments are tested before attachment: a null out pointer on an unattached context gives -2,
  // not -8.
  if (c == nullptr || out == nullptr) {
    *code = KTD_E_ARGUMENT;
    return nullptr;
  }
  if (c->status_tables == nullptr) {
    *code = KTD_E_NOT_ATTACHED;
    return nullptr;
  }
  *code = KTD_OK;
  return c->status_tables;
}

// The option object of the context, or the code to return.
CKTDTavixKHNOption* Option(KTDHANDLE handle, const char* key, const void* out, int32_t* code) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr || key == nullptr || out == nullptr) {
    *code = KTD_E_ARGUMENT;
    return nullptr;
  }
  if (c->option == nullptr) {
    *code = KTD_E_NOT_ATTACHED;
    return nullptr;
  }
  *code = KTD_OK;
  return c->option;
}

}  // namespace

extern "C" {

int32_t KTDInitDeviceEx(KTDHANDLE handle, const char* address, int32_t protocol, int32_t version,
                        const KTDUSMSettings* settings, uint32_t timeout, uint32_t retries) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr || address == nullptr || settings == nullptr) return KTD_E_ARGUMENT;
  return Attach(c, address, protocol, version, settings, timeout, retries);
}

int32_t KTDInitDevice(KTDHANDLE handle, const char* address, int32_t protocol, uint32_t timeout, uint32_t retries) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr || address == nullptr) return KTD_E_ARGUMENT;
  // Attach dereferences its settings, so an all-zero record is passed along with version 0,
  // KTD_SNMP_VERSION_V1.
  KTDUSMSettings zero{};
  return Attach(c, address, protocol, 0, &zero, timeout, retries);
}

// The answer has three values: 1, 0, or -2 for a null handle. Compare it with 1, since -2 also
// counts as true in C.
int16_t KTDIsSupportedOID(KTDHANDLE handle, const char* oid) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr) return KTD_E_ARGUMENT;
  if (c->option == nullptr) return 0;
  // With an option object present, a null or empty OID yields 1 without a lookup, so such a call
  // tells whether that object exists.
  if (oid == nullptr || oid[0] == '\0') return 1;
  return c->option->is_supported_OID(oid) ? 1 : 0;
}

int32_t KTDRefreshOptions(KTDHANDLE handle) {
  CKTDContext* c = ContextOf(handle);
  if (c == nullptr) return KTD_E_ARGUMENT;
  if (c->option == nullptr) return KTD_E_NOT_ATTACHED;
  return c->option->refresh_options();
}

int32_t KTDGetOptionValueBoolean(KTDHANDLE handle, const char* key, uint16_t index, uint16_t* value) {
  int32_t code = KTD_OK;
  CKTDTavixKHNOption* option = Option(handle, key, value, &code);
  if (option == nullptr) return code;
  // The type of the pointer selects the get_option overload. The bool is widened to exactly 0 or
  // 1, and the caller's value stays untouched on failure.
  bool flag = false;
  code = option->get_option(key, &flag, index);
  if (code == KTD_OK) *value = flag ? 1 : 0;
  return code;
}

int32_t KTDGetOptionValueInteger(KTDHANDLE handle, const char* key, uint16_t index, int32_t* value) {
  int32_t code = KTD_OK;
  CKTDTavixKHNOption* option = Option(handle, key, value, &code);
  if (option == nullptr) return code;
  return option->get_option(key, value, index);
}

int32_t KTDGetOptionValueUInteger(KTDHANDLE handle, const char* key, uint16_t index, uint32_t* value) {
  int32_t code = KTD_OK;
  CKTDTavixKHNOption* option = Option(handle, key, value, &code);
  if (option == nullptr) return code;
  return option->get_option(key, value, index);
}

int32_t KTDGetOptionValueString(KTDHANDLE handle, const char* key, uint16_t index, char* value) {
  int32_t code = KTD_OK;
  CKTDTavixKHNOption* option = Option(handle, key, value, &code);
  if (option == nullptr) return code;
  const char* text = nullptr;
  code = option->get_option(key, &text, index);
  // The size is fixed at 256 because the function has no length parameter; the caller's buffer
  // must really be that large. Nothing is copied on an error code.
  if (code == KTD_OK) ktd::CopyText(value, 256, text);
  return code;
}

// Tables sets code to KTD_OK when it returns an object, so code is returned only along with a null
// pointer and then always holds an error.
#define KTD_COUNT_CALL(name, method)                         \
  int32_t name(KTDHANDLE handle, int32_t* count) {           \
    int32_t code = KTD_OK;                                   \
    CKTDStatusTables* tables = Tables(handle, count, &code); \
    return tables == nullptr ? code : tables->method(count); \
  }
// The record number is passed on unchecked here; the range check is left to the method called.
#define KTD_RECORD_CALL(name, method, type)                         \
  int32_t name(KTDHANDLE handle, int32_t record, type* info) {      \
    int32_t code = KTD_OK;                                          \
    CKTDStatusTables* tables = Tables(handle, info, &code);         \
    return tables == nullptr ? code : tables->method(record, info); \
  }

// Each line expands to a whole function definition, so none ends in a semicolon. The job count is
// written out by hand further down because it takes an extra kind argument.
KTD_COUNT_CALL(KTDGetNumberOfStorageInfo, ReadStorage)
KTD_COUNT_CALL(KTDGetNumberOfDeviceInfo, ReadDevices)
KTD_COUNT_CALL(KTDGetNumberOfInputTrayInfo, ReadInputTrays)
KTD_COUNT_CALL(KTDGetNumberOfInputTrayInfoEx, ReadInputTraysEx)
KTD_COUNT_CALL(KTDGetNumberOfOutputTrayInfo, ReadOutputTrays)
KTD_COUNT_CALL(KTDGetNumberOfTonerInfo, ReadToners)
KTD_COUNT_CALL(KTDGetNumberOfAlertInfo, ReadAlerts)
KTD_RECORD_CALL(KTDGetStorageInfo, Storage, KTDStorageInfo)
KTD_RECORD_CALL(KTDGetDeviceInfo, Device, KTDDeviceInfo)
KTD_RECORD_CALL(KTDGetInputTrayInfo, InputTray, KTDInputTrayInfo)
KTD_RECORD_CALL(KTDGetInputTrayInfoEx, InputTrayEx, KTDInputTrayInfoEx)
KTD_RECORD_CALL(KTDGetOutputTrayInfo, OutputTray, KTDOutputTrayInfo)
KTD_RECORD_CALL(KTDGetTonerInfo, Toner, KTDTonerInfo)
KTD_RECORD_CALL(KTDGetAlertInfo, Alert, KTDAlertInfo)
KTD_RECORD_CALL(KTDGetJobInfo, Job, KTDJobInfo)

int32_t KTDGetPrinterInfo(KTDHANDLE handle, KTDPrinterInfo* info) {
  int32_t code = KTD_OK;
  CKTDStatusTables* tables = Tables(handle, info, &code);
  return tables == nullptr ? code : tables->ReadPrinter(info);
}

int32_t KTDGetNumberOfJobInfo(KTDHANDLE handle, int32_t kind, int32_t* count) {
  // The cast lets one comparison reject both ends of the range: -1 becomes 4294967295, which is
  // above 2, just as 3 is. A bad kind therefore gives -2 even when no device is attached.
  if (handle == nullptr || count == nullptr || static_cast<uint32_t>(kind) > 2) return KTD_E_ARGUMENT;
  int32_t code = KTD_OK;
  CKTDStatusTables* tables = Tables(handle, count, &code);
  return tables == nullptr ? code : tables->ReadJobs(static_cast<uint32_t>(kind), count);
}

int32_t KTDCancelJob(KTDHANDLE handle, const char* job_id) {
  int32_t code = KTD_OK;
  // The job id takes the place of the out pointer purely for the null test. An empty id is not
  // stopped here and reaches CancelJob.
  CKTDStatusTables* tables = Tables(handle, job_id, &code);
  return tables == nullptr ? code : tables->CancelJob(job_id);
}

int32_t KTDGetCharSet(KTDHANDLE handle, int32_t selector, int32_t* value) {
  // Same unsigned test as for job kinds, leaving 0 and 1 as the accepted selectors.
  if (handle == nullptr || value == nullptr || static_cast<uint32_t>(selector) > 1) return KTD_E_ARGUMENT;
  int32_t code = KTD_OK;
  CKTDStatusTables* tables = Tables(handle, value, &code);
  return tables == nullptr ? code : tables->ReadCharSet(static_cast<uint32_t>(selector), value);
}

}  // extern "C"
