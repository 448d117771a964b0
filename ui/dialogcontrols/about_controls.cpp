/*
 * Supplies the texts, the logo and the web site button of an about dialog. The free functions
 * build each text from data manager strings, version resources and the log switch.
 * CStaticText_VersionInfo picks its text and font by item name when it is constructed and puts
 * both on the control at its first Update. CBitmapCtrl_CorporationLogo loads the picture, resizes
 * the dialog to fit it and paints the product id text over it. The log switch is read once, shared
 * under a mutex and read again only after a reset.
 */
#include "ui/dialogcontrols/about_controls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/printer_info.h"
#include "common/text_fill.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/profileapi.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/log_enabler.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

// Limits the filled version line alone, in UTF-16 units; the texts put before and after it are not
// counted.
constexpr std::size_t kVersionLineChars = 128;

// A missing data manager or a failed read gives an empty string, so callers can compare with a
// value such as "PS" without testing for errors.
std::string Current(IDataMgr* data_mgr, const char* feature) {
  std::string value;
  if (!data_mgr || data_mgr->GetCurrentOption(feature, value) != S_OK) value.clear();
  return value;
}

// The optional flag tells a missing attribute from one that is present but empty; the returned
// string is the same for both.
std::string Global(IDataMgr* data_mgr, const char* attribute, bool* present = nullptr) {
  std::string value;
  const bool found = data_mgr && data_mgr->GetGlobalAttributeString(attribute, value) == S_OK;
  if (!found) value.clear();
  if (present) *present = found;
  return value;
}

std::u16string String(IDataMgr* data_mgr, UINT id) {
  std::u16string text;
  if (!data_mgr || !data_mgr->GetString(id, text)) text.clear();
  return text;
}

// A file's version resource; empty when it has none.
std::vector<BYTE> VersionBlock(const std::u16string& file) {
  if (file.empty()) return {};
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  // Size 0 means the file cannot be read or has no version resource. The empty block is a normal
  // answer, which VersionString turns into an empty text.
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
  return block;
}

// A text of the block's first translation; empty when there is none.
std::u16string VersionString(const std::vector<BYTE>& block, const char* name) {
  if (block.empty()) return {};
  void* value = nullptr;
  UINT length = 0;
  // The value is a list of 4-byte pairs, language then code page, low byte first. Only the first
  // pair is used: bytes 09 04 B0 04 give 0409 and 04b0, and so the path
  // "\StringFileInfo\040904b0\" plus the name.
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || length < 4) return {};
  const BYTE* pair = static_cast<const BYTE*>(value);
  const unsigned language = pair[0] | (pair[1] << 8);
  const unsigned code_page = pair[2] | (pair[3] << 8);
  char path[96];
  std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", language, code_page, name);
  const std::u16string wide(path, path + std::char_traits<char>::length(path));
  if (!VerQueryValueW(block.data(), wide.c_str(), &value, &length) || length == 0) return {};
  // The value points into the block, so it is copied. The reported length can include the closing
  // NUL, which would otherwise end up inside joined texts.
  std::u16string text(static_cast<const char16_t*>(value), length);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

bool FolderExists(const std::u16string& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  // A file of that name does not count as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder exists or can be made; the levels made for the test are
// removed again, deepest first.
bool FolderUsable(std::u16string folder) {
  while (folder.size() > 3 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  if (folder.empty()) return false;
  // An existing folder is accepted as it is; nothing is written to test it.
  if (FolderExists(folder)) return true;
  std::vector<std::u16string> missing;
  std::u16string level = folder;
  // Climbs from the folder to the nearest level that exists. With only "C:\Logs" present,
  // "C:\Logs\A\B" collects B and then A.
  while (!level.empty() && !FolderExists(level)) {
    missing.push_back(level);
    const std::size_t cut = level.find_last_of(u"\\/");
    // A cut below 2 would leave less than a drive such as "C:", or only the leading backslashes of
    // a network path, so the climb ends there.
    if (cut == std::u16string::npos || cut < 2) break;
    level.resize(cut);
  }
  std::vector<std::u16string> made;
  bool ok = true;
  // Walks the list backwards, parents first, because CreateDirectoryW makes only the last level of
  // a path.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!CreateDirectoryW(it->c_str(), nullptr)) {
      ok = false;
      break;
    }
    made.push_back(*it);
  }
  // Runs after a failure too, so the levels made before the failing one are also taken away.
  // Levels that existed before are not in this list. Each must be empty to go, hence the order.
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
  return ok;
}

