// The printing system's user-interface plug-in interfaces: what the core
// drivers call in a user-interface plug-in (IPrintOemUI2 with its bases, and
// IPrintOemPrintTicketProvider), the parameter blocks they pass, and the core
// drivers' user-interface helper IPrintCoreUI2 with the layer's stand-in.
//
// The stand-in IPrintCoreUI2 (plat::CreateCoreUI2) works over a stand-in core
// helper (printcore.h): its option calls read and write the core's own current
// settings (the null devmode), as the core driver's property sheet keeps them;
// every call is logged (plat::CoreUI2Calls).  Option lists and option buffers
// are multi-strings: each text with its NUL, one more NUL at the end; a short
// buffer answers E_OUTOFMEMORY with the size needed, as the Windows cores do.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/compstui.h"
#include "platform/oleauto.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

struct IXMLDOMDocument2;

// ---------------------------------------------------------------------------
// Parameter blocks (x64 layouts)
// ---------------------------------------------------------------------------
using POEMUIOBJ = void*;
using FLONG = ULONG;

struct OEMDMPARAM {
  DWORD cbSize;
  PVOID pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  PDEVMODEW pPublicDMIn;
  PDEVMODEW pPublicDMOut;
  PVOID pOEMDMIn;
  PVOID pOEMDMOut;
  DWORD cbBufSize;
};
using POEMDMPARAM = OEMDMPARAM*;

struct OEMUIPSPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  PVOID pOEMUserData;
};
using POEMUIPSPARAM = OEMUIPSPARAM*;

using OEMCUIPCALLBACK = LONG (*)(PCPSUICBPARAM param, struct OEMCUIPPARAM* oem_param);
struct OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  OEMCUIPCALLBACK OEMCUIPCallback;
};
using POEMCUIPPARAM = OEMCUIPPARAM*;

struct ATTRIBUTE_INFO_3 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
  short dmPrintQuality;
  short dmYResolution;
};
struct ATTRIBUTE_INFO_4 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
  short dmPrintQuality;
  short dmYResolution;
  DWORD dwDuplexFlags;
  DWORD dwNupDirection;
  DWORD dwBookletFlags;
  DWORD dwScalingPercentX;
  DWORD dwScalingPercentY;
};
using PATTRIBUTE_INFO_4 = ATTRIBUTE_INFO_4*;
#define DONT_SEND_EXTRA_PAGES_FOR_DUPLEX 0x00000002

struct DEVQUERYPRINT_INFO;
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// The first field of the driver-upgrade information of UpgradePrinter.
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};

// GetInfo modes.
#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4
#define OEMGI_GETREQUESTEDHELPERINTERFACES 5
#define OEMPUBLISH_IPRINTCOREHELPER 0x00000001

// DevMode modes.
#define OEMDM_SIZE 1
#define OEMDM_DEFAULT 2
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

// CommonUIProp modes.
#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

// The flags of OEMUIPSPARAM.dwFlags.
#define DM_NOPERMISSION 0x00000020
#define DM_USER_DEFAULT 0x00000040
#define DPS_NOPERMISSION 0x00000001

// Printer events.
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4

// DeviceCapabilities indexes.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35

// Print-ticket provider results and options.
using OEMPTOPTS = DWORD;
using POEMPTOPTS = OEMPTOPTS*;
#define OEMPT_DEFAULT 0x00000000
#define E_VERSION_NOT_SUPPORTED QV_HR(0x80040001)
#define S_NO_CONFLICT QV_HR(0x00040001)
#define S_CONFLICT_RESOLVED QV_HR(0x00040002)

// ---------------------------------------------------------------------------
// Interfaces (Windows' method order)
// ---------------------------------------------------------------------------
struct IPrintOemCommon : public IUnknown {
  virtual HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) = 0;
  virtual HRESULT DevMode(DWORD mode, POEMDMPARAM param) = 0;

 protected:
  ~IPrintOemCommon() = default;
};

