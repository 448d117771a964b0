// The devmode handler: the answers to the core driver's four DevMode
// requests for the private devmode section (settings/private_devmode.h).
//
//   OEMDM_SIZE     GetPrivateDevmodeSize
//   OEMDM_DEFAULT  GetDefaultPrivateDevmode, else BuildDefaultPrivateDevmode
//   OEMDM_CONVERT  ConvertPrivateDevmode
//   OEMDM_MERGE    MergePrivateDevmode
//
// The printer's default section is kept in three places so that the slow
// path (a default built through the full device model) runs once per
// printer: in the handler (a 64 KiB buffer), in printer data ("Default OEM
// DevMode" under "PrinterDriverData", REG_BINARY) and in the driver's
// dependent file ending in ".dxdm".  A stored copy comes from outside: it is
// used only when at least 33 bytes were read, it has the section's
// signature, its version's high word is that of the current layout, and its
// `size` lies within the bytes read and
// equals the current layout's section size (a copy written for another
// layout is never read past its end nor taken for a current one).
//
// Sections handed in by callers are trusted no further than the DEVMODE
// they sit in: an input section is read only within the dmSize +
// dmDriverExtra bytes of the input DEVMODE, and an output section only
// within cbBufSize bytes.
//
// Both plug-ins use the handler: the rendering plug-in's DevMode creates it
// with side 1, every other caller with side 2 (only the paper merge reads
// it).  A handler is used on one thread at a time.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/preconfig_dme.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"
#include "settings/preservation_stores.h"

namespace Qvpf {

class CDMLiteAccess;
class CDeviceDescription_PlugIn;
class CDeviceModel;
class CPreConfigInfo;
class IDeviceModelMgr;

inline constexpr char16_t kDefaultOemDevmodeValue[] = u"Default OEM DevMode";
// The name the writer uses; value names are not case-sensitive.
inline constexpr char16_t kDefaultOemDevmodeWriteName[] = u"Default OEM Devmode";
inline constexpr char16_t kDefaultDevmodeFileSuffix[] = u".dxdm";
inline constexpr char16_t kPreConfigFileSuffix[] = u".cfg";
inline constexpr DWORD kDefaultDevmodeBufferSize = 65536;

inline constexpr int kDevmodeHandlerSideRender = 1;
inline constexpr int kDevmodeHandlerSideOther = 2;

// The bytes of `section` that lie inside the whole DEVMODE (dmSize +
// dmDriverExtra, which the caller vouches for); 0 when there is no DEVMODE or
// the section does not start inside it.
DWORD SectionBytesWithin(const DEVMODEW* devmode, const void* section);
// The section when it may be read: inside the DEVMODE with its header and
// its whole `size` (32 or more); a section that does not start inside the
// DEVMODE only with `own_buffer` (the caller's own buffer).  Null otherwise.
BYTE* ReadableSection(const DEVMODEW* devmode, BYTE* section, bool own_buffer);

// The devmode store laid out as the settings lay it out (Initialize reads
// the same cache value or description), without a value object per
// feature: for its data size alone.
class CDevmodeStoreLayout : public CPreservation_Devmode {
 public:
  void CreateValues(const std::vector<FeatureDataCacheEntry>&) override {}
};

class CDevmodeHandler {
 public:
  // Finds the pre-configuration file (the ".cfg" dependent file), hands its
  // path to the debug log when the log has none yet, and loads its
  // device-mode entries.  The first handler of the process also asks the log
  // enabler whether the debug log is on for this printer.
  CDevmodeHandler(HANDLE printer, int side);
  CDevmodeHandler(const CDevmodeHandler&) = delete;
  CDevmodeHandler& operator=(const CDevmodeHandler&) = delete;
  virtual ~CDevmodeHandler();

