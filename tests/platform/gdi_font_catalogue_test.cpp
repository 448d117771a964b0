// The font catalogue of the tests: families with faces of their own, and the
// PPD fonts of a PostScript printer's information context.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/spooler.h"

namespace {

// Checks which fonts an enumeration reports, for the screen and for a PostScript printer. Each
// test sets the font families, opens a context and enumerates with a callback that appends names
// and types to this struct through the LPARAM. The printer test first writes a PPD file that its
// driver names.
struct Faces {
  std::vector<std::u16string> full_names;
  std::vector<DWORD> types;
};

// The cast works because ENUMLOGFONTW begins with a LOGFONTW. Returning nonzero keeps the
// enumeration going.
int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* faces = reinterpret_cast<Faces*>(data);
  faces->full_names.push_back(reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName);
  faces->types.push_back(type);
  return 1;
}

TEST(GdiFontCatalogue, AFamilyListsTheFacesATestGives) {
  plat::gdi::SetFontFamilies(
      {{u"Meiryo", false, FF_SWISS, TRUETYPE_FONTTYPE, {u"Meiryo", u"Meiryo UI Bold"}}, {u"Arial"}});
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  Faces meiryo, arial;
  EnumFontFamiliesW(screen, u"Meiryo", CollectFace, reinterpret_cast<LPARAM>(&meiryo));
  EnumFontFamiliesW(screen, u"Arial", CollectFace, reinterpret_cast<LPARAM>(&arial));
  EXPECT_EQ(meiryo.full_names, (std::vector<std::u16string>{u"Meiryo", u"Meiryo UI Bold"}));
  // Arial was given no faces of its own and gets four by default.
  EXPECT_EQ(arial.full_names.size(), 4u);
  DeleteDC(screen);
}

TEST(GdiFontCatalogue, APostScriptPrinterListsItsPpdFonts) {
  namespace spl = plat::spooler;
  const std::u16string folder = spl::DriverFolder() + u"\\";
  std::filesystem::create_directories(plat::MapPath(folder));
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // driver is installed. The *FontNot line shares the prefix but is another keyword and must not
  // be listed.
  std::ofstream(plat::MapPath(folder + u"fonts.ppd"), std::ios::binary)
      << ("*PPD-Adobe: \"4.3\"\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
          "*FontNot: x\n*Font Helvetica-Bold: Standard \"(001.007S)\" Standard ROM\n");
  spl::DriverSpec driver;
  driver.name = u"QV PS Fonts";
  driver.driver_file = u"pscript5.dll";
  driver.data_file = u"fonts.ppd";
  ASSERT_TRUE(spl::InstallDriver(driver));
  spl::PrinterSpec printer;
  printer.name = u"QV PS";
  printer.driver = driver.name;
  ASSERT_TRUE(spl::AddPrinter(printer));
  plat::gdi::SetFontFamilies({{u"Arial"}});
  HDC ic = CreateICW(nullptr, u"QV PS", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  Faces all;
  // A null family asks for all families, not the faces of one.
  EnumFontFamiliesW(ic, nullptr, CollectFace, reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(all.full_names, (std::vector<std::u16string>{u"Arial", u"Courier", u"Helvetica-Bold"}));
  EXPECT_EQ(all.types, (std::vector<DWORD>{TRUETYPE_FONTTYPE, DEVICE_FONTTYPE, DEVICE_FONTTYPE}));
  // Fonts a test sets win over the PPD's.
  plat::gdi::SetPrinterDeviceFonts(u"QV PS", {u"Symbol"});
  Faces set;
  EnumFontFamiliesW(ic, nullptr, CollectFace, reinterpret_cast<LPARAM>(&set));
  // Symbol replaces both PPD fonts, Arial stays, and the context opened earlier sees the change.
  EXPECT_EQ(set.full_names, (std::vector<std::u16string>{u"Arial", u"Symbol"}));
  DeleteDC(ic);
}

}  // namespace
