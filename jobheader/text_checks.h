// Text-entry rules of a feature (or one option of it) from the device
// description, and the check of a colour-profile file named by a feature.
#pragma once

#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

// The characters a text feature accepts: single-byte ranges ("*MinMaxSb:"),
// double-byte ranges ("*MinMaxDb:"), Unicode ranges ("*MinMaxUnicode:") and
// inhibited characters ("*InhibitCharsSb:", "*InhibitCharsDb:").  A rule the
// description lacks restricts nothing.
class CCheckStringCode {
 public:
  CCheckStringCode(IDeviceModelMgr* manager, const std::string& feature);
  CCheckStringCode(IDeviceModelMgr* manager, const std::string& feature, const std::string& option);
  virtual ~CCheckStringCode() = default;

  // Mode 0 the normal check; mode 1 accepts single-byte characters only.
  // A text with a character that the settings' code page cannot carry is
  // refused, and in mode 1 one with a double-byte character, also when the
  // feature has no range rules.
  bool CheckText(const std::u16string& text, int mode) const;

  const std::vector<BYTE>& single_byte_ranges() const { return sb_ranges_; }
  const std::vector<BYTE>& double_byte_ranges() const { return db_ranges_; }

 private:
  void Load();
  bool CheckUnicode(const std::u16string& text) const;
  bool InSingleByteRange(BYTE b) const;
  bool IsInhibitedSingle(BYTE b) const;

  std::vector<BYTE> sb_ranges_;
  std::vector<BYTE> sb_inhibit_;
  std::vector<BYTE> db_ranges_;
  std::vector<BYTE> unicode_ranges_;
  std::vector<BYTE> db_inhibit_;
  IDeviceModelMgr* manager_;
  std::string feature_;
  std::string option_;
};

// Parses rule values: comma-separated hexadecimal numbers, one byte each.
std::vector<BYTE> ParseRuleBytes(const std::vector<std::string>& values);

// Statuses of CCommCheckICCProFile::CheckMaxLength.
inline constexpr int kIccOk = 1;           // "acsp" signature
inline constexpr int kIccOkAlternate = 2;  // "nicc" signature
inline constexpr int kIccNoFile = -2;
inline constexpr int kIccShortFile = -3;
inline constexpr int kIccBadSignature = -5;
inline constexpr int kIccBadColourSpace = -6;  // also a device class other than monitor or scanner
inline constexpr int kIccBadConnectionSpace = -7;
inline constexpr int kIccBadPathLength = -10;

class CCommCheckICCProFile {
 public:
  CCommCheckICCProFile(IDeviceModelMgr* manager, const std::string& feature, const std::u16string& path)
      : feature_(feature), path_(path), manager_(manager) {}
  virtual ~CCommCheckICCProFile() = default;

  bool CheckMaxLength();
  int status() const { return status_; }

 protected:
  // The setting's "*MaxLength:" values from the device model; false without
  // them.
  virtual bool ReadMaxLength(std::vector<std::string>& values);

 private:
  std::string feature_;
  std::u16string path_;
  IDeviceModelMgr* manager_;
  int status_ = 0;
};

}  // namespace Qvpf
