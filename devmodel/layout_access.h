// The layout part of the device description: the kinds of layout elements,
// the record of one indexed element and the accessor that lists an entry's
// child elements by level.
//
// A layout element is a description entry whose key is one of the element
// keywords below and whose value is the element's name, unique in the
// description.  Its level says where it stands: 1 for window-level elements
// (tabs, dialogs, property sheets and pages, top-level menus and trees), 2 for
// groups and the contents of menus and trees, 3 for controls.
#pragma once

#include <array>
#include <list>
#include <string>

#include "devmodel/device_description.h"
#include "platform/wintypes.h"

namespace Qvpf {

struct LayoutElementType {
  DWORD type_id;
  DWORD level;  // 0 for "Root" only
  const char* keyword;
};

inline constexpr std::size_t kLayoutElementTypeCount = 35;

// The element kinds in their significant order: without the description
// order, the elements of one parent are listed row by row in this order.
// "*Menu:" and "*Tree:" have a row at level 1 and one at level 2.
const std::array<LayoutElementType, kLayoutElementTypeCount>& LayoutElementTypes();

// The first row with the keyword at the level, or null.
const LayoutElementType* FindLayoutElementType(const std::string& keyword, DWORD level);

// One indexed layout element: its entry, the element it stands in (null at
// the top of the description), its kind and its name.
class CLayoutInfo {
 public:
  CLayoutInfo(const NodeHandle& node, const CLayoutInfo* parent, const LayoutElementType* type, std::string name)
      : node_(node), parent_(parent), type_(type), name_(std::move(name)) {}
  CLayoutInfo(const CLayoutInfo&) = delete;
  CLayoutInfo& operator=(const CLayoutInfo&) = delete;
  virtual ~CLayoutInfo() = default;

  virtual const LayoutElementType* GetTypeRow() const { return type_; }
  virtual const std::string& GetName() const { return name_; }

  const NodeHandle& Node() const { return node_; }
  const CLayoutInfo* Parent() const { return parent_; }

 private:
  NodeHandle node_;
  const CLayoutInfo* parent_;
  const LayoutElementType* type_;
  std::string name_;
};

class CDXDLayoutAccess : public CDXDAccess {
 public:
  using CDXDAccess::CDXDAccess;

  // Appends the handles of the node's child elements of the level (or, with
  // `deeper`, of the level and above), row by row in table order and in
  // description order within a row.  A null node stands for the top level.
  // Answers the number appended.
  virtual DWORD EnumChildrenOfLevel(const NodeHandle* node, DWORD level, std::list<NodeHandle>& out, bool deeper);

  // Appends the names of the same child elements: row by row as above, or,
  // with `description_order`, in the order in which they stand in the
  // description.  Each child element is named once per entry.
  virtual bool EnumChildNamesOfLevel(const NodeHandle* node, DWORD level, std::list<std::string>& out, bool deeper,
                                     bool description_order);
};

}  // namespace Qvpf
