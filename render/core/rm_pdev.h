// The render core's record of one device context (RmPDEV), marked with a
// signature in its first and last field.  Every render-core entry checks both
// (RmIsValidPdev) before it uses the record.
#pragma once

#include "platform/wintypes.h"

class IRmPluginPdev;
struct RmProfile;
struct RmDeviceDataFile;

inline constexpr DWORD kRmPdevSignature = 0x56504C44;  // "DLPV" in memory

// PDEV flags.
inline constexpr DWORD kRmPdevDocumentOpen = 0x4;
inline constexpr DWORD kRmPdevOutputStopped = 0x8;
inline constexpr DWORD kRmPdevCacheFilled = 0x1000;
inline constexpr DWORD kRmPdevPageStarted = 0x4000;
inline constexpr DWORD kRmPdevInPage = 0x8000;

// Colour-device kinds ("*RMColorDevice:").
inline constexpr BYTE kRmColorDeviceBw = 1;
inline constexpr BYTE kRmColorDeviceColor = 2;
inline constexpr BYTE kRmColorDeviceColorOnly = 18;

// One entry of the settings cache: the entry with ID 0 ends the list.
struct RmDdmCacheEntry {
  DWORD valid;
  WORD id;
  WORD type;
  DWORD value;
};
inline constexpr int kRmDdmCacheEntries = 13;

struct RmPDEV {
  DWORD signature;
  DWORD job_id;
  HANDLE heap;
  HANDLE printer;
  HANDLE engine;
  DWORD flags;
  RmProfile* profile;
  RmDeviceDataFile* data_a;  // the profile's two device-data files
  RmDeviceDataFile* data_b;
  WCHAR* font_subst;      // font substitution table (GlobalAlloc)
  IRmPluginPdev* plugin;  // the plug-in's PDEV object
  RmDdmCacheEntry cache[kRmDdmCacheEntries];
  BYTE color_kind;
  DWORD signature_end;
};

// Writes both signatures.
inline void RmSignPdev(RmPDEV* pdev) {
  pdev->signature = kRmPdevSignature;
  pdev->signature_end = kRmPdevSignature;
}
inline bool RmIsValidPdev(const RmPDEV* pdev) {
  return pdev && pdev->signature == kRmPdevSignature && pdev->signature_end == kRmPdevSignature;
}
