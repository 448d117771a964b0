// The core printer drivers' helper interfaces: what the Unidrv-based core
// (IPrintCoreHelperUni, over a GPD) and the PostScript core
// (IPrintCoreHelperPS, over a PPD) offer the plug-ins they load, and the
// layer's stand-ins for both.
//
// The stand-ins
// -------------
// A stand-in core keeps real state: the features of its printer with their
// options (in the order of the printer's file), a default option per feature,
// the current options of every devmode it is handed, the constraints between
// options, a font substitution table, a call log and a fault switch.
//
// - The PostScript one reads a PPD file with the PPD API of libcups
//   (ppdOpen, ppdMarkOption, ppdConflicts, cupsGetConflicts,
//   cupsResolveConflicts, ppdPageSize, custom page sizes) and answers the
//   attribute questions from the PPD's keywords (below).
// - The Unidrv one reads a table of features and options in the layer's own
//   JSON format (below), or one built in memory (plat::UniCoreTable).
//
// Where current options live
// --------------------------
// As with the Windows cores, the options of a devmode travel inside the
// devmode: the core keeps a private block at the start of the driver-extra
// bytes (right after dmSize bytes of public fields), and a plug-in's own
// section follows that block.  Copying a devmode copies its options; two
// devmodes keep separate options.  Little-endian, offsets from the block start:
//
//   Unidrv block ("QVUC"):             PostScript block ("QVPC"):
//     0  DWORD signature 0x43555651      0  DWORD signature 0x43505651
//     4  WORD  version (1)               4  WORD  version (1)
//     6  WORD  0                         6  WORD  feature count n
//     8  WORD  block size                8  DWORD table id
//    10  WORD  feature count n          12  LONG  custom width      } thousandths
//    12  DWORD table id                 16  LONG  custom height     } of a point
//    16  DWORD 0                        20  LONG  custom width offset
//    20  n x WORD option index          24  LONG  custom height offset
//                                       28  DWORD custom feed direction (0-3)
//                                       32  zeros up to 114
//                                      114  WORD  block size
//                                      116  DWORD 0
//                                      120  n x WORD option index
//
// The block size (a multiple of 4) is where the plug-in's section begins
// inside the driver-extra bytes: at 8 for the Unidrv core, at 114 for the
// PostScript core, as the plug-ins read it.  The table id is a hash of every
// feature and option keyword of the printer, so a devmode made for another
// printer file is recognised as foreign.
//
// Every call that takes a devmode checks it: a devmode pointer with a size
// below dmSize + dmDriverExtra, or a dmSize below 76, answers E_INVALIDARG.  A
// devmode without a block of this core (too few driver-extra bytes, another
// signature or table id) reads as the defaults; writing into one answers
// E_INVALIDARG and changes nothing (CoreHelperControl::InitDevmode gives a
// devmode the block).  A null devmode (size 0) stands for the core's own
// current settings, which start at the defaults and live as long as the object.
//
// Lists answered by EnumFeatures, EnumOptions, EnumConstrainedOptions and
// WhyConstrained end with a null entry after the counted ones; no constrained
// option is S_OK with a count of 0.  SetOptions checks every pair before it
// writes any: an unknown feature or option answers E_INVALIDARG with nothing
// written.  To resolve, the Unidrv core changes only features the call did
// not set (to their default, else their first option free of conflicts); the
// PostScript core leaves it to libcups, which keeps the call's last pair, the
// page size and installable options.  What cannot be resolved stays as set
// and the result is SETOPTIONS_RESULT_CONFLICT_REMAINED.
//
// Answers handed out (option and feature lists, option texts, attribute data,
// device font names) belong to the object and stay valid for its lifetime; a
// later call never overwrites an earlier answer.
//
// Faults
// ------
// A fault switch (CoreHelperControl::SetFault) makes calls behave like a
// crashing core: the call does nothing, is logged with its fault mark and
// throws plat::StructuredException with the switch's exception code
// (EXCEPTION_ACCESS_VIOLATION unless set otherwise).  That is the contract
// a caller's guard relies on: an access violation inside a Windows core is a
// structured exception of code 0xC0000005; here it is this C++ exception,
// thrown through the interface call.  A guard catches StructuredException,
// turns code EXCEPTION_ACCESS_VIOLATION into E_FAIL and rethrows any other
// code (plat::GuardCoreCall does exactly that).  QueryInterface, AddRef and
// Release never fault.
//
// Bad arguments never fault: a null input answers E_INVALIDARG, a null output
// E_POINTER, an unknown feature or option E_INVALIDARG.
//
// The Unidrv table format
// -----------------------
//   {
//     "format": "qv-unidrv-core",        required, marks the file
//     "version": 1,                      optional, 1
//     "model": "QV Sample C3050",        optional, the model name
//     "features": [                      required, in order
//       { "keyword": "PaperSize", "default": "A4",      default: the first option
//         "options": ["LETTER", "A4", ...] }            at least one, unique
//     ],
//     "constraints": [                   optional: pairs of options that
//       ["Duplex", "VERTICAL", "MediaType", "OHP"]      exclude each other
//     ],
//     "deviceFonts": ["QV Sans", ...],   optional: device fonts a substitution
//                                        may name (any name when absent)
//     "fontSubstitution": { "Arial": "QV Sans" }        optional, the initial table
//   }
//
// The PostScript answers
// ----------------------
// Features: the PPD's UI options in file order (groups, then their options),
// without "PageRegion" (set together with "PageSize"), followed by the core's
// own "%PageOrder" (FrontToBack, BackToFront) and "%MetafileSpooling" (True,
// False).  When the PPD allows custom sizes, "PageSize" has the option
// "CustomPageSize" (libcups' "Custom") last, and the text feature
// "%CustomPageSize" (not listed by EnumFeatures) holds its size: the text
// "<width> <height> <width offset> <height offset> <feed>" in points, feed one
// of ShortEdge, LongEdge, ShortEdgeFlip, LongEdgeFlip; a size or offset outside
// the PPD's limits answers E_INVALIDARG.
//
// Attributes (units: microns, converted from points and rounded):
//   global   "LanguageLevel" DWORD, "ColorDevice" BOOL, "FreeVM" DWORD,
//            "MaxMediaWidth"/"MaxMediaHeight" DWORD, "HWMargins" RECT (the
//            margins left, top, right, bottom), "NickName" UNICODE, any other
//            main keyword of the PPD ("ModelName", "TTRasterizer", ...) ASCII;
//            a null name answers the list of answerable names (ASCII, each
//            with its NUL, one more NUL at the end)
//   feature  "DisplayName" UNICODE, "DefaultOption" ASCII, "OpenUIType" ASCII
//            (PickOne, PickMany, Boolean), "OpenGroupType" ASCII (the PPD
//            group: "InstallableOptions" for installable options),
//            "OrderDependencyValue" LONG, "OrderDependencySection" ASCII
//   option   "DisplayName" UNICODE, "Invocation" BINARY; of "PageSize" options
//            also "PaperDimension" SIZE (width, length) and "ImageableArea"
//            RECT in the PPD's own coordinates (origin at the lower-left
//            corner: left = llx, top = ury, right = urx, bottom = lly); of
//            "CustomPageSize" "ParamCustomPageSize" CUSTOMSIZEPARAMS (five
//            CUSTOMSIZEPARAM records: width, height, width offset, height offset
//            in microns, orientation 0-3) and "PaperDimension" of the core's
//            current custom size.
// Unknown names answer E_INVALIDARG.
//
// The font substitution table of the PostScript stand-in starts with
// "Arial" -> "Helvetica", "Times New Roman" -> "Times-Roman", "Courier New" ->
// "Courier" and "Symbol" -> "Symbol", each only when the PPD lists that font;
// a substitution must name a font of the PPD's *Font list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/wintypes.h"

