// Helpers of the tests of text-entry controls and the dialogs made of them:
// a text feature of the control fakes, and typing into a box as the user.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/controls.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fakes.h"
#include "platform/dialog.h"
#include "ui/shell/display/msg_info.h"

namespace qvtest {

// A text feature with a display name ("&" and the name), an input type and
// its maximum length, stored empty.
inline void AddTextFeature(FakeDataMgr& data, const std::string& name, const char* max_length = "32") {
  data.features[name].display = u"&" + std::u16string(name.begin(), name.end());
  data.features[name].attributes["*InputType:"] = {"Text"};
  data.features[name].attributes["*MaxLength:"] = {max_length};
  data.settings[name] = "";
}

// Gives the box the focus and replaces its text key by key (Delete for the
// empty text).
inline void TypeInto(HWND box, const std::u16string& text) {
  SetFocus(box);
  SendMessageW(box, EM_SETSEL, 0, -1);
  if (text.empty()) {
    plat::PressKey(VK_DELETE);
  } else {
    plat::TypeText(text);
  }
}

// Types into the dialog's edit item `id` as the user does and leaves it for
// the item `next`: the box sees the text change and the loss of focus.
template <class Box>
void TypeAndLeave(Box& box, HWND dialog, int id, const std::u16string& text, int next) {
  HWND edit = GetDlgItem(dialog, id);
  TypeInto(edit, text);
  Qvpf::CMsgInfo typed(WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(edit), dialog);
  box.OnCommand(typed);
  SetFocus(GetDlgItem(dialog, next));
  Qvpf::CMsgInfo left(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit), dialog);
  box.OnCommand(left);
}

}  // namespace qvtest
