// Plug-in features whose value is not simply stored: it is read from
// somewhere else, computed from other settings, or kept in step with a
// core-driver feature.  Each replaces a few read and write hooks of
// CFeature_PlugIn; everything else is CFeature_PlugIn's.  Derived values are
// computed at every read.
//
// "The current option of X is Y" below means: the manager's GetOptionString
// of X answers S_OK with exactly Y.
#pragma once

#include <array>
#include <string>

#include "features/feature_plugin.h"

namespace Qvpf {

// "InputBin": on a PostScript core, keeps the core's "InputSlot" in step with
// its own option through its option map (InputBin option to InputSlot
// option).  Reading a bin whose slot disagrees with the core's follows the
// core (the first bin of the map, in key order, that maps to the core's slot
// and that "@CM_InputBin_CannotSelectWhen_HCFTray" does not list); a slot
// that no such bin maps is set back from the bin.  Writing a bin sets its
// slot.  On a Unidrv core nothing of "InputSlot" is touched.  Only failures
// of the plug-in read or write are reported.
class CFeature_InputBin : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                       DWORD count, DWORD* pairs_written, DWORD* result) override;

  bool IsInputSlotConsistent(const char* option);
  bool IsInputSlotConsistentInDevmode(const DEVMODEW* devmode, DWORD size, const char* option);
  void SyncFromInputSlot(const char** option);
  void SyncFromInputSlotInDevmode(DEVMODEW* devmode, DWORD size, const char** option);
  void SyncInputSlot(const char* option);
  void SyncInputSlotInDevmode(DEVMODEW* devmode, DWORD size, const char* option);

 private:
  bool PostScriptCore() const;
  // The first InputBin option of the map whose slot is `slot` and that the
  // macro does not rule out; null when there is none.
  const char* BinOfSlot(const std::string& slot);
};

// "DefaultSource": "FormSource" while the DEVMODE's dmDefaultSource is 15
// (the form's source).
class CFeature_DefaultSource : public CFeature_PlugIn {
 public:
  static constexpr short kFormSource = 15;  // DMBIN_FORMSOURCE

  CFeature_DefaultSource(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                         const NodeHandle& node, const char* source_keyword);
  HRESULT ReadOption(const char** option) override;
  // The given DEVMODE, else the manager's public one.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;

 private:
  // The DEVMODE holds dmDefaultSource (within its dmSize and, when given,
  // `size`) and it is 15.
  static bool AsksFormSource(const DEVMODEW* devmode, DWORD size);

  std::array<char, 16> source_keyword_{};
};

// "WarningDisplaying": kept per printer in the shell's per-user list of
// dialogs not to show again ("...\Explorer\DontShowMeThisDialogAgain"), under
// the printer identifier P ("NotShow" while P exists), with the marker P +
// "IsInitialized" = "On" once a value was written.  Without the marker the
// description's default stands.  Nothing is written to the shell's list
// before the printer's per-user key exists.  The devmode variants ignore the
// devmode.
class CFeature_WarningDisplaying : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                       DWORD count, DWORD* pairs_written, DWORD* result) override;
};

// "FunctionSettings": the current option is the summary of the finishing
// settings ("FS_Punch_Offset", "FS_Staple", ... "FS_Default"); the stored
// value (the devmode read and the writes) is CFeature_PlugIn's.
class CFeature_FunctionSettings : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT ReadOption(const char** option) override;
  // The summary of the manager's current settings.
  const char* GetFinishingSummary();
};

// "SpecifyZoomValue": while "ApplicationZoom" is "Off", the percentage that
// fits the current "PaperSize" onto the current "OutputPaperSize" (also for
// the devmode read); otherwise the stored value.  E_FAIL when a paper size
// cannot be read or the fit cannot be computed (no size known, or a
// percentage of more than four digits).
class CFeature_SpecifyZoomValue : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;

 private:
  HRESULT ReadZoomValue(const char** option);

  std::array<char, 16> zoom_text_{};
};

// "IndependentScaling": "Off" unless the printer's pre-configuration shows the
// feature (its display level is "SHOW").
class CFeature_IndependentScaling : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
};

// "MarginShiftPosition": GetOption and SetOption bypass the customised
// default and the lock (the devmode variants keep them).
class CFeature_MarginShiftPosition : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetOption(const char** option) override;
  HRESULT SetOption(const char* option, DWORD* result) override;
};

// "DualColorMode": in dual-colour red mode ("OutputColor" "DualColorRed") the
// options "LightNess" and "Saturation" are shown with the display names of
// "LightNess_DualColorRed" and "Saturation_DualColorRed".
class CFeature_DualColorMode : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;
};

}  // namespace Qvpf
