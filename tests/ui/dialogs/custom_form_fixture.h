// The fixture of the custom form tests: the dialog's fakes
// (custom_form_fakes.h) over a real device-model manager of a small printer,
// so that the process-wide forms reach the spooler's form database and the
// user's registry.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/form.h"
#include "platform/dialog.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "platform/window.h"
#include "support/forms_printer_util.h"
#include "tests/ui/dialogs/custom_form_fakes.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"

namespace qvtest {

class CustomFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto file = plat::ResourceFile::Parse(kCustomFormTemplate);
    ASSERT_TRUE(file);
    plat::SetExecutableResources(*file);
    plat::ClearMessageBoxes();
    Qvpf::InstallFeatureDialogs();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    setup = PrinterManager::TextUni(
        PaperGlobals() + FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                                     {"A4|*dmPaperSize: 9|*PageDimensions: PAIR(9921, 14031)"}),
        ManagerUniTable());
    data.manager = setup->manager.get();
    Describe();
  }
  void TearDown() override {
    setup.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    plat::ClearMessageBoxes();
  }

  // The dialog's working settings and items as the description has them.
  void Describe() { DescribeCustomFormDialog(data); }
  void Options(const std::string& name, std::vector<std::string> keywords) {
    SetOptions(data, name, std::move(keywords));
  }

  Qvpf::CForm* Forms() { return Qvpf::CForm::GetInstance(setup->manager.get()); }
  // A form stored before the dialog opens; its keyword.
  std::string Store(int type, const std::u16string& name, int width, int length) {
    Qvpf::FormInfo form = MakeForm(type, name, width, length);
    EXPECT_TRUE(Forms()->AddForm(form));
    Qvpf::FormInfo stored;
    EXPECT_TRUE(Forms()->FindByName(name, type, stored));
    return stored.Keyword;
  }
  // The user forms of the spooler's database.
  static std::vector<plat::spooler::Form> UserForms() {
    std::vector<plat::spooler::Form> out;
    for (const auto& f : plat::spooler::Forms())
      if (f.flags == FORM_USER) out.push_back(f);
    return out;
  }

  INT_PTR Run(std::function<void(HWND)> script, DWORD sheet_kind = Qvpf::kSheetKindDocument) {
    FakeOwner owner(true, sheet_kind);
    auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &data, true, "DLG_D052_CustomForm");
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return -1;
    plat::QueueDialogScript(std::move(script));
    return dialog->Open();
  }
  static std::vector<std::u16string> Captions() {
    std::vector<std::u16string> out;
    for (const auto& box : plat::MessageBoxes()) out.push_back(box.caption);
    return out;
  }
  static std::u16string Text(HWND dialog, int id) {
    WCHAR buffer[256] = {};
    GetDlgItemTextW(dialog, id, buffer, 256);
    return buffer;
  }
  static void Press(HWND dialog, int id) {
    plat::Click(GetDlgItem(dialog, id));
    plat::PumpMessages();
  }

  std::unique_ptr<PrinterManager> setup;
  FormsDataMgr data;
};

}  // namespace qvtest