struct LogSwitchCache {
  std::mutex mutex;
  std::optional<AboutLogSwitch> value;
};
LogSwitchCache& Cache() {
  // Built at first use and never destroyed, so the mutex is there whatever the order in which
  // static objects are set up and torn down.
  static auto* cache = new LogSwitchCache;
  return *cache;
}
const plat::ResetRegistration kLogSwitchReset("Qvpf.AboutLogSwitch", plat::ResetRank::kCachedAnswers, [] {
  std::lock_guard lock(Cache().mutex);
  Cache().value.reset();
});

}  // namespace

// --- The texts ---------------------------------------------------------------

std::u16string AboutModelNameText(IDataMgr* data_mgr) {
  bool present = false;
  std::string name = Global(data_mgr, "*ModelName:", &present);
  // Without a model name there is no text at all, not a lone " PCL" or " PS".
  if (!present) return {};
  const std::string pdl = Current(data_mgr, "PDLKind");
  if (pdl == "PCL") name += " PCL";
  if (pdl == "PS") name += " PS";
  return Utf8ToWide(name);
}

std::u16string AboutVersionText(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND window,
                                const std::u16string& module_file) {
  // These stay 0 when the module has no version resource, and the line then shows zeros for the
  // version.
  DWORD ms = 0, ls = 0;
  const std::vector<BYTE> block = VersionBlock(module_file);
  void* value = nullptr;
  UINT length = 0;
  if (!block.empty() && VerQueryValueW(block.data(), u"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    ms = fixed.dwProductVersionMS;
    ls = fixed.dwProductVersionLS;
  }
  DWORD sub_code = 0;
  if (owner) owner->GetHostContext(window, &sub_code);
  std::u16string text = String(data_mgr, 8307) + u"\n";
  // Each half carries two numbers: 0x00030002 in ms gives 3 and 2, 0x00010005 in ls gives 1 and 5.
  // The inserts are passed in the order in which the string numbers them, so order and types must
  // fit string 8303.
  std::u16string line = FillTextInserts(
      String(data_mgr, 8303), {static_cast<int>(HIWORD(ms)), static_cast<int>(LOWORD(ms)), static_cast<int>(HIWORD(ls)),
                               static_cast<int>(LOWORD(ls)), String(data_mgr, 8308), static_cast<int>(sub_code)});
  if (line.size() > kVersionLineChars) line.resize(kVersionLineChars);
  text += line + u" " + String(data_mgr, 8305);
  if (!Global(data_mgr, "*PDCTID:").empty()) text += u" " + String(data_mgr, 26305);
  return text;
}

std::u16string AboutProductIdText(IDataMgr* data_mgr) {
  if (Global(data_mgr, "*PDCTID:").empty()) return {};
  std::string comment = Global(data_mgr, "*AdditionalVersionComment:");
  std::string doubled;
  // Static controls and DrawTextW take a single & as the mark of an underlined letter, so "A & B"
  // is kept as "A && B" to show one. Both the text control and the logo's OnPaint rely on this.
  for (char c : comment) {
    doubled += c;
    if (c == '&') doubled += '&';
  }
  return String(data_mgr, 26306) + Utf8ToWide(doubled);
}

std::u16string AboutLegalNoticeText(IDataMgr* data_mgr, const std::u16string& module_file) {
  std::u16string notice;
  if (Current(data_mgr, "pfsst_OEM") != "Morvel") notice = VersionString(VersionBlock(module_file), "LegalCopyRight");
  // Without the PostScript core there is no second notice; two line breaks stand before the text
  // instead.
  if (Current(data_mgr, "PDLKind") != "PS") return u"\n\n" + notice;
  // The core driver's own line: its configuration module's version resource.
  std::u16string core_version, core_notice;
  if (HANDLE printer = data_mgr ? data_mgr->GetPrinterHandle() : nullptr) {
    DWORD needed = 0;
    // Asks for the size only. The real call follows when the size can hold at least the fixed part
    // of the structure.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed >= sizeof(DRIVER_INFO_2W)) {
      std::vector<BYTE> buffer(needed);
      if (GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
        // The path points into buffer, which must live until the version block has been read.
        if (info->pConfigFile) {
          const std::vector<BYTE> block = VersionBlock(info->pConfigFile);
          core_version = VersionString(block, "ProductVersion");
          core_notice = VersionString(block, "LegalCopyRight");
        }
      }
    }
  }
  // When the driver cannot be asked, the two core texts are empty but the line breaks and the
  // label remain.
  return notice + u"\n" + String(data_mgr, 8309) + core_version + u"\n" + core_notice;
}

