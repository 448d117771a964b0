// Helpers of the device-model tests: a printer in the spooler stand-in, a
// description built from text, resource libraries beside it and references
// to the core helpers of the platform layer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "support/description_test_util.h"

namespace qvtest {

// A printer of a driver whose description is one small file (it names the
// driver's per-user key), opened with full access.
class TestPrinter {
 public:
  TestPrinter() {
    const std::string source = plat::DriveRoot() + "/model-driver-source";
    plat::MakeDirectories(source);
    std::ofstream(source + "/qvui.dll") << "qvui";
    std::ofstream(source + "/model.dxd") << "*RegSubKey: \"QV\\Model Test\"\n*Feature: Duplex\n{\n  *Option: None\n}\n";
    plat::spooler::DriverSpec spec;
    spec.name = u"QV Model Test Driver";
    spec.driver_file = u"qvui.dll";
    spec.config_file = u"qvui.dll";
    spec.data_file = u"model.dxd";
    spec.dependent_files = {u"qvui.dll", u"model.dxd"};
    EXPECT_TRUE(plat::spooler::InstallDriver(spec, source));
    plat::spooler::PrinterSpec printer;
    printer.name = u"QV Model Test Printer";
    printer.driver = spec.name;
    EXPECT_TRUE(plat::spooler::AddPrinter(printer));
    std::u16string name = printer.name;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle_, &all));
  }
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;
  ~TestPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// A description compiled from `text`, written as C:\drv\model.dxdt; its
// source folder is C:\drv\ (where the tests put resource libraries).
inline std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> MakeDescription(const std::string& text) {
  WriteWindowsFile(u"C:\\drv\\model.dxdt", text);
  Qvpf::CDxdTree tree(u"C:\\drv\\model.dxdt");
  auto description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
  description->SetSourceFolder(u"C:\\drv\\model.dxdt");
  return description;
}

// A resource library of the layer's format with a string table.
inline void WriteStringLibrary(const std::u16string& windows_path, const std::string& strings_json) {
  WriteWindowsFile(windows_path, R"({"format": "qv-resources", "version": 1, "strings": )" + strings_json + "}");
}

// Holds one reference to a COM object and releases it.
template <class T>
class Ref {
 public:
  explicit Ref(T* p = nullptr) : p_(p) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  plat::CoreHelperControl& control() const { return *plat::CoreHelperControlOf(p_); }

 private:
  T* p_;
};

// The UTF-16 text of an attribute answer.
inline std::u16string WideAnswer(const BYTE* data) {
  return data ? std::u16string(reinterpret_cast<const char16_t*>(data)) : std::u16string();
}
inline std::string TextAnswer(const BYTE* data) {
  return data ? std::string(reinterpret_cast<const char*>(data)) : std::string();
}

}  // namespace qvtest
