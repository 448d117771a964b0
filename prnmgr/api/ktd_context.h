// The API context behind a KTDHANDLE: the device finder, the settings
// object, the communities and the attached printer's option and status-table
// objects.
#pragma once

#include <cstdint>

#include "prnmgr/api/ktd_internal.h"
#include "prnmgr/api/ktd_option.h"
#include "prnmgr/api/ktd_status.h"
#include "prnmgr/api/ktd_usm.h"

// One responder kept by a discovery.
struct KTDFoundDevice {
  char sys_object_id[64];
  char model_name[64];
  char address[64];
  KTDFoundDevice* next;
};

struct KTDFoundDeviceList {
  std::int32_t count;
  std::int32_t position;  // the next entry KTDGetDeviceNext returns, from the head
  KTDFoundDevice* head;
};

constexpr int kKtdFilterSlots = 50;

class CKTDDeviceFinder {
 public:
  CKTDDeviceFinder();
  ~CKTDDeviceFinder();
  CKTDDeviceFinder(const CKTDDeviceFinder&) = delete;
  CKTDDeviceFinder& operator=(const CKTDDeviceFinder&) = delete;

  // One discovery: a GET of sysObjectID.0 to the destination (null: the
  // transport's broadcast or multicast address) with the settings object's
  // version and SNMPv3 values; keeps the responders of the supported models
  // that pass the filters, and gives their count.
  int Find(const char* address, std::int32_t protocol, IKTDPluginUSM* settings, const char* find_community,
           std::uint32_t timeout, std::uint32_t retries, std::int32_t* count);
  int AddFilter(const char* prefix);
  void ClearFilters();
  void ResetPosition();
  bool Next(char* address, char* model_name, std::uint8_t* flag, char* sys_object_id);

 private:
  void ReleaseList();
  bool Accepted(const char* sys_object_id) const;

  IPmcFindDeviceSnmp* request_ = nullptr;
  KTDFoundDeviceList* list_ = nullptr;
  char filters_[kKtdFilterSlots][64] = {};
  char community_[256] = {};
};

class CKTDContext {
 public:
  CKTDContext() = default;
  virtual ~CKTDContext();
  CKTDContext(const CKTDContext&) = delete;
  CKTDContext& operator=(const CKTDContext&) = delete;

  // Releases the option and status-table objects of the attached printer.
  void Detach();

  CKTDTavixKHNOption* option = nullptr;
  CKTDDeviceFinder* finder = nullptr;
  char find_community[256] = {};
  char get_option_community[256] = {};
  char write_community[256] = {};
  CKTDStatusTables* status_tables = nullptr;
  CKTDPluginUSM* settings = nullptr;
};
