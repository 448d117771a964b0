// The links out of the sheet: the printer's web page and status program,
// the bidirectional-link picture, the maker's logo and the button that
// loads stored favourites.
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/user_registry.h"
#include "platform/library.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/devcaps/device_config.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/shell/display/page_services.h"
#include "ui/shell/sheet/bidi_exe.h"
#include "ui/shell/sheet/data_mgr_shell_settings.h"

namespace Qvpf {
namespace {

constexpr UINT kMakerWebPageString = 8311;
constexpr UINT kMsgRefreshDisplay = WM_APP + 1;
constexpr char16_t kLinkValue[] = u"BidiLink";

void OpenWebPage(const std::u16string& address) {
  // An empty address opens nothing, so OnCommand can pass on the result of PrinterWebPageAddress
  // without testing it.
  if (address.empty()) return;
  // A failure is not reported.
  ShellExecuteW(nullptr, u"open", address.c_str(), u"", u"", SW_SHOW);
}

}  // namespace

// Text that IsDeviceAddressText does not accept gives an empty result. The brackets keep the
// colons of an IPv6 literal from being read as the start of a port number.
std::u16string PrinterWebPageAddress(const std::string& address) {
  if (!IsDeviceAddressText(address)) return {};
  // Only an IPv6 literal holds a colon: it goes in brackets.
  const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  return Utf8ToWide("http://" + host + "/");
}

// ---------------------------------------------------------------------------
// The web-page and status button
// ---------------------------------------------------------------------------
bool CButton_PrinterStatus::QueryNetworkAddress(std::string& address) {
  CADCInfomationControl control(dialogWindow, dataMgr);
  // Only a return of 0 counts as success; after any other result the caller must not use the
  // address.
  return control.Run(2, address) == 0;
}

LRESULT CButton_PrinterStatus::OnCommand(CMsgInfo& message) {
  // The feature name picks the action: "InvokeBidi" starts the status program, and every other
  // name leads to the printer's web page.
  if (GetFeatureName() != "InvokeBidi") {
    std::string address;
    if (QueryNetworkAddress(address)) OpenWebPage(PrinterWebPageAddress(address));
  } else {
    StartStatusProgramUnattended(dataMgr);
  }
  // Both branches give the focus back, also when no address was found.
  FocusBack();
  return bases::CButton::OnCommand(message);
}

// ---------------------------------------------------------------------------
// The bidirectional-link picture
// ---------------------------------------------------------------------------
CActionBitmap_BidiLink::~CActionBitmap_BidiLink() {
  // The timer exists only if a poller was made, and the window may already be gone by now, hence
  // both tests before KillTimer.
  if (linkPoller && controlWindow && IsWindow(controlWindow)) KillTimer(controlWindow, kTimerId);
}

bool CActionBitmap_BidiLink::Initialize(CToolTip* tooltip) {
  // The test for an existing poller keeps a repeated call from replacing it and setting the timer
  // again. Without the "On" setting there is no poller, and WindowProc then ignores timer
  // messages.
  if (dataMgr && !linkPoller && IsFeatureOption(dataMgr, "BiDirectionalCommunication", "On")) {
    linkPoller = std::make_unique<LinkPoller>(LinkPoller{dataMgr->GetPrinterHandle(), kPrinterBidiSection});
    if (controlWindow) SetTimer(controlWindow, kTimerId, kPollPeriod, nullptr);
  }
  return Base::Initialize(tooltip);
}

LRESULT CActionBitmap_BidiLink::WindowProc(CMsgInfo& message) {
  if (message.message == WM_TIMER && message.wParam == kTimerId && linkPoller) {
    DWORD value = 0;
    // No value reads as not linked.
    if (!GetUserRegDword(linkPoller->printer, linkPoller->subKey, kLinkValue, value)) value = 0;
    // The page refreshes only when the link changed.
    if (value != linkState) {
      linkState = value;
      // Posted rather than sent, so the timer message is finished before the dialog refreshes. The
      // control's id in wParam names the control whose state changed.
      if (dialogWindow) PostMessageW(dialogWindow, kMsgRefreshDisplay, static_cast<WPARAM>(controlId), 0);
    }
  }
  return Base::WindowProc(message);
}

LRESULT CActionBitmap_BidiLink::Update(CMsgInfo& message) {
  // The base goes first so that the link state has the last word on visibility. Only the value 1
  // counts as linked; every other value hides and disables the picture.
  Base::Update(message);
  if (controlWindow) {
    const bool linked = linkState == 1;
    ShowWindow(controlWindow, linked ? SW_SHOW : SW_HIDE);
    EnableWindow(controlWindow, linked ? TRUE : FALSE);
  }
  return 1;
}

LRESULT CActionBitmap_BidiLink::OnClick(CMsgInfo&) {
  StartStatusProgramUnattended(dataMgr);
  return 1;
}

// ---------------------------------------------------------------------------
// The maker's logo
// ---------------------------------------------------------------------------
LRESULT CActionBitmap_Corporation::OnInitDialog(CMsgInfo& message) {
  const LRESULT result = Base::Update(message);
  std::vector<std::string> values;
  const std::string feature = GetFeatureName();
  // The attribute must give two values, the module's name and the bitmap's decimal id. With fewer,
  // the control keeps its size.
  if (!dataMgr || feature.empty() || dataMgr->GetFeatureAttribute(feature, "*Bitmap:", values) != S_OK ||
      values.size() < 2) {
    return result;
  }
  const DWORD id = static_cast<DWORD>(std::strtoul(values[1].c_str(), nullptr, 10));
  HMODULE module = dataMgr->FindResourceModule(Utf8ToWide(values[0]), id, RT_BITMAP, 0);
  LayerBitmap picture;
  // The bitmap is loaded here just to learn its width and height, and is freed again whether or
  // not there is a window to resize.
  if (module && LoadLayerBitmap(module, id, picture)) {
    if (controlWindow) {
      // SWP_NOMOVE makes the two zero coordinates meaningless: the window keeps its place and
      // takes on the picture's size.
      SetWindowPos(controlWindow, nullptr, 0, 0, picture.width, picture.height, SWP_NOMOVE | SWP_NOZORDER);
    }
    FreeLayerBitmap(picture);
  }
  return result;
}

LRESULT CActionBitmap_Corporation::OnClick(CMsgInfo&) {
  std::u16string address;
  if (dataMgr && dataMgr->GetString(kMakerWebPageString, address)) OpenWebPage(address);
  return 1;
}

// ---------------------------------------------------------------------------
// Loading stored favourites
// ---------------------------------------------------------------------------
int CCstHandler_OpenLoadSetting::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  HANDLE printer = dataMgr ? dataMgr->GetPrinterHandle() : nullptr;
  // With no stored favourites there is nothing to load, so the button is dimmed. Without a printer
  // handle they cannot be counted and the base result stands.
  if (printer && CFavoriteRegInfo(printer).GetCount() == 0) return kConstraintDimout;
  return kind;
}

bool CButton_OpenLoadSetting::Initialize(CToolTip* tooltip) {
  // Besides saving work, this return keeps the shift below from being added a second time, since
  // it moves the window by an offset and not to a fixed place.
  if (HasDspInfo()) return true;
  const bool ready = Base::Initialize(tooltip);
  EditionItemOffset offset;
  if (GetEditionItemOffset(dataMgr, offset) && controlWindow) {
    ShiftWindow(POINT{offset.x, offset.y}, controlWindow);
  }
  return ready;
}

}  // namespace Qvpf
