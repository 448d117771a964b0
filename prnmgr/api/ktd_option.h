// The exported option classes of qvprnmgr: CKTDDevCommOption holds what the
// library reports as a printer's options (installed units, trays, memory,
// controller version, names, device settings), re-reads them from the
// printer and answers them by text key; CKTDTavixKHNOption adds the check
// that the printer is one of the supported models.
//
// The objects keep their own copies of everything they are given (address,
// communities, SNMPv3 texts): a copy of an object, a later discovery or the
// end of the context that made it changes nothing that the object holds.
#pragma once

#include <stdint.h>

#include "prnmgr/api/ktd_api.h"

// The SNMP version and user-based security settings of a context.
class IKTDPluginUSM {
 public:
  // Back to the defaults, then the version code (0, 1 or 2; another code
  // leaves -1) and the record's fields (see KTDUSMSettings).
  virtual void apply_settings(int32_t version, const KTDUSMSettings* settings) = 0;
  virtual void release() = 0;
  virtual int32_t get_version() const = 0;
  virtual const char* get_user_name() const = 0;
  virtual int32_t get_security_level() const = 0;
  virtual int32_t get_auth_protocol() const = 0;
  virtual int32_t get_priv_protocol() const = 0;
  virtual const char* get_auth_pass_phrase() const = 0;
  virtual const char* get_priv_pass_phrase() const = 0;
  virtual const char* get_extra() const = 0;

 protected:
  virtual ~IKTDPluginUSM() = default;
};

// The SNMPv3 values a printer object was given at attach: copies.
struct KTDSnmpV3Values {
  char user_name[64];
  int32_t security_level;
  int32_t auth_protocol;
  int32_t priv_protocol;
  char auth_pass_phrase[64];
  char priv_pass_phrase[64];
  char extra[512];
};

// Where and how a printer object talks to its printer.
struct KTDConnection {
  int32_t protocol;  // EProtocol: 1 UDP/IPv4, 2 IPX, 4 UDP/IPv6
  char address[64];
  uint16_t port;
  uint32_t timeout;  // milliseconds
  uint32_t retries;
  uint32_t max_size;  // 0: the transport's limit
  int32_t version;    // 2 SNMPv3, else community-based
  KTDSnmpV3Values v3;
};

struct KTDOptionDevice {
  int32_t index;   // hrDeviceIndex
  int32_t status;  // hrDeviceStatus
  char description[64];
};

struct KTDOptionInputTray {
  int32_t index;  // counted from 1 in walk order
  int32_t type;
  int32_t media_size;       // 10000 when no size matched
  int32_t media_direction;  // 3 feed edge long, 2 feed edge short, 1 no size matched
  int32_t max_capacity;     // sheets, or -1
  int32_t level_percent;    // or -1
  int32_t dim_feed;
  int32_t dim_xfeed;
  char name[64];
  char description[256];
  char media_type[256];
};

struct KTDOptionOutputTray {
  int32_t index;
  int32_t type;
  int32_t offset_stacking;
  char name[64];
};

class CKTDDevCommOption {
 public:
  CKTDDevCommOption();
  CKTDDevCommOption(const CKTDDevCommOption& other);
  CKTDDevCommOption& operator=(const CKTDDevCommOption& other);

  virtual void destroy();
  // The request community (at most 255 characters are kept).
  virtual void SetCommunityStr(const char* community);
  // Re-reads every value from the printer.
  virtual int32_t refresh_options();
  // Address, transport, SNMP settings (copied), timeout, retries, maximum
  // message size.
  virtual int32_t Init(int32_t protocol, const char* address, IKTDPluginUSM* settings, uint32_t timeout,
                       uint32_t retries, uint32_t max_size);
  virtual bool is_supported_OID(const char* oid) = 0;
  // Text keys; the text stays the object's (valid until the next refresh).
  virtual int32_t get_option(const char* key, const char** value, int32_t index) const;
  // No unsigned keys exist: -2 for null arguments, else -5.
  virtual int32_t get_option(const char* key, uint32_t* value, int32_t index) const;
  virtual int32_t get_option(const char* key, int32_t* value, int32_t index) const;
  virtual int32_t get_option(const char* key, bool* value, int32_t index) const;
  virtual ~CKTDDevCommOption();

