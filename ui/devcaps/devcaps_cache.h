// Stored DeviceCapabilities answers: short-term entries per user (ten
// seconds), long-term entries in printer data with a per-user copy, and the
// checks that tell whether a stored entry may answer.
//
//   per user   <printer key>\DriverSettings\Capabilities[\<entry>]
//   printer    PrinterDriverData\DriverSettings\Capabilities[_<lang>]\<entry>
//
// An entry holds "Data" (REG_BINARY, the answer's bytes), "Result" (REG_DWORD,
// a count or a value) and "UpdateTime" (16-byte SYSTEMTIME for short-term
// entries, 8-byte FILETIME for long-term ones).
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

inline constexpr WORD kDcPapers = 2;
inline constexpr WORD kDcPaperSize = 3;
inline constexpr WORD kDcMinExtent = 4;
inline constexpr WORD kDcMaxExtent = 5;
inline constexpr WORD kDcBins = 6;
inline constexpr WORD kDcDuplex = 7;
inline constexpr WORD kDcBinNames = 12;
inline constexpr WORD kDcEnumResolutions = 13;
inline constexpr WORD kDcTrueType = 15;
inline constexpr WORD kDcPaperNames = 16;
inline constexpr WORD kDcOrientation = 17;
inline constexpr WORD kDcCollate = 22;
inline constexpr WORD kDcStaple = 30;
inline constexpr WORD kDcColorDevice = 32;
inline constexpr WORD kDcNup = 33;
// The printing system's success code telling the core driver that the
// plug-in's output replaces its own.
inline constexpr DWORD kFullReplacement = 0x0004DC01;

inline const std::u16string kLongTermSuffix = u"_LONGTIME";

class CDevCapsCache {
 public:
  CDevCapsCache(HANDLE printer, bool machine_stamp);
  virtual ~CDevCapsCache() = default;

  virtual bool WriteUserEntry(const std::u16string& name, const void* data, DWORD size, DWORD result, bool stamp);
  // With a buffer, "Data" must be REG_BINARY of at most `*size` bytes (its
  // stored size is returned in `*size`); then "Result".
  virtual bool ReadUserEntry(const std::u16string& name, BYTE* buffer, DWORD* size, DWORD* result);
  virtual bool WriteMachineEntry(const std::u16string& name, const void* data, DWORD size, DWORD result,
                                 WORD language);
  virtual bool ReadMachineEntry(const std::u16string& name, BYTE* buffer, DWORD* size, DWORD* result);
  virtual bool IsShortTermFresh(const std::u16string& name);
  virtual bool IsLongTermValid(const std::u16string& user_key, const std::u16string& name, bool paper);
  virtual bool LanguageMatches(const std::u16string& name);
  virtual bool IsFormDatabaseUnchanged();
  virtual std::u16string BuildUserEntryKey(const std::u16string& user_key, const std::u16string& name);
  virtual std::u16string BuildMachineEntryKey(const std::u16string& name, WORD language);
  virtual bool StampMachineEntry(const std::u16string& name, WORD language);
  virtual void CopyStampToUserEntry(const std::u16string& name);
  virtual bool WriteMachineFormDatabaseTime();
  virtual void WriteUserFormDatabaseTime();
  virtual void WriteUserLanguage(WORD index);
  virtual bool IsLocalPrinter();
  virtual bool IsFormCheckPending() { return form_check_pending_; }
  virtual bool GetUserKey(std::u16string& key);
  static bool IsPaperValueName(const std::u16string& name);
  static bool IsPaperIndex(WORD index);
  static bool IsBinValueName(const std::u16string& name);
  static bool IsBinIndex(WORD index);
  static bool IsLanguageDependentName(const std::u16string& name);
  virtual void StampUserEntryNow(const std::u16string& name);

  HANDLE Printer() const { return printer_; }
  // Whether a refresh is needed after the settings of a sheet were kept.
  static bool ApplyChangeFlags(HANDLE printer, class IDeviceModelMgr* model);

 private:
  // The per-user key of the capabilities ("" when there is none).
  std::u16string UserCapsKey();
  static bool ReadFormsKeyTime(FILETIME& time);

  HANDLE printer_;
  bool form_check_pending_ = false;
  bool machine_stamp_;
  FILETIME machine_update_time_{};
  FILETIME forms_time_{};
  FILETIME creation_time_{};
};

}  // namespace Qvpf
