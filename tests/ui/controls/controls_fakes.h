// Fakes of the control tests: a small description (features with options,
// attributes and constraint states), a layout of items, settings and string
// resources in maps behind the data manager's interface; a constraint engine
// that applies scripted follow-on changes; the sheet's owner object; and a
// dialog window with child windows of given ids.
#pragma once

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/library.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace qvtest {

// One feature as the tests describe it. The options sit in a vector, so GetOptionNames hands them
// out in the order the test listed them, while the maps here answer by exact key.
struct FakeFeature {
  std::u16string display;
  std::vector<std::pair<std::string, std::u16string>> options;  // keyword, display name
  // Keyed by the name just as a caller passes it, marks included, for example "*OEMDataType:". A
  // missing key makes GetFeatureAttribute fail, whereas a key with an empty list succeeds and adds
  // nothing.
  std::map<std::string, std::vector<std::string>> attributes;
  // The outer key is the option keyword, the inner one the attribute name.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> option_attributes;
  // The state of the feature as a whole. FakeCstHandler reads it at each query, so a test can
  // change it between two updates of the same control.
  int kind = Qvpf::kConstraintNone;
  // States by option keyword. GetOptionsInfo reports just the options entered here, so an option
  // without an entry is left out of its answer.
  std::map<std::string, int> option_kinds;
  std::vector<BYTE> need_option_update;  // empty: no such data
};

struct FakeItem {
  // Declared because the constructor below would otherwise suppress it, and layout[name] needs it
  // to create an entry.
  FakeItem() = default;
  // The order is type, feature, resource, title, children, so {5, "Duplex", 10, 30} is an item of
  // type 5 on window 10 with its title in window 30. The name resource and the help topic have no
  // parameter and are assigned afterwards.
  FakeItem(DWORD t, std::string f, DWORD r = 0, DWORD ti = 0, std::vector<std::string> c = {})
      : type(t), feature(std::move(f)), resource(r), title(ti), children(std::move(c)) {}
  DWORD type = 5;
  std::string feature;
  DWORD resource = 0;
  // Zero in this or one of the other two resource fields means that the item has no such resource,
  // and GetLayoutResource then returns false.
  DWORD title = 0;
  DWORD name = 0;
  std::string help;
  std::vector<std::string> children;
};

// Declared ahead because the data manager owns one through a pointer, while the handler's own
// inline methods need the complete data manager.
class FakeCstHandler;

// Answers from public maps that a test fills directly. Direct assignment leaves no trace, while
// calls through the interface are recorded in the logs and counters at the end, so a test can tell
// its own setup from what a control did.
class FakeDataMgr : public Qvpf::CDataMgr {
 public:
  FakeDataMgr();
  ~FakeDataMgr() override;

  // --- Settings
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    // Counted before the lookup, so a failed read counts too. The wide and integer getters come
    // through here and add one each.
    ++reads;
    auto it = settings.find(feature);
    // On failure the caller's string keeps its old content.
    if (it == settings.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    // Neither the feature nor the option is checked against the description, so a test can store
    // settings that no feature describes.
    settings[feature] = option;
    writes.push_back(feature + "=" + option);
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const char* feature, std::u16string& option) override {
    std::string narrow;
    if (GetCurrentOption(feature, narrow) != S_OK) return E_FAIL;
    option = Qvpf::Utf8ToWide(narrow);
    return S_OK;
  }
  HRESULT SetCurrentOptionW(const char* feature, const std::u16string& option) override {
    return SetCurrentOption(feature, Qvpf::WideToUtf8(option));
  }
  HRESULT GetCurrentOptionInt(const char* feature, int& value) override {
    std::string narrow;
    if (GetCurrentOption(feature, narrow) != S_OK) return E_FAIL;
    // Text that does not start with a number reads as 0 and still succeeds: "150" gives 150, "Off"
    // gives 0.
    value = std::atoi(narrow.c_str());
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const char* feature, int value) override {
    return SetCurrentOption(feature, std::to_string(value));
  }
  // The scripted engine: a refused change sets nothing; an accepted one sets
  // the option and its follow-on changes.
  bool ChangeOptionWithConstraints(const std::string& feature, const std::string& option, Qvpf::ICstHandler*,
                                   Qvpf::CCstMessageCreator*) override {
    // Logged before the refusal check, so a refused attempt appears in changes but not in writes.
    changes.push_back(feature + "=" + option);
    if (refused.count(feature + "=" + option)) return false;
    // The requested option goes first, which fixes the order in writes: the change itself, then
    // its follow-on changes.
    SetCurrentOption(feature, option);
    // Follow-on changes are set directly, so they are neither checked against refused nor followed
    // further. With follow_ons["A=1"] = {{"B", "2"}}, changing A to 1 logs "A=1" and "B=2" in
    // writes but just "A=1" in changes. A change without a script gets an empty list from the
    // subscript.
    for (const auto& [f, o] : follow_ons[feature + "=" + option]) SetCurrentOption(f, o);
    // Runs last, so the effect already sees the new settings.
    if (auto it = effects.find(feature + "=" + option); it != effects.end()) it->second();
    return true;
  }
  bool SolveOptionChange(const std::string& feature, const std::string& option, Qvpf::ICstHandler*) override {
    // Takes the same scripted path and leaves the same log entries. The null arguments do no harm
    // because that method ignores both.
    return ChangeOptionWithConstraints(feature, option, nullptr, nullptr);
  }
  std::unique_ptr<std::map<std::string, std::string>> GetCurrentSettings() override {
    // A copy, so the caller can edit the map without touching the live settings. It does not count
    // as a read.
    return std::make_unique<std::map<std::string, std::string>>(settings);
  }
  void ApplySettings(const std::map<std::string, std::string>& values) override {
    // Merges the values in: features missing from the argument keep their setting, and nothing is
    // added to writes.
    for (const auto& [feature, option] : values) settings[feature] = option;
  }
  bool ChangeOptionIntWithConstraints(const std::string& feature, int value, Qvpf::ICstHandler* handler,
                                      Qvpf::CCstMessageCreator* creator) override {
    // The number becomes decimal text first, so scripts for integer changes use keys such as
    // "Zoom=150".
    return ChangeOptionWithConstraints(feature, std::to_string(value), handler, creator);
  }

  // --- Description
  FakeFeature* Find(const std::string& name) {
    // Uses find and not the subscript, so asking for an unknown feature does not create it. The
    // returned pointer stays good while other features are added, since map nodes do not move, but
    // not once its own feature is erased.
    auto it = features.find(name);
    return it == features.end() ? nullptr : &it->second;
  }
  HRESULT GetFeatureNameList(std::list<std::string>& names) override {
    // Appends to the caller's list, in the sorted order of the map and not the order in which the
    // test added the features.
    for (const auto& [name, f] : features) names.push_back(name);
    return S_OK;
  }
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& out, DWORD) override {
    FakeFeature* f = Find(feature);
    if (!f) return E_FAIL;
    // Appends without clearing, so a reused vector would hold the options of both calls.
    for (const auto& [keyword, display] : f->options) out.push_back(keyword);
    return S_OK;
  }
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override {
    FakeFeature* f = Find(feature);
    // An empty display name counts as none, so a feature the test left unnamed fails here even
    // though it exists.
    if (!f || f->display.empty()) return false;
    name = f->display;
    return true;
  }
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name) override {
    FakeFeature* f = Find(feature);
    if (!f) return false;
    for (const auto& [keyword, display] : f->options) {
      // The comparison is exact, case included, and the first match wins if a keyword is listed
      // twice.
      if (keyword == option) {
        name = display;
        return true;
      }
    }
    return false;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    FakeFeature* f = Find(feature);
    if (!f) return E_FAIL;
    auto it = f->attributes.find(attribute);
    if (it == f->attributes.end()) return E_FAIL;
    // Appends like the other list getters. On the failing paths above, the caller's vector is left
    // as it was.
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetFeatureAttributeData(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                  DWORD* size) override {
    FakeFeature* f = Find(feature);
    // This is the one attribute with binary data. Both names are turned into strings and so must
    // not be null.
    if (!f || std::string(attribute) != "NeedOptionUpdate" || f->need_option_update.empty()) return E_FAIL;
    // The type pointer may be null, but data and size are written unchecked. The data pointer
    // leads into the feature's own vector, so it holds until the test changes need_option_update
    // or removes the feature.
    if (type) *type = 0;
    *data = f->need_option_update.data();
    *size = static_cast<DWORD>(f->need_option_update.size());
    return S_OK;
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    FakeFeature* f = Find(feature);
    if (!f) return E_FAIL;
    // Two lookups, option and then attribute, and a miss in either fails without touching the
    // caller's list.
    auto o = f->option_attributes.find(option);
    if (o == f->option_attributes.end()) return E_FAIL;
    auto a = o->second.find(attribute);
    if (a == o->second.end()) return E_FAIL;
    values.insert(values.end(), a->second.begin(), a->second.end());
    return S_OK;
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override {
    auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }

  // --- Layout
  const FakeItem& Item(const std::string& name) {
    auto it = layout.find(name);
    // Every layout query below except the resource library and string ones goes through here and
    // throws for an unknown item. A test can thus name an item outside the layout and see whether
    // the control lets the exception out.
    if (it == layout.end()) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
    return it->second;
  }
  bool EnumLayout(const std::string& element, std::list<std::string>& items, bool) override {
    const FakeItem& item = Item(element);
    // Children are appended in the order given to the item. An item without children still
    // succeeds.
    items.insert(items.end(), item.children.begin(), item.children.end());
    return true;
  }
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) override {
    const FakeItem& item = Item(element);
    libraries = u"qvs_lay.dll";
    // For {5, "Duplex", 10, 30}, "Resource" gives 10 and "Title" 30, while "Name" gives 0 and so
    // false, as does an unknown kind. The library name is filled in either way.
    id = kind == "Resource" ? item.resource : kind == "Title" ? item.title : kind == "Name" ? item.name : 0;
    return id != 0;
  }
  bool GetLayoutFeature(const std::string& element, std::string& feature) override {
    // The output is overwritten even when the answer is false, so it is empty then.
    feature = Item(element).feature;
    return !feature.empty();
  }
  bool GetLayoutFeatures(const std::string& element, std::list<std::string>& out) override {
    const std::string& feature = Item(element).feature;
    // Gives at most one feature and, unlike GetLayoutFeature, leaves the output alone when there
    // is none.
    if (feature.empty()) return false;
    out.push_back(feature);
    return true;
  }
  DWORD GetLayoutTypeID(const std::string& element) override { return Item(element).type; }
  std::string GetLayoutAttrID(const std::string& element, const std::string& key) override {
    return key == "*HelpTopic:" ? Item(element).help : std::string();
  }

  // --- Resources and constraints
  bool GetResourceDllName(const std::u16string& kind, std::u16string& library) override {
    // Any kind other than "String" gets the layout library.
    library = kind == u"String" ? u"qvs_str.dll" : u"qvs_lay.dll";
    return true;
  }
  bool GetString(UINT id, std::u16string& out) override {
    auto it = strings.find(id);
    if (it == strings.end()) return false;
    out = it->second;
    return true;
  }
  // The library name is ignored: all strings come from the one map, whichever library the caller
  // names.
  bool LoadResourceString(const std::u16string&, UINT id, std::u16string& out) override { return GetString(id, out); }
  Qvpf::ICstHandler* GetConstraintHandler() override;
  // The lists of the test's macros, whatever the feature.
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& out) override {
    auto it = macros.find(macro);
    if (it == macros.end()) return false;
    // Replaces the caller's list, where the attribute getters append to it.
    out = it->second;
    return true;
  }
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return nullptr; }
  void RefreshFeaturesInfo() override { ++refreshes; }

  std::map<std::string, FakeFeature> features;
  std::map<std::string, std::string> globals;
  std::map<std::string, FakeItem> layout;
  std::map<std::string, std::string> settings;
  std::map<UINT, std::u16string> strings;
  std::map<std::string, std::vector<std::string>> macros;  // constraint macro -> its list
  // Keyed "feature=option". Each pair is a feature and the option it is set to, applied in list
  // order.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> follow_ons;
  // Changes to turn down, in the same "feature=option" form.
  std::set<std::string> refused;
  // What else an accepted change does (constraint states of other features).
  std::map<std::string, std::function<void()>> effects;
  // Every option set through SetCurrentOption, follow-on changes included, in order.
  std::vector<std::string> writes;
  // Every change asked of the engine, refused ones included, but no plain setter calls.
  std::vector<std::string> changes;
  int refreshes = 0;
  long reads = 0;

 private:
  // Owned here, while the handler keeps a plain pointer back to this object, so callers must not
  // use the handler after the data manager is gone.
  std::unique_ptr<FakeCstHandler> handler_;
};

