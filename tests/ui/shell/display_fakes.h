// Fakes for the display tests: a data manager with settings, layout entries
// and resource strings in maps, a layout handler answering the sheets'
// hierarchy, and a control that records what the display asked of it.
#pragma once

#include <functional>
#include <list>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devmodel/layout_handler.h"
#include "platform/library.h"
#include "settings/data_mgr.h"
#include "ui/shell/display/display_control.h"
#include "ui/shell/display/msg_info.h"

namespace qvtest {

// The dialog templates of the display tests, as resources of the test program.
inline constexpr char kDisplayTemplates[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "100": { "caption": "Dialog", "rect": [0, 0, 200, 100],
             "style": "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [ { "class": "Button", "id": 1, "text": "OK", "rect": [90, 80, 50, 14],
                          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON" },
                        { "class": "Button", "id": 2, "text": "Cancel", "rect": [145, 80, 50, 14],
                          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
                        { "class": "Edit", "id": 10, "rect": [5, 5, 80, 12],
                          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" } ] },
    "200": { "caption": "Page", "rect": [0, 0, 200, 100], "style": "WS_CHILD | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [ { "class": "Edit", "id": 20, "rect": [5, 5, 80, 12],
                          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
                        { "class": "Button", "id": 21, "text": "&Duplex", "rect": [5, 25, 80, 10],
                          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX" } ] }
  }
})";

// A template text that does not parse records a fatal failure and returns before `file` is
// dereferenced. ASSERT_TRUE needs the void return type and leaves only this function, so the
// caller goes on.
inline void UseDisplayTemplates() {
  auto file = plat::ResourceFile::Parse(kDisplayTemplates);
  ASSERT_TRUE(file);
  plat::SetExecutableResources(*file);
}

// Children are found by exact name. An absent element throws, whereas one listed without children
// succeeds and adds nothing.
class FakeLayout : public Qvpf::CLayoutHandler {
 public:
  bool EnumHierarchyDescendants(const std::string& element, std::list<std::string>& out, bool) override {
    auto it = children.find(element);
    if (it == children.end()) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
    // Appends, so names already in `out` stay in front.
    out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
  }
  std::map<std::string, std::vector<std::string>> children;
};

// The tests fill this by position, as in {2, 100, 5001, "1300", {"EDIT", "OTHER"}}, so reordering
// the fields changes what existing entries mean.
struct LayoutEntry {
  // The factory test ties 1 to tabs, 2 to dialogs, 3 to property sheets and 4 to property pages.
  DWORD type = 1;
  DWORD template_id = 0;
  UINT title_id = 0;
  std::string help;
  std::vector<std::string> items;
};

class DisplayDataMgr : public Qvpf::CDataMgr {
 public:
  // A feature without an entry fails and leaves `option` as it was; one with an empty text
  // succeeds. Reading options[...] in a test creates such an empty entry.
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  // Logs a write such as "Units=Millimeter" even when the value stays the same, so an empty
  // `writes` proves that no option was set through here. Entries a test puts into `options`
  // directly are not logged.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    options[feature] = option;
    writes.push_back(feature + "=" + option);
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const char* feature, std::u16string& option) override {
    auto it = wide.find(feature);
    if (it == wide.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  // `wide` is separate from `options`: a value set here is not seen by GetCurrentOption and does
  // not reach `writes`.
  HRESULT SetCurrentOptionW(const char* feature, const std::u16string& option) override {
    wide[feature] = option;
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    // The key is "feature.attribute", for example "Units.DefaultOption". Its one value replaces
    // whatever `values` held.
    auto it = attributes.find(feature + "." + attribute);
    if (it == attributes.end()) return E_FAIL;
    values = {it->second};
    return S_OK;
  }
  // Throws for an unknown element, and so do the type, item and help topic queries built on it.
  // GetLayoutResource searches `layout` itself and answers false instead.
  const LayoutEntry& Entry(const std::string& element) {
    auto it = layout.find(element);
    if (it == layout.end()) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
    return it->second;
  }
  bool EnumLayout(const std::string& element, std::list<std::string>& items, bool) override {
    const LayoutEntry& entry = Entry(element);
    items.insert(items.end(), entry.items.begin(), entry.items.end());
    return true;
  }
  // For DLG_D100_Test, "Resource" gives template 100 and "Name" gives title 5001. EDIT has no
  // layout entry and gives its item id 10, for "Resource" only.
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) override {
    auto it = layout.find(element);
    if (it == layout.end()) {
      // Control items name their dialog item by their resource id.
      auto item = item_ids.find(element);
      if (item == item_ids.end() || kind != "Resource") return false;
      id = item->second;
      return true;
    }
    libraries = u"display.dll";
    id = kind == "Resource" ? it->second.template_id : kind == "Name" ? it->second.title_id : 0;
    // Zero means none: EMPTY has title 0, so "Name" answers false although `libraries` is already
    // written.
    return id != 0;
  }
  DWORD GetLayoutTypeID(const std::string& element) override { return Entry(element).type; }
  // The element is looked up only for the help topic key, so another key gives an empty text even
  // for an unknown element.
  std::string GetLayoutAttrID(const std::string& element, const std::string& key) override {
    return key == "*HelpTopic:" ? Entry(element).help : std::string();
  }
  bool LoadResourceString(const std::u16string&, UINT id, std::u16string& out) override {
    auto it = strings.find(id);
    if (it == strings.end()) return false;
    out = it->second;
    return true;
  }
  // In Win32 a null module stands for the running program, whose resources UseDisplayTemplates
  // sets.
  HMODULE FindResourceModule(const std::u16string&, UINT, LPCWSTR, WORD) override { return nullptr; }
  void RefreshFeaturesInfo() override { ++refreshes; }
  Qvpf::ILayoutHandler* GetLayoutHandler() override { return &hierarchy; }

  std::map<std::string, std::string> options;
  std::map<std::string, std::u16string> wide;
  std::map<std::string, std::string> attributes;
  std::map<std::string, LayoutEntry> layout;
  std::map<std::string, DWORD> item_ids;
  std::map<UINT, std::u16string> strings;
  std::vector<std::string> writes;
  FakeLayout hierarchy;
  int refreshes = 0;
};

// What every fake control did, in order ("Name:Operation").
struct ControlLog {
  std::vector<std::string> calls;
};

class FakeControl : public Qvpf::IDisplayControl {
 public:
  // The log is borrowed. The destructor still writes to it, so it has to outlive the control.
  FakeControl(ControlLog* log, std::string name, UINT id) : log_(log), name_(std::move(name)), id_(id) {}
  ~FakeControl() override { Log("Deleted"); }

  // The tip is kept whatever the answer, so a test can see what was passed. `usable` has to be set
  // before this call to make it fail.
  bool Initialize(Qvpf::CToolTip* tip) override {
    tooltip = tip;
    Log(tip ? "Initialize+tip" : "Initialize");
    return usable;
  }
  void GetHotKeys(std::string& keys) override { keys = hot_keys; }
  LRESULT OnInitDialog(Qvpf::CMsgInfo&) override {
    Log("OnInitDialog");
    return 0;
  }
  LRESULT Update(Qvpf::CMsgInfo& message) override {
    Log("Update");
    // In Win32 a text change in an edit sends EN_CHANGE to its parent, so a command may arrive
    // while the update is still running.
    if (window) SetWindowTextW(window, u"updated");
    (void)message;
    return changes_on_update;
  }
  bool Validate() override {
    Log("Validate");
    return valid;
  }
  bool ValidatesOnlyWhenShown() override { return only_when_shown; }
  void OnLeave(Qvpf::CMsgInfo&) override { Log("OnLeave"); }
  // A control without a window matches nothing, not even a null handle.
  bool IsControlWindow(HWND w) override { return window && w == window; }
  // Two fakes may answer to one id, as EDIT and OTHER do with 10; the order of the controls then
  // decides.
  bool IsItemId(UINT id) override { return id == id_; }
  LRESULT OnCommand(Qvpf::CMsgInfo& message) override {
    Log("OnCommand");
    // The hook runs before the answer is returned and may act on the message, for example to post
    // a refresh.
    if (on_command) on_command(message);
    return command_answer;
  }
  LRESULT OnClick(Qvpf::CMsgInfo&) override {
    Log("OnClick");
    return 7;
  }

  bool usable = true;
  bool valid = true;
  bool only_when_shown = false;
  LRESULT changes_on_update = 0;
  LRESULT command_answer = 0;
  std::string hot_keys;
  HWND window = nullptr;
  Qvpf::CToolTip* tooltip = nullptr;
  std::function<void(Qvpf::CMsgInfo&)> on_command;

 private:
  // Builds entries such as "EDIT:Validate", the form ControlFactory::Calls takes apart.
  void Log(const std::string& what) { log_->calls.push_back(name_ + ":" + what); }
  ControlLog* log_;
  std::string name_;
  UINT id_;
};

}  // namespace qvtest
