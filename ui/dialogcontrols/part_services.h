// The least forms of services of neighbouring parts of the user interface
// that the dialog controls are built with: the about box's product text.
#pragma once

#include <string>

namespace Qvpf {

class IDataMgr;

// The about box's product text: the description's "*ModelName:" global
// attribute; false and empty when it has none.
bool GetProductIdText(IDataMgr* data_mgr, std::u16string& text);

}  // namespace Qvpf
