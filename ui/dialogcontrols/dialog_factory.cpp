/*
 * Turns the name of a dialog or menu item into the object that drives it. CreateDialogControl
 * first requires the item to be in the layout, then lets CreateSpecificControl walk the
 * catalogue's steps, and falls back to CreateGenericControl with the layout's type code. A
 * catalogue row names its class as text; the register maps that name to an instance of a builder
 * template, which constructs the object and then configures it from the row's parsed values. Menu
 * entries take a shorter path through CreateSpecificMenuEntry. InstallDialogControls hooks both
 * paths into the rest of the user interface.
 */
#include "ui/dialogcontrols/dialog_factory.h"

#include <cxxabi.h>

#include <cstdlib>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "common/debug_log.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "devmodel/device_model_mgr.h"
#include "features/form.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/controls/ctr_creator.h"
#include "ui/favorites/favorite_dialogs.h"
#include "ui/watermark/watermark_displays.h"
#include "ui/watermark/watermark_list.h"

namespace Qvpf {
namespace {

// The highest layout type code ("*StaticControl:").
constexpr DWORD kHighestTypeCode = 32;

void LogLine(const std::string& text) {
  CLog log;
  log << "CCtrCreator: " << text << "\n";
  log.flush();
}

// Picks the constructor call at compile time, and the first branch that fits T wins, so order
// matters. The test for a trailing bool stands before the plain CButton branch, for example,
// because a button with such a constructor would otherwise lose its direction. Discarded branches
// are not instantiated, so T has to compile only with its own.
template <class T>
std::unique_ptr<T> Construct(const BuildRequest& r) {
  const Construction& v = r.values;
  if constexpr (std::is_constructible_v<T, const BuildRequest&>) {
    return std::make_unique<T>(r);
  } else if constexpr (std::is_base_of_v<bases::CEditBox_Decimal, T>) {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, v.decimals, v.scale.value_or(1), v.convertible);
  } else if constexpr (std::is_base_of_v<bases::CSpinEditBox, T>) {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item);
  } else if constexpr (std::is_base_of_v<bases::CButtonSummary, T>) {
    // An empty summary layout or "*" stands for the item's own layout name; any other text
    // replaces it.
    const std::string& layout = v.summaryLayout.empty() || v.summaryLayout == "*" ? r.layout : v.summaryLayout;
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, layout, v.summaryItem);
  } else if constexpr (std::is_constructible_v<T, CSystemUIInfo*, IDataMgr*, HWND, std::string, std::string, bool>) {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, r.layout, v.direction.value_or(false));
  } else if constexpr (std::is_base_of_v<bases::CButton, T>) {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, r.layout);
  } else if constexpr (std::is_constructible_v<T, CSystemUIInfo*, IDataMgr*, HWND, std::string, int, std::string>) {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, v.caption.value_or(0), r.layout);
  } else if constexpr (std::is_constructible_v<T, CSystemUIInfo*, IDataMgr*, HWND, std::string, std::string>) {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, r.layout);
  } else if constexpr (std::is_base_of_v<CComboBox_InputBinAndPaperInfo, T>) {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, v.autoInfo.value_or(false));
  } else if constexpr (std::is_base_of_v<bases::CClickIconCtrl, T>) {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, v.iconX.value_or(0), v.iconY.value_or(0));
  } else if constexpr (std::is_base_of_v<bases::CIconicListBox, T>) {
    IconListLayout icons;
    // Only a list of exactly five numbers is taken over; with any other length the control gets a
    // default IconListLayout.
    if (v.iconList.size() == 5) {
      icons = IconListLayout{v.iconList[0], v.iconList[1], v.iconList[2], v.iconList[3], v.iconList[4]};
    }
    return std::make_unique<T>(r.owner, r.data, r.window, r.item, icons);
  } else {
    return std::make_unique<T>(r.owner, r.data, r.window, r.item);
  }
}

CForm* FormList(IDataMgr* data) { return CForm::GetInstance(data ? data->GetDeviceModelMgr() : nullptr); }

