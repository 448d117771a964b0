// The windows and texts of a feature dialog's layout items, for the checks
// that dialogs make at OK.
#pragma once

#include <string>

#include "platform/window.h"

namespace Qvpf {

class IDataMgr;

// The window of a layout item in the dialog ("Resource" or "Title"); null
// when the layout has no such item.
HWND LayoutItemWindow(IDataMgr* data_mgr, HWND dialog, const std::string& item, const char* kind = "Resource");

// The window text, at most `limit` characters.
std::u16string LimitedWindowText(HWND window, int limit);

}  // namespace Qvpf