struct IPrintOemUI : public IPrintOemCommon {
  virtual HRESULT PublishDriverInterface(IUnknown* driver_interface) = 0;
  virtual HRESULT CommonUIProp(DWORD mode, POEMCUIPPARAM param) = 0;
  virtual HRESULT DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) = 0;
  virtual HRESULT DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) = 0;
  virtual HRESULT DevQueryPrintEx(POEMUIOBJ ui_object, PDEVQUERYPRINT_INFO info, PDEVMODEW public_devmode,
                                  PVOID oem_devmode) = 0;
  virtual HRESULT DeviceCapabilities(POEMUIOBJ ui_object, HANDLE printer, PWSTR device_name, WORD capability,
                                     PVOID output, PDEVMODEW public_devmode, PVOID oem_devmode, DWORD old_result,
                                     DWORD* result) = 0;
  virtual HRESULT UpgradePrinter(DWORD level, PBYTE upgrade_info) = 0;
  virtual HRESULT PrinterEvent(PWSTR printer_name, INT event, DWORD flags, LPARAM lparam) = 0;
  virtual HRESULT DriverEvent(DWORD event, DWORD level, LPBYTE driver_info, LPARAM lparam) = 0;
  virtual HRESULT QueryColorProfile(HANDLE printer, POEMUIOBJ ui_object, PDEVMODEW public_devmode, PVOID oem_devmode,
                                    ULONG query_mode, void* profile_data, ULONG* profile_size,
                                    FLONG* profile_flags) = 0;
  virtual HRESULT FontInstallerDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, PWSTR cartridges) = 0;

 protected:
  ~IPrintOemUI() = default;
};

struct IPrintOemUI2 : public IPrintOemUI {
  virtual HRESULT QueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE attribute_info) = 0;
  virtual HRESULT HideStandardUI(DWORD mode) = 0;
  virtual HRESULT DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out,
                                INT* result) = 0;

 protected:
  ~IPrintOemUI2() = default;
};

struct IPrintOemPrintTicketProvider : public IUnknown {
  virtual HRESULT GetSupportedVersions(HANDLE printer, INT** versions, INT* count) = 0;
  virtual HRESULT BindPrinter(HANDLE printer, INT version, POEMPTOPTS options, INT* namespace_count,
                              BSTR** namespaces) = 0;
  virtual HRESULT PublishDriverInterface(IUnknown* driver_interface) = 0;
  virtual HRESULT QueryDeviceDefaultNamespace(BSTR* namespace_uri) = 0;
  virtual HRESULT ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmode_size, PDEVMODEW devmode,
                                              ULONG private_size, PVOID private_devmode) = 0;
  virtual HRESULT ConvertDevModeToPrintTicket(ULONG devmode_size, PDEVMODEW devmode, ULONG private_size,
                                              PVOID private_devmode, IXMLDOMDocument2* ticket) = 0;
  virtual HRESULT CompletePrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) = 0;
  virtual HRESULT ExpandIntentOptions(IXMLDOMDocument2* ticket) = 0;
  virtual HRESULT ValidatePrintTicket(IXMLDOMDocument2* ticket) = 0;

 protected:
  ~IPrintOemPrintTicketProvider() = default;
};

struct IPrintOemDriverUI : public IUnknown {
  virtual HRESULT DrvGetDriverSetting(PVOID ci, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                      PDWORD options_returned) = 0;
  virtual HRESULT DrvUpgradeRegistrySetting(HANDLE printer, PCSTR feature, PCSTR option) = 0;
  virtual HRESULT DrvUpdateUISetting(PVOID ci, PVOID opt_item, DWORD previous_selection, DWORD mode) = 0;

 protected:
  ~IPrintOemDriverUI() = default;
};