// The values a class takes after its constructor.
template <class T>
void Configure(T& control, const BuildRequest& r) {
  const Construction& v = r.values;
  // Decimal boxes are left out because Construct already passed them their scale.
  if constexpr (std::is_base_of_v<bases::CEditBox_Value, T> && !std::is_base_of_v<bases::CEditBox_Decimal, T>) {
    if (v.scale) control.SetFactor(*v.scale);
  }
  // Classes with an int in their constructor received the caption there; for the others it becomes
  // the suffix string.
  if constexpr (!std::is_constructible_v<T, CSystemUIInfo*, IDataMgr*, HWND, std::string, int, std::string>) {
    if (v.caption) control.SetSuffixStringId(*v.caption);
  }
  // The requires test lets one template serve classes with and without this setter. The context is
  // passed on even when null, and a KeepsContext control then refuses to initialize.
  if constexpr (requires { control.SetContext(r.context); }) control.SetContext(r.context);
  if constexpr (requires { control.SetWatermarkList(nullptr); }) {
    // Depends on the row as well as the class: without the row's flag the control keeps the null
    // list it started with.
    if (v.watermarks) control.SetWatermarkList(CWaterMarkList::GetInstance(r.data));
  }
  if constexpr (requires { control.SetForm(nullptr); }) {
    if (v.form) control.SetForm(FormList(r.data));
  }
  if constexpr (requires { control.SetOrientationWord(std::string()); }) control.SetOrientationWord(v.orientation);
  if constexpr (requires { control.SetInitialFrequency(1); }) {
    if (v.frequency) control.SetInitialFrequency(*v.frequency);
  }
}

// Gives every class the same signature, so that a table such as kPendingTypes can hold the address
// of its instance.
template <class T>
std::unique_ptr<IDisplayControl> BuildControl(const BuildRequest& r) {
  std::unique_ptr<T> control = Construct<T>(r);
  Configure(*control, r);
  return control;
}

// Menu entries share one constructor shape ending in the first command id, so they bypass
// Construct but are configured in the same way.
template <class T>
std::unique_ptr<CMenuEntry> BuildMenu(const BuildRequest& r, UINT first_id) {
  auto entry = std::make_unique<T>(r.owner, r.data, r.window, r.item, first_id);
  Configure(*entry, r);
  return entry;
}

// The register and its base checks are written at configure time into the
// build folder (qv_class_register, cmake/DataTables.cmake): no header of the
// tree, hence the angle brackets.
const RegisteredClass kRegister[] = {
#include <ui/dialogcontrols/dialog_register.inc>
};

#include <ui/dialogcontrols/dialog_register_bases.inc>

// The row of a step's rows that the current settings choose.
const CatalogueRow* ChooseRow(IDataMgr* data, StepRows rows, Construction& values) {
  // The first row whose condition holds wins, and a row without a condition holds at once, so rows
  // after it are not reached. On success values belongs to the returned row; on a null result it
  // may still hold the last row tried and must not be used.
  for (const CatalogueRow& row : rows) {
    values = ParseConstruction(row.construction);
    if (values.whenFeature.empty() || IsFeatureOption(data, values.whenFeature, values.whenOption)) return &row;
  }
  return nullptr;
}

std::unique_ptr<IDisplayControl> BuildRow(const ControlRequest& request, const CatalogueRow& row,
                                          const Construction& values) {
  const RegisteredClass* registered = FindRegisteredClass(row.className);
  // A class missing from the register, or registered without a control builder, gives null, and
  // the caller moves on to its next step.
  if (!registered || !registered->control) return nullptr;
  // BuildRequest refers to the strings and values instead of copying them, so it is good only for
  // the duration of the builder call.
  const BuildRequest build{request.owner,        request.data_mgr, request.window, request.item,
                           request.display_name, request.context,  values};
  return registered->control(build);
}

// The generic classes of the type codes that the controls' standard stage
// does not build.
struct PendingType {
  DWORD code;
  ControlBuilder build;
};
const PendingType kPendingTypes[] = {
    {22, &BuildControl<bases::CIconCtrl>},
    {23, &BuildControl<bases::CClickIconCtrl>},
};

std::unique_ptr<IDisplayControl> CreatePendingGeneric(const ControlRequest& r, DWORD type_code) {
  // A clickable icon of the layout is drawn at (8, 8).
  static const Construction values = ParseConstruction("icon=8,8");
  for (const PendingType& type : kPendingTypes) {
    if (type.code != type_code) continue;
    return type.build(BuildRequest{r.owner, r.data_mgr, r.window, r.item, r.display_name, r.context, values});
  }
  return nullptr;
}

}  // namespace

void InstallDialogControls() {
  InstallStandardControls();
  InstallWatermarks();
  InstallFavoriteDialogs();
  // The maker is called with the request alone while CreateDialogControl also has a choice
  // parameter, hence the lambda.
  SetDialogControlMaker([](const ControlRequest& request) { return CreateDialogControl(request); });
  SetSpecificMenuMaker(CreateSpecificMenuEntry);
}

std::span<const RegisteredClass> ClassRegister() { return kRegister; }