// The constraint side of the data manager. It holds no states of its own but looks them up in the
// manager's features at each call, so a state changed by a test counts at the next query without a
// refresh. Whether a change is accepted is decided in ChangeOptionWithConstraints and not by the
// checks here.
class FakeCstHandler : public Qvpf::ICstHandler {
 public:
  explicit FakeCstHandler(FakeDataMgr* data) : data_(data) {}
  bool GetFeaturesInfo(DEVMODEW*, DWORD, Qvpf::CCstFeaturesInfo&) override { return true; }
  bool GetAllFeaturesInfo(Qvpf::CCstFeaturesInfo**) override { return false; }
  bool GetOptionsInfo(DEVMODEW*, DWORD, const std::string& feature, Qvpf::CCstOptionsInfo& info) override {
    if (FakeFeature* f = data_->Find(feature)) {
      // Options come in the sorted order of their keywords. An unknown feature adds nothing and
      // still returns true.
      for (const auto& [option, kind] : f->option_kinds) info.Add(option, kind, "");
    }
    return true;
  }
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo&, bool) override {
    return false;
  }
  bool CheckChangeWithLog(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo&) override {
    return false;
  }
  bool FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CFinalSolutionsInfo&) override {
    return false;
  }
  void RefreshFeaturesInfo() override {}
  int GetConstraintKind(const char* feature) override {
    FakeFeature* f = data_->Find(feature);
    // An unknown feature counts as unconstrained and not as an error.
    return f ? f->kind : Qvpf::kConstraintNone;
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& out) override {
    // Passed on, so the handler and the manager give the same list for a macro.
    return data_->EvaluateMacro(macro, feature, out);
  }
  Qvpf::CCstDMM* GetDeviceModel() override { return nullptr; }
  // Relies on the numeric order of the constraint kinds: those below kConstraintNotAllow can be
  // selected, that one and those above cannot.
  bool IsSelectableKind(int kind) override { return kind < Qvpf::kConstraintNotAllow; }

 private:
  FakeDataMgr* data_;
};

