/*
 * Makes tabs, dialogs and property pages from a layout name. Each Create method first looks for a
 * maker by name, in the installed table and then in the shell's own, and only without one asks for
 * the generic display of the layout's type. A null data manager or a name that fits neither way
 * gives null, and the caller owns what it gets. The tables are filled on first use and are not
 * locked here.
 */
#include "ui/shell/commands/dsp_creator.h"

#include <functional>
#include <unordered_map>

#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/shell/commands/display_classes.h"

namespace Qvpf {
namespace {

template <class Base>
using Maker = DisplayMaker<Base>;

const std::unordered_map<std::string, Maker<CDspBase>>& TabTable() {
  // Allocated once and never deleted, so the table can still be used while other static objects
  // are destroyed at exit.
  static const auto* table = new std::unordered_map<std::string, Maker<CDspBase>>{
      {"TAB_T010_SpecialPages", MakeDisplay<CDspBase, CTabSepcialPage>()},
      {"TAB_T012_Fax", MakeDisplay<CDspBase, CTabFax>()},
      {"TAB_T016_TrayOutput", MakeDisplay<CDspBase, CTabTrayOutput>()},
      {"TAB_T016_TrayOutput_Pellan", MakeDisplay<CDspBase, CTabTrayOutput>()},
  };
  return *table;
}

const std::unordered_map<std::string, Maker<CDspDlg>>& DialogTable() {
  static const auto* table = new std::unordered_map<std::string, Maker<CDspDlg>>{
  };
  return *table;
}

const std::unordered_map<std::string, Maker<CDspPropPage>>& PageTable() {
  static const auto* table = new std::unordered_map<std::string, Maker<CDspPropPage>>{
  };
  return *table;
}

// One table for each display base, so the same name can be installed as a tab, a dialog and a page
// without clashing. Being made on first call, it is ready for installers that run during static
// initialisation.
template <class Base>
std::unordered_map<std::string, Maker<Base>>& Installed() {
  static auto* table = new std::unordered_map<std::string, Maker<Base>>;
  return *table;
}

// The installed maker of the name, else the shell's own, else null.
template <class Base>
const Maker<Base>* FindMaker(const std::unordered_map<std::string, Maker<Base>>& own, const std::string& name) {
  const auto& installed = Installed<Base>();
  if (auto it = installed.find(name); it != installed.end()) return &it->second;
  if (auto it = own.find(name); it != own.end()) return &it->second;
  return nullptr;
}

// The layout's type; 0 for a name the layout does not know.
DWORD LayoutType(IDataMgr* data_mgr, const std::string& name) { return CLayoutQuery(data_mgr).GetLayoutTypeID(name); }

}  // namespace

void InstallTabMaker(const std::string& name, DisplayMaker<CDspBase> maker) {
  // Installing a name twice keeps the later maker.
  Installed<CDspBase>()[name] = std::move(maker);
}

void InstallDialogMaker(const std::string& name, DisplayMaker<CDspDlg> maker) {
  Installed<CDspDlg>()[name] = std::move(maker);
}

void InstallPropPageMaker(const std::string& name, DisplayMaker<CDspPropPage> maker) {
  Installed<CDspPropPage>()[name] = std::move(maker);
}

std::unique_ptr<CDspBase> CDspCreator::CreateTab(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable,
                                                 const std::string& name) {
  if (!data_mgr) return nullptr;
  if (const auto* maker = FindMaker(TabTable(), name)) return (*maker)(owner, data_mgr, name, editable);
  // Reached only for names without a maker; a name whose layout is of another type, such as a
  // dialog, gives null.
  if (LayoutType(data_mgr, name) == kLayoutTypeTab) return std::make_unique<CDspTab>(owner, data_mgr, name, editable);
  return nullptr;
}

std::unique_ptr<CDspDlg> CDspCreator::CreateDialog(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable,
                                                   const std::string& name) {
  if (!data_mgr) return nullptr;
  if (const auto* maker = FindMaker(DialogTable(), name)) return (*maker)(owner, data_mgr, name, editable);
  switch (LayoutType(data_mgr, name)) {
    case kLayoutTypeSheet: {
      auto sheet = std::make_unique<CDspPropSheet>(owner, data_mgr, name, editable);
      // A sheet's pages are made here, before the caller sees it. A maker found above returns
      // first, so a sheet class made by one has to make its own pages.
      sheet->CreatePages();
      return sheet;
    }
    case kLayoutTypeDialog:
      return std::make_unique<CDspDlg>(owner, data_mgr, name, editable);
    default:
      return nullptr;
  }
}

std::unique_ptr<CDspPropPage> CDspCreator::CreatePropPage(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable,
                                                          const std::string& name) {
  if (!data_mgr) return nullptr;
  const DWORD type = LayoutType(data_mgr, name);
  if (const auto* maker = FindMaker(PageTable(), name)) return (*maker)(owner, data_mgr, name, editable);
  if (type == kLayoutTypePage) return std::make_unique<CDspPropPage>(owner, data_mgr, name, editable);
  return nullptr;
}

}  // namespace Qvpf
