// CLayoutQuery: the questions about layout elements that do not throw.
//
// The layout handler raises std::invalid_argument for an element name it
// does not index (and for a resource kind or layout list it does not know),
// and the data manager passes that on.  A caller that only asks, and takes a
// name the layout lacks as an answer, asks through this wrapper instead: it
// puts the same question to the data manager, catches the exception in one
// place, writes a debug-log line naming the element and the failure, and
// answers "absent" as a data manager without a layout handler does: false,
// 0 or an empty text, with the out-parameters as the handler left them (for
// a name it does not index, untouched).  A null data manager answers
// "absent" too, without a log line.  Any other exception goes on to the
// caller.
//
// The wrapper holds the data manager only; it is made where it is used.
#pragma once

#include <list>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

class CLayoutQuery {
 public:
  explicit CLayoutQuery(IDataMgr* data) : data_(data) {}

  // The element is in the layout's index: its type id answers (and is
  // stored through `type_id`).
  bool Contains(const std::string& element, DWORD* type_id = nullptr) const;
  // The questions of IDataMgr's layout section, under the same names.
  bool EnumTopLevels(const std::string& list_name, std::list<std::string>& out) const;
  bool EnumTabs(const std::string& list_name, std::list<std::string>& out) const;
  bool CollectLayoutFeatures(const std::string& element, std::list<std::string>& features) const;
  bool EnumLayout(const std::string& element, std::list<std::string>& items, bool description_order) const;
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) const;
  bool GetLayoutFeature(const std::string& element, std::string& feature) const;
  bool GetLayoutFeatures(const std::string& element, std::list<std::string>& features) const;
  DWORD GetLayoutTypeID(const std::string& element) const;
  std::string GetLayoutAttrID(const std::string& element, const std::string& key) const;
  // The layout handler's walk of the sheets' hierarchy (false without a
  // layout handler).
  bool EnumHierarchyDescendants(const std::string& element, std::list<std::string>& out, bool sort) const;

 private:
  // The query's answer, or `absent` (and a log line) when it throws
  // std::invalid_argument or there is no data manager.
  template <class Answer, class Query>
  Answer Ask(const std::string& element, Answer absent, Query query) const;

  IDataMgr* data_;
};

}  // namespace Qvpf