AboutLogSwitch ReadAboutLogSwitch(HANDLE printer) {
  AboutLogSwitch result;
  LogEnablerSettings settings;
  LoadLogEnabler(printer, settings);
  // The switch counts as present only when its file exists, not merely when a path is set.
  const bool present = !settings.path.empty() && GetFileAttributesW(settings.path.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!present) {
    // No switch: the pre-configuration's log setting.
    const std::u16string config = FindDependentFile(printer, u".cfg");
    if (!config.empty()) {
      WCHAR buffer[64] = {};
      // A missing section or key gives "0", and FormatAboutLogSwitch shows no text for a preconfig
      // of 0.
      GetPrivateProfileStringW(u"Log", u"Log", u"0", buffer, 64, config.c_str());
      result.preconfig = StringToUInt(WideToUtf8(buffer));
    }
    return result;
  }
  result.flags = settings.flags;
  result.expiry = settings.expiry;
  // All four conditions must hold. FolderUsable comes last because it may create and remove
  // folders on the disk, which is pointless when a setting is already missing.
  const bool active =
      settings.flags != 0 && settings.expiry != 0 && !settings.folder.empty() && FolderUsable(settings.folder);
  result.kind = active ? AboutLogSwitch::Kind::kActive : AboutLogSwitch::Kind::kInactive;
  return result;
}

std::u16string FormatAboutLogSwitch(const AboutLogSwitch& log_switch, std::int64_t now) {
  char text[160] = {};
  switch (log_switch.kind) {
    case AboutLogSwitch::Kind::kNone:
      // No switch and no pre-configured logging leave the text empty. A value of 3 gives
      // "PreConfig" and, on the next line, "FLAG=0x00000003L".
      if (log_switch.preconfig == 0) return {};
      std::snprintf(text, sizeof text, "PreConfig\nFLAG=0x%08xL", static_cast<unsigned>(log_switch.preconfig));
      break;
    case AboutLogSwitch::Kind::kInactive:
      return u"Log Enabler : File Error";
    case AboutLogSwitch::Kind::kActive: {
      // Expiry is judged at formatting time, so a cached switch that was active when read stops
      // showing once its time is reached.
      if (now >= static_cast<std::int64_t>(log_switch.expiry)) return {};
      TIME_ZONE_INFORMATION zone{};
      GetTimeZoneInformation(&zone);
      // Windows' bias: UTC = local + bias (minutes).
      const std::time_t local = static_cast<std::time_t>(log_switch.expiry) - static_cast<std::time_t>(zone.Bias) * 60;
      // The time is already shifted to local, so it is broken up as if it were UTC; localtime
      // would shift it twice. With a bias of -540, expiry 1000000000 gives "2001/09/09 10:46:40
      // UTC+9:00".
      std::tm parts{};
      gmtime_r(&local, &parts);
      char when[32] = {};
      std::strftime(when, sizeof when, "%Y/%m/%d %H:%M:%S", &parts);
      std::snprintf(text, sizeof text, "Log Enabler\nFLAG=0x%08xL\nEXPIRE_DATE=%d(%s UTC+%d:00)",
                    static_cast<unsigned>(log_switch.flags), static_cast<int>(log_switch.expiry), when,
                    static_cast<int>(-zone.Bias / 60));
      break;
    }
  }
  return Utf8ToWide(text);
}

