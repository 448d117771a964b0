/*
 * Writes what surrounds a job's pages in the output stream and resets or frees its state.
 * RmBeginJobStream emits the plug-in's job header, the PCL XL stream header, the session opening
 * and the driver comments; RmEndJobStream closes the session and sends the PJL trailer through
 * RmWriteJobControl. A form registration job gets the stream header but neither job control nor a
 * session, and both ends must agree on that. Progress notes go out as stream comments, timed
 * against the PDEV's tick_base. The job attributes must be built before the job header is written.
 */
#include "render/core/job/rm_job_frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "platform/timeapi.h"
#include "render/core/colour/rm_colour_match.h"
#include "render/core/job/rm_escape.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/job/rm_text_page_block.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/page/rm_layout.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_output.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr WORD kIdResolutionX = 20;
constexpr WORD kIdResolutionY = 21;
constexpr WORD kIdPrintType = 336;
constexpr WORD kIdErrorReport = 1336;
constexpr WORD kIdPassThrough = 1358;
constexpr WORD kIdPdlVersion = 8205;
constexpr DWORD kTextLimit = 261;

bool IsFormRegistrationJob(RmPDEV* pdev) { return RmGetSettingLong(pdev, kIdPrintType) == 1; }

DWORD ClampVersion(std::uintptr_t value) {
  if (value > kRmPdlVersionMax) return kRmPdlVersionMax;
  if (value < kRmPdlVersionMin) return kRmPdlVersionMin;
  return static_cast<DWORD>(value);
}

std::string Ansi(const WCHAR* text) {
  if (!text || !text[0]) return {};
  char* ansi = nullptr;
  DWORD length = 0;
  if (!RmWideToAnsiAlloc(text, &ansi, &length) || !ansi) return {};
  std::string out(ansi);
  RmFree(ansi);
  return out;
}

// Cuts an ANSI text to `limit` bytes without leaving half a double-byte
// character.
std::string Cut(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    // Steps over whole characters from the start, since a trail byte can't be recognised on its
    // own. With a limit of 261 and a lead byte at offset 260, the cut falls at 260.
    const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return text.substr(0, end);
}

std::u16string PortName(HANDLE printer) {
  PRINTER_INFO_5W* info = printer ? RmGetPrinterInfo5(printer) : nullptr;
  if (!info) return {};
  std::u16string port = info->pPortName ? info->pPortName : u"";
  RmFree(info);
  return port;
}

bool ReadOsVersion(OSVERSIONINFOW* os) {
  *os = OSVERSIONINFOW{};
  os->dwOSVersionInfoSize = sizeof(*os);
  return GetVersionExW(os) != FALSE;
}

// The device-data file's name among the driver's dependent files.
std::string DeviceDataFileName(HANDLE printer) {
  BYTE* block = printer ? RmGetDriverInfo(printer, 3) : nullptr;
  if (!block) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block);
  std::u16string found;
  // The list is a run of zero-terminated names closed by an empty one, so each step skips a name
  // and its terminator.
  for (const WCHAR* name = info->pDependentFiles; name && *name; name += std::char_traits<char16_t>::length(name) + 1) {
    std::u16string file = name;
    std::u16string lower = file;
    for (auto& c : lower)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    // The comparison uses a lower-case copy, while the name found keeps its case and loses its
    // path. The first match wins.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, u".ddd") == 0) {
      const auto slash = file.rfind(u'\\');
      found = slash == std::u16string::npos ? file : file.substr(slash + 1);
      break;
    }
  }
  RmFree(block);
  return Ansi(found.c_str());
}

}  // namespace

DWORD RmGetDevicePdlVersion(RmPDEV* pdev, const DEVMODEW* devmode, const BYTE* private_devmode) {
  if (!RmIsValidPdev(pdev) || !devmode || !private_devmode) return kRmPdlVersionMin;
  return ClampVersion(RmQuerySetting(pdev, kIdPdlVersion, kRmTypeFlags, 4));
}

