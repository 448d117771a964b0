// The printing system's user-interface plug-in interfaces: what the core
// drivers call in a user-interface plug-in (IPrintOemUI2 with its bases, and
// IPrintOemPrintTicketProvider) and the parameter blocks they pass.  The core
// drivers' own helpers (IPrintCoreHelper*, IPrintCoreUI2) are in printcore.h.
#pragma once

#include "platform/com.h"
#include "platform/compstui.h"
#include "platform/oleauto.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

// Declares the binary contract between a core printer driver and a user-interface plug-in; the
// header holds declarations only, so behaviour lives in the classes that implement the interfaces.
// The driver fills a parameter block and hands it to a method, and the plug-in answers through the
// block, output pointers and the HRESULT. Settings travel as a public DEVMODE next to an untyped
// private one, and the print-ticket provider translates that pair to and from an XML document.
// Documents pass by pointer only, so this forward declaration is enough here, but code that calls
// into one needs the full type.
struct IXMLDOMDocument2;

// ---------------------------------------------------------------------------
// Parameter blocks (x64 layouts)
// ---------------------------------------------------------------------------
using FLONG = ULONG;

// The field order is the layout the asserts at the end check, so a field cannot be moved or
// inserted freely.
struct OEMUIPSPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  // Destroying a private heap frees the blocks still in it, so nothing that must outlive this heap
  // should be allocated from it.
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  // Untyped because only the plug-in knows the layout of its private settings; it has to cast this
  // itself.
  PVOID pOEMDM;
  DWORD dwFlags;
  PVOID pOEMUserData;
};
using POEMUIPSPARAM = OEMUIPSPARAM*;

using OEMCUIPCALLBACK = LONG (*)(PCPSUICBPARAM param, struct OEMCUIPPARAM* oem_param);
// Starts with the same fields as OEMUIPSPARAM up to dwFlags at offset 64, then differs: offset 72
// holds pDrvOptItems here but pOEMUserData there, so the two blocks are not interchangeable.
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
  // In the Windows protocol CommonUIProp runs twice: with this null the plug-in only reports
  // cOEMOptItems, and on the second call it fills the array of that many items.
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
// Repeats ATTRIBUTE_INFO_3 field for field, so the first 36 bytes read the same in both and
// dwDuplexFlags starts at offset 36. Keep the shared part identical when changing either.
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

// Left incomplete: it can be passed on by pointer, but its fields cannot be read through this
// header.
struct DEVQUERYPRINT_INFO;
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// The first field of the driver-upgrade information of UpgradePrinter.
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};

// CommonUIProp modes.
#define OEMCUIP_DOCPROP 1
// The modes are plain numbers, not bits, so compare them with ==.
#define OEMCUIP_PRNPROP 2

// The flags of OEMUIPSPARAM.dwFlags.
#define DM_NOPERMISSION 0x00000020
#define DM_USER_DEFAULT 0x00000040
// Shares no bit with the two DM_ flags above, so each can be tested separately with &.
#define DPS_NOPERMISSION 0x00000001

// Printer events.
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
// Events count from 0, which is a real event (configuration change), so 0 cannot stand for "no
// event".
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
// Both S_ codes have the top bit clear, so SUCCEEDED accepts them, and neither equals S_OK. Code
// that must know whether the ticket was altered has to compare the exact value.
#define S_NO_CONFLICT QV_HR(0x00040001)
#define S_CONFLICT_RESOLVED QV_HR(0x00040002)