struct IStream;

// ---------------------------------------------------------------------------
// Types and constants
// ---------------------------------------------------------------------------
struct PRINT_FEATURE_OPTION {
  PCSTR pszFeature;
  PCSTR pszOption;
};
using PPRINT_FEATURE_OPTION = PRINT_FEATURE_OPTION*;

// A plug-in's DevMode request (IPrintOemUI::DevMode, IPrintOemUni::DevMode):
// the request code and its parameters.  pOEMDMIn and pOEMDMOut point at the
// plug-in's own section of the input and output DEVMODEs; cbBufSize is the
// size of the output buffer (set to the section size for OEMDM_SIZE).
#define OEMDM_SIZE 1
#define OEMDM_DEFAULT 2
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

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
static_assert(sizeof(OEMDMPARAM) == 72);

// GetInfo modes of both plug-ins.
#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4
#define OEMGI_GETREQUESTEDHELPERINTERFACES 5

// What GetInfo mode 5 asks for.
#define OEMPUBLISH_DEFAULT 0x00000000
#define OEMPUBLISH_IPRINTCOREHELPER 0x00000001

// The header every plug-in section of a DEVMODE starts with.
struct OEM_DMEXTRAHEADER {
  DWORD dwSize;
  DWORD dwSignature;
  DWORD dwVersion;
};
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);