int RmWriteXlStreamHeader(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  const DWORD version = ClampVersion(RmQuerySetting(pdev, kIdPdlVersion, kRmTypeFlags, 4));
  OSVERSIONINFOW os{};
  DWORD major = 5, minor = 0;
  if (ReadOsVersion(&os)) {
    major = os.dwMajorVersion;
    minor = os.dwMinorVersion;
  }
  // The top byte of the version is not printed: 0x2010000 appears as 1.0.0. The system version is
  // in hexadecimal, so major 10 reads as "a"; if it can't be read, 5.0 stands in.
  char line[160] = {};
  std::snprintf(line, sizeof(line), ") HP-PCL XL;2;1;QVVPL2-%u.%u.%u,WINNT-%x.%x,VPL2DRV-%d.%d.%d.%d\n",
                (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF, major, minor, 6, 12, 4, 1);
  const DWORD length = static_cast<DWORD>(std::strlen(line));
  return RmStreamWriteBytes(pdev, length, line) == static_cast<int>(length) ? 0 : -1;
}

int RmXlBeginSession(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  WORD x = RmGetSettingWord(pdev, kIdResolutionX);
  WORD y = RmGetSettingWord(pdev, kIdResolutionY);
  // An unset resolution falls back to 600, because a zero would give the session no usable unit
  // scale.
  if (x == 0) x = 600;
  if (y == 0) y = 600;
  using namespace rmxl;
  // PCL XL puts an attribute's value before its id and the operator last, so reordering these
  // calls would break the stream. The first failed write ends the chain.
  if (RmXlPutUInt16XY(pdev, x, y) != 0 || RmXlPutAttrId(pdev, attr::kUnitsPerMeasure) != 0 ||
      RmXlPutUByte(pdev, 0) != 0 || RmXlPutAttrId(pdev, attr::kMeasure) != 0 ||
      RmXlPutUByte(pdev, RmGetSettingLong(pdev, kIdErrorReport) != 0 ? 3 : 0) != 0 ||
      RmXlPutAttrId(pdev, attr::kErrorReport) != 0 || RmStreamPutByte(pdev, op::kBeginSession) != 0)
    return -1;
  if (RmXlPutUByte(pdev, 0) != 0 || RmXlPutAttrId(pdev, attr::kSourceType) != 0 || RmXlPutUByte(pdev, 1) != 0 ||
      RmXlPutAttrId(pdev, attr::kDataOrg) != 0 || RmStreamPutByte(pdev, op::kOpenDataSource) != 0)
    return -1;
  std::vector<BYTE> block;
  // The plug-in's block follows the opened data source and is optional; having none is not an
  // error.
  if (pdev->plugin && pdev->plugin->TakeSessionBlock(&block) && !block.empty()) {
    const DWORD size = static_cast<DWORD>(block.size());
    if (RmStreamWriteBytes(pdev, size, block.data()) != static_cast<int>(size)) return -1;
  }
  return 0;
}

int RmWriteTimeStamp(RmPDEV* pdev, const WCHAR* text, DWORD flags) {
  if (!RmIsValidPdev(pdev)) return -1;
  const DWORD now = GetTickCount();
  // Runs before the null-text return, so a call without text can restart the clock and write
  // nothing.
  if (flags & kRmStampRememberTick) pdev->tick_base = now;
  if (!text) return 0;
  std::string comment = "\"";
  if (flags & kRmStampLocalTime) {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    char stamp[48] = {};
    std::snprintf(stamp, sizeof(stamp), "[%04d,%02d/%02d,%02d:%02d:%02d]", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    comment += stamp;
    std::u16string document(pdev->document_name);
    // The document name is cut to 64 UTF-16 units first. The names and the text are then cut to
    // 261 bytes separately, so the comment as a whole may be longer.
    if (document.size() > 64) document.resize(64);
    const std::string names = "[" + Ansi(document.c_str()) + "][" + Ansi(PortName(pdev->printer).c_str()) + "]";
    comment += Cut(names, kTextLimit);
  }
  // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to 0x100 it gives
  // 512 ms.
  if (flags & kRmStampElapsed) comment += "[" + std::to_string(static_cast<long>(now - pdev->tick_base)) + "ms]";
  comment += Cut(Ansi(text), kTextLimit);
  comment += "\"";
  return RmXlComment(pdev, comment.c_str());
}

int RmWriteDriverComment(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  // Results are joined with OR, so one failed comment marks the whole call as failed while the
  // later ones are still tried.
  int result = RmWriteTimeStamp(pdev, u"", kRmStampLocalTime);
  OSVERSIONINFOW os{};
  const std::string device_data = DeviceDataFileName(pdev->printer);
  if (!device_data.empty() && ReadOsVersion(&os)) {
    const DWORD revision_a = pdev->data_a ? pdev->data_a->tool_version : 0;
    const DWORD revision_b = pdev->data_b ? pdev->data_b->tool_version : 0;
    const auto version = static_cast<unsigned long>(RmQuerySetting(pdev, kIdPdlVersion, kRmTypeFlags, 4));
    char text[600] = {};
    std::snprintf(text, sizeof(text), "[%s:%lx:%lx][%lx:%lx:%lx:%lx:%s][%lx]", device_data.c_str(),
                  static_cast<unsigned long>(revision_a), static_cast<unsigned long>(revision_b),
                  static_cast<unsigned long>(os.dwMajorVersion), static_cast<unsigned long>(os.dwMinorVersion),
                  static_cast<unsigned long>(os.dwBuildNumber), static_cast<unsigned long>(os.dwPlatformId),
                  Ansi(os.szCSDVersion).c_str(), version);
    WCHAR* wide = RmAnsiToWideNew(text, nullptr);
    if (wide) {
      result |= RmWriteTimeStamp(pdev, wide, kRmStampElapsed);
      RmFree(wide);
    }
  }
  result |= RmWriteTimeStamp(pdev, u"[PF06120401][DRV-x64]", kRmStampElapsed);
  return result;
}

int RmWriteSheetFlagsComment(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  // Flag 1294 adds 4 and flag 1293 adds 1; both together print QVSR=05.
  const int value = (pdev->job_attributes.sheet_flag_1294 ? 4 : 0) + (pdev->job_attributes.sheet_flag_1293 ? 1 : 0);
  char text[16] = {};
  std::snprintf(text, sizeof(text), "QVSR=%02d", value);
  return RmXlComment(pdev, text);
}

int RmWriteJobControl(RmPDEV* pdev, int start) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (start) {
    const JobAttributes& a = pdev->job_attributes;
    WORD count = 0;
    if (a.booklet_finishing) {
      const int n = (pdev->stream ? static_cast<int>(pdev->stream->stored_page_count) : 0) - 1;
      // With 10 stored pages n is 9, which gives 2 * (13 / 4) = 6 without the cover tray flag and
      // 2 * (15 / 4) - 1 = 5 with it. An absent stream makes n -1 and the count without the flag
      // 0.
      count = static_cast<WORD>(a.cover_tray_flag ? 2 * ((n + 6) / 4) - 1 : 2 * ((n + 4) / 4));
    }
    pdev->booklet_sheet_count = count;
    int result = -1;
    BYTE* block = nullptr;
    DWORD size = 0;
    // The plug-in gets the address of a copy, so booklet_sheet_count keeps the value computed here
    // whatever is written through that pointer.
    std::int32_t booklet = count;
    if (pdev->plugin && pdev->plugin->BuildJobHeader(1, &booklet, &block, &size) && block) {
      result = RmStreamWriteBytes(pdev, size, block) == static_cast<int>(size) ? 0 : -1;
      // The header block is released with free, so the plug-in has to allocate it with malloc or
      // its relatives.
      std::free(block);
    }
    if (pdev->plugin && pdev->plugin->GetPageItemPaperClass() >= 0) RmJobInfoDefaultSize(pdev);
    return result;
  }
  char uel[9];
  RmWriteUel(uel);
  // The universal exit sequence fills the array's 9 bytes and leaves no room for a terminator, so
  // it is written by length.
  if (RmStreamWriteBytes(pdev, 9, uel) != 9) return -1;
  if (!pdev->job_info) return -1;
  std::vector<char> buffer(kRmJobInfoBufferSize);
  int more = 1;
  while (more) {
    const DWORD bytes = RmJobInfoFormatLines(pdev->job_info, buffer.data(), kRmJobInfoBufferSize, &more);
    if (bytes && RmStreamWriteBytes(pdev, bytes, buffer.data()) != static_cast<int>(bytes)) return -1;
    // More lines promised but no bytes delivered would loop forever, so that counts as a failure.
    if (more && bytes == 0) return -1;
  }
  char eoj[32] = {};
  const int length = RmCopyWideAsAnsiText(eoj, sizeof(eoj), u"@PJL EOJ\n");
  if (length <= 0) return -1;
  return RmStreamWriteBytes(pdev, static_cast<DWORD>(length), eoj) == length ? 0 : -1;
}

int RmBeginJobStream(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  const bool form = IsFormRegistrationJob(pdev);
  int result = 0;
  if (!form && (result = RmWriteJobControl(pdev, 1)) != 0) return result;
  if ((result = RmWriteXlStreamHeader(pdev)) != 0) return result;
  if (!form) {
    if ((result = RmXlBeginSession(pdev)) != 0) return result;
    result = RmWriteDriverComment(pdev);
  }
  if (result == 0 && RmGetSettingLong(pdev, kIdPassThrough) != 0) result = RmXlComment(pdev, "QVPT=01");
  return result;
}

int RmEndJobStream(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  // A failed comment is remembered in result but does not stop the closing: for an ordinary job
  // the session end and the trailer are still attempted, and result is returned last.
  int result = RmWriteTimeStamp(pdev, u"EndJob", kRmStampElapsed);
  bool session_failed = false;
  const bool form = IsFormRegistrationJob(pdev);
  if (!pdev->job_attributes.form_registration && !form) {
    session_failed =
        RmStreamPutByte(pdev, rmxl::op::kCloseDataSource) != 0 || RmStreamPutByte(pdev, rmxl::op::kEndSession) != 0;
  }
  // Comes before the trailer, which formats the lines held in pdev->job_info.
  RmJobInfoSetJob(pdev);
  if (form) return session_failed ? -1 : 0;
  if (RmWriteJobControl(pdev, 0) != 0 || session_failed) return -1;
  return result;
}

int RmResetPageState(RmPDEV* pdev, int force) {
  if (!RmIsValidPdev(pdev)) return -1;
  const JobAttributes& a = pdev->job_attributes;
  // Without force, just a form overlay resets the graphics state; the page transform is reset in
  // either case. Posters, booklets and reversed jobs select two layers.
  if (force || a.form_overlay) {
    RmResetGraphicsState(pdev);
    RmPageTransform& transform = pdev->page.transform;
    transform.active = 1;
    transform.two_layers = a.poster || a.booklet || a.reverse_order ? 1 : 0;
  }
  return RmResetPageTransform(pdev);
}

// The results of the steps are not looked at, so 0 means no more than that the PDEV was valid.
int RmFreeJobState(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmJobInfoFree(pdev);
  RmFreeEscapeData(pdev);
  RmColorMatchDestroy(&pdev->color_match);
  RmFreeImageWorkFile(pdev);
  RmFreeFaxDestinations(pdev);
  return 0;
}
