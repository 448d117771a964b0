// The control classes' part of the control factory: the standard control of
// each layout type code and the menu entries of layout menus.
#include <vector>

#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/ctr_creator.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/controls/icon_ctrl.h"
#include "ui/controls/list_box.h"
#include "ui/controls/menus.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/controls/spin_edit_box.h"
#include "ui/controls/static_text.h"
#include "ui/controls/time_ctrl.h"
#include "ui/controls/tree_view.h"
#include "ui/devcaps/devcaps_handler.h"
#include "ui/shell/display/display_control.h"

namespace Qvpf {
namespace {

// Asks the layout afresh on each call; nothing is cached here.
DWORD TypeOf(IDataMgr* data_mgr, const std::string& item) { return CLayoutQuery(data_mgr).GetLayoutTypeID(item); }

// An edit item by its feature's "*InputType:": a text or a whole number.
std::unique_ptr<IDisplayControl> CreateEditBox(CSystemUIInfo* owner, IDataMgr* data, HWND window,
                                               const std::string& item) {
  // The item needs a feature, and the feature needs at least one input type, of which only the
  // first counts. The comparison is exact, so "text" or another word makes no control and the
  // caller gets null.
  std::vector<std::string> values;
  const std::string feature = LayoutFeatureOf(data, item);
  if (feature.empty() || data->GetFeatureAttribute(feature, "*InputType:", values) != S_OK || values.empty()) {
    return nullptr;
  }
  if (values.front() == "Text") return std::make_unique<CEditBox>(owner, data, window, item);
  if (values.front() == "Integer") {
    auto box = std::make_unique<CEditBox_Value>(owner, data, window, item);
    box->SetFactor(1);
    return box;
  }
  return nullptr;
}

// A function-local static is built on first use, so a maker can be set even while other statics
// are still being initialised. It starts empty, which selects the standard controls.
ControlMaker& DialogMaker() {
  static ControlMaker maker;
  return maker;
}

SpecificMenuMaker& MenuMaker() {
  static SpecificMenuMaker maker;
  return maker;
}

}  // namespace

// Connects this factory to the display layer. The installed function captures nothing and works
// only from the request, so it can be called for as long as it stays registered.
void InstallStandardControls() {
  InstallDevCapsServices();
  SetStandardControlMaker([](const ControlRequest& request) -> std::unique_ptr<IDisplayControl> {
    // Looked up for each request, so a maker set after installation takes effect from the next
    // control on. Its answer is final: a null from it is passed on and the standard control is not
    // tried.
    if (DialogMaker()) return DialogMaker()(request);
    // The creator lives for this one request only; the controls are handed the owner and data
    // manager pointers, not the creator.
    CCtrCreator creator(request.owner, request.data_mgr);
    return creator.CreateStandardControl(request.item, request.window, request.display_name);
  });
}

// An empty string stands for "no feature", and callers test for that. The clearing drops whatever
// a failed query may have left in the string.
std::string LayoutFeatureOf(IDataMgr* data_mgr, const std::string& item) {
  std::string feature;
  if (!CLayoutQuery(data_mgr).GetLayoutFeature(item, feature)) feature.clear();
  return feature;
}

// Replaces the earlier maker as a whole; setting an empty one brings the standard controls back.
void SetDialogControlMaker(ControlMaker maker) { DialogMaker() = std::move(maker); }

// Takes the place of the built-in choice by item name, not of the standard menus, which still
// serve when the maker answers null.
void SetSpecificMenuMaker(SpecificMenuMaker maker) { MenuMaker() = std::move(maker); }

// Chooses the class by the item's layout type code and only constructs it, except for menus, which
// also get built. Null means there is no data manager, the type code is not listed, or a helper
// declined the item, so callers must be ready for it. The display name reaches only the text
// classes and the push button; the others are made without it.
std::unique_ptr<IDisplayControl> CCtrCreator::CreateStandardControl(const std::string& item, HWND window,
                                                                    const std::string& display_name) {
  if (!data_mgr_) return nullptr;
  CSystemUIInfo* owner = owner_;
  IDataMgr* data = data_mgr_;
  switch (TypeOf(data, item)) {
    case kTypeStaticText:
      return std::make_unique<CStaticText>(owner, data, window, item, 0, display_name);
    case kTypeStaticTextWithGroup:
      return std::make_unique<CStaticTextWithGroup>(owner, data, window, item, 0, display_name);
    case kTypeStaticTextTitle:
      return std::make_unique<CStaticTextTitle>(owner, data, window, item, 3, display_name);
    case kTypeStaticTextDescription:
      return std::make_unique<CStaticTextDescription>(owner, data, window, item, 0, display_name);
    case kTypeStaticControl:
      return std::make_unique<CStaticControl>(owner, data, window, item, 3);
    case kTypeRadioButtons:
      return std::make_unique<CRadioButtons>(owner, data, window, item);
    case kTypeRadioButtonsWithGroup:
      return std::make_unique<CRadioButtons_withGroupBox>(owner, data, window, item);
    case kTypeCheckBox:
      return std::make_unique<CCheckBox>(owner, data, window, item);
    case kTypePushButton:
      return std::make_unique<CButton>(owner, data, window, item, display_name);
    case kTypeComboBox:
      return std::make_unique<CComboBox>(owner, data, window, item);
    case kTypeIconicComboBox:
      return std::make_unique<CIconicComboBox>(owner, data, window, item);
    case kTypeEditBox:
      // Two classes share this type code; the feature's input type decides between them, and null
      // comes back when it names neither.
      return CreateEditBox(owner, data, window, item);
    case kTypeEditComboBox:
      return std::make_unique<CEditComboBox>(owner, data, window, item);
    case kTypeSpinEditBox:
      return std::make_unique<CSpinEditBox>(owner, data, window, item);
    case kTypeMenu:
    case kTypeMenuItem:
    case kTypeMenuSeparator:
      // The three menu codes share this branch, so the type is asked again to tell them apart
      // further down. Numbering of the entry's ids begins at 1.
      return CreateMenu(window, TypeOf(data, item), item, 1);
    case kTypePicture:
      return std::make_unique<CBitmapCtrl>(owner, data, window, item);
    case kTypeClickPicture:
      return CreateClickPicture(owner, data, window, item, LayoutFeatureOf(data, item));
    case kTypeListBox:
      return std::make_unique<CListBox>(owner, data, window, item);
    case kTypeIcon:
      return std::make_unique<CIconCtrl>(owner, data, window, item);
    case kTypeClickIcon:
      return std::make_unique<CClickIconCtrl>(owner, data, window, item, 8, 8);
    case kTypeTimeCtrl:
      return std::make_unique<CTimeCtrl>(owner, data, window, item);
    case kTypeSlider:
      return std::make_unique<CSliderCtrl>(owner, data, window, item);
    case kTypeTreeView:
      return std::make_unique<CTreeView>(owner, data, window, item);
    default:
      return nullptr;
  }
}

// Tries the choice by name first and the choice by type code second, so a special item wins over
// the class its type would give. Build runs here, once, on the finished object, whichever of the
// two made it; code that makes entries without this method has to call it itself.
std::unique_ptr<CMenuEntry> CCtrCreator::CreateMenu(HWND window, DWORD type, const std::string& item, UINT first_id) {
  if (!data_mgr_) return nullptr;
  // A name the layout does not hold makes no menu.
  if (!CLayoutQuery(data_mgr_).Contains(item)) return nullptr;
  std::unique_ptr<CMenuEntry> entry = CreateSpecificMenu(window, type, item, first_id);
  if (!entry) entry = CreateStandardMenu(window, type, item, first_id);
  if (entry) entry->Build();
  return entry;
}

std::unique_ptr<CMenuEntry> CCtrCreator::CreateSpecificMenu(HWND window, DWORD type, const std::string& item,
                                                            UINT first_id) {
  // With a maker set, the names below are not looked at. If it returns null for
  // "MI_MixedSizeSettings", for example, CreateMenu goes on to the standard entry of that item's
  // type code.
  if (MenuMaker()) return MenuMaker()(owner_, data_mgr_, window, type, item, first_id);
  // Only the name is compared here, so these items get their own class whatever type code the
  // layout gives them.
  if (item == "MI_TransparencySeparators") {
    return std::make_unique<CMenuAction_TransparencySeparators>(owner_, data_mgr_, window, item, first_id);
  }
  if (item == "MI_MixedSizeSettings") {
    return std::make_unique<CMenuAction_MixedSizeSettings>(owner_, data_mgr_, window, item, first_id);
  }
  if (item == "MI_SeparatorsCovers") {
    return std::make_unique<CMenuAction_SeparatorsCovers>(owner_, data_mgr_, window, item, first_id);
  }
  return nullptr;
}

// A null from here is the last word: CreateMenu then skips Build and returns null to its caller.
std::unique_ptr<CMenuEntry> CCtrCreator::CreateStandardMenu(HWND window, DWORD type, const std::string& item,
                                                            UINT first_id) {
  switch (type) {
    case kTypeMenu:
      return std::make_unique<CMenu>(owner_, data_mgr_, window, item, first_id);
    case kTypeMenuItem: {
      const std::string feature = LayoutFeatureOf(data_mgr_, item);
      ICstHandler* handler = data_mgr_->GetConstraintHandler();
      // An item whose feature is under the hiding constraint gets no entry at all, not a disabled
      // one. The state is read at creation, so a later change shows only when the menu is made
      // again. Without a feature or a handler the test is passed over and the item is kept.
      if (!feature.empty() && handler && handler->GetConstraintKind(feature.c_str()) == kConstraintHide) {
        return nullptr;
      }
      std::vector<std::string> action;
      // Only the presence of the attribute matters; its values are not examined here. An item with
      // a feature that has "*Action:" becomes a single action.
      if (!feature.empty() && data_mgr_->GetFeatureAttribute(feature, "*Action:", action) == S_OK) {
        return std::make_unique<CMenuAction>(owner_, data_mgr_, window, item, first_id);
      }
      // Reached both by features without an action and by items that have no feature, so the class
      // must cope with an item that has none.
      return std::make_unique<CMenuItems>(owner_, data_mgr_, window, item, first_id);
    }
    case kTypeMenuSeparator:
      return std::make_unique<CMenuSeparator>(owner_, data_mgr_, window, item, first_id);
    // The type codes of ordinary controls end here and make no menu entry.
    default:
      return nullptr;
  }
}

}  // namespace Qvpf
