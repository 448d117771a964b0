// The exported C interface of the printer-management library qvprnmgr.
//
// A caller creates a context with KTDInit, may set communities with
// KTDCommandString, finds printers with KTDFindDeviceSNMP(Ex) and walks them
// with KTDGetDeviceNext, attaches one printer with KTDInitDevice(Ex), reads
// its options (KTDRefreshOptions, then KTDGetOptionValue*) and status tables
// (a record-count call, then record calls), and ends with KTDUnInit.  Every
// call runs on the caller's thread and blocks until its SNMP exchanges are
// done; one context must not be used by two threads at once.
//
// Results are 0 or a negative code (KTD_E_*); other negative codes come from
// the SNMP core unchanged.  Records are fixed layouts (little-endian
// integers, NUL-terminated 8-bit texts, zero-filled).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Result codes.
#define KTD_OK 0
#define KTD_E_FORMAT (-1)        // controller version of another form; no extended input tray
#define KTD_E_ARGUMENT (-2)      // null pointer, value out of range, other transport, unsupported model
#define KTD_E_MEMORY (-3)        // memory exhausted
#define KTD_E_UNSUPPORTED (-5)   // unknown command or key; discovery without transport
#define KTD_E_NOT_ATTACHED (-8)  // no device attached to the context
#define KTD_E_INDEX (-11)        // record or tray index out of range
#define KTD_E_AUTHENTICATION (-214)  // SNMPv3: refused, or only answers that failed authentication
#define KTD_E_UNKNOWN_HOST (-215)    // a host name with no address of the transport's family

// Protocol codes of the API.
#define KTD_PROTOCOL_UDP_IPV4 1
#define KTD_PROTOCOL_IPX 2
#define KTD_PROTOCOL_NONE 3
#define KTD_PROTOCOL_UDP_IPV6 5

// SNMP version codes of the Ex functions: 2 selects SNMPv3 with the
// user-based security settings; every other code community-based requests.
#define KTD_SNMP_VERSION_V1 0
#define KTD_SNMP_VERSION_V2C 1
#define KTD_SNMP_VERSION_V3 2

// Job kinds of KTDGetNumberOfJobInfo.
#define KTD_JOBS_ALL 0
#define KTD_JOBS_NOT_17 1
#define KTD_JOBS_17 2

typedef void* KTDHANDLE;

// SNMPv3 user-based security settings (716 bytes).  An empty text, or a code
// other than 0, 1 and 2, keeps the library's configured default.
typedef struct KTDUSMSettings {
  char user_name[64];
  int32_t security_level;  // 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv
  int32_t auth_protocol;   // 1 HMAC-MD5, 2 HMAC-SHA-1
  int32_t priv_protocol;   // 1 DES, 2 AES
  char auth_pass_phrase[64];
  char priv_pass_phrase[64];
  char extra[512];  // the SNMPv3 context name
} KTDUSMSettings;

// hrStorageTable row (268 bytes).
typedef struct KTDStorageInfo {
  int32_t type;  // n of hrStorageTypes.n (1 to 8), else 0
  int32_t allocation_units;
  int32_t size;
  char description[256];
} KTDStorageInfo;

// hrDeviceTable row (264 bytes).
typedef struct KTDDeviceInfo {
  int32_t type;  // n of hrDeviceTypes.n or of the maker's device types, else 0
  int32_t status;
  char description[256];
} KTDDeviceInfo;

// hrPrinterTable (8 bytes).
typedef struct KTDPrinterInfo {
  int32_t status;
  uint8_t error_state[4];  // the first four octets of hrPrinterDetectedErrorState
} KTDPrinterInfo;

// prtInputTable row (552 bytes).
typedef struct KTDInputTrayInfo {
  int32_t type;
  int32_t dim_unit;
  int32_t dim_feed_declared;
  int32_t dim_xfeed_declared;
  int32_t dim_feed_chosen;
  int32_t dim_xfeed_chosen;
  int32_t capacity_unit;
  int32_t max_capacity;
  int32_t current_level;
  int32_t status;
  char media_name[64];
  char name[64];
  char description[256];
  char media_type[64];
  char media_color[64];
} KTDInputTrayInfo;

// prtInputTable row with the maker's tray value (564 bytes).
typedef struct KTDInputTrayInfoEx {
  KTDInputTrayInfo tray;
  int32_t maker_value;  // -1 when the maker's table has no value for the tray
  uint8_t reserved[8];
} KTDInputTrayInfoEx;