const RegisteredClass* FindRegisteredClass(std::string_view name) {
  // Built once, on the first lookup. Keys and pointers refer into kRegister, which lasts as long
  // as the program. If a name were registered twice, emplace would keep the first row.
  static const std::unordered_map<std::string_view, const RegisteredClass*> index = [] {
    std::unordered_map<std::string_view, const RegisteredClass*> map;
    for (const RegisteredClass& c : kRegister) map.emplace(c.name, &c);
    return map;
  }();
  const auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// A step that has no matching row, lacks its context or cannot build its class does not end the
// search; the next step is tried. choice is written only on success, so after a null result the
// caller's values are unchanged.
std::unique_ptr<IDisplayControl> CreateSpecificControl(const ControlRequest& request, FactoryChoice* choice) {
  if (!request.data_mgr) return nullptr;
  for (StepRows rows : FindControlSteps(request.item)) {
    Construction values;
    const CatalogueRow* row = ChooseRow(request.data_mgr, rows, values);
    if (!row) continue;
    // The favourite dialogs' step builds nothing without their context.
    if (values.favorites && !request.context) continue;
    std::unique_ptr<IDisplayControl> control = BuildRow(request, *row, values);
    if (!control) continue;
    if (choice) {
      choice->step = row->step;
      choice->row = row;
    }
    return control;
  }
  return nullptr;
}

std::unique_ptr<IDisplayControl> CreateGenericControl(const ControlRequest& request, DWORD type_code) {
  if (!request.data_mgr) return nullptr;
  // Code 32 still passes; 33 is logged and gives no control.
  if (type_code > kHighestTypeCode) {
    LogLine("\"" + request.item + "\" has the unknown layout type code " + std::to_string(type_code));
    return nullptr;
  }
  switch (type_code) {
    case kTypeMenu:
    case kTypeMenuItem:
    case kTypeMenuSeparator:
      return nullptr;  // menus are built by their owners
    default:
      break;
  }
  // The standard stage goes first; the pending table is asked only when that yields nothing, and
  // it answers only for codes 22 and 23.
  CCtrCreator creator(request.owner, request.data_mgr);
  std::unique_ptr<IDisplayControl> control =
      creator.CreateStandardControl(request.item, request.window, request.display_name);
  if (!control) control = CreatePendingGeneric(request, type_code);
  return control;
}

std::unique_ptr<IDisplayControl> CreateDialogControl(const ControlRequest& request, FactoryChoice* choice) {
  if (!request.data_mgr) return nullptr;
  FactoryChoice local;
  FactoryChoice& made = choice ? *choice : local;
  // Clears a caller's reused struct, so no step or row from an earlier item remains when this one
  // ends up generic or is not built.
  made = FactoryChoice{};
  // The same query delivers the type code, which CreateSpecificControl leaves alone and the
  // generic fallback below needs.
  made.inLayout = CLayoutQuery(request.data_mgr).Contains(request.item, &made.typeCode);
  if (!made.inLayout) {
    LogLine("\"" + request.item + "\" is not in the layout");
    return nullptr;
  }
  if (std::unique_ptr<IDisplayControl> control = CreateSpecificControl(request, &made)) return control;
  return CreateGenericControl(request, made.typeCode);
}

std::unique_ptr<CMenuEntry> CreateSpecificMenuEntry(CSystemUIInfo* owner, IDataMgr* data_mgr, HWND window, DWORD type,
                                                    const std::string& item, UINT first_id) {
  if (!data_mgr || (type != kTypeMenu && type != kTypeMenuItem)) return nullptr;
  // Only single items are checked for a hiding constraint; a kTypeMenu entry skips this. An item
  // without a feature, or a missing constraint handler, counts as not hidden.
  if (type == kTypeMenuItem) {
    const std::string feature = LayoutFeatureOf(data_mgr, item);
    ICstHandler* handler = data_mgr->GetConstraintHandler();
    if (!feature.empty() && handler && handler->GetConstraintKind(feature.c_str()) == kConstraintHide) return nullptr;
  }
  const StepRows rows = FindMenuRows(item, static_cast<int>(type));
  if (rows.empty()) return nullptr;
  // Only the first row is used here, and its condition is not evaluated as ChooseRow does for
  // controls.
  const RegisteredClass* registered = FindRegisteredClass(rows.front().className);
  if (!registered || !registered->menu) return nullptr;
  const Construction values = ParseConstruction(rows.front().construction);
  const std::string no_layout;
  const BuildRequest build{owner, data_mgr, window, item, no_layout, nullptr, values};
  return registered->menu(build, first_id);
}

std::string ControlClassName(const IDisplayControl& control) {
  // For a polymorphic class, typeid on the reference gives the object's actual class, not
  // IDisplayControl.
  const char* mangled = typeid(control).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // If demangling fails, the mangled name is used instead. The text is copied before the buffer,
  // which __cxa_demangle allocates with malloc, is freed; free accepts the null of a failed call.
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  // The class's own name, without its namespaces.
  const std::size_t colon = name.rfind("::");
  // In "Qvpf::bases::CButton" the last separator is at 11, so 13 characters go and "CButton"
  // remains. A name without a separator is kept whole.
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace Qvpf