std::u16string AboutLogSwitchText(HANDLE printer) {
  AboutLogSwitch value;
  {
    std::lock_guard lock(Cache().mutex);
    // The first call reads the switch while holding the lock, so callers arriving together do not
    // repeat the file and folder tests. Later calls reuse that answer.
    if (!Cache().value) Cache().value = ReadAboutLogSwitch(printer);
    value = *Cache().value;
  }
  return FormatAboutLogSwitch(value, plat::CurrentUnixTime());
}

std::u16string AboutModuleFile() {
  WCHAR path[MAX_PATH] = {};
  // Asks for the UI module by its handle, because a null handle would name the host program. A
  // failure returns length 0 and so an empty path, which VersionBlock accepts.
  const DWORD length = GetModuleFileNameW(GetUiModuleHandle(), path, MAX_PATH);
  return std::u16string(path, length);
}

bool OpenMakerWebSite(IDataMgr* data_mgr, HWND window) {
  const std::u16string address = String(data_mgr, 8311);
  if (address.empty()) return false;
  // True means that an address was found and handed to the shell, not that a browser opened.
  ShellExecuteW(window, u"open", address.c_str(), nullptr, nullptr, SW_SHOW);
  return true;
}

// --- CStaticText_VersionInfo ----------------------------------------------------

CStaticText_VersionInfo::CStaticText_VersionInfo(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                 std::string item, std::string layout_name)
    : bases::CStaticText(owner_info, data_mgr, dialog, std::move(item), 0, std::move(layout_name)),
      oem(Current(data_mgr, "pfsst_OEM")) {
  // Heights are in points here and in the branches below; Update turns them into pixels once the
  // dialog's resolution is known.
  logFont.lfHeight = 10;
  logFont.lfWeight = 400;
  logFont.lfCharSet = 0;
  auto face = [this](const char16_t* name) {
    std::u16string value(name);
    // A longer name is cut to leave room for the closing NUL in the fixed array.
    const std::size_t n = std::min<std::size_t>(value.size(), LF_FACESIZE - 1);
    std::copy_n(value.begin(), n, logFont.lfFaceName);
    logFont.lfFaceName[n] = 0;
  };
  face(u"Arial");
  const bool plain = oem == "Morvel";
  // The item name alone decides text and style. A name that matches no branch keeps the 10 point
  // normal font and gets no text here.
  if (itemName == "TXT_D029_AboutModelName") {
    text = AboutModelNameText(data_mgr);
    logFont.lfHeight = 18;
    logFont.lfWeight = 700;
  } else if (itemName == "TXT_D029_LogEnabler") {
    text = AboutLogSwitchText(data_mgr ? data_mgr->GetPrinterHandle() : nullptr);
    logFont.lfHeight = 8;
    logFont.lfWeight = 800;
  } else if (itemName == "TXT_D029_VersionInfo" || itemName == "TXT_D029_CommentInfo") {
    if (itemName == "TXT_D029_VersionInfo") {
      text = AboutVersionText(data_mgr, owner_info, dialog, AboutModuleFile());
    } else {
      text = AboutProductIdText(data_mgr);
      face(u"MS Shell Dlg");
    }
    // One OEM value keeps the default style for these two items; "Own" gets larger type and the
    // others get bold.
    if (!plain) {
      if (oem == "Own") {
        logFont.lfHeight = 14;
      } else {
        logFont.lfWeight = 700;
      }
    }
  } else if (itemName == "TXT_D029_CopyRightInfo") {
    text = AboutLegalNoticeText(data_mgr, AboutModuleFile());
  }
}

CStaticText_VersionInfo::~CStaticText_VersionInfo() {
  if (font) DeleteObject(font);
}

bool CStaticText_VersionInfo::Initialize(CToolTip* tooltip) {
  bases::CStaticText::Initialize(tooltip);
  return dspInfo != nullptr;
}

