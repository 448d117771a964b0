// qvhost ui sheet: the sample printer's document and device property sheets
// as the core driver opens them through the plug-in object (IOemUI), on the
// common property-sheet service: every page the plug-in adds, in order, with
// its title, and the lines of the item-tree pages with their values.

#include "tools/qvhost/ui_sheet.h"

#include <cstdio>
#include <string>

#include "platform/com.h"
#include "platform/compstui.h"
#include "platform/oemui.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/ui_sheet_edit.h"
#include "ui/shell/com/class_factory.h"

namespace qvhost {
namespace {

std::string LineValue(const OPTITEM& line) {
  const OPTTYPE* type = line.pOptType;
  if (!type) return "";
  if (type->Type == TVOT_UDARROW) return " = " + std::to_string(line.Sel);
  if (type->Type == TVOT_PUSHBUTTON) return "  (button)";
  if (type->Type == TVOT_COMBOBOX && line.Sel >= 0 && line.Sel < type->Count && type->pOptParam[line.Sel].pData) {
    return " = " + Narrow(type->pOptParam[line.Sel].pData);
  }
  return "";
}

void PrintSheet(IPrintOemUI2* ui, HANDLE printer, const std::u16string& name, bool device) {
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  std::u16string printer_name = name;
  param.pPrinterName = printer_name.data();
  plat::ComPropSheetHost host;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.hComPropSheet = host.Handle();
  info.pfnComPropSheet = plat::ComPropSheetHost::Function();
  info.lParamInit = reinterpret_cast<LPARAM>(&param);
  const HRESULT result = device ? ui->DevicePropertySheets(&info, 0) : ui->DocumentPropertySheets(&info, 0);
  const auto pages = host.Pages();
  std::printf("%s sheet: %s, %zu pages\n", device ? "Device" : "Document", result == S_OK ? "S_OK" : "failed",
              pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::printf("  page %zu  \"%s\"%s\n", i, Narrow(pages[i].title).c_str(), pages[i].item_tree ? "  (item tree)" : "");
    if (!pages[i].item_tree || !pages[i].ui) continue;
    for (WORD l = 0; l < pages[i].ui->cOptItem; ++l) {
      const OPTITEM& line = pages[i].ui->pOptItem[l];
      const std::string indent(2 * static_cast<std::size_t>(line.Level) + 4, ' ');
      std::printf("%s\"%s\"%s%s\n", indent.c_str(), line.pName ? Narrow(line.pName).c_str() : "",
                  LineValue(line).c_str(), (line.Flags & OPTIF_DISABLED) ? "  (disabled)" : "");
    }
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  if (device) {
    ui->DevicePropertySheets(&info, 0);
  } else {
    ui->DocumentPropertySheets(&info, 0);
  }
}

}  // namespace

int RunUiSheet(const Args& args) {
  // With --type or --spin the host plays the user on one box after another.
  if (args.size() > 1) return RunUiSheetEdits(args);
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  int status = 1;
  std::string error;
  IPrintCoreHelperUni* core =
      plat::CreateUniCoreHelper(plat::spooler::DriverFolder() + u"\\qvsample_unidrv.json", &error);
  if (!core) {
    std::fprintf(stderr, "qvhost ui sheet: no core: %s\n", error.c_str());
  } else {
    // One plug-in object per sheet, as the core makes one per sheet.
    for (bool device : {false, true}) {
      void* factory = nullptr;
      void* object = nullptr;
      if (SUCCEEDED(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory)) && factory) {
        static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &object);
        static_cast<IClassFactory*>(factory)->Release();
      }
      auto* ui = static_cast<IPrintOemUI2*>(object);
      if (!ui || FAILED(ui->PublishDriverInterface(core))) {
        std::fprintf(stderr, "qvhost ui sheet: no plug-in object\n");
        if (ui) ui->Release();
        status = 1;
        break;
      }
      PrintSheet(ui, printer, sample.printer_name, device);
      ui->Release();
      status = 0;
    }
  }
  if (core) core->Release();
  ClosePrinter(printer);
  return status;
}

}  // namespace qvhost