 protected:
  void initialize_data();
  bool has_device_index(int32_t index, int32_t* status) const;
  int32_t parse_version_value();
  void MediaDimensionToMediumSize(int32_t unit, int32_t feed, int32_t xfeed, int32_t* size, int32_t* direction) const;
  void ConvertMediumLevel(int32_t unit, int32_t max_capacity, int32_t level, int32_t* capacity, int32_t* percent) const;
  int32_t refresh_system_attributes();
  int32_t refresh_hrdevice_table();
  int32_t refresh_input_tray_table();
  int32_t refresh_output_tray_table();
  int32_t refresh_memory_size();
  int32_t refresh_prt_media_table();
  int32_t refresh_netware_attributes();
  int32_t refresh_fax_attributes();
  int32_t refresh_kbt_hrdev_detail_setting();
  int32_t refresh_fin_device_status();
  int32_t refresh_finisher_booklet_info();
  int32_t refresh_qvPropHrDevice_table();
  int32_t refresh_kbt_svc_mon_service_detail_setting();

  KTDConnection m_connection;
  char m_community[256];
  bool m_community_set;
  char m_rom_version[64];
  char m_sys_name[256];
  char m_netware_sap_unit_name[256];
  bool m_duplex_module;
  bool m_multi_sheet_inserter;
  bool m_hcf;
  bool m_hcf_pf31;
  bool m_hcf_pf32;
  bool m_offset_catch;
  bool m_fax_isdn_g4_kit;
  bool m_fax_line_switch_kit;
  int32_t m_memory_size_kb;
  int32_t m_fax_max_speed_dials;
  int32_t m_fax_type;
  int32_t m_rom_major;
  int32_t m_rom_minor;
  int32_t m_rom_revision;
  int32_t m_paper_size_group;
  int32_t m_paper_8k_setting;
  int32_t m_booklet_max_impressions;
  int32_t m_speed_mode;
  int32_t m_limited_color_printing;
  int32_t m_min_password_length;
  int32_t m_user_prompt;
  int32_t m_envelope_as_paper_type;
  int32_t m_monochrome_free_mode;
  bool m_finisher_units[19];  // unit n at [n - 1]
  int32_t m_device_count;
  KTDOptionDevice m_devices[50];
  int32_t m_input_tray_count;
  KTDOptionInputTray m_input_trays[20];
  int32_t m_output_tray_count;
  KTDOptionOutputTray m_output_trays[20];
};

class CKTDTavixKHNOption : public CKTDDevCommOption {
 public:
  CKTDTavixKHNOption();
  CKTDTavixKHNOption(const CKTDTavixKHNOption& other);
  CKTDTavixKHNOption& operator=(const CKTDTavixKHNOption& other);
  ~CKTDTavixKHNOption() override;

  // The base Init, then the model check (one GET of sysObjectID.0): -2 for a
  // printer that is not one of the supported models.
  int32_t Init(int32_t protocol, const char* address, IKTDPluginUSM* settings, uint32_t timeout, uint32_t retries,
               uint32_t max_size) override;
  // True for null, or when the printer's sysObjectID begins with the text.
  bool is_supported_OID(const char* oid) override;
  using CKTDDevCommOption::get_option;
  int32_t get_option(const char* key, const char** value, int32_t index) const override;
  int32_t get_option(const char* key, int32_t* value, int32_t index) const override;
  int32_t get_option(const char* key, bool* value, int32_t index) const override;

 private:
  int32_t is_supported_device();

  char m_supported_sys_object_id[256];
};
