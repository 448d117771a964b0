// The sample printer's document and device property sheets through the
// plug-in object: every tab of the layout becomes a page of the service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/compstui.h"
#include "support/forms_printer_util.h"
#include "ui/shell/com/class_factory.h"
#include "ui/shell/com/oem_ui.h"

namespace {

IPrintOemUI2* MakeUi() {
  void* factory = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory), S_OK);
  void* ui = nullptr;
  EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &ui), S_OK);
  static_cast<IClassFactory*>(factory)->Release();
  return static_cast<IPrintOemUI2*>(ui);
}

struct Sheet {
  std::vector<bool> item_tree;
};

Sheet OpenSampleSheet(HANDLE printer, bool device) {
  IPrintOemUI2* ui = MakeUi();
  std::string error;
  IPrintCoreHelperUni* core = plat::CreateUniCoreHelper(qvtest::SampleWindowsFile("qvsample_unidrv.json"), &error);
  EXPECT_NE(core, nullptr) << error;
  EXPECT_EQ(ui->PublishDriverInterface(core), S_OK);
  std::u16string name = u"QV Sample C3050";
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPrinterName = name.data();
  plat::ComPropSheetHost host;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.hComPropSheet = host.Handle();
  info.pfnComPropSheet = plat::ComPropSheetHost::Function();
  info.lParamInit = reinterpret_cast<LPARAM>(&param);
  const HRESULT result = device ? ui->DevicePropertySheets(&info, 0) : ui->DocumentPropertySheets(&info, 0);
  EXPECT_EQ(result, S_OK);
  Sheet sheet;
  for (const auto& page : host.Pages()) sheet.item_tree.push_back(page.item_tree);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  if (device) {
    ui->DevicePropertySheets(&info, 0);
  } else {
    ui->DocumentPropertySheets(&info, 0);
  }
  ui->Release();
  core->Release();
  return sheet;
}

TEST(SampleSheets, EveryTabOfTheLayoutBecomesAPage) {
  // DOCPROP: Basic, Paper/Output, Tray/Output, Graphics, Layout/Watermark,
  // then the item-tree tab Advanced.
  const HANDLE printer = qvtest::InstallSamplePrinter();
  const Sheet document = OpenSampleSheet(printer, false);
  EXPECT_EQ(document.item_tree, (std::vector<bool>{false, false, false, false, false, true}));
  // DEVPROP: Configuration, then the item-tree tab Advanced Configuration.
  const Sheet device = OpenSampleSheet(printer, true);
  EXPECT_EQ(device.item_tree, (std::vector<bool>{false, true}));
  ClosePrinter(printer);
}

}  // namespace
