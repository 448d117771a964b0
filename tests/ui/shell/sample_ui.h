// The sample printer as the user-interface plug-in binds it: its description,
// a device-model manager over the Unidrv core stand-in, the layout,
// constraint and resource handlers and a data manager over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/layout_handler.h"
#include "platform/printcore.h"
#include "settings/data_mgr.h"
#include "platform/compstui.h"
#include "support/forms_printer_util.h"
#include "ui/shell/com/class_factory.h"
#include "ui/shell/com/oem_ui.h"

namespace qvtest {

// Two fixtures open the sample printer at different depths. SampleUi wires the plug-in's inner
// objects together by hand and leaves them public, so that a test can drive the manager, layout or
// constraints directly and read a setting back through the data manager. SampleSheetSession goes
// through the class factory and the sheet entry points instead, sending INIT when it is
// constructed and DESTROY when it goes. Both release raw interface pointers in their destructors,
// which is why neither can be copied. Their constructors check with EXPECT, so a failed step is
// recorded and the following steps still run.
class SampleUi {
 public:
  // Installs the sample printer; over `installed`, a sheet of a printer
  // installed already (the caller keeps it).
  explicit SampleUi(HANDLE installed = nullptr) : owns_printer_(installed == nullptr) {
    // The loader is shared by the whole process; emptying it first keeps a description loaded by
    // an earlier test from being answered here.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    printer = installed ? installed : InstallSamplePrinter();
    description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
    EXPECT_NE(description, nullptr);
    std::string error;
    uni = plat::CreateUniCoreHelper(SampleWindowsFile("qvsample_unidrv.json"), &error);
    EXPECT_NE(uni, nullptr) << error;
    manager.SetPrinterHandle(printer);
    manager.SetUniCoreHelper(uni);
    manager.SetDescription(description);
    // The manager gets its printer, core helper and description before it initializes, and the
    // layout and constraint handlers are then built over the initialized manager.
    EXPECT_EQ(manager.Initialize(true), S_OK);
    layout.Initialize(description, &manager);
    constraints = Qvpf::CCstHandler::Create(description, &manager);
    std::u16string folder;
    description->GetSourceFolder(folder);
    resources = std::make_unique<Qvpf::CResourceHandler>(folder);
    data.SetDeviceModelMgr(&manager);
    data.SetLayoutHandler(&layout);
    data.SetConstraintHandler(constraints.get());
    data.SetResourceHandler(resources.get());
    manager.LoadSettings(printer, Qvpf::SettingsKind::DeviceProperties, false, false);
  }
  ~SampleUi() {
    // Members are destroyed only after this body has run, so the constraint handler is dropped by
    // hand while the helper and the description it was built over are still there.
    constraints.reset();
    if (uni) uni->Release();
    if (printer && owns_printer_) ClosePrinter(printer);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }
  SampleUi(const SampleUi&) = delete;
  SampleUi& operator=(const SampleUi&) = delete;

  std::string Option(const std::string& feature) {
    std::string option;
    // A failed read gives a text of its own, so a comparison in a test fails visibly instead of
    // matching an empty option.
    return data.GetCurrentOption(feature, option) == S_OK ? option : "<unreadable>";
  }

  HANDLE printer = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  IPrintCoreHelperUni* uni = nullptr;
  Qvpf::CDeviceModelMgr manager;
  Qvpf::CLayoutHandler layout;
  std::unique_ptr<Qvpf::CCstHandler> constraints;
  std::unique_ptr<Qvpf::CResourceHandler> resources;
  Qvpf::CDataMgr data;

 private:
  bool owns_printer_;
};

// The sample printer's document or device sheet opened through the plug-in
// object, as the core driver opens it, on the service stand-in.
class SampleSheetSession {
 public:
  SampleSheetSession(HANDLE printer, bool device) : device_(device) {
    void* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory), S_OK);
    void* object = nullptr;
    EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &object), S_OK);
    static_cast<IClassFactory*>(factory)->Release();
    ui = static_cast<IPrintOemUI2*>(object);
    std::string error;
    core = plat::CreateUniCoreHelper(SampleWindowsFile("qvsample_unidrv.json"), &error);
    EXPECT_NE(core, nullptr) << error;
    EXPECT_EQ(ui->PublishDriverInterface(core), S_OK);
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    // The block points into this object: name_ is already initialized when the body runs, and its
    // buffer stays put because the session cannot be copied.
    param.pPrinterName = name_.data();
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = host.Handle();
    info.pfnComPropSheet = plat::ComPropSheetHost::Function();
    info.lParamInit = reinterpret_cast<LPARAM>(&param);
    result = device ? ui->DevicePropertySheets(&info, 0) : ui->DocumentPropertySheets(&info, 0);
  }
  ~SampleSheetSession() {
    // The block of the INIT call is reused with only the reason changed, so DESTROY arrives with
    // whatever the sheet left in it, through the same entry point.
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    if (device_) {
      ui->DevicePropertySheets(&info, 0);
    } else {
      ui->DocumentPropertySheets(&info, 0);
    }
    ui->Release();
    if (core) core->Release();
  }
  SampleSheetSession(const SampleSheetSession&) = delete;
  SampleSheetSession& operator=(const SampleSheetSession&) = delete;

  IPrintOemUI2* ui = nullptr;
  IPrintCoreHelperUni* core = nullptr;
  OEMUIPSPARAM param{};
  plat::ComPropSheetHost host;
  PROPSHEETUI_INFO info{};
  HRESULT result = E_FAIL;

 private:
  bool device_;
  std::u16string name_ = u"QV Sample C3050";
};

}  // namespace qvtest
