// The fixture of the feature-dialog tests: the control fakes and a dialog
// template 300 with six edit boxes (60-65) and their labels (70-75), a
// drop-down list (80), a push button (50) and OK and Cancel; dialogs are
// made by the display factory and run modally with a script.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/library.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fakes.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"

namespace qvtest {

// Sets up what the feature-dialog tests share, so that a test can create a dialog from fake data
// and operate it like a user. SetUp installs the template as the program's resources; the test
// then describes its dialog with Layout and TextFeature, and Make has the factory build it. Run
// queues a script and opens the dialog modally, so the script acts on the live window while Open
// is still running. The data member carries the layouts, features and settings, and a test reads
// back there what the dialog stored.
inline constexpr char kDialogTemplates[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "300": { "caption": "Feature dialog", "rect": [0, 0, 300, 200],
             "style": "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [
      { "class": "Static", "id": 70, "text": "", "rect": [5, 5, 60, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Edit", "id": 60, "text": "", "rect": [70, 5, 90, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL" },
      { "class": "Static", "id": 71, "text": "", "rect": [5, 20, 60, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Edit", "id": 61, "text": "", "rect": [70, 20, 90, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD" },
      { "class": "Static", "id": 72, "text": "", "rect": [5, 35, 60, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Edit", "id": 62, "text": "", "rect": [70, 35, 90, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL" },
      { "class": "Static", "id": 73, "text": "", "rect": [5, 50, 60, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Edit", "id": 63, "text": "", "rect": [70, 50, 90, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL" },
      { "class": "Static", "id": 74, "text": "", "rect": [5, 65, 60, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Edit", "id": 64, "text": "", "rect": [70, 65, 90, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL" },
      { "class": "Static", "id": 75, "text": "", "rect": [5, 80, 60, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Edit", "id": 65, "text": "", "rect": [70, 80, 90, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD" },
      { "class": "ComboBox", "id": 80, "text": "", "rect": [170, 5, 100, 60], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST" },
      { "class": "Button", "id": 50, "text": "Defaults", "rect": [170, 80, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 1, "text": "OK", "rect": [130, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON" },
      { "class": "Button", "id": 2, "text": "Cancel", "rect": [185, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" }
    ] }
  }
})";

// Data must have a default constructor and a layout map that takes FakeItem values, and it must
// suit AddTextFeature and the factory's CreateDialog, which gets its address.
template <class Data>
class DialogsTestOf : public ::testing::Test {
 protected:
  void SetUp() override {
    auto file = plat::ResourceFile::Parse(kDialogTemplates);
    // The assertion leaves SetUp on a parse failure, before the dereference below could touch an
    // empty result.
    ASSERT_TRUE(file);
    plat::SetExecutableResources(*file);
    // The message-box record sits behind free functions, outside the fixture object, so it is
    // emptied before and after a test to keep counts from carrying over.
    plat::ClearMessageBoxes();
    Qvpf::InstallFeatureDialogs();
  }
  void TearDown() override { plat::ClearMessageBoxes(); }

  // A dialog layout of template 300 with these items.
  void Layout(const std::string& name, std::vector<std::string> items) {
    // The 300 selects the template above. Assigning through the key replaces an earlier layout of
    // the same name.
    data.layout[name] = FakeItem(2, "", 300, 0, std::move(items));
  }
  void TextFeature(const std::string& name, const char* max_length = "32") { AddTextFeature(data, name, max_length); }
  // The caller owns the dialog, while the factory gets the addresses of owner and data. A dialog
  // held in a local of the test body is destroyed before these fixture members.
  std::unique_ptr<Qvpf::CDspDlg> Make(const std::string& name) {
    return Qvpf::CDspCreator().CreateDialog(&owner, &data, true, name);
  }
  // Runs the dialog with the script; its result.
  INT_PTR Run(Qvpf::CDspDlg& dialog, std::function<void(HWND)> script) {
    // The script has to be queued before Open, because Open returns its result when the modal run
    // is over.
    plat::QueueDialogScript(std::move(script));
    return dialog.Open();
  }
  static void Type(HWND box, const std::u16string& text) { TypeInto(box, text); }
  // Lists the captions in record order, so one comparison checks both how many messages came and
  // in which order.
  static std::vector<std::u16string> Captions() {
    std::vector<std::u16string> out;
    for (const auto& box : plat::MessageBoxes()) out.push_back(box.caption);
    return out;
  }

  Data data;
  FakeOwner owner;
};

// TEST_F builds names from its fixture argument, so it needs a plain class name and not a template
// with arguments.
class DialogsTest : public DialogsTestOf<FakeDataMgr> {};

}  // namespace qvtest
