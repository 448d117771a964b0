// A printer for the framework's benchmarks: a generated description written
// to a file, compiled into its image, beside a Unidrv core stand-in and that
// core's default DEVMODE; and a data manager over it (a device-model manager
// and the description's constraint handler).
#pragma once

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "constraints/cst_handler.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_tree.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"

namespace qvbench {

struct BenchPrinter {
  BenchPrinter() = default;
  BenchPrinter(const BenchPrinter&) = delete;
  BenchPrinter& operator=(const BenchPrinter&) = delete;
  ~BenchPrinter() {
    if (core) core->Release();
  }
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  IPrintCoreHelperUni* core = nullptr;
  std::vector<BYTE> devmode;
};

// `text` written at `path` (a Windows path), compiled, and the core made of
// `table`; throws when the core cannot be made.
inline std::unique_ptr<BenchPrinter> MakeBenchPrinter(const std::u16string& path, const std::string& text,
                                                      const plat::UniCoreTable& table) {
  const std::string posix = plat::MapPath(path);
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  std::ofstream(posix, std::ios::binary) << text;
  Qvpf::CDxdTree tree(path);
  auto printer = std::make_unique<BenchPrinter>();
  printer->description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
  printer->description->SetSourceFolder(path);
  std::string error;
  printer->core = plat::CreateUniCoreHelper(table, &error);
  if (!printer->core) throw std::runtime_error(error);
  printer->devmode = plat::CoreHelperControlOf(printer->core)->MakeDevmode();
  return printer;
}

// The printer's device-model manager (initialised), its constraint handler
// and a data manager over both; `Data` is the data manager's class (a
// CDataMgr or one that counts calls).  Throws when the manager does not
// initialise.
template <class Data = Qvpf::CDataMgr>
struct BenchDataMgr {
  explicit BenchDataMgr(BenchPrinter& printer) {
    manager.SetDescription(printer.description.get());
    manager.SetUniCoreHelper(printer.core);
    if (manager.Initialize(true) != S_OK) throw std::runtime_error("the manager does not initialise");
    handler = Qvpf::CCstHandler::Create(printer.description.get(), &manager);
    if (!handler) throw std::runtime_error("no constraint handler");
    data = std::make_unique<Data>(&manager, handler.get(), nullptr);
  }
  BenchDataMgr(const BenchDataMgr&) = delete;
  BenchDataMgr& operator=(const BenchDataMgr&) = delete;
  ~BenchDataMgr() {
    data.reset();
    handler.reset();
  }
  Qvpf::CDeviceModelMgr manager;
  std::unique_ptr<Qvpf::CCstHandler> handler;
  std::unique_ptr<Data> data;
};

// A driver whose description is `description` (main.dxd in the drive's
// folder `folder_name`, beside a stand-in "qvui.dll" that serves as every
// driver file) and one printer of it (its attributes when not 0), opened
// with every right; throws when a step fails.
inline HANDLE InstallBenchPrinter(const std::string& folder_name, const std::u16string& driver_name,
                                  const std::u16string& printer_name, const std::string& description,
                                  DWORD attributes = 0) {
  const std::string folder = plat::DriveRoot() + "/" + folder_name;
  plat::MakeDirectories(folder);
  std::ofstream(folder + "/qvui.dll", std::ios::binary) << "qvui";
  std::ofstream(folder + "/main.dxd", std::ios::binary) << description;
  plat::spooler::DriverSpec driver;
  driver.name = driver_name;
  driver.driver_file = driver.config_file = driver.data_file = u"qvui.dll";
  driver.dependent_files = {u"main.dxd"};
  plat::spooler::PrinterSpec printer;
  printer.name = printer_name;
  printer.driver = driver.name;
  if (attributes) printer.attributes = attributes;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = printer_name;
  HANDLE handle = nullptr;
  if (!plat::spooler::InstallDriver(driver, folder) || !plat::spooler::AddPrinter(printer) ||
      !OpenPrinterW(name.data(), &handle, &all))
    throw std::runtime_error("cannot install the printer of " + folder_name);
  return handle;
}

// The render benchmarks' printer: a driver "Bench Driver" with the dependent
// files given (already written into the driver folder) and one printer of it,
// "Bench Printer", opened; with `start_document` a spooler job is started on
// it.  Null when the printer cannot be opened.
inline HANDLE OpenRenderBenchPrinter(std::vector<std::u16string> dependent_files = {}, bool start_document = false) {
  plat::spooler::DriverSpec spec;
  spec.name = u"Bench Driver";
  spec.dependent_files = std::move(dependent_files);
  plat::spooler::InstallDriver(spec);
  plat::spooler::PrinterSpec p;
  p.name = u"Bench Printer";
  p.driver = spec.name;
  plat::spooler::AddPrinter(p);
  HANDLE printer = nullptr;
  std::u16string name = p.name;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return nullptr;
  if (start_document) {
    WCHAR document[] = u"bench";
    DOC_INFO_1W doc{document, nullptr, nullptr};
    StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
  }
  return printer;
}

}  // namespace qvbench
