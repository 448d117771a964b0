// The fixture of the list, tree, icon, slider and time control tests: dialog
// 200 with a trackbar (70), a time picker (71), a plain and an owner-drawn
// list box (72, 73), a tree view (74), two icon statics (75, 77), a report
// list view (76), a title text (30) and OK and Cancel.  The dialog hands the
// messages a display would route (WM_HSCROLL, WM_NOTIFY, WM_COMMAND) to the
// control under test.  The layout resource library "qvs_lay.dll" holds
// one-colour icons made with AddIcon.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/user.h"
#include "tests/ui/controls/controls_fakes.h"
#include "ui/controls/ctrl_base.h"
#include "ui/shell/display/msg_info.h"

namespace qvtest {

inline constexpr char kListTemplates[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "200": { "caption": "Lists", "rect": [0, 0, 320, 220],
             "style": "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [
      { "class": "Static", "id": 30, "text": "", "rect": [5, 2, 80, 8], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "msctls_trackbar32", "id": 70, "rect": [5, 12, 120, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "SysDateTimePick32", "id": 71, "rect": [130, 12, 60, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x9" },
      { "class": "ListBox", "id": 72, "rect": [5, 30, 90, 60], "style": "WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY" },
      { "class": "ListBox", "id": 73, "rect": [100, 30, 90, 60], "style": "WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS" },
      { "class": "SysTreeView32", "id": 74, "rect": [200, 30, 110, 80], "style": "WS_CHILD | WS_VISIBLE | 0x7" },
      { "class": "Static", "id": 75, "text": "", "rect": [5, 100, 60, 60], "style": "WS_CHILD | WS_VISIBLE | SS_NOTIFY" },
      { "class": "SysListView32", "id": 76, "rect": [70, 100, 120, 60], "style": "WS_CHILD | WS_VISIBLE | 0x1" },
      { "class": "Static", "id": 77, "text": "", "rect": [200, 120, 60, 60], "style": "WS_CHILD | WS_VISIBLE | SS_NOTIFY" },
      { "class": "Button", "id": 1, "text": "OK", "rect": [200, 200, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 2, "text": "Cancel", "rect": [260, 200, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" }
    ] }
  }
})";

// The control the test dialog hands its messages to (null: none).
inline Qvpf::IDisplayControl*& ListDialogTarget() {
  static Qvpf::IDisplayControl* target = nullptr;
  return target;
}

// The refresh requests the test dialog received.
inline int& ListDialogRefreshes() {
  static int count = 0;
  return count;
}

inline INT_PTR CALLBACK ListDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  Qvpf::IDisplayControl* control = ListDialogTarget();
  if (message == WM_INITDIALOG) return TRUE;
  if (!control) return FALSE;
  Qvpf::CMsgInfo info(message, wparam, lparam, dialog);
  switch (message) {
    case Qvpf::kMsgRefresh:
      // What a display does: every control re-reads its feature.
      ++ListDialogRefreshes();
      control->Update(info);
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      return control->IsControlWindow(reinterpret_cast<HWND>(lparam)) ? control->OnHScroll(info) : FALSE;
    case WM_COMMAND:
      return control->IsItemId(LOWORD(wparam)) ? control->OnCommand(info) : FALSE;
    case WM_DRAWITEM:
      return control->IsItemId(static_cast<UINT>(wparam)) ? control->OnDrawItem(lparam) : FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->code == TTN_GETDISPINFOW) {
        return control->IsControlWindow(reinterpret_cast<HWND>(header->idFrom)) ? control->GetToolTipText(info) : FALSE;
      }
      if (!control->IsItemId(static_cast<UINT>(header->idFrom))) return FALSE;
      switch (header->code) {
        case DTN_DATETIMECHANGE:
          return control->OnDateTimeChange(info);
        case NM_CLICK:
          return control->OnClick(info);
        case NM_DBLCLK:
          return control->OnDblClick(info);
        case LVN_ITEMCHANGED:
          return control->OnItemChanged(info);
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// A one-colour icon of `size` pixels as RT_ICON `id` and RT_GROUP_ICON
// `group` of a resource file.
inline void AddIcon(plat::ResourceFile& file, WORD group, WORD id, int size, std::uint32_t rgb) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = size;
  header.biHeight = size * 2;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const std::size_t pixels = std::size_t(size) * size * 4;
  const std::size_t mask_row = ((size + 31) / 32) * 4;
  std::vector<std::uint8_t> image(sizeof(header) + pixels + mask_row * size, 0);
  std::memcpy(image.data(), &header, sizeof(header));
  std::uint8_t* bits = image.data() + sizeof(header);
  for (std::size_t i = 0; i < std::size_t(size) * size; ++i) {
    bits[i * 4 + 0] = rgb & 0xFF;
    bits[i * 4 + 1] = (rgb >> 8) & 0xFF;
    bits[i * 4 + 2] = (rgb >> 16) & 0xFF;
    bits[i * 4 + 3] = 0xFF;
  }
  const std::uint32_t bytes = static_cast<std::uint32_t>(image.size());
  std::vector<std::uint8_t> directory = {0,
                                         0,
                                         1,
                                         0,
                                         1,
                                         0,  // reserved, type 1, one entry
                                         static_cast<std::uint8_t>(size),
                                         static_cast<std::uint8_t>(size),
                                         0,
                                         0,
                                         1,
                                         0,
                                         32,
                                         0,
                                         static_cast<std::uint8_t>(bytes),
                                         static_cast<std::uint8_t>(bytes >> 8),
                                         static_cast<std::uint8_t>(bytes >> 16),
                                         static_cast<std::uint8_t>(bytes >> 24),
                                         static_cast<std::uint8_t>(id),
                                         static_cast<std::uint8_t>(id >> 8)};
  file.AddResource(plat::ResourceId(3), plat::ResourceId(id), std::move(image));
  file.AddResource(plat::ResourceId(14), plat::ResourceId(group), std::move(directory));
}

// The control fakes with the layout library "qvs_lay.dll" written and loaded
// (icons added to `layout_library` before Load), and the layout's "Name"
// strings.
class ListDataMgr : public FakeDataMgr {
 public:
  ~ListDataMgr() override {
    if (module_) FreeLibrary(module_);
  }
  void Load() {
    ASSERT_TRUE(layout_library.WriteToWindowsPath(u"C:\\Drivers\\qv\\qvs_lay.dll"));
    module_ = LoadLibraryExW(u"C:\\Drivers\\qv\\qvs_lay.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module_);
  }
  HMODULE FindResourceModule(const std::u16string& libraries, UINT id, LPCWSTR type, WORD) override {
    looked_up.push_back(libraries);
    if (!module_ || libraries != u"qvs_lay.dll") return nullptr;
    return FindResourceW(module_, MAKEINTRESOURCEW(id), type) ? module_ : nullptr;
  }
  HMODULE Module() const { return module_; }

  plat::ResourceFile layout_library;
  std::vector<std::u16string> looked_up;

 private:
  HMODULE module_ = nullptr;
};

class ListControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ListDialogRefreshes() = 0;
    auto file = plat::ResourceFile::Parse(kListTemplates);
    ASSERT_TRUE(file);
    plat::SetExecutableResources(*file);
    dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(200), nullptr, &ListDialogProc, 0);
    ASSERT_TRUE(dialog);
  }
  void TearDown() override {
    ListDialogTarget() = nullptr;
    ListDialogRefreshes() = 0;
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  HWND Item(int id) { return GetDlgItem(dialog, id); }
  // Initialize and WM_INITDIALOG, as a display does; the control then gets
  // the dialog's messages.
  void Open(Qvpf::CCtrlBase& control) {
    ASSERT_TRUE(control.Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control.OnInitDialog(init);
    ListDialogTarget() = &control;
  }
  // The refresh requests posted so far: those the dialog ran and those
  // still waiting.
  int RefreshesPosted() {
    int count = ListDialogRefreshes();
    for (const MSG& m : plat::QueuedMessages()) count += m.message == Qvpf::kMsgRefresh;
    return count;
  }
  // A refresh of the display, as after a change elsewhere.
  void RefreshDisplay() {
    PostMessageW(dialog, Qvpf::kMsgRefresh, 0, 0);
    plat::PumpMessages();
  }

  ListDataMgr data;
  FakeOwner owner;
  HWND dialog = nullptr;
};

}  // namespace qvtest
