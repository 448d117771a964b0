// A printer whose driver carries a small description and a string library,
// for the tests of the paper helpers and the forms.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "devmodel/description_test_util.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/profile.h"
#include "platform/spooler.h"

namespace qvtest {

// The description of the forms tests: the driver key "Software\<sub_key>"
// and the string library `library`.
inline std::string FormsDescription(const std::string& sub_key, const std::string& library) {
  return "*RegSubKey: \"" + sub_key +
         "\"\n"
         "*DefaultStringDLL: StringRes\n"
         "*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: \"" +
         library +
         "\"\n  }\n}\n"
         "*Feature: PaperSize\n{\n  *Option: A4\n  {\n  }\n}\n";
}

// The size templates of the sample's string library.
inline std::map<UINT, std::u16string> SizeTemplates() {
  return {{50126, u"%1 (%2 x %3 mm)"}, {50127, u"%1 (%2 x %3 in)"}, {50128, u"%1.%2"}};
}

// Installs the driver `driver` (description file `file`, string library
// `library` with `strings`) and a printer of it, opened with every right.
inline HANDLE InstallFormsPrinter(const std::u16string& driver, const std::u16string& printer,
                                  const std::string& sub_key, const std::map<UINT, std::u16string>& strings,
                                  const std::string& file = "qvforms.dxd",
                                  const std::string& library = "qvforms_str.dll") {
  const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
  WriteWindowsFile(folder + plat::ToUtf16(file), FormsDescription(sub_key, library));
  plat::ResourceFile resources;
  for (const auto& [id, text] : strings) resources.SetString(id, text);
  EXPECT_TRUE(resources.WriteToWindowsPath(folder + plat::ToUtf16(library)));

  plat::spooler::DriverSpec spec;
  spec.name = driver;
  spec.config_file = u"qvui.dll";
  spec.dependent_files = {plat::ToUtf16(file)};
  EXPECT_TRUE(plat::spooler::InstallDriver(spec));
  plat::spooler::PrinterSpec p;
  p.name = printer;
  p.driver = driver;
  EXPECT_TRUE(plat::spooler::AddPrinter(p));
  std::u16string name = printer;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(name.data(), &h, &all));
  return h;
}

inline void SetMeasurement(int measurement, int country = 1) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.measurement = measurement;
  profile.country_code = country;
  plat::SetSystemProfile(profile);
}

}  // namespace qvtest
