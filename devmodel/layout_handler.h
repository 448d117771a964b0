// The layout handler: everything the user interface asks about the layout
// part of the device description, by element name.
//
// At initialisation the handler indexes every layout element by its name and
// records the hierarchy of the document ("DOCPROP") and device ("DEVPROP")
// property sheets; afterwards each question about an element goes to the
// interpreter of its kind.  A property sheet takes its tabs from EnumTabs, a
// tab or dialog its controls from EnumLayout, and each control its resources,
// feature and further keys ("*HelpTopic:") from GetResource, GetFeature and
// GetLayoutAttrID.  Keys behind "*Switch:" entries are resolved at every call
// from the current options of the device-model manager.
//
// Every operation that takes an element name throws
// std::invalid_argument("CLayoutHandler::GetInterpreter()") for a name that
// is not indexed (GetLayoutTypeID: "CLayoutHandler::GetLayoutTypeID()").
// Missing keys, features, options and lists answer false or nothing.  Lists
// are appended to; a sorted answer sorts what it appends.  Callers that only
// ask, and take an unknown name as "absent", ask through CLayoutQuery
// (settings/layout_query.h), which catches the exception in one place.
//
// The handler takes no lock: it is used on the thread of the call that owns
// it.  The description serialises its own lookups.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "devmodel/current_option_source.h"
#include "devmodel/device_description.h"
#include "devmodel/layout_access.h"
#include "devmodel/layout_interpreter.h"
#include "platform/wintypes.h"

namespace Qvpf {

class ILayoutHandler {
 public:
  virtual ~ILayoutHandler() = default;

  // Indexes the description's layout; the option source (the device-model
  // manager) answers the switches.  Neither is owned.  Answers true.
  virtual bool Initialize(CDeviceDescription_PlugIn* description, ICurrentOptionSource* options) = 0;
  // The library lists of the options of the feature "RESDLL", sorted, each
  // once.  False without the feature.
  virtual bool EnumResourceDllNames(std::list<std::string>& out) = 0;
  // The library list of the kind u"String" or u"Layout".
  virtual bool GetResourceDllName(const std::u16string& kind, std::u16string& out) = 0;
  // Every window-level element of the layout list ("DOCPROP" or "DEVPROP")
  // at any depth, sorted, each once.
  virtual bool EnumTopLevels(const std::string& list_name, std::list<std::string>& out) = 0;
  // The tabs of the layout list, in description order (the order in which
  // the sheet shows them).
  virtual bool EnumTabs(const std::string& list_name, std::list<std::string>& out) = 0;
  // The elements below the element in the sheets' hierarchy, depth first
  // (under "DOCPROP", then "DEVPROP"); with `sort`, sorted and each once.
  virtual bool EnumHierarchyDescendants(const std::string& element, std::list<std::string>& out, bool sort) = 0;
  // The element's items (child elements of levels 2 and 3): grouped by kind
  // in table order (all static texts before all combo boxes), or, with
  // `description_order`, as they stand in the description.
  virtual bool EnumLayout(const std::string& element, std::list<std::string>& out, bool description_order) = 0;
  // The resource of the kind ("Resource", "Title", "Name", "SubResource",
  // "FavoriteName"): its library list and identifier (0 when not found).
  virtual bool GetResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                           DWORD& id) = 0;
  // The feature the element shows under the current settings.
  virtual bool GetFeature(const std::string& element, std::string& feature) = 0;
  // Every feature the element can show whatever the settings, sorted.
  virtual bool CollectLayoutFeatures(const std::string& element, std::list<std::string>& features) = 0;
  // The type id of the element's kind (1 tab, 2 dialog, 9 combo box, ...).
  virtual DWORD GetLayoutTypeID(const std::string& element) = 0;
  // The value of the key ("*HelpTopic:") under the element under the current
  // settings; empty when absent.
  virtual std::string GetLayoutAttrID(const std::string& element, const std::string& key) = 0;
  // 1 for an element at the top of the description, 2 for its child, ...
  virtual DWORD GetLayoutLevel(const std::string& element) = 0;
};

class CLayoutHandler : public ILayoutHandler {
 public:
  CLayoutHandler();
  CLayoutHandler(const CLayoutHandler&) = delete;
  CLayoutHandler& operator=(const CLayoutHandler&) = delete;
  ~CLayoutHandler() override;

  bool Initialize(CDeviceDescription_PlugIn* description, ICurrentOptionSource* options) override;
  bool EnumResourceDllNames(std::list<std::string>& out) override;
  bool GetResourceDllName(const std::u16string& kind, std::u16string& out) override;
  bool EnumTopLevels(const std::string& list_name, std::list<std::string>& out) override;
  bool EnumTabs(const std::string& list_name, std::list<std::string>& out) override;
  bool EnumHierarchyDescendants(const std::string& element, std::list<std::string>& out, bool sort) override;
  bool EnumLayout(const std::string& element, std::list<std::string>& out, bool description_order) override;
  bool GetResource(const std::string& element, const std::string& kind, std::u16string& libraries, DWORD& id) override;
  bool GetFeature(const std::string& element, std::string& feature) override;
  bool CollectLayoutFeatures(const std::string& element, std::list<std::string>& features) override;
  DWORD GetLayoutTypeID(const std::string& element) override;
  std::string GetLayoutAttrID(const std::string& element, const std::string& key) override;
  DWORD GetLayoutLevel(const std::string& element) override;

  // The unsorted walk of EnumHierarchyDescendants: appends the descendants of
  // the element in hierarchy order.  An element that the hierarchy nests in
  // itself is listed but not walked again.
  virtual void WalkHierarchyDescendants(const std::string& element, std::list<std::string>& out);

  // One record of the sheets' hierarchy: an element and the element it
  // stands under ("Root" directly under a layout list).
  struct HierarchyRecord {
    std::string name;
    std::string parent;
  };
  const std::vector<HierarchyRecord>& HierarchyList() const;

 private:
  // What Initialize indexes: it depends on the description's entries alone,
  // so it is worked out once per description and kept with it (every
  // handler of the description shares it).
  struct Index {
    // Every collected element, in collection order; the map names the first
    // of each name.  Elements the map passes over stay, as parents of others.
    std::vector<std::unique_ptr<CLayoutInfo>> infos;
    std::unordered_map<std::string, const CLayoutInfo*> layout_map;
    std::vector<HierarchyRecord> hierarchy;
  };

  // The interpreter of the element (the first that accepts it: root, dialog,
  // control), and its record through `info`.  Throws for an unknown name.
  CDXDInterpreter* GetInterpreter(const std::string& element, const CLayoutInfo** info = nullptr);

  // The index of the description, built into `index`.
  void BuildLayoutMap(Index& index);
  // Appends an info per child element of the parent (the top level for
  // none) of the level, row by row.
  void CollectLayoutInfos(Index& index, const CLayoutInfo* parent, DWORD level);
  void BuildHierarchyList(Index& index);
  void WalkHierarchy(Index& index, const NodeHandle& node, const std::string& parent);
  void WalkDescendants(const std::string& element, std::list<std::string>& out, std::vector<std::string>& path);

  std::unique_ptr<CDXDLayoutAccess> access_;
  std::unique_ptr<CRootInterpreter> root_;
  std::unique_ptr<CDlgInterpreter> dialogs_;
  std::unique_ptr<CCtrlInterpreter> controls_;
  // Null before Initialize.
  std::shared_ptr<const Index> index_;
};

}  // namespace Qvpf
