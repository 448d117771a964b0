// The application settings escape (printer escape 4608): a private
// interface through which an application reads and changes the driver's
// settings without a property sheet.  Requests work on a session, one per
// device context: the first request opens it, Begin copies the printer's
// DEVMODE and builds a function-ID manager over the copy, get and set
// requests read and change the copy and the session's working lists, and End
// writes everything back to the printer.  No request runs the constraint
// rules: values are written as given.
//
// A request block (little-endian, packed; the driver answers in it):
//   0  int32   result (written by the driver)
//   4  uint16  class: 0 session control, 1 size query, 2 get, 3 set
//   6  uint16  command
//   8  int32   argument
//   12 uint32  size: the answer of a size query; the capacity of the data
//              area (get); the length of the data (set)
//   16 ...     data area
// Nothing is read or written outside the input length the application gave.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceModelMgrDdm;

inline constexpr int kAppSettingsEscape = 4608;
inline constexpr DWORD kAppSettingsHeaderSize = 16;

// Result codes.
inline constexpr int32_t kAppResultOk = 1;
inline constexpr int32_t kAppResultUnknownQuery = -4;
inline constexpr int32_t kAppResultTooSmall = -5;
inline constexpr int32_t kAppResultLengthDiffers = -8;
inline constexpr int32_t kAppResultFailed = -10;
inline constexpr int32_t kAppResultUnknownList = -12;
inline constexpr int32_t kAppResultNoPaperSize = -21;
inline constexpr int32_t kAppResultNoWatermark = -22;
inline constexpr int32_t kAppResultOpenFailed = -26;
inline constexpr int32_t kAppResultConfigFirst = -27;  // outcome 1; outcome n gives -26 - n
inline constexpr int32_t kAppResultNotSupported = -35;

// A watermark record as the bytes of its 784-byte layout.
inline constexpr std::size_t kWatermarkRecordSize = 784;
using AppWatermarkBlock = std::array<BYTE, kWatermarkRecordSize>;

// The header fields of a request, as read from the block.
struct AppSettingsRequest {
  int32_t result = 0;
  uint16_t request_class = 0;
  uint16_t command = 0;
  int32_t argument = 0;
  uint32_t size = 0;
};

class AppSettingsSession {
 public:
  AppSettingsSession(HANDLE printer, IPrintCoreHelper* core, int mode);
  AppSettingsSession(const AppSettingsSession&) = delete;
  AppSettingsSession& operator=(const AppSettingsSession&) = delete;
  virtual ~AppSettingsSession();

  // Session control.
  int32_t Begin(bool postscript);
  int32_t End(int32_t argument, bool postscript);
  void Release();

  // Whole DEVMODE (command 2).
  int32_t GetDevmode(BYTE* data, DWORD capacity, BYTE argument);
  int32_t SetDevmode(const BYTE* data, DWORD length, BYTE argument, bool postscript);

  // Settings by setting code (commands 1 and 14).
  DWORD GetSettingsBlockSize();
  int32_t GetSettingsBlock(BYTE* data, DWORD size);
  int32_t SetSettingsBlock(const BYTE* data, DWORD size, bool postscript);
  static WORD CodeToFunctionId(WORD code);
  // The size of a code list; false for an unknown kind.
  bool GetCodeListSize(int32_t kind, DWORD* size);
  int32_t GetCodeList(int32_t kind, BYTE* data, DWORD capacity);

  // Font substitutions (command 3).
  DWORD GetFontSubstitutionSize() const;
  int32_t GetFontSubstitution(BYTE* data, DWORD capacity) const;
  int32_t SetFontSubstitution(const BYTE* data, DWORD length);

  // Watermarks (commands 5 and 6).
  DWORD GetWatermarkNamesSize() const;
  int32_t GetWatermarkNames(BYTE* data, DWORD capacity) const;
  int32_t ApplyWatermark(const std::string& name);
  int32_t AddUserWatermark(const std::string& name);
  int32_t DeleteUserWatermark(const std::string& name);
  void LoadWatermarks();
  void SaveUserWatermarks();