  // The `size` of the default section: the cached one, else the one stored
  // in printer data, else in the ".dxdm" file; without a stored copy, the
  // current layout's section size.
  virtual DWORD GetPrivateDevmodeSize();
  // Copies the default section (cache, printer data, ".dxdm" file) to
  // pOEMDMOut.  E_FAIL without one, and with `check_region` for a default of
  // the other paper region that this user may rebuild; E_OUTOFMEMORY when
  // cbBufSize is below its size.
  virtual HRESULT GetDefaultPrivateDevmode(const OEMDMPARAM* param, bool check_region);
  // Builds a new default section through the manager (every feature at its
  // "DefaultOption") in a copy of the public input, at the place where the
  // input's layout puts the section (behind the input, or inside it when the
  // core passes a section there), copies it to pOEMDMOut, caches it and
  // stores it in printer data and the ".dxdm" file.
  virtual HRESULT BuildDefaultPrivateDevmode(const OEMDMPARAM* param, IDeviceModelMgr* manager);
  // Carries what the input section holds into pOEMDMOut by its version; a
  // foreign section leaves the output's feature block and gives it a fresh
  // header.  A negative dmPrintQuality of the output takes a positive
  // dmYResolution.
  virtual HRESULT ConvertPrivateDevmode(const OEMDMPARAM* param);
  // ConvertPrivateDevmode, then the output's six header words; under the
  // Unidrv core also the paper merge, and DM_NUP is cleared in the output.
  virtual HRESULT MergePrivateDevmode(const OEMDMPARAM* param);
  // True when printer data has a usable default; otherwise the ".dxdm"
  // file's copy is written to printer data (false when there is none or the
  // write fails).
  virtual bool IsCachedDefaultCurrent();
  // The default section of printer data, loaded into the cache; null when
  // printer data holds no usable one.
  virtual const BYTE* ReadDefaultFromPrinterData();

  // After the user-interface plug-in's merge: a fresh section gets its
  // first-use defaults (paper size by region, the pre-configured duplex,
  // TrueType handling, metafile spooling or the ICM intent), a customised
  // driver its customised defaults, and the public mirror fields are
  // refreshed; pendingDefaults goes back to 0.  Single steps that fail do
  // not stop the others.
  virtual void FixUpAfterMerge(DEVMODEW* devmode, BYTE* section, IPrintCoreHelper* core);
  // After the rendering plug-in's merge: a pre-configured driver's
  // device-mode rules carried into pPublicDMOut while "DevmodeEmulation" is
  // on.  Stops at the first failing step with E_FAIL.
  virtual HRESULT ApplyPreConfiguration(const OEMDMPARAM* param);
  // The steps of the two above.
  HRESULT ApplyPreConfigDuplex(DEVMODEW* devmode, IPrintCoreHelper* core);
  HRESULT ApplyFirstUseTrueType(DEVMODEW* devmode, const BYTE* section);
  bool IsDevmodeEmulationOn(CDeviceModel& model);
  HRESULT ApplyPreConfigResolution(DEVMODEW* devmode);
  HRESULT ApplyPreConfigColor(CDeviceModel& model, const DEVMODEW* input);
  HRESULT ApplyPreConfigMediaType(CDeviceModel& model, const DEVMODEW* devmode);

  // Customised drivers (settings/customize_info.h): the rendering plug-in's
  // merge pushes the locked features' defaults into the merged DEVMODE
  // (when the printer's driver is, or may be, a customised build); the
  // return is the last step's.
  virtual bool ApplyCustomizedDefaults(DEVMODEW* devmode, BYTE* section, IPrintCoreHelper* core);
  // At printer set-up under the PostScript core: the printer features with
  // a customised default (or a lock) are set to it.  False when the last
  // write failed.
  virtual bool ApplyCustomizedPrinterDefaults(IDeviceModelMgr* manager);
  // Fresh: the feature has a customised default; else: it is locked.
  bool IsCustomizedFeature(const std::string& feature, CDMLiteAccess* accessor, bool fresh);
  // Sets the feature's customised default in the core driver (through the
  // feature's keyword map); a refused option goes into the plug-in's own
  // feature instead, but for "PaperType", the PostScript "InputSlot" and the
  // PostScript document list.  True when there was nothing to do.
  bool ApplyCustomizedDefault(CDMLiteAccess* accessor, const std::string& feature, IPrintCoreHelper* core, bool fresh,
                              bool postscript_list);
  // Every feature of the first-use (fresh) or locked list, the resolution
  // and, under the Unidrv core, the TrueType mirror; under the PostScript
  // core also its document list.  True when every step succeeded.
  bool ApplyCustomizedDefaultsToCore(CDMLiteAccess* accessor, IPrintCoreHelper* core, bool fresh);
  // "PrintQuality" and "YResolution" from a customised "Resolution"
  // (PostScript) or "DriverResolution" (Unidrv).
  bool ApplyCustomizedResolution(CDMLiteAccess* accessor, bool fresh);
  // Unidrv, while the application chooses the tray: a customised "InputBin"
  // in the core, else its "*DdmMap:" number in the DEVMODE.
  bool ApplyCustomizedPaperSource(DEVMODEW* devmode, CDMLiteAccess* accessor, IPrintCoreHelper* core, bool fresh);