// IPrintCoreUI2::SetOptions flags.
#define SETOPTIONS_FLAG_RESOLVE_CONFLICT 0x00000001
#define SETOPTIONS_FLAG_KEEP_CONFLICT 0x00000002

// The result of SetOptions.
#define SETOPTIONS_RESULT_NO_CONFLICT 0
#define SETOPTIONS_RESULT_CONFLICT_RESOLVED 1
#define SETOPTIONS_RESULT_CONFLICT_REMAINED 2

// The data types of attribute answers.
enum EATTRIBUTE_DATATYPE {
  kADT_UNKNOWN = 0,
  kADT_BOOL = 1,     // one byte
  kADT_INT = 2,      // 32-bit signed
  kADT_LONG = 3,     // 32-bit signed
  kADT_DWORD = 4,    // 32-bit unsigned
  kADT_ASCII = 5,    // 8-bit text with its NUL
  kADT_UNICODE = 6,  // UTF-16 text with its NUL
  kADT_BINARY = 7,
  kADT_SIZE = 8,               // SIZE
  kADT_RECT = 9,               // RECT
  kADT_CUSTOMSIZEPARAMS = 10,  // CUSTOMSIZEPARAM[CUSTOMPARAM_MAX]
};

#define CUSTOMPARAM_WIDTH 0
#define CUSTOMPARAM_HEIGHT 1
#define CUSTOMPARAM_WIDTHOFFSET 2
#define CUSTOMPARAM_HEIGHTOFFSET 3
#define CUSTOMPARAM_ORIENTATION 4
#define CUSTOMPARAM_MAX 5

struct CUSTOMSIZEPARAM {
  LONG dwOrder;
  LONG lMinVal;
  LONG lMaxVal;
};
using PCUSTOMSIZEPARAM = CUSTOMSIZEPARAM*;

#ifndef EXCEPTION_ACCESS_VIOLATION
#define EXCEPTION_ACCESS_VIOLATION static_cast<DWORD>(0xC0000005L)
#endif
#ifndef EXCEPTION_INT_DIVIDE_BY_ZERO
#define EXCEPTION_INT_DIVIDE_BY_ZERO static_cast<DWORD>(0xC0000094L)
#endif

// ---------------------------------------------------------------------------
// Interfaces (Windows' method order)
// ---------------------------------------------------------------------------
// What both plug-ins answer (the user-interface and the rendering plug-in).
struct IPrintOemCommon : public IUnknown {
  virtual HRESULT GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;

