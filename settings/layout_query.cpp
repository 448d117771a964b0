/*
 * Puts layout questions to the data manager and turns a std::invalid_argument into an ordinary
 * "absent" answer. Each public method wraps its question in a lambda and hands it to Ask, together
 * with the name to log and the value that stands for absence. Ask holds the null check and the
 * catch, so a new question needs neither.
 */
#include "settings/layout_query.h"

#include <stdexcept>

#include "common/debug_log.h"
#include "devmodel/layout_handler.h"
#include "settings/data_mgr.h"

namespace Qvpf {

// Answer is deduced from `absent`, and the lambda's result is converted to it, so the type of the
// absent value fixes the return type. The query runs before Ask returns, which is why the lambdas
// can capture their arguments by reference.
template <class Answer, class Query>
Answer CLayoutQuery::Ask(const std::string& element, Answer absent, Query query) const {
  if (!data_) return absent;
  try {
    return query(*data_);
  } catch (const std::invalid_argument& error) {
    CLog log;
    log << "CLayoutQuery: \"" << element << "\" is absent (" << error.what() << ")\n";
    log.flush();
    return absent;
  }
}

bool CLayoutQuery::Contains(const std::string& element, DWORD* type_id) const {
  return Ask(element, false, [&](IDataMgr& data) {
    // Any type id counts as present, 0 included; only a throw or a null data manager gives false.
    // `type_id` is written after the call has succeeded, so it keeps its old value for an absent
    // element.
    const DWORD type = data.GetLayoutTypeID(element);
    if (type_id) *type_id = type;
    return true;
  });
}

bool CLayoutQuery::EnumTopLevels(const std::string& list_name, std::list<std::string>& out) const {
  return Ask(list_name, false, [&](IDataMgr& data) { return data.EnumTopLevels(list_name, out); });
}

bool CLayoutQuery::EnumTabs(const std::string& list_name, std::list<std::string>& out) const {
  return Ask(list_name, false, [&](IDataMgr& data) { return data.EnumTabs(list_name, out); });
}

bool CLayoutQuery::CollectLayoutFeatures(const std::string& element, std::list<std::string>& features) const {
  return Ask(element, false, [&](IDataMgr& data) { return data.CollectLayoutFeatures(element, features, 0); });
}

bool CLayoutQuery::EnumLayout(const std::string& element, std::list<std::string>& items, bool description_order) const {
  return Ask(element, false, [&](IDataMgr& data) { return data.EnumLayout(element, items, description_order); });
}

bool CLayoutQuery::GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                                     DWORD& id) const {
  return Ask(element, false, [&](IDataMgr& data) { return data.GetLayoutResource(element, kind, libraries, id); });
}

bool CLayoutQuery::GetLayoutFeature(const std::string& element, std::string& feature) const {
  return Ask(element, false, [&](IDataMgr& data) { return data.GetLayoutFeature(element, feature); });
}

bool CLayoutQuery::GetLayoutFeatures(const std::string& element, std::list<std::string>& features) const {
  return Ask(element, false, [&](IDataMgr& data) { return data.GetLayoutFeatures(element, features); });
}

DWORD CLayoutQuery::GetLayoutTypeID(const std::string& element) const {
  // The absent value is spelled DWORD{0} because a plain 0 would make Ask deduce int.
  return Ask(element, DWORD{0}, [&](IDataMgr& data) { return data.GetLayoutTypeID(element); });
}

std::string CLayoutQuery::GetLayoutAttrID(const std::string& element, const std::string& key) const {
  return Ask(element, std::string(), [&](IDataMgr& data) { return data.GetLayoutAttrID(element, key); });
}

bool CLayoutQuery::EnumHierarchyDescendants(const std::string& element, std::list<std::string>& out, bool sort) const {
  return Ask(element, false, [&](IDataMgr& data) {
    // This question goes to the handler itself, so a null handler must be tested here. That case
    // gives false without a log line, whereas an exception from the walk still reaches the catch
    // in Ask.
    ILayoutHandler* layout = data.GetLayoutHandler();
    return layout && layout->EnumHierarchyDescendants(element, out, sort);
  });
}

}  // namespace Qvpf
