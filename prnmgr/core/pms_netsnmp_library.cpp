// The SNMP library's table, loaded on first use (see pms_netsnmp_library.h).
#include "prnmgr/core/pms_netsnmp_library.h"

#include "platform/late_library.h"

namespace NPmsNetSnmp {
namespace {

// Fills the table by pairing each field with the export of the same name. The compiler cannot
// check a name string against its field, so a new entry needs both spelled alike here, besides its
// field in LibraryCalls.
const LibraryCalls* Load() {
  plat::LateLibrary library(QV_NETSNMP_LIBRARY);
  // Static because the caller keeps a pointer to the table after this function, and the local
  // loader object, are gone.
  static LibraryCalls calls;
  library.Bind(calls.free_etimelist, "free_etimelist");
  library.Bind(calls.generate_Ku, "generate_Ku");
  library.Bind(calls.generate_kul, "generate_kul");
  library.Bind(calls.init_snmp, "init_snmp");
  library.Bind(calls.netsnmp_config_remember, "netsnmp_config_remember");
  library.Bind(calls.netsnmp_ds_set_boolean, "netsnmp_ds_set_boolean");
  library.Bind(calls.netsnmp_ds_set_string, "netsnmp_ds_set_string");
  library.Bind(calls.netsnmp_large_fd_set_cleanup, "netsnmp_large_fd_set_cleanup");
  library.Bind(calls.netsnmp_large_fd_set_init, "netsnmp_large_fd_set_init");
  library.Bind(calls.netsnmp_large_fd_setfd, "netsnmp_large_fd_setfd");
  library.Bind(calls.netsnmp_register_callback, "netsnmp_register_callback");
  library.Bind(calls.netsnmp_register_loghandler, "netsnmp_register_loghandler");
  library.Bind(calls.snmp_add, "snmp_add");
  library.Bind(calls.snmp_add_null_var, "snmp_add_null_var");
  library.Bind(calls.snmp_api_errstring, "snmp_api_errstring");
  library.Bind(calls.snmp_clone_pdu, "snmp_clone_pdu");
  library.Bind(calls.snmp_close, "snmp_close");
  library.Bind(calls.snmp_free_pdu, "snmp_free_pdu");
  library.Bind(calls.snmp_pdu_add_variable, "snmp_pdu_add_variable");
  library.Bind(calls.snmp_pdu_create, "snmp_pdu_create");
  library.Bind(calls.snmp_register_callback, "snmp_register_callback");
  library.Bind(calls.snmp_sess_init, "snmp_sess_init");
  library.Bind(calls.snmp_sess_pointer, "snmp_sess_pointer");
  library.Bind(calls.snmp_sess_read2, "snmp_sess_read2");
  library.Bind(calls.snmp_sess_select_info2, "snmp_sess_select_info2");
  library.Bind(calls.snmp_sess_send, "snmp_sess_send");
  library.Bind(calls.snmp_sess_session, "snmp_sess_session");
  library.Bind(calls.snmp_sess_timeout, "snmp_sess_timeout");
  library.Bind(calls.snmp_sess_transport, "snmp_sess_transport");
  library.Bind(calls.snmp_set_do_debugging, "snmp_set_do_debugging");
  library.Bind(calls.snmp_shutdown, "snmp_shutdown");
  library.Bind(calls.snmpv3_get_report_type, "snmpv3_get_report_type");
  library.Bind(calls.usm_create_user_from_session, "usm_create_user_from_session");
  library.Bind(calls.usm_free_user, "usm_free_user");
  library.Bind(calls.usm_get_userList, "usm_get_userList");
  library.Bind(calls.usm_remove_user, "usm_remove_user");
  // From here on the exports are variables, not functions: the library's global error number, then
  // the object identifiers of its transport domains with their lengths.
  library.Bind(calls.snmp_errno, "snmp_errno");
  library.Bind(calls.netsnmpUDPDomain, "netsnmpUDPDomain");
  library.Bind(calls.netsnmpUDPDomain_len, "netsnmpUDPDomain_len");
  library.Bind(calls.netsnmpIPXDomain, "netsnmpIPXDomain");
  library.Bind(calls.netsnmpIPXDomain_len, "netsnmpIPXDomain_len");
  // Unlike the UDP and IPX domains, this one is bound without a length entry, so code that uses it
  // must get the length another way.
  library.Bind(calls.netsnmp_UDPIPv6Domain, "netsnmp_UDPIPv6Domain");
  // All or nothing: if Complete() is false the result is null, so a partly filled table is never
  // handed out.
  return library.Complete() ? &calls : nullptr;
}

}  // namespace

const LibraryCalls& Library() {
  // The language runs this initialiser once, and threads arriving meanwhile wait for it, so Load
  // needs no lock of its own. A null result is kept too: after a failed load, later calls do not
  // try again.
  static const LibraryCalls* calls = Load();
  // Runs on every call, so a null kept from a failed load reaches this check each time, not just
  // the first.
  return plat::CallsOrStop(calls, QV_NETSNMP_LIBRARY);
}

}  // namespace NPmsNetSnmp