// prtOutputTable row (328 bytes).
typedef struct KTDOutputTrayInfo {
  int32_t type;
  int32_t status;
  char name[64];
  char description[256];
} KTDOutputTrayInfo;

// prtMarkerSuppliesTable row of a toner (268 bytes).
typedef struct KTDTonerInfo {
  int32_t supply_unit;
  int32_t max_capacity;
  int32_t level;
  char description[256];
} KTDTonerInfo;

// prtAlertTable row (276 bytes).
typedef struct KTDAlertInfo {
  int32_t severity_level;
  int32_t group;
  int32_t group_index;
  int32_t location;
  int32_t code;
  char description[256];
} KTDAlertInfo;

// An SNMP DateAndTime without deci-seconds and UTC offset (12 bytes).
typedef struct KTDDateTime {
  int16_t year;
  int16_t month;
  int16_t day;
  int16_t hour;
  int16_t minutes;
  int16_t seconds;
} KTDDateTime;

// A job of the maker's job tables (1336 bytes).
typedef struct KTDJobInfo {
  int32_t type;         // n of the maker's job types, else 0
  int32_t value_9;      // column 6.1.1.9
  int32_t value_10;     // column 6.1.1.10
  uint32_t value_16_5;  // column 16.1.1.5
  uint32_t value_16_6;  // column 16.1.1.6
  char text_6_5[256];   // the text of the text number of column 6.1.1.5
  char text_6_6[256];   // ... of column 6.1.1.6
  char text_10_7[256];  // ... of column 10.1.1.7
  char job_id[256];     // from the row index of column 10.1.1.7
  char text_6_3[256];   // column 6.1.1.3
  KTDDateTime time_10_10;
  KTDDateTime time_16_4;
  KTDDateTime time_16_7;
} KTDJobInfo;

// Context.
int32_t KTDInit(KTDHANDLE* handle);
void KTDUnInit(KTDHANDLE handle);
int32_t KTDCommandString(KTDHANDLE handle, const char* command, const char* value);
int32_t KTDCommandInteger(KTDHANDLE handle, const char* command, int32_t* value);
int16_t KTDTransportAvailable(int32_t protocol);

// The address text of a discovery or an attach (at most 63 characters) is a
// peer name as Net-SNMP's tools take it: an optional transport prefix
// ("udp:", "udp6:", "ipx:"), then HOST[:PORT] over UDP/IPv4, an IPv6 address
// or [HOST][:PORT] over UDP/IPv6, NETWORK:NODE[/SOCKET] over IPX; the
// protocol argument names the transport (a prefix naming another gives -2).
// A host name is resolved to its first address of the transport's family
// (KTD_E_UNKNOWN_HOST when it has none).  Without a port, SNMP's 161 (36879
// over IPX).  A found printer's address is given back in the same form, with
// its port when that is not the transport's.

// Discovery.
int32_t KTDFindDeviceSNMP(KTDHANDLE handle, const char* address, int32_t protocol, uint32_t timeout, uint32_t retries,
                          int32_t* count);
int32_t KTDFindDeviceSNMPEx(KTDHANDLE handle, const char* address, int32_t protocol, int32_t version,
                            const KTDUSMSettings* settings, uint32_t timeout, uint32_t retries, int32_t* count);
int32_t KTDFindAddFilter(KTDHANDLE handle, const char* prefix);
void KTDFindClearFilter(KTDHANDLE handle);
void KTDFindResetPosition(KTDHANDLE handle);
// Each text buffer holds 64 bytes.
int16_t KTDGetDeviceNext(KTDHANDLE handle, char* address, char* model_name, uint8_t* flag, char* sys_object_id);

// Attach.
int32_t KTDInitDevice(KTDHANDLE handle, const char* address, int32_t protocol, uint32_t timeout, uint32_t retries);
int32_t KTDInitDeviceEx(KTDHANDLE handle, const char* address, int32_t protocol, int32_t version,
                        const KTDUSMSettings* settings, uint32_t timeout, uint32_t retries);

// Options.
int16_t KTDIsSupportedOID(KTDHANDLE handle, const char* oid);
int32_t KTDRefreshOptions(KTDHANDLE handle);
int32_t KTDGetOptionValueBoolean(KTDHANDLE handle, const char* key, uint16_t index, uint16_t* value);
int32_t KTDGetOptionValueInteger(KTDHANDLE handle, const char* key, uint16_t index, int32_t* value);
int32_t KTDGetOptionValueUInteger(KTDHANDLE handle, const char* key, uint16_t index, uint32_t* value);
// The buffer holds 256 bytes.
int32_t KTDGetOptionValueString(KTDHANDLE handle, const char* key, uint16_t index, char* value);