struct IPrintCoreUI2 : public IPrintOemDriverUI {
  virtual HRESULT GetOptions(POEMUIOBJ ui_object, DWORD flags, PCSTR features_requested, DWORD in_size,
                             PSTR feature_option_buffer, DWORD size, PDWORD needed) = 0;
  virtual HRESULT SetOptions(POEMUIOBJ ui_object, DWORD flags, PCSTR feature_option_buffer, DWORD in_size,
                             PDWORD result) = 0;
  virtual HRESULT EnumConstrainedOptions(POEMUIOBJ ui_object, DWORD flags, PCSTR feature, PSTR option_list, DWORD size,
                                         PDWORD needed) = 0;
  virtual HRESULT WhyConstrained(POEMUIOBJ ui_object, DWORD flags, PCSTR feature, PCSTR option, PSTR reason_list,
                                 DWORD size, PDWORD needed) = 0;
  virtual HRESULT GetGlobalAttribute(POEMUIOBJ ui_object, DWORD flags, PCSTR attribute, PDWORD data_type, PBYTE data,
                                     DWORD size, PDWORD needed) = 0;
  virtual HRESULT GetFeatureAttribute(POEMUIOBJ ui_object, DWORD flags, PCSTR feature, PCSTR attribute,
                                      PDWORD data_type, PBYTE data, DWORD size, PDWORD needed) = 0;
  virtual HRESULT GetOptionAttribute(POEMUIOBJ ui_object, DWORD flags, PCSTR feature, PCSTR option, PCSTR attribute,
                                     PDWORD data_type, PBYTE data, DWORD size, PDWORD needed) = 0;
  virtual HRESULT EnumFeatures(POEMUIOBJ ui_object, DWORD flags, PSTR feature_list, DWORD size, PDWORD needed) = 0;
  virtual HRESULT EnumOptions(POEMUIOBJ ui_object, DWORD flags, PCSTR feature, PSTR option_list, DWORD size,
                              PDWORD needed) = 0;
  virtual HRESULT QuerySimulationSupport(HANDLE printer, DWORD level, PBYTE caps, DWORD size, PDWORD needed) = 0;

 protected:
  ~IPrintCoreUI2() = default;
};

// {C6A7A9D0-774C-11D1-947F-00A0C90640B8}
inline constexpr IID IID_IPrintOemUI = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// {292515F9-B54B-489B-9275-BAB56821395E}
inline constexpr IID IID_IPrintOemUI2 = {0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};
// {085CCFCA-3ADF-4C9E-B491-D851A6EDC997}
inline constexpr IID IID_IPrintCoreUI2 = {0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};
// The layer's identifiers of the print-ticket provider interface and of the
// printing system's user-interface plug-in class (this layer's own values).
// {8D3F1F4A-5E0C-4B43-9C0E-2A6D5B7C9E11}
inline constexpr IID IID_IPrintOemPrintTicketProvider = {
    0x8D3F1F4A, 0x5E0C, 0x4B43, {0x9C, 0x0E, 0x2A, 0x6D, 0x5B, 0x7C, 0x9E, 0x11}};
// {6D6ABF26-9F38-11D1-882A-00C04FB961EC}
inline constexpr CLSID CLSID_OEMUI = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
// {91723892-45D2-48E2-9EC9-562379DAF992}
inline constexpr CLSID CLSID_OEMPTPROVIDER = {
    0x91723892, 0x45D2, 0x48E2, {0x9E, 0xC9, 0x56, 0x23, 0x79, 0xDA, 0xF9, 0x92}};

namespace plat {

// A stand-in IPrintCoreUI2 over a stand-in core helper (held while it lives);
// one reference, the caller's.
IPrintCoreUI2* CreateCoreUI2(IPrintCoreHelper* core);
// The calls of every stand-in IPrintCoreUI2 since the reset: the method name
// and its text arguments.
std::vector<CoreCall> CoreUI2Calls();

}  // namespace plat

static_assert(sizeof(OEMDMPARAM) == 72);
static_assert(sizeof(OEMUIPSPARAM) == 80);
static_assert(sizeof(OEMCUIPPARAM) == 120);
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36);
static_assert(sizeof(ATTRIBUTE_INFO_4) == 56);