LRESULT CStaticText_VersionInfo::Update(CMsgInfo&) {
  // The first update shows the text even when nothing reports a change: a
  // text without a feature has no state that could change.
  if (GetDisplayFlags() != 0 || !font) {
    // The font is made once and also marks that the first update is done. The height conversion
    // below overwrites logFont, so a second pass would scale it again.
    if (!font) {
      HDC dc = GetDC(dialogWindow);
      const int dpi = Current(dataMgr, "pfsst_NewCI") == "On" ? 96 : GetDeviceCaps(dc, LOGPIXELSY);
      ReleaseDC(dialogWindow, dc);
      // A negative height asks for character height rather than cell height. At 96 dpi 10 points
      // become -13 and 18 points -24.
      logFont.lfHeight = -MulDiv(logFont.lfHeight, dpi, 72);
      font = CreateFontIndirectW(&logFont);
    }
    if (controlWindow) {
      // The control only borrows the font, so the object must keep it until the destructor deletes
      // it.
      SendMessageW(controlWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      SetWindowTextW(controlWindow, text.c_str());
    }
  }
  ApplyDisplayState();
  return 1;
}

LRESULT CStaticText_VersionInfo::OnCtlColor(CMsgInfo& message) {
  // 0 means that no brush is supplied. Otherwise the hollow brush and transparent mode let
  // whatever lies behind the control show through; a stock brush must not be deleted.
  if (Current(dataMgr, "pfsst_NewCI") != "On") return 0;
  HDC dc = reinterpret_cast<HDC>(message.wParam);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

DisplayState CStaticText_VersionInfo::GetDisplayState() { return dspInfo ? dspInfo->GetState() : kStateNormal; }

// --- CBitmapCtrl_CorporationLogo ---------------------------------------------------

CBitmapCtrl_CorporationLogo::CBitmapCtrl_CorporationLogo(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                         std::string item)
    : bases::CBitmapCtrl(owner_info, data_mgr, dialog, std::move(item)), logoText(AboutProductIdText(data_mgr)) {}

CBitmapCtrl_CorporationLogo::~CBitmapCtrl_CorporationLogo() {
  if (logo) DeleteObject(logo);
}

bool CBitmapCtrl_CorporationLogo::GetChildRect(HWND window, RECT& rect) {
  // A null window is refused here, so callers can pass the result of GetDlgItem without testing
  // it.
  if (!window || !GetWindowRect(window, &rect)) return false;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  // Converts from screen to the dialog's client coordinates, the ones SetWindowPos expects for a
  // child.
  MapWindowPoints(nullptr, dialogWindow, corners, 2);
  rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}

void CBitmapCtrl_CorporationLogo::OffsetItem(int id, int dx, int dy) {
  HWND item = GetDlgItem(dialogWindow, id);
  RECT rect{};
  if (!GetChildRect(item, rect)) return;
  // Only the position changes; the 0 sizes are ignored because of SWP_NOSIZE.
  SetWindowPos(item, nullptr, rect.left + dx, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CBitmapCtrl_CorporationLogo::ScaleItem(int id, double x_factor, double y_factor) {
  HWND item = GetDlgItem(dialogWindow, id);
  RECT rect{};
  if (!GetChildRect(item, rect)) return;
  // Scales the edges and takes the size from their difference, so items that touched still touch
  // after rounding. With factor 1.5, edges 10 and 50 become 15 and 75, a width of 60.
  const int left = static_cast<int>(rect.left * x_factor);
  const int top = static_cast<int>(rect.top * y_factor);
  const int right = static_cast<int>(rect.right * x_factor);
  const int bottom = static_cast<int>(rect.bottom * y_factor);
  SetWindowPos(item, nullptr, left, top, right - left, bottom - top, SWP_NOZORDER);
}

LRESULT CBitmapCtrl_CorporationLogo::OnInitDialog(CMsgInfo& message) {
  const LRESULT result = bases::CBitmapCtrl::OnInitDialog(message);
  const int id = GetBitmapId();
  HMODULE module = id > 0 ? GetBitmapModule(static_cast<DWORD>(id)) : nullptr;
  // Loaded only once; the destructor deletes it.
  if (module && !logo) logo = LoadBitmap(module, static_cast<DWORD>(id));
  // Must come before the rectangles are read, since a static control can take on the size of the
  // picture it is given.
  if (logo && controlWindow) SendMessageW(controlWindow, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo));
  RECT client{}, picture{}, anchor{};
  if (!GetClientRect(dialogWindow, &client) || !GetChildRect(controlWindow, picture) ||
      !GetChildRect(GetDlgItem(dialogWindow, 30081), anchor)) {
    return result;
  }
  // dx is how far the picture reaches past the client area's right edge, dy how far its bottom
  // lies below that of item 30081. For a client width of 400 and a picture edge at 460, dx is 60.
  // Negative values make the dialog smaller.
  const int dx = std::max(picture.left, picture.right) - client.right;
  const int dy = picture.bottom - anchor.bottom;
  RECT window{};
  GetWindowRect(dialogWindow, &window);
  const int old_width = window.right - window.left, old_height = window.bottom - window.top;
  // Guards the two divisions below against a zero size.
  if (old_width <= 0 || old_height <= 0) return result;
  SetWindowPos(dialogWindow, nullptr, 0, 0, old_width + dx, old_height + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  // The factors compare whole window sizes, frame included. A width of 400 growing by 100 gives
  // 1.25, which moves a left edge from 40 to 50.
  const double x_factor = static_cast<double>(old_width + dx) / old_width;
  const double y_factor = static_cast<double>(old_height + dy) / old_height;
  for (int item : {3801, 3802, 3807, 3805, 3808}) ScaleItem(item, x_factor, y_factor);
  // These two keep their size and move by the full growth, so they stay at the same distance from
  // the lower right corner.
  for (int item : {3803, 1}) OffsetItem(item, dx, dy);
  return result;
}

void CBitmapCtrl_CorporationLogo::DrawLogo(HDC dc) {
  if (!logo || !controlWindow) return;
  RECT client{};
  GetClientRect(controlWindow, &client);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, logo);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  // The logo has to leave the memory context before that is deleted; a bitmap still selected into
  // a context cannot be deleted by the destructor.
  SelectObject(memory, previous);
  DeleteDC(memory);
}

bool CBitmapCtrl_CorporationLogo::OnPaint() {
  if (!controlWindow) return false;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(controlWindow, &paint);
  // Without a context nothing is drawn and false is returned. After success EndPaint must be
  // reached, or the window stays marked for painting.
  if (!dc) return false;
  // The picture goes first, as the text is drawn over it.
  DrawLogo(dc);
  RECT text{};
  // Item 3807 only lends its place and font. If it is missing, the logo appears without text.
  if (GetChildRect(GetDlgItem(dialogWindow, 3807), text)) {
    // The text's rectangle in the picture's coordinates.
    POINT corners[2] = {{text.left, text.top}, {text.right, text.bottom}};
    MapWindowPoints(dialogWindow, controlWindow, corners, 2);
    RECT area{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    HFONT item_font = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialogWindow, 3807), WM_GETFONT, 0, 0));
    HGDIOBJ old_font = item_font ? SelectObject(dc, item_font) : nullptr;
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    // Prefix handling is left on, so the doubled ampersands in logoText come out as single ones.
    DrawTextW(dc, logoText.c_str(), static_cast<int>(logoText.size()), &area,
              DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    // The font belongs to the other control, so it is taken out of the context before painting
    // ends.
    if (old_font) SelectObject(dc, old_font);
  }
  EndPaint(controlWindow, &paint);
  return true;
}

// --- CButton_ExecuteWebSite ----------------------------------------------------------

bool CButton_ExecuteWebSite::Initialize(CToolTip* tooltip) {
  Base::Initialize(tooltip);
  return dspInfo != nullptr;
}

DisplayState CButton_ExecuteWebSite::GetDisplayState() { return dspInfo ? dspInfo->GetState() : kStateNormal; }

LRESULT CButton_ExecuteWebSite::OnCommand(CMsgInfo&) {
  // The click counts as handled even when no address is found.
  OpenMakerWebSite(dataMgr, dialogWindow);
  return 1;
}

}  // namespace Qvpf
