// The interpreters of layout elements: each answers the layout handler's
// questions about the elements it accepts.  The root interpreter also answers
// the questions about the description as a whole (resource libraries, the
// layout lists "DOCPROP" and "DEVPROP").
//
// Keys that an element finds through "*Switch:" entries depend on the current
// settings: a switch names a feature, its "*Case:" children options of that
// feature and its "*Default:" child the branch for any other option.  They are
// resolved at every question from the current options.
#pragma once

#include <list>
#include <string>

#include "devmodel/current_option_source.h"
#include "devmodel/layout_access.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDXDInterpreter {
 public:
  // Neither the access nor the option source is owned; a null source makes
  // every switch yield nothing.
  CDXDInterpreter(CDXDLayoutAccess* access, ICurrentOptionSource* options) : access_(access), options_(options) {}
  CDXDInterpreter(const CDXDInterpreter&) = delete;
  CDXDInterpreter& operator=(const CDXDInterpreter&) = delete;
  virtual ~CDXDInterpreter() = default;

  // The names of the element's items (its child elements of level 2 and 3),
  // grouped by kind in table order, or as they stand in the description.
  virtual bool EnumItems(const CLayoutInfo& element, std::list<std::string>& out, bool description_order);
  // The resource reference of the kind ("Resource", "Title", "Name",
  // "SubResource", "FavoriteName") written directly under the element: its
  // library list and identifier.  `id` starts at 0.  False when the key is
  // absent or the reference does not resolve; any other kind throws
  // std::invalid_argument("CDXDInterpreter::GetResource").
  virtual bool GetResource(const CLayoutInfo& element, const std::string& kind, std::u16string& libraries, DWORD& id);
  // The feature the element shows under the current settings.
  virtual bool GetFeature(const CLayoutInfo& element, std::string& feature);
  // Every feature the element can show, whatever the settings: its direct
  // "*Feature:" values, or, without any, those of all its switch branches;
  // sorted, each once.  True when there is at least one.
  virtual bool CollectLayoutFeatures(const CLayoutInfo& element, std::list<std::string>& features);
  // The value of the key under the element under the current settings; empty
  // when there is none.
  virtual void GetLayoutAttrID(std::string& out, const std::string& key, const CLayoutInfo& element);
  virtual bool Accepts(const CLayoutInfo& element) const;
  // 1 for an element at the top of the description, one more per level of
  // nesting.
  virtual DWORD GetLayoutLevel(const CLayoutInfo& element) const;

 protected:
  CDXDLayoutAccess* Access() const { return access_; }

  // The key's value under the node, else in the branch that the current
  // settings select of each of its switches in turn (recursively).
  bool FindSwitchedValue(const NodeHandle& node, const std::string& key, std::string& out);
  // The case of the switch that equals the current option of its feature,
  // else its default; false when the feature's option cannot be had or no
  // branch fits.
  bool SelectSwitchCase(const NodeHandle& switch_node, NodeHandle& branch);
  // The values of the key under the node; without any, those under every
  // case and default of every switch (recursively).
  void CollectSwitchedValues(const NodeHandle& node, const std::string& key, std::list<std::string>& out);
  // Reads a reference RESDLL.<option>.<decimal id>.
  bool ParseLayoutResourceReference(const std::string& value, std::u16string& libraries, DWORD& id);

 private:
  CDXDLayoutAccess* access_;
  ICurrentOptionSource* options_;
};

class CRootInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;

  bool Accepts(const CLayoutInfo& element) const override;

  // The "*Name:" of every option of the feature "RESDLL" that has one, sorted,
  // each once.  False without the feature.
  virtual bool EnumResourceDllNames(std::list<std::string>& out);
  // The library list of the kind u"String" or u"Layout".
  virtual bool GetResourceDllName(const std::u16string& kind, std::u16string& out);
  // Every window-level element that the layout list ("DOCPROP" or "DEVPROP")
  // names at any depth, sorted, each once.  False without the list; another
  // list name throws std::invalid_argument("CRootInterpreter::EnumTopLevels").
  virtual bool EnumTopLevels(const std::string& list_name, std::list<std::string>& out);
  // The tabs of the layout list in description order.  False without the
  // list; another list name throws
  // std::invalid_argument("CRootInterpreter::EnumTabs").
  virtual bool EnumTabs(const std::string& list_name, std::list<std::string>& out);

 private:
  bool FindLayoutList(const std::string& list_name, const char* what, NodeHandle& list);
};

class CDlgInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  // Tabs, dialogs, property sheets and their pages.
  bool Accepts(const CLayoutInfo& element) const override;
};

class CCtrlInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  // Menus, trees and every element below the window level.
  bool Accepts(const CLayoutInfo& element) const override;
};

}  // namespace Qvpf