// Defined after FakeCstHandler because creating the handler needs the complete class. The same
// holds for the destructor, which deletes it. The handler just stores the pointer here, so passing
// a manager still under construction is fine.
inline FakeDataMgr::FakeDataMgr() : handler_(std::make_unique<FakeCstHandler>(this)) {}
inline FakeDataMgr::~FakeDataMgr() = default;
inline Qvpf::ICstHandler* FakeDataMgr::GetConstraintHandler() { return handler_.get(); }

// The control fakes with a binary value store (settings such as
// "SpecialPagesSummary" or "wmLogfont").
class FakeDataMgrWithValues : public FakeDataMgr {
 public:
  HRESULT GetCurrentValue(const std::string& feature, BYTE* buffer, DWORD* size) override {
    auto it = values.find(feature);
    // A buffer that is too small fails without reporting the needed size. With 4 bytes stored, a
    // size of 2 gives E_FAIL and stays 2, while a size of 10 copies 4 bytes and becomes 4.
    if (it == values.end() || !size || *size < it->second.size()) return E_FAIL;
    std::copy(it->second.begin(), it->second.end(), buffer);
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  HRESULT SetCurrentValue(const std::string& feature, const BYTE* data, DWORD size) override {
    // Replaces the whole value, so a shorter one leaves no tail of the old. Values are kept apart
    // from the text settings and do not show up in writes.
    values[feature].assign(data, data + size);
    return S_OK;
  }
  std::map<std::string, std::vector<BYTE>> values;
};

// A control that records the dialogs its options open.
template <class Base>
class Recording : public Base {
 public:
  using Base::Base;
  // Notes the name and returns at once without opening a window, so a test is not held up by a
  // modal dialog.
  int OpenActionDialog(const std::string& name) override {
    opened.push_back(name);
    return 1;
  }
  std::vector<std::string> opened;
};

// The sheet's owner object with the permission and kind the test says.
class FakeOwner : public Qvpf::CSystemUIInfo {
 public:
  FakeOwner(bool permission = true, DWORD kind = Qvpf::kSheetKindDocument)
      : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, kind) {
    // Set in the body because the member belongs to the base class and cannot stand in this
    // initializer list.
    permission_ = permission;
  }
  bool GetHelpFileName(std::u16string& file) override {
    file = help_file;
    // A test clears help_file to play an owner without a help file.
    return !file.empty();
  }
  std::u16string help_file = u"C:\\Drivers\\qvhelp.chm";
};

