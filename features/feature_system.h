// The system features: the machine and the driver rather than the printer.
//   "OSType"      the Windows generation (GetOsGeneration)
//   "CPUType"     the processor architecture
//   "PluginType"  which core driver the plug-in runs under
// Their values are computed at every read and cannot be set; they have no
// attributes but the customisation texts of CFeature.  The manager makes them
// last, with model kind 0, and does not list them in EnumFeatures.
#pragma once

#include "features/feature.h"

namespace Qvpf {

class CFeature_System : public CFeature {
 public:
  CFeature_System(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword)
      : CFeature(manager, container, keyword, 0, 0) {}

  // E_FAIL.
  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                       DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;
  // The computed value: ReadOptionFromDevmode without a devmode.
  HRESULT ReadOption(const char** option) override;
};

// "Windows2000", "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater"
// for generations 1 to 5; any other generation: E_FAIL.
class CFeature_OSType : public CFeature_System {
 public:
  CFeature_OSType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
      : CFeature_System(manager, container, "OSType") {}

  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  HRESULT LoadOptionList(const char* const** options, DWORD* count) override;
};

// "Intelx86" for architecture 0, "AMD64" for 9 (the native architecture,
// through Kernel32's GetNativeSystemInfo when it exports it); any other
// architecture: E_FAIL.
class CFeature_CPUType : public CFeature_System {
 public:
  CFeature_CPUType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
      : CFeature_System(manager, container, "CPUType") {}

  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  HRESULT LoadOptionList(const char* const** options, DWORD* count) override;
};

// "UniDrv" on a Unidrv core, else "PScript"; its options are the two texts,
// unfiltered.
class CFeature_PluginType : public CFeature_System {
 public:
  CFeature_PluginType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
      : CFeature_System(manager, container, "PluginType") {}

  HRESULT GetOptions(const char* const** options, DWORD* count, DWORD flags) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
};

}  // namespace Qvpf