  // Helpers (public for the plug-ins' checks and the tests).
  // The six header words with the current section size.
  void WriteHeader(BYTE* section);
  // pendingDefaults 1, the letter-region byte, and with a manager modelId
  // from its "*ModelID:" (kept when missing or no number).
  void StampModelAndRegion(BYTE* section, IDeviceModelMgr* manager);
  const BYTE* ReadDefaultFromFile();
  bool WriteDefaultToPrinterData(const BYTE* section);
  bool WriteDefaultToFile(const BYTE* section);
  // A default written for the other paper region, which this user may
  // rebuild (the printer opens with every right).
  bool IsDefaultForOtherRegion(const BYTE* section);
  bool FillDefaultOptions(DEVMODEW* devmode, DWORD size, IDeviceModelMgr* manager);
  void MergePaperInfo(const OEMDMPARAM* param);
  // The size of form `number` (counted from 1) in tenths of a millimetre,
  // the smaller first; the forms are enumerated once per merge.
  bool LookUpFormSize(DWORD number, std::pair<LONG, LONG>& size);
  void MatchPaperSizeToForm(const DEVMODEW* in, DEVMODEW* out);

  // The current layout's section size: 32 plus the devmode store's data
  // size, rounded up to a multiple of 4.
  DWORD CurrentSectionSize();
  // The description, loaded on first need (null when it cannot be).
  CDeviceDescription_PlugIn* Description();
  bool IsCached() const { return cached_; }
  const BYTE* Cache() const { return cache_.data(); }
  HANDLE GetPrinter() const { return printer_; }
  int GetSide() const { return side_; }
  // The DME section of the printer's pre-configuration file, read on first
  // need; null when there is none.
  const PreConfigDmeData* PreConfigRecord() const;

 protected:
  // SetOptions of the core on the whole DEVMODE, resolving conflicts, with
  // one pair; a fault inside the core is E_FAIL.
  static HRESULT SetCoreOption(IPrintCoreHelper* core, DEVMODEW* devmode, const std::string& feature,
                               const std::string& option);
  // The lightweight accessor pointed at the DEVMODE and section; made on
  // first need (with the core helper given then, initialised with or
  // without the user device caches), only repointed later.
  CDMLiteAccess* PointAccessor(DEVMODEW* devmode, BYTE* section, IPrintCoreHelper* core, bool with_user_device);

 private:
  // A stored copy of `read` bytes that may be used (see the top of the file).
  bool IsUsableStoredCopy(const BYTE* bytes, DWORD read);
  // The copy into the cache when it is usable; null otherwise.
  const BYTE* TakeStoredCopy(std::vector<BYTE> bytes, DWORD read);
  bool InitializeStore();
  CPreConfigInfo& PreConfigOptions();

  HANDLE printer_;
  // The driver's dependent files and name as read at construction, for the
  // description's first look-up.
  std::vector<std::u16string> dependent_files_;
  std::u16string driver_name_;
  CDeviceDescription_PlugIn* description_ = nullptr;
  bool description_tried_ = false;
  CDevmodeStoreLayout store_;
  bool store_initialized_ = false;
  bool cached_ = false;
  // The default section taken (its bytes alone), once cached_.
  std::vector<BYTE> cache_;
  int side_;
  // The pre-configuration file whose DME section is not read yet, and the
  // section once read.
  mutable std::u16string preconfig_path_;
  mutable PreConfigDmeDataPtr preconfig_;
  // The pre-configuration's option levels, read once on first need.
  std::unique_ptr<CPreConfigInfo> preconfig_options_;
  std::unique_ptr<CDMLiteAccess> accessor_;
  // The forms of the current paper merge (width, length in thousandths of a
  // millimetre), read on first need within one merge.
  std::vector<std::pair<LONG, LONG>> forms_;
  bool forms_read_ = false;
};

}  // namespace Qvpf
