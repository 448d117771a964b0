// qvhost --version: the commit the host was built from, the source hash of
// the sample printer's description (as its loader computes it) and the
// versions of the libraries the host runs on.
#include <cstdio>
// jpeglib.h needs <cstdio> first.
#include <cups/cups.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "devmodel/dxd_loader.h"
#include "platform/late_library.h"
#include "platform/spooler.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"


namespace qvhost {
namespace {

#define QV_TEXT_OF(x) #x
#define QV_TEXT(x) QV_TEXT_OF(x)

// The description's source hash, or why there is none.
std::string DescriptionHash() {
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return "(the sample printer does not set up)";
  std::string text = "(the description does not load)";
  try {
    auto* singleton = Qvpf::CDXDSingleton::GetInstance();
    const auto record = singleton->GetLoadRecord(singleton->GetDescription(printer));
    if (record) {
      char hash[16];
      std::snprintf(hash, sizeof hash, "0x%08X", static_cast<unsigned>(record->source_hash));
      text = hash;
    }
  } catch (const std::invalid_argument&) {
  }
  ClosePrinter(printer);
  return text;
}

// Net-SNMP's and libxml2's versions as the libraries report them.  The host
// loads the two by their file names here rather than linking them: only the
// version line and the printer-management library (which loads Net-SNMP
// itself) use them, and linking them (with OpenSSL's and ICU's libraries
// they bring) costs every command's start some milliseconds.
std::string NetSnmpVersion() {
  plat::LateLibrary library(QV_NETSNMP_LIBRARY);
  const char* (*get_version)() = nullptr;
  library.Bind(get_version, "netsnmp_get_version");
  return get_version ? get_version() : "(not loaded)";
}

int LibXml2Version() {
  plat::LateLibrary library(QV_LIBXML2_LIBRARY);
  const char* const* parser_version = nullptr;
  library.Bind(parser_version, "xmlParserVersion");
  return parser_version ? std::atoi(*parser_version) : 0;  // "20914" for 2.9.14
}

}  // namespace

int PrintVersion() {
  std::printf("qvhost, commit %s\n", BuiltCommit());
  std::printf("sample description source hash %s\n", DescriptionHash().c_str());
  std::printf("libraries:\n");
  std::printf("  Net-SNMP       %s\n", NetSnmpVersion().c_str());
  const int xml = LibXml2Version();
  std::printf("  libxml2        %d.%d.%d\n", xml / 10000, xml / 100 % 100, xml % 100);
  std::printf("  libpng         %s\n", png_get_libpng_ver(nullptr));
  std::printf("  FreeType       %d.%d.%d\n", FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH);
  std::printf("  libjpeg-turbo  %s\n", QV_TEXT(LIBJPEG_TURBO_VERSION));
  std::printf("  libcups        %d.%d.%d\n", CUPS_VERSION_MAJOR, CUPS_VERSION_MINOR, CUPS_VERSION_PATCH);
  std::printf("  nlohmann-json  %d.%d.%d\n", NLOHMANN_JSON_VERSION_MAJOR, NLOHMANN_JSON_VERSION_MINOR,
              NLOHMANN_JSON_VERSION_PATCH);
  return 0;
}

}  // namespace qvhost
