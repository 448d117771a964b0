// The SNMP library (Net-SNMP), loaded on first use rather than linked: it and
// the libraries it needs (OpenSSL's among them) cost every process that links
// the printer-management library milliseconds of start-up, and most of them
// never make an SNMPv3 request.
//
// Every function and variable of the library that the core uses is reached
// through the table below, loaded once and kept.  The core's sources include
// pms_netsnmp_calls.h after the library's headers: it names each of them
// as its entry of the table, so that the code calls them as before.
#pragma once

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/library/snmpusm.h>
#include <net-snmp/library/lcd_time.h>
#include <net-snmp/library/snmpUDPIPv6Domain.h>
#include <net-snmp/library/keytools.h>
// clang-format on

namespace NPmsNetSnmp {

struct LibraryCalls {
  decltype(&::free_etimelist) free_etimelist;
  decltype(&::generate_Ku) generate_Ku;
  decltype(&::generate_kul) generate_kul;
  decltype(&::init_snmp) init_snmp;
  decltype(&::netsnmp_config_remember) netsnmp_config_remember;
  decltype(&::netsnmp_ds_set_boolean) netsnmp_ds_set_boolean;
  decltype(&::netsnmp_ds_set_string) netsnmp_ds_set_string;
  decltype(&::netsnmp_large_fd_set_cleanup) netsnmp_large_fd_set_cleanup;
  decltype(&::netsnmp_large_fd_set_init) netsnmp_large_fd_set_init;
  decltype(&::netsnmp_large_fd_setfd) netsnmp_large_fd_setfd;
  decltype(&::netsnmp_register_callback) netsnmp_register_callback;
  decltype(&::netsnmp_register_loghandler) netsnmp_register_loghandler;
  decltype(&::snmp_add) snmp_add;
  decltype(&::snmp_add_null_var) snmp_add_null_var;
  decltype(&::snmp_api_errstring) snmp_api_errstring;
  decltype(&::snmp_clone_pdu) snmp_clone_pdu;
  decltype(&::snmp_close) snmp_close;
  decltype(&::snmp_free_pdu) snmp_free_pdu;
  decltype(&::snmp_pdu_add_variable) snmp_pdu_add_variable;
  decltype(&::snmp_pdu_create) snmp_pdu_create;
  decltype(&::snmp_register_callback) snmp_register_callback;
  decltype(&::snmp_sess_init) snmp_sess_init;
  decltype(&::snmp_sess_pointer) snmp_sess_pointer;
  decltype(&::snmp_sess_read2) snmp_sess_read2;
  decltype(&::snmp_sess_select_info2) snmp_sess_select_info2;
  decltype(&::snmp_sess_send) snmp_sess_send;
  decltype(&::snmp_sess_session) snmp_sess_session;
  decltype(&::snmp_sess_timeout) snmp_sess_timeout;
  decltype(&::snmp_sess_transport) snmp_sess_transport;
  decltype(&::snmp_set_do_debugging) snmp_set_do_debugging;
  decltype(&::snmp_shutdown) snmp_shutdown;
  decltype(&::snmpv3_get_report_type) snmpv3_get_report_type;
  decltype(&::usm_create_user_from_session) usm_create_user_from_session;
  decltype(&::usm_free_user) usm_free_user;
  decltype(&::usm_get_userList) usm_get_userList;
  decltype(&::usm_remove_user) usm_remove_user;
  // The library's variables, by address.
  int* snmp_errno;
  oid* netsnmpUDPDomain;
  std::size_t* netsnmpUDPDomain_len;
  oid* netsnmpIPXDomain;
  std::size_t* netsnmpIPXDomain_len;
  oid* netsnmp_UDPIPv6Domain;
};

// The table, the library loaded at the first call.  A process that cannot
// load it (or finds an entry missing) stops with a message naming the file:
// linked, it could not have started at all.
const LibraryCalls& Library();

}  // namespace NPmsNetSnmp
