// The least forms of services of neighbouring parts of the user interface
// that the dialog controls are built with: the about box's product text and
// the list of paper sizes whose names are doubled.
#pragma once

#include <string>

namespace Qvpf {

class IDataMgr;

// The about box's product text: the description's "*ModelName:" global
// attribute; false and empty when it has none.
bool GetProductIdText(IDataMgr* data_mgr, std::u16string& text);

// The paper-size options whose display names occur more than once, their
// keywords joined by ","; empty when every name is unique.
std::u16string ListDuplicatePaperSizeNames(IDataMgr* data_mgr);

}  // namespace Qvpf