// Status tables.
int32_t KTDGetNumberOfStorageInfo(KTDHANDLE handle, int32_t* count);
int32_t KTDGetNumberOfDeviceInfo(KTDHANDLE handle, int32_t* count);
int32_t KTDGetNumberOfInputTrayInfo(KTDHANDLE handle, int32_t* count);
int32_t KTDGetNumberOfInputTrayInfoEx(KTDHANDLE handle, int32_t* count);
int32_t KTDGetNumberOfOutputTrayInfo(KTDHANDLE handle, int32_t* count);
int32_t KTDGetNumberOfTonerInfo(KTDHANDLE handle, int32_t* count);
int32_t KTDGetNumberOfAlertInfo(KTDHANDLE handle, int32_t* count);
int32_t KTDGetStorageInfo(KTDHANDLE handle, int32_t record, KTDStorageInfo* info);
int32_t KTDGetDeviceInfo(KTDHANDLE handle, int32_t record, KTDDeviceInfo* info);
int32_t KTDGetInputTrayInfo(KTDHANDLE handle, int32_t record, KTDInputTrayInfo* info);
int32_t KTDGetInputTrayInfoEx(KTDHANDLE handle, int32_t record, KTDInputTrayInfoEx* info);
int32_t KTDGetOutputTrayInfo(KTDHANDLE handle, int32_t record, KTDOutputTrayInfo* info);
int32_t KTDGetTonerInfo(KTDHANDLE handle, int32_t record, KTDTonerInfo* info);
int32_t KTDGetAlertInfo(KTDHANDLE handle, int32_t record, KTDAlertInfo* info);
int32_t KTDGetPrinterInfo(KTDHANDLE handle, KTDPrinterInfo* info);

// Jobs and character sets.
int32_t KTDGetNumberOfJobInfo(KTDHANDLE handle, int32_t kind, int32_t* count);
int32_t KTDGetJobInfo(KTDHANDLE handle, int32_t record, KTDJobInfo* info);
int32_t KTDCancelJob(KTDHANDLE handle, const char* job_id);
int32_t KTDGetCharSet(KTDHANDLE handle, int32_t selector, int32_t* value);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(KTDUSMSettings) == 716 && offsetof(KTDUSMSettings, security_level) == 64 &&
              offsetof(KTDUSMSettings, auth_pass_phrase) == 76 && offsetof(KTDUSMSettings, priv_pass_phrase) == 140 &&
              offsetof(KTDUSMSettings, extra) == 204);
static_assert(sizeof(KTDStorageInfo) == 268 && offsetof(KTDStorageInfo, description) == 12);
static_assert(sizeof(KTDDeviceInfo) == 264 && offsetof(KTDDeviceInfo, description) == 8);
static_assert(sizeof(KTDPrinterInfo) == 8);
static_assert(sizeof(KTDInputTrayInfo) == 552 && offsetof(KTDInputTrayInfo, media_name) == 40 &&
              offsetof(KTDInputTrayInfo, name) == 104 && offsetof(KTDInputTrayInfo, description) == 168 &&
              offsetof(KTDInputTrayInfo, media_type) == 424 && offsetof(KTDInputTrayInfo, media_color) == 488);
static_assert(sizeof(KTDInputTrayInfoEx) == 564 && offsetof(KTDInputTrayInfoEx, maker_value) == 552);
static_assert(sizeof(KTDOutputTrayInfo) == 328 && offsetof(KTDOutputTrayInfo, description) == 72);
static_assert(sizeof(KTDTonerInfo) == 268 && offsetof(KTDTonerInfo, description) == 12);
static_assert(sizeof(KTDAlertInfo) == 276 && offsetof(KTDAlertInfo, description) == 20);
static_assert(sizeof(KTDDateTime) == 12);
static_assert(sizeof(KTDJobInfo) == 1336 && offsetof(KTDJobInfo, text_6_5) == 20 &&
              offsetof(KTDJobInfo, job_id) == 788 && offsetof(KTDJobInfo, text_6_3) == 1044 &&
              offsetof(KTDJobInfo, time_10_10) == 1300 && offsetof(KTDJobInfo, time_16_4) == 1312 &&
              offsetof(KTDJobInfo, time_16_7) == 1324);
#endif
