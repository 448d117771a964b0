// The two concrete "PaperSize" features, one per core driver.
//
// CFeature_PaperSize_PS (PostScript core): sizes, names and printable areas
// come from the PPD model under the feature's PPD keyword; the custom size is
// written as the PPD's custom page size ("%CustomPageSize" "<w> <l> 0 0
// ShortEdge" in points); the custom paper number is 32767.
//
// CFeature_PaperSize_Uni (Unidrv core): sizes, register names and printable
// areas come from GPD-style keywords under the options of "PaperSize" in the
// system's own description ("*PageDimensions:", "*rcRegisterNameID:",
// "*PrintableOrigin:", "*PrintableArea:"; on "SpecifySize"
// "*CustPrintableOriginX:", "*CustPrintableOriginY:", "*MaxPrintableWidth:",
// "*MaxPrintableHeight:"), in the description's master units
// ("*MasterUnits:", 1200 when absent); the custom size is the DEVMODE's user
// size (paper number 256); the margin settings ("Margins", "SpecifyMargins"
// and the margin entries) shape the printable areas.
#pragma once

#include <string>

#include "features/paper_size.h"

namespace Qvpf {

// Master units to thousandths of a millimetre: value x 254 / (units / 100)
// in unsigned 32-bit arithmetic (1200 units give 25400).  Units that are not
// a multiple of 100 are converted exactly as value x 25400 / units.
LONG MasterUnitsToLength(LONG value, LONG master_units);
// The first number of the description's "*MasterUnits:" pair; 1200 when it
// cannot be read (or is 0).
LONG ReadMasterUnits(IDeviceModelMgr* manager);

class CFeature_PaperSize_PS : public CFeature_PaperSize {
 public:
  using CFeature_PaperSize::CFeature_PaperSize;

  HRESULT SetCustomPaperSize(DEVMODEW* devmode, DWORD size, LONG width, LONG length, DWORD* result) override;
  HRESULT GetPaperDimension(const char* option, LONG& width, LONG& length) override;
  bool GetLocalizedDisplayName(const char* option, std::u16string& name, WORD language) override;
  // The first spooler form named like the size's PPD display name.
  DWORD FindSpoolerFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) override;
  bool ComputeCustomImageableArea() override;
  bool ComputeFormImageableArea(FormInfo& form) override;
  bool ReadImageableArea(FormInfo& form) override;
  int GetCustomPaperNumber() override { return kFormIdPostScriptCustom; }

  // "<w> <l> 0 0 ShortEdge", the sizes in points.
  static std::string CustomPageSizeText(LONG width, LONG length);

 private:
  // The PPD feature and option of a plug-in option.
  std::string PpdFeature();
  std::string PpdOption(const char* option);
  // The four "HWMargins" values of "SpecifySize".
  bool ReadHWMargins(LONG margins[4]);
};

class CFeature_PaperSize_Uni : public CFeature_PaperSize {
 public:
  using CFeature_PaperSize::CFeature_PaperSize;

  HRESULT SetCustomPaperSize(DEVMODEW* devmode, DWORD size, LONG width, LONG length, DWORD* result) override;
  HRESULT GetPaperDimension(const char* option, LONG& width, LONG& length) override;
  bool GetLocalizedDisplayName(const char* option, std::u16string& name, WORD language) override;
  // The plain reading, then "SpecifySize" for a devmode of paper number 256.
  HRESULT ReadPlainOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  bool ComputeCustomImageableArea() override;
  bool ComputeFormImageableArea(FormInfo& form) override;
  bool ReadImageableArea(FormInfo& form) override;
  bool ApplyNoMargins(FormInfo& form) override;
  bool ApplySpecifiedMargins(FormInfo& form) override;
  int GetCustomPaperNumber() override { return GetUserPaperNumber(); }
  // A devmode that still carries the user size gets the device size's
  // number, so that it no longer reads as the custom size.
  void FixedSizeWritten(DEVMODEW* devmode, DWORD size, const FormInfo& form) override;

  // Attributes of "SpecifySize", converted; 0 when absent.
  virtual int GetCustPrintableOriginX();
  virtual int GetCustPrintableOriginY();
  virtual int GetMaxPrintableWidth();
  virtual int GetMaxPrintableHeight();
  virtual int GetCustomSizeAttribute(const char* attribute);
  // "MarginsEntry<n>" whose "_PaperSize" names the record's keyword (while
  // "SpecifyMarginsPaperSize" is "On"), else "Margins".
  virtual std::string GetMarginsEntryName(const FormInfo& form);

  LONG GetMasterUnits();
  LONG ToLength(LONG value) { return MasterUnitsToLength(value, GetMasterUnits()); }

 private:
  // An option attribute of "PaperSize" as text; false when it cannot be read.
  bool OptionText(const char* option, const char* attribute, std::string& text);
  bool ReadCustomSizeAttribute(const char* attribute, LONG& value);

  LONG master_units_ = 0;
};

// The printable area of a width and length from the custom printable origin
// and maximum printable size, compared as unsigned 32-bit numbers.
FormArea CustomPrintableArea(LONG width, LONG length, LONG origin_x, LONG origin_y, LONG max_width, LONG max_height);

}  // namespace Qvpf
