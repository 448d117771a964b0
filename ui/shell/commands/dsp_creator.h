// The display factory: turns a layout name into the display that shows it, a
// class of its own where the layout needs behaviour beyond the generic
// display, else the generic display of the layout's type (1 tab, 2 dialog,
// 3 property-sheet dialog, 4 page of such a sheet).  Names are compared
// exactly, letter case included.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Qvpf {

class CDspBase;
class CDspDlg;
class CDspPropPage;
class CSystemUIInfo;
class IDataMgr;

inline constexpr unsigned kLayoutTypeTab = 1;
inline constexpr unsigned kLayoutTypeDialog = 2;
inline constexpr unsigned kLayoutTypeSheet = 3;
inline constexpr unsigned kLayoutTypePage = 4;

// The display classes of the layers above the shell (the tabs and the
// feature dialogs): such a layer installs the maker of each of its layouts
// when it is linked, and an installed maker takes the place of the shell's
// own class of that name.  Installed makers stay for the life of the process.
template <class Base>
using DisplayMaker = std::function<std::unique_ptr<Base>(CSystemUIInfo* owner, IDataMgr* data_mgr,
                                                         const std::string& name, bool editable)>;
void InstallTabMaker(const std::string& name, DisplayMaker<CDspBase> maker);
void InstallDialogMaker(const std::string& name, DisplayMaker<CDspDlg> maker);
void InstallPropPageMaker(const std::string& name, DisplayMaker<CDspPropPage> maker);

// The maker of one class, for InstallTabMaker and the others.
template <class Base, class Class>
DisplayMaker<Base> MakeDisplay() {
  return [](CSystemUIInfo* owner, IDataMgr* data_mgr, const std::string& name, bool editable) {
    return std::unique_ptr<Base>(std::make_unique<Class>(owner, data_mgr, name, editable));
  };
}

class CDspCreator {
 public:
  CDspCreator() = default;
  virtual ~CDspCreator() = default;

  // A page of the document or device sheet (a tab or an item-tree tab), or
  // null.  The caller starts it with Create.
  std::unique_ptr<CDspBase> CreateTab(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable, const std::string& name);
  // A dialog (a property-sheet dialog with its pages made), or null.
  std::unique_ptr<CDspDlg> CreateDialog(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable,
                                        const std::string& name);
  // A page of a property-sheet dialog, or null.
  std::unique_ptr<CDspPropPage> CreatePropPage(CSystemUIInfo* owner, IDataMgr* data_mgr, bool editable,
                                               const std::string& name);
};

}  // namespace Qvpf