  // Margins (commands 9, 10 and 11).
  DWORD GetMarginsEntriesSize();
  int32_t GetMarginsEntries(BYTE* data, DWORD capacity);
  int32_t SelectMarginsEntry(const std::string& key);
  int32_t StoreMarginsEntry(const std::string& key);
  int32_t RemoveMarginsEntry(const std::string& key);

  // Device configuration (3.12) and the support query (2.13).
  int32_t ConfigureFromDevice(const BYTE* data, DWORD length);
  int32_t QuerySupport(int query);

  // State, for the dispatcher and for tests.
  CDeviceModelMgrDdm* GetManager() const { return manager_.get(); }
  IPrintCoreHelper* GetCoreHelper() const { return core_; }
  void SetCoreHelper(IPrintCoreHelper* core) { core_ = core; }
  HANDLE GetPrinter() const { return printer_; }
  int GetMode() const { return mode_; }
  bool IsBegun() const { return !devmode_.empty(); }
  bool IsUsable() const { return usable_; }
  DEVMODEW* Devmode() { return devmode_.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  DWORD DevmodeLength() const { return static_cast<DWORD>(devmode_.size()); }
  const std::map<std::string, std::string>& FontSubstitutions() const { return fonts_; }
  const std::u16string& TempFileName() const { return temp_file_; }
  const std::map<std::string, AppWatermarkBlock>& PredefinedWatermarks() const { return predefined_; }
  const std::map<std::string, AppWatermarkBlock>& UserWatermarks() const { return user_watermarks_; }
  std::array<uint16_t, 4>& CurrentMargins() { return margins_; }
  const std::vector<std::string>& MarginEntries() const { return margin_entries_; }
  const std::vector<BYTE>& HvbBlob() const { return blob_; }
  void SetHvbBlob(std::vector<BYTE> blob) { blob_ = std::move(blob); }

 private:
  bool CopyPrinterDevmode();
  // Hands the copy and its private section to the manager and initialises it.
  bool AttachDevmode();
  void LoadFontSubstitution();
  void SaveFontSubstitution(HANDLE target);
  void LoadHvbBlob();
  void SaveHvbBlob(HANDLE target);
  bool WriteDevmodeToPrinter(HANDLE target);
  void RefreshDeviceCaps(HANDLE target, bool postscript, int scope);
  void FixPrinterDefaultDevmode();
  // Margin entries: the prefix of the entry with the key, or an error result.
  int32_t FindMarginsEntry(const std::string& key, std::string* prefix);
  int32_t MoveMargins(const std::string& prefix, bool read);

  std::unique_ptr<CDeviceModelMgrDdm> manager_;
  IPrintCoreHelper* core_;
  HANDLE printer_;
  std::vector<BYTE> devmode_;
  int mode_;
  std::map<std::string, std::string> fonts_;
  std::u16string temp_file_;
  std::map<std::string, AppWatermarkBlock> predefined_;
  std::map<std::string, AppWatermarkBlock> user_watermarks_;
  std::array<uint16_t, 4> margins_ = {0, 0, 0, 0};
  std::vector<std::string> margin_entries_;
  std::vector<BYTE> blob_;
  bool usable_ = false;  // Begin initialised the manager
  bool postscript_ = false;
  DWORD devmode_data_size_ = 0;  // the devmode store's data, which a private section must hold
};

// Opens a session for an open request (escape 4608, class 0, command 1000):
// bit 0 of the argument selects the printer's defaults (mode 1), otherwise
// the user's preferences (mode 0); the result field is set to 1.  Any other
// request gives none and nothing is written.
std::unique_ptr<AppSettingsSession> OpenAppSettingsSession(HANDLE printer, IPrintCoreHelper* core, int escape,
                                                           BYTE* request, DWORD input_size);
// Handles one request of an open session; false when it is not recognised
// (the result field then keeps its value).
bool HandleAppSettingsEscape(AppSettingsSession* session, IPrintCoreHelper* core, int escape, BYTE* request,
                             DWORD input_size, bool postscript);

}  // namespace Qvpf