// ---------------------------------------------------------------------------
// Interfaces (Windows' method order)
// ---------------------------------------------------------------------------
struct IPrintOemUI : public IPrintOemCommon {
  // Method order fixes the vtable slots that callers use, so reordering or inserting a method
  // breaks binaries built against the old order.
  virtual HRESULT PublishDriverInterface(IUnknown* driver_interface) = 0;
  virtual HRESULT CommonUIProp(DWORD mode, POEMCUIPPARAM param) = 0;
  virtual HRESULT DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) = 0;
  virtual HRESULT DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) = 0;
  virtual HRESULT DevQueryPrintEx(POEMUIOBJ ui_object, PDEVQUERYPRINT_INFO info, PDEVMODEW public_devmode,
                                  PVOID oem_devmode) = 0;
  // The capability's answer goes in *result, apart from the HRESULT, which only says whether the
  // call worked.
  virtual HRESULT DeviceCapabilities(POEMUIOBJ ui_object, HANDLE printer, PWSTR device_name, WORD capability,
                                     PVOID output, PDEVMODEW public_devmode, PVOID oem_devmode, DWORD old_result,
                                     DWORD* result) = 0;
  // The bytes are untyped; level says which structure they hold, 1 meaning DRIVER_UPGRADE_INFO_1.
  virtual HRESULT UpgradePrinter(DWORD level, PBYTE upgrade_info) = 0;
  virtual HRESULT PrinterEvent(PWSTR printer_name, INT event, DWORD flags, LPARAM lparam) = 0;
  virtual HRESULT DriverEvent(DWORD event, DWORD level, LPBYTE driver_info, LPARAM lparam) = 0;
  virtual HRESULT QueryColorProfile(HANDLE printer, POEMUIOBJ ui_object, PDEVMODEW public_devmode, PVOID oem_devmode,
                                    ULONG query_mode, void* profile_data, ULONG* profile_size,
                                    FLONG* profile_flags) = 0;
  virtual HRESULT FontInstallerDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, PWSTR cartridges) = 0;

 protected:
  // Protected, so outside code cannot delete through an interface pointer; objects end through
  // Release.
  ~IPrintOemUI() = default;
};

struct IPrintOemUI2 : public IPrintOemUI {
  // Check level before casting attribute_info: 3 gives a 36-byte buffer, and writing the 56-byte
  // level 4 layout there would overrun it by 20 bytes.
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
  // Same signature as the method in IPrintOemUI, so a class deriving from both interfaces answers
  // both with one override.
  virtual HRESULT PublishDriverInterface(IUnknown* driver_interface) = 0;
  virtual HRESULT QueryDeviceDefaultNamespace(BSTR* namespace_uri) = 0;
  // Each size bounds its own buffer: devmode_size the public part, private_size the plug-in's.
  virtual HRESULT ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmode_size, PDEVMODEW devmode,
                                              ULONG private_size, PVOID private_devmode) = 0;
  // The ticket is a single pointer, so the plug-in edits the caller's document and cannot hand
  // back a new one.
  virtual HRESULT ConvertDevModeToPrintTicket(ULONG devmode_size, PDEVMODEW devmode, ULONG private_size,
                                              PVOID private_devmode, IXMLDOMDocument2* ticket) = 0;
  virtual HRESULT CompletePrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) = 0;
  virtual HRESULT ExpandIntentOptions(IXMLDOMDocument2* ticket) = 0;
  virtual HRESULT ValidatePrintTicket(IXMLDOMDocument2* ticket) = 0;

 protected:
  ~IPrintOemPrintTicketProvider() = default;
};

// {C6A7A9D0-774C-11D1-947F-00A0C90640B8}
inline constexpr IID IID_IPrintOemUI = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// {292515F9-B54B-489B-9275-BAB56821395E}
inline constexpr IID IID_IPrintOemUI2 = {0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};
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

// Eight pointers and two DWORDs, each DWORD padded to 8 bytes: 10 * 8 = 80.
static_assert(sizeof(OEMUIPSPARAM) == 80);
// Eleven pointers and four padded DWORDs: 15 * 8 = 120.
static_assert(sizeof(OEMCUIPPARAM) == 120);
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36);
// The 36 bytes of level 3 plus five DWORDs: 36 + 20 = 56, with no padding.
static_assert(sizeof(ATTRIBUTE_INFO_4) == 56);
