// Helpers of the tests of text-entry controls and the dialogs made of them:
// a text feature of the control fakes, and typing into a box as the user.
#pragma once

#include <string>

#include "platform/controls.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fakes.h"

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

}  // namespace qvtest