// Dialog templates of the control tests, as resources of the test program:
// dialog 100 holds a check box (20), four texts (10-13) with titles (30-33),
// radio buttons (40-42) in a group (43), push buttons (1 OK, 2 Cancel, 50,
// 51) and an edit field (60).
inline constexpr char kControlTemplates[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "100": { "caption": "Controls", "rect": [0, 0, 300, 200],
             "style": "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [
      { "class": "Button", "id": 20, "text": "", "rect": [5, 5, 80, 10], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX" },
      { "class": "Static", "id": 10, "text": "", "rect": [5, 20, 80, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 11, "text": "", "rect": [5, 32, 80, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 12, "text": "", "rect": [5, 44, 80, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 13, "text": "", "rect": [5, 56, 80, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 30, "text": "", "rect": [90, 20, 80, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 31, "text": "", "rect": [90, 32, 80, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 32, "text": "", "rect": [90, 44, 80, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 33, "text": "", "rect": [90, 56, 80, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Button", "id": 43, "text": "", "rect": [5, 70, 120, 50], "style": "WS_CHILD | WS_VISIBLE | BS_GROUPBOX" },
      { "class": "Button", "id": 40, "text": "", "rect": [10, 80, 80, 10], "style": "WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON" },
      { "class": "Button", "id": 41, "text": "", "rect": [10, 92, 80, 10], "style": "WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON" },
      { "class": "Button", "id": 42, "text": "", "rect": [10, 104, 80, 10], "style": "WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON" },
      { "class": "Button", "id": 1, "text": "OK", "rect": [130, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 2, "text": "Cancel", "rect": [185, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 50, "text": "", "rect": [130, 130, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 51, "text": "", "rect": [185, 130, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Edit", "id": 60, "text": "", "rect": [130, 150, 80, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER" }
    ] }
  }
})";

// Must run before OpenPlainDialog, which looks template 100 up in the resources set here. If the
// text does not parse, the program's resources stay as they were and the caller gets false.
inline bool UseControlTemplates() {
  auto file = plat::ResourceFile::Parse(kControlTemplates);
  if (!file) return false;
  plat::SetExecutableResources(*file);
  return true;
}

// True for WM_INITDIALOG lets the system set the initial focus. False for the rest leaves them to
// default handling, so nothing here closes the dialog and whoever opened it must destroy it.
inline INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A modeless dialog of template 100 with no display behind it.
inline HWND OpenPlainDialog() {
  // The null instance stands for the program itself, whose resources UseControlTemplates has set.
  // The result is null if the dialog cannot be created.
  return CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, &PlainDialogProc, 0);
}

}  // namespace qvtest
