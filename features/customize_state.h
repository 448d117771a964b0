// Customised drivers: whether the driver is a customised build at all
// (CDriverCustomizeInfo), and the flag set that a feature's "*CustomizeFlag:"
// words give (CCustomizeState).
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// The flags of one feature's customisation.
inline constexpr std::int32_t kCustomizeNone = 1;        // "None": not customised
inline constexpr std::int32_t kCustomizeHasDefault = 2;  // a customised default option exists
inline constexpr std::int32_t kCustomizeNotChange = 4;   // the feature is locked to it

class CCustomizeState {
 public:
  CCustomizeState() = default;
  virtual ~CCustomizeState() = default;

  // Folds one word into the flags: "DefaultOption" adds 2, "NotChange" adds 2
  // and 4, "None" sets the flags to exactly 1 (bitwise, so DefaultOption then
  // NotChange gives 6).  0 when the word was one of the three, else 1 with
  // the flags unchanged.
  int ParseFlag(const std::string& word);

  std::int32_t GetFlags() const { return flags_; }
  void SetFlags(std::int32_t flags) { flags_ = flags; }
  bool HasCustomizedDefault() const { return (flags_ & kCustomizeHasDefault) != 0; }
  bool IsLocked() const { return (flags_ & kCustomizeNotChange) != 0; }

 private:
  std::int32_t flags_ = 0;
};

// Kinds of customised driver.
inline constexpr DWORD kCustomizedNot = 0;
inline constexpr DWORD kCustomizedByProductId = 1;   // a non-empty "*PDCTID:"
inline constexpr DWORD kCustomizedByDriverFlag = 2;  // "*CustomizedDriver:" "True"

class CDriverCustomizeInfo {
 public:
  // Over whichever source the caller has (a manager, a description, or
  // neither) and the printer handle.  Nothing is read until asked.
  CDriverCustomizeInfo(IDeviceModelMgr* manager, CDeviceDescription_PlugIn* description, HANDLE printer)
      : manager_(manager), description_(description), printer_(printer) {}
  virtual ~CDriverCustomizeInfo() = default;

  // Decides the kind when it is not yet decided; `decided` (may be null)
  // tells whether a decision was reached.  True when the kind is not 0.
  bool IsCustomized(bool* decided = nullptr);
  // Decides the kind from the description ("*PDCTID:", then
  // "*CustomizedDriver:"), or, with neither source, from the printer-data
  // DWORD "CustomizedDriver".  False only when that printer-data read fails.
  bool Load();
  // Writes the kind as the printer-data DWORD "CustomizedDriver" when it is
  // or can be decided.
  void SaveToPrinterData();
  // The value of a top-level keyword: the manager's GetGlobalAttributeString,
  // else the description's entry.  0 on success, negative on failure.
  int GetDescriptionValue(const std::string& keyword, std::string& value);

  bool IsLoaded() const { return loaded_; }
  DWORD GetKind() const { return kind_; }

 private:
  IDeviceModelMgr* manager_;
  CDeviceDescription_PlugIn* description_;
  HANDLE printer_;
  bool loaded_ = false;
  DWORD kind_ = kCustomizedNot;
};

}  // namespace Qvpf
