// qvhost ui sheet --type ITEM=TEXT / --spin ITEM=N: plays the user on an edit
// or spin box of the sample printer's layout.  The box is made by the
// plug-in's control factory over the printer's description, device model,
// layout, constraints and string library, on a host window that passes the
// box its notifications as a tab does; the text is typed key by key (or the
// arrows clicked N times, down for a negative N), the focus moves on to the
// next button, and the stored value and every message box (its string ids
// and text) are printed.

#include "tools/qvhost/ui_sheet_edit.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/controls/ctrl_base.h"
#include "ui/controls/edit_box.h"
#include "ui/shell/display/msg_info.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace qvhost {
namespace {

constexpr int kNextButtonId = IDOK;
constexpr int kSpinId = 0x7F00;  // the arrows of a box whose layout names none

// The data manager of the sample printer, keeping the ids of the strings
// that message boxes load.
class HostDataMgr : public Qvpf::CDataMgr {
 public:
  bool LoadResourceString(const std::u16string& libraries, UINT id, std::u16string& out) override {
    loaded.push_back(id);
    return Qvpf::CDataMgr::LoadResourceString(libraries, id, out);
  }
  std::vector<UINT> loaded;
};

class HostSheet : public Qvpf::CSystemUIInfo {
 public:
  HostSheet() : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) { permission_ = true; }
};

// The box the host window passes its notifications to.
Qvpf::IDisplayControl* g_control = nullptr;

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (g_control) {
    Qvpf::CMsgInfo record(message, wparam, lparam, window);
    switch (message) {
      case WM_COMMAND:
        g_control->OnCommand(record);
        return 0;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header && header->code == UDN_DELTAPOS) return g_control->OnDeltaPos(record);
        return 0;
      }
      case Qvpf::kMsgRefresh:
        g_control->Update(record);
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

struct Edit {
  bool spin = false;
  std::string item;
  std::string value;
};

bool Parse(const Args& args, std::vector<Edit>& edits) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const bool spin = args[i] == "--spin";
    if ((!spin && args[i] != "--type") || i + 1 >= args.size()) return false;
    const std::string& what = args[++i];
    const std::size_t equals = what.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    Edit edit{spin, what.substr(0, equals), what.substr(equals + 1)};
    if (spin) {
      const std::string& n = edit.value;
      const std::size_t digits = !n.empty() && n[0] == '-' ? 1 : 0;
      if (n.size() <= digits || n.size() > digits + 3 ||
          n.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
      }
    }
    edits.push_back(edit);
  }
  return !edits.empty();
}

std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : Qvpf::WideToUtf8(text)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

DWORD LayoutId(Qvpf::IDataMgr& data, const std::string& item, const char* kind) {
  std::u16string libraries;
  DWORD id = 0;
  try {
    if (!data.GetLayoutResource(item, kind, libraries, id)) id = 0;
  } catch (const std::invalid_argument&) {
    id = 0;
  }
  return id;
}

// One edit on a host window of its own; 0 when it was played.
int PlayEdit(HostDataMgr& data, const Edit& edit) {
  const DWORD resource = LayoutId(data, edit.item, "Resource");
  std::string feature;
  try {
    data.GetLayoutFeature(edit.item, feature);
  } catch (const std::invalid_argument&) {
    std::printf("%s: the layout has no such item\n", edit.item.c_str());
    return 1;
  }
  const DWORD type = data.GetLayoutTypeID(edit.item);
  if ((type != Qvpf::kTypeEditBox && type != 19) || resource == 0) {
    std::printf("%s: not an edit or spin box of the layout\n", edit.item.c_str());
    return 1;
  }
  WNDCLASSW host_class{};
  host_class.lpfnWndProc = &HostWindowProc;
  host_class.lpszClassName = u"QvHostTab";
  RegisterClassW(&host_class);
  HWND window = CreateWindowExW(0, u"QvHostTab", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
  auto child = [&](const char16_t* window_class, DWORD style, int id, int x, int width) {
    return CreateWindowExW(0, window_class, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, 20, width, 22, window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND box_window = child(u"Edit", WS_BORDER | ES_AUTOHSCROLL, static_cast<int>(resource), 10, 120);
  const DWORD sub = LayoutId(data, edit.item, "SubResource");
  HWND arrows = type == 19 ? child(UPDOWN_CLASSW, 0, sub != 0 ? static_cast<int>(sub) : kSpinId, 130, 16) : nullptr;
  child(u"Button", BS_PUSHBUTTON, kNextButtonId, 200, 80);

  HostSheet sheet;
  Qvpf::CCtrCreator creator(&sheet, &data);
  std::unique_ptr<Qvpf::IDisplayControl> control = creator.CreateStandardControl(edit.item, window, "HOST");
  int result = 0;
  if (!control || !control->Initialize(nullptr)) {
    std::printf("%s: no box for the item\n", edit.item.c_str());
    result = 1;
  } else {
    g_control = control.get();
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, window);
    control->OnInitDialog(init);
    plat::ClearMessageBoxes();
    data.loaded.clear();
    SetFocus(box_window);
    if (edit.spin) {
      const int steps = std::atoi(edit.value.c_str());
      std::printf("Spin %s (%s) %d\n", edit.item.c_str(), feature.c_str(), steps);
      for (int i = 0; i < std::abs(steps); ++i) {
        SetFocus(box_window);
        plat::ClickUpDown(arrows, steps > 0);
        plat::PumpMessages();
      }
    } else {
      std::printf("Type %s into %s (%s)\n", Quoted(Qvpf::Utf8ToWide(edit.value)).c_str(), edit.item.c_str(),
                  feature.c_str());
      SendMessageW(box_window, EM_SETSEL, 0, -1);
      plat::TypeText(Qvpf::Utf8ToWide(edit.value));
      plat::PumpMessages();
    }
    std::printf("  in the box: %s\n", Quoted(plat::WindowText(box_window)).c_str());
    SetFocus(GetDlgItem(window, kNextButtonId));
    plat::PumpMessages();
    std::string stored;
    if (data.GetCurrentOption(feature, stored) != S_OK) stored = "(none)";
    std::printf("  after leaving: %s\n  stored: %s = %s\n", Quoted(plat::WindowText(box_window)).c_str(),
                feature.c_str(), stored.c_str());
    const auto boxes = plat::MessageBoxes();
    std::string ids;
    for (UINT id : data.loaded) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    for (const auto& box : boxes) {
      std::printf("  message box (strings %s): %s %s\n", ids.c_str(), Quoted(box.caption).c_str(),
                  Quoted(box.text).c_str());
    }
    if (boxes.empty()) std::printf("  no message\n");
    g_control = nullptr;
  }
  control.reset();
  DestroyWindow(window);
  return result;
}

}  // namespace

int RunUiSheetEdits(const Args& args) {
  std::vector<Edit> edits;
  if (!Parse(args, edits)) {
    std::fprintf(stderr, "usage: qvhost ui sheet [--type ITEM=TEXT | --spin ITEM=N]...\n");
    return 2;
  }
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  HostDataMgr data;
  const int result = WithSampleData(printer, data, [&] {
    int played = 0;
    for (const Edit& edit : edits) played |= PlayEdit(data, edit);
    return played;
  });
  ClosePrinter(printer);
  return result;
}

}  // namespace qvhost
