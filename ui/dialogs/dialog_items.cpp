/*
 * Finds a dialog's child window through its layout item name and reads window texts up to a limit,
 * giving null or empty text when something is missing.
 */
#include "ui/dialogs/dialog_items.h"

#include <vector>

#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"

namespace Qvpf {

HWND LayoutItemWindow(IDataMgr* data_mgr, HWND dialog, const std::string& item, const char* kind) {
  if (!data_mgr || !dialog) return nullptr;
  std::u16string libraries;
  DWORD id = 0;
  if (!CLayoutQuery(data_mgr).GetLayoutResource(item, kind, libraries, id) || id == 0) return nullptr;
  return GetDlgItem(dialog, static_cast<int>(id));
}

std::u16string LimitedWindowText(HWND window, int limit) {
  if (!window || limit <= 0) return {};
  // One extra element holds the terminating null, which GetWindowTextW counts in its size
  // argument.
  std::vector<WCHAR> buffer(static_cast<std::size_t>(limit) + 1, 0);
  const int length = GetWindowTextW(window, buffer.data(), limit + 1);
  return std::u16string(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace Qvpf