 protected:
  ~IPrintOemCommon() = default;
};

struct IPrintCoreHelper : public IUnknown {
  // The current option of a feature in the devmode (null: the core's own).
  virtual HRESULT GetOption(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureRequested, PCSTR* ppszOption) = 0;
  // Sets feature/option pairs; *pdwResult is a SETOPTIONS_RESULT_* value.
  virtual HRESULT SetOptions(PDEVMODEW pDevmode, DWORD cbSize, BOOL bResolveConflicts,
                             const PRINT_FEATURE_OPTION* pFOPairs, DWORD cPairs, PDWORD pcPairsWritten,
                             PDWORD pdwResult) = 0;
  // The options of a feature that the devmode's other settings rule out.
  virtual HRESULT EnumConstrainedOptions(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureKeyword,
                                         PCSTR** pConstrainedOptionList, PDWORD pdwNumOptions) = 0;
  // The settings of the devmode that rule out one option.
  virtual HRESULT WhyConstrained(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureKeyword,
                                 PCSTR pszOptionKeyword, const PRINT_FEATURE_OPTION** ppFOConstraints,
                                 PDWORD pdwNumOptions) = 0;
  virtual HRESULT EnumFeatures(PCSTR** pFeatureList, PDWORD pdwNumFeatures) = 0;
  virtual HRESULT EnumOptions(PCSTR pszFeatureKeyword, PCSTR** pOptionList, PDWORD pdwNumOptions) = 0;
  // S_OK with a null name when the font has no substitute.
  virtual HRESULT GetFontSubstitution(PCWSTR pszTrueTypeFontName, PCWSTR* ppszDevFontName) = 0;
  // A null device font removes the substitution.
  virtual HRESULT SetFontSubstitution(PCWSTR pszTrueTypeFontName, PCWSTR pszDevFontName) = 0;
  virtual HRESULT CreateInstanceOfMSXMLObject(REFCLSID rclsid, LPUNKNOWN punkOuter, DWORD dwClsContext, REFIID riid,
                                              LPVOID* ppv) = 0;

 protected:
  ~IPrintCoreHelper() = default;
};

struct IPrintCoreHelperUni : public IPrintCoreHelper {
  virtual HRESULT CreateGDLSnapshot(PDEVMODEW pDevmode, DWORD cbSize, DWORD dwFlags, IStream** ppSnapshotStream) = 0;
  virtual HRESULT CreateDefaultGDLSnapshot(DWORD dwFlags, IStream** ppSnapshotStream) = 0;

 protected:
  ~IPrintCoreHelperUni() = default;
};

struct IPrintCoreHelperPS : public IPrintCoreHelper {
  virtual HRESULT GetGlobalAttribute(PCSTR pszAttribute, PDWORD pdwDataType, PBYTE* ppbData, PDWORD pcbSize) = 0;
  virtual HRESULT GetFeatureAttribute(PCSTR pszFeatureKeyword, PCSTR pszAttribute, PDWORD pdwDataType, PBYTE* ppbData,
                                      PDWORD pcbSize) = 0;
  virtual HRESULT GetOptionAttribute(PCSTR pszFeatureKeyword, PCSTR pszOptionKeyword, PCSTR pszAttribute,
                                     PDWORD pdwDataType, PBYTE* ppbData, PDWORD pcbSize) = 0;

 protected:
  ~IPrintCoreHelperPS() = default;
};

// {A89EC53E-3905-49C6-9C1A-C0A88117FDB6}: answered by both cores.
inline constexpr IID IID_IPrintCoreHelper = {
    0xA89EC53E, 0x3905, 0x49C6, {0x9C, 0x1A, 0xC0, 0xA8, 0x81, 0x17, 0xFD, 0xB6}};
// {7E8E51D6-E5EE-4426-817B-958B9444EB79}
inline constexpr IID IID_IPrintCoreHelperUni = {
    0x7E8E51D6, 0xE5EE, 0x4426, {0x81, 0x7B, 0x95, 0x8B, 0x94, 0x44, 0xEB, 0x79}};
