// The hidden-watermark library's settings block of one printer: an opaque
// byte block that only the library understands, kept beside the driver's own
// settings in printer data, in the printer's per-user key or in the
// document-properties file.  The device-model manager makes one during its
// initialisation, hands it out through GetHvbInfo and deletes it with itself;
// the settings escape makes its own for the time of a call.
//
// Where Load reads and Save writes, by the caller's settings kind:
//   1   printer data                                  / printer data
//   2   per-user key, else printer data               / per-user key
//   3   document-properties file, else as kind 2      / document-properties file
//   4   as kind 3                                     / nothing (success)
//   any other kind: nothing (success) both ways.
// Stored values: a REG_DWORD "HVBInfoSize" (the block's size) and a
// REG_BINARY "HVBInfo" (the block) under "PrinterDriverData\HVBInfo" or the
// per-user subkey "HVBInfo"; in the file, section "HVBInfo" with the two key
// names and the size's decimal text written as hexadecimal UTF-16 units, and
// the block in the profile's structure form.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

inline constexpr const WCHAR* kHvbInfoValueName = u"HVBInfo";
inline constexpr const WCHAR* kHvbInfoSizeValueName = u"HVBInfoSize";
inline constexpr const WCHAR* kHvbInfoSectionName = u"HVBInfo";
// The largest block read from the document-properties file.
inline constexpr DWORD kHvbInfoFileBlockLimit = 1u << 20;

class CHvbInfo {
 public:
  explicit CHvbInfo(IDeviceModelMgr* manager);
  CHvbInfo(const CHvbInfo&) = delete;
  CHvbInfo& operator=(const CHvbInfo&) = delete;
  virtual ~CHvbInfo() = default;

  // Empties the block, then reads it from the place the kind names.
  virtual bool Load(HANDLE printer, int kind);
  // Writes the block when SetInfo changed it (true without writing
  // otherwise).  The changed mark stays.
  virtual bool Save(HANDLE printer, int kind);
  virtual const std::vector<BYTE>& GetInfo() const { return block_; }
  // The block becomes a copy of the bytes and is marked changed.
  virtual void SetInfo(const std::vector<BYTE>& bytes);

  // The manager the block belongs to (not owned).
  IDeviceModelMgr* GetDeviceModel() const { return manager_; }
  bool IsChanged() const { return changed_; }
  DWORD GetBlockSize() const { return block_size_; }

 private:
  bool LoadPrinterData();
  bool LoadUserKey();
  bool LoadDocPropFile();
  // The usable document-properties file the settings name, or empty.
  std::u16string DocPropFile();

  HANDLE printer_ = nullptr;
  IDeviceModelMgr* manager_;
  std::vector<BYTE> block_;
  DWORD block_size_ = 0;
  bool changed_ = false;
  std::u16string section_name_ = kHvbInfoSectionName;
  std::u16string data_name_ = kHvbInfoValueName;
  std::u16string size_name_ = kHvbInfoSizeValueName;
};

}  // namespace Qvpf
