// The status tables of an attached printer: storage areas, devices, the
// printer's status, input trays (plain and with the maker's tray value),
// output trays, toners, alerts and jobs, each re-read by its record-count
// call and copied out by its record call; the job cancel and the character
// sets of the printer's texts.
#pragma once

#include <cstdint>
#include <vector>

#include "prnmgr/api/ktd_api.h"
#include "prnmgr/api/ktd_option.h"

namespace ktd {
class Request;
}

class CKTDStatusTables {
 public:
  CKTDStatusTables();
  ~CKTDStatusTables();
  CKTDStatusTables(const CKTDStatusTables&) = delete;
  CKTDStatusTables& operator=(const CKTDStatusTables&) = delete;

  // As the option object's Init (no request is sent).
  int Init(std::int32_t protocol, const char* address, IKTDPluginUSM* settings, std::uint32_t timeout,
           std::uint32_t retries, std::uint32_t max_size);
  // The read community (and its flag), and the write community.
  void SetCommunity(const char* community);
  void SetWriteCommunity(const char* community);

  // Record counts: each empties its list and reads the table.
  int ReadStorage(std::int32_t* count);
  int ReadDevices(std::int32_t* count);
  int ReadInputTrays(std::int32_t* count);
  int ReadInputTraysEx(std::int32_t* count);
  int ReadOutputTrays(std::int32_t* count);
  int ReadToners(std::int32_t* count);
  int ReadAlerts(std::int32_t* count);
  int ReadPrinter(KTDPrinterInfo* info);
  int ReadJobs(std::uint32_t kind, std::int32_t* count);
  int CancelJob(const char* job_id);
  // Selector 0 the Printer MIB's, 1 the maker MIB's character set.
  int ReadCharSet(std::uint32_t selector, std::int32_t* value);

  // Record n of the last read: 0, or -11.
  int Storage(std::int32_t n, KTDStorageInfo* out) const { return Copy(storage_, n, out); }
  int Device(std::int32_t n, KTDDeviceInfo* out) const { return Copy(devices_, n, out); }
  int InputTray(std::int32_t n, KTDInputTrayInfo* out) const { return Copy(input_trays_, n, out); }
  int InputTrayEx(std::int32_t n, KTDInputTrayInfoEx* out) const { return Copy(input_trays_ex_, n, out); }
  int OutputTray(std::int32_t n, KTDOutputTrayInfo* out) const { return Copy(output_trays_, n, out); }
  int Toner(std::int32_t n, KTDTonerInfo* out) const { return Copy(toners_, n, out); }
  int Alert(std::int32_t n, KTDAlertInfo* out) const { return Copy(alerts_, n, out); }
  int Job(std::int32_t n, KTDJobInfo* out) const { return Copy(jobs_, n, out); }

 private:
  template <class T>
  static int Copy(const std::vector<T>& list, std::int32_t n, T* out) {
    if (static_cast<std::uint32_t>(n) >= list.size()) return KTD_E_INDEX;
    *out = list[static_cast<std::size_t>(n)];
    return KTD_OK;
  }
  int ReadInputTable(ktd::Request* request, std::vector<KTDInputTrayInfo>* out);
  int LookUpText(std::uint32_t x, std::int32_t t, char* field, std::size_t capacity);

  KTDConnection connection_;
  char community_[256];
  bool community_set_ = false;
  char write_community_[256];
  std::vector<KTDStorageInfo> storage_;
  std::vector<KTDDeviceInfo> devices_;
  std::int32_t printer_status_ = 0;
  std::uint8_t printer_error_state_[4] = {};
  std::vector<KTDInputTrayInfo> input_trays_;
  std::vector<KTDInputTrayInfoEx> input_trays_ex_;
  std::vector<KTDOutputTrayInfo> output_trays_;
  std::vector<KTDTonerInfo> toners_;
  std::vector<KTDAlertInfo> alerts_;
  std::vector<KTDJobInfo> jobs_;
  std::int32_t char_sets_[2] = {0, 0};
};