// {C2C14F6F-95D3-4D63-96CF-6BD9E6C907C2}
inline constexpr IID IID_IPrintCoreHelperPS = {
    0xC2C14F6F, 0x95D3, 0x4D63, {0x96, 0xCF, 0x6B, 0xD9, 0xE6, 0xC9, 0x07, 0xC2}};

// The user-interface face of a core driver, handed to a UI plug-in's
// property sheets: options are read and written as multi-strings of
// feature/option pairs (each text with its NUL, one more NUL at the end),
// for the sheet named by the POEMUIOBJ the core gave it.
struct OEMUIOBJ;
using POEMUIOBJ = OEMUIOBJ*;

struct IPrintCoreUI2 : public IUnknown {
  // The options of the features requested (a multi-string; null for all),
  // as pairs into the buffer; E_OUTOFMEMORY with the size needed when it is
  // too small.
  virtual HRESULT GetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeaturesRequested, DWORD cbIn,
                             PSTR pmszFeatureOptionBuf, DWORD cbSize, PDWORD pcbNeeded) = 0;
  // Sets the pairs of the multi-string of `cbIn` bytes; SETOPTIONS_FLAG_*.
  virtual HRESULT SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeatureOptionBuf, DWORD cbIn,
                             PDWORD pdwResult) = 0;

 protected:
  ~IPrintCoreUI2() = default;
};

// {085CCFCA-3ADF-4C9E-B491-D851A6EDC997}
inline constexpr IID IID_IPrintCoreUI2 = {0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};

// ---------------------------------------------------------------------------
// The layer's own API
// ---------------------------------------------------------------------------
namespace plat {

// What a fault inside a core driver raises (see Faults above).  Not derived
// from std::exception, so that no general handler takes it by mistake.
struct StructuredException {
  DWORD code;
  const void* address;
};

// Runs a call into a core driver; an access violation inside it becomes E_FAIL,
// any other structured exception passes on.
template <class Call>
HRESULT GuardCoreCall(Call&& call) {
  try {
    return call();
  } catch (const StructuredException& e) {
    if (e.code == EXCEPTION_ACCESS_VIOLATION) return E_FAIL;
    throw;
  }
}

// A table of the Unidrv stand-in (the JSON format above, in memory).
struct UniCoreFeature {
  std::string keyword;
  std::vector<std::string> options;
  std::string default_option;  // empty: the first option
};
struct UniCoreConstraint {
  std::string feature1, option1, feature2, option2;
};
struct UniCoreTable {
  std::string model;
  std::vector<UniCoreFeature> features;
  std::vector<UniCoreConstraint> constraints;
  std::vector<std::u16string> device_fonts;
  std::vector<std::pair<std::u16string, std::u16string>> font_substitutions;
};

// One logged call: the method's name, its text arguments in order (features,
// options, attribute names, font names, a class id; "(null)" for a null text;
// SetOptions logs "resolve" or "keep" and then "feature=option" per pair), the
// devmode pointer and size it was given, its result and whether it faulted.
struct CoreCall {
  std::string method;
  std::vector<std::string> args;
  const void* devmode = nullptr;
  DWORD devmode_size = 0;
  HRESULT result = S_OK;
  bool faulted = false;
};

// The fault switch: calls of the method (any method when empty) fault, the
// next `calls` of them or every one while `calls` is negative.
struct CoreFault {
  std::string method;
  int calls = -1;
  DWORD code = EXCEPTION_ACCESS_VIOLATION;
};

// The test side of a stand-in core.  Reached through CoreHelperControlOf; valid
// while the helper object lives.  Every operation is thread-safe.
class CoreHelperControl {
 public:
  virtual bool IsPostScript() const = 0;
  virtual std::string ModelName() const = 0;

