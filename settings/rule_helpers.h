// Rule helpers over the current settings: free functions that answer
// recurring questions through a data manager (IDataMgr) and keep no state
// between calls.  A feature read that fails counts as a mismatch; no helper
// reports an error.
#pragma once

#include <string>

namespace Qvpf {

class IDataMgr;

// The feature's current option is among its option keywords
// (GetOptionNames with selection 0).  An unreadable current option counts as
// empty, which no option list holds.
bool IsCurrentOptionListed(IDataMgr* data, const std::string& feature);

// The constraint handler's option states for the feature (no context) can be
// had and give the option the state MARKED (5).
bool IsOptionMarkedByConstraint(IDataMgr* data, const std::string& feature, const std::string& option);

// False when the current option cannot be read; else whether that option is
// marked by a constraint.
bool IsCurrentOptionMarkedByConstraint(IDataMgr* data, const std::string& feature);

// Sets the feature to the first value of its attribute "DefaultOption"
// (SetCurrentOption), whatever its current option; false when the attribute
// cannot be read or has no value.
bool ApplyDefaultOption(IDataMgr* data, const std::string& feature);

// For each item of the layout element (EnumLayout, grouped by kind), in
// order: every feature the item can show (CollectLayoutFeatures) is set to
// its "DefaultOption", and then the same is done below that item, depth
// first.  No current option is tested first.  A name that is no layout
// element has nothing below it.  Always true.
bool ApplyDefaultOptionsRecursively(IDataMgr* data, const std::string& layout_item);

}  // namespace Qvpf