  // The call log, oldest first (the last 4096 calls).
  virtual std::vector<CoreCall> Calls() const = 0;
  virtual std::size_t CountCalls(std::string_view method) const = 0;
  virtual void ClearCalls() = 0;

  virtual void SetFault(const CoreFault& fault) = 0;
  virtual void ClearFault() = 0;

  // The features (as EnumFeatures), options and defaults.
  virtual std::vector<std::string> Features() const = 0;
  virtual std::vector<std::string> Options(std::string_view feature) const = 0;
  virtual std::optional<std::string> DefaultOption(std::string_view feature) const = 0;

  // Devmodes: the size of the core's private block; a devmode with the public
  // fields, the block at the defaults and `oem_extra` zero bytes for a
  // plug-in's section (dmDriverExtra = block size + oem_extra); stamping the
  // default block into an existing devmode (false when it has no room).
  virtual WORD PrivateSize() const = 0;
  virtual std::vector<BYTE> MakeDevmode(WORD oem_extra = 0) const = 0;
  virtual bool InitDevmode(DEVMODEW* devmode, DWORD size) const = 0;

  // Current options without the log, faults or constraints; a null devmode is
  // the core's own settings.  None / false for an unknown feature or option or
  // a devmode that cannot be read or written.
  virtual std::optional<std::string> CurrentOption(const DEVMODEW* devmode, DWORD size,
                                                   std::string_view feature) const = 0;
  virtual bool SetCurrentOption(DEVMODEW* devmode, DWORD size, std::string_view feature, std::string_view option) = 0;

  // The font substitution table (replaced whole; not checked against the
  // device fonts).
  virtual std::vector<std::pair<std::u16string, std::u16string>> FontSubstitutions() const = 0;
  virtual void SetFontSubstitutions(std::vector<std::pair<std::u16string, std::u16string>> table) = 0;

 protected:
  ~CoreHelperControl() = default;
};

// Creation: a new object holding one reference, or null with the reason in
// *error.  Paths are Windows paths (through MapPath).
IPrintCoreHelperPS* CreatePsCoreHelper(std::u16string_view ppd_path, std::string* error = nullptr);
IPrintCoreHelperPS* CreatePsCoreHelperFromText(std::string_view ppd_text, std::string* error = nullptr);
IPrintCoreHelperUni* CreateUniCoreHelper(std::u16string_view table_path, std::string* error = nullptr);
IPrintCoreHelperUni* CreateUniCoreHelperFromJson(std::string_view json_text, std::string* error = nullptr);
IPrintCoreHelperUni* CreateUniCoreHelper(const UniCoreTable& table, std::string* error = nullptr);

// The control of a stand-in core (either interface or IUnknown of it); null
// for any other object.
CoreHelperControl* CoreHelperControlOf(IUnknown* helper);

// Stand-in cores alive in the process.
int LiveCoreHelpers();

// The stand-in of a core's user-interface face.  SetOptions checks the
// buffer (a multi-string of pairs ending inside `cbIn`: E_INVALIDARG
// otherwise, with nothing set), records the call and keeps the pairs as the
// current options of the UI object; GetOptions answers them.  Every call
// answers the result set with SetAnswer (S_OK at first).
struct CoreUICall {
  POEMUIOBJ object = nullptr;
  DWORD flags = 0;
  std::string bytes;  // the cbIn bytes of the buffer, exactly
  bool has_result = false;
};

class CoreUIControl {
 public:
  virtual std::vector<CoreUICall> Calls() const = 0;
  virtual std::optional<std::string> CurrentOption(POEMUIOBJ object, std::string_view feature) const = 0;
  virtual void SetAnswer(HRESULT hr) = 0;

 protected:
  ~CoreUIControl() = default;
};

// A new stand-in holding one reference; its control lives as long as it does.
IPrintCoreUI2* CreateCoreUIHelper(CoreUIControl** control);

}  // namespace plat
