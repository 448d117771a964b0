// What the shared library exports: exactly the API's functions and the two
// option classes, every one of them found by a program that loads it.
#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "snmpd_agent.h"

#ifndef QV_PRNMGR_LIBRARY
#error "QV_PRNMGR_LIBRARY (the shared library) must be defined"
#endif
#ifndef QV_DLOPEN_PROBE
#error "QV_DLOPEN_PROBE (the loading helper) must be defined"
#endif

namespace {

// Both spellings are kept because the checks below need different ones. The linker's spelling is
// compared with kFunctions and handed to the loading helper, while the demangled one is compared
// with the option classes and kMembers.
struct Symbol {
  std::string name;       // as the linker sees it
  std::string demangled;  // the C++ name, or the name itself
};

// A name that is no C++ mangling, such as "KTDInit", gives a nonzero status and comes back
// unchanged, so C functions and class members can share one set of names. With a null output
// buffer __cxa_demangle allocates the text itself, which makes the caller its owner; freeing the
// null pointer of a failed call does nothing.
std::string Demangle(const std::string& name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && text != nullptr ? text : name;
  std::free(text);
  return out;
}

// The defined global symbols of the library's dynamic symbol table.
std::vector<Symbol> ExportedSymbols(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. The section and symbol pointers below point into this buffer, so it must stay
  // alive and unchanged until the names are copied out. A path that cannot be opened gives an
  // empty buffer and ends in the error below.
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Symbol> out;
  // The size test has to come first, since the other two read header bytes. A 32-bit file is
  // turned away because its headers and symbols have another layout than the Elf64 structures used
  // from here on.
  if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
      file[EI_CLASS] != ELFCLASS64) {
    *error = "not a 64-bit ELF file: " + path;
    return out;
  }
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
  // The distance between two section headers is the one the file states in e_shentsize, not the
  // size of the structure.
  auto section = [&](std::size_t i) {
    return reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff + i * header->e_shentsize);
  };
  for (std::size_t i = 0; i < header->e_shnum; ++i) {
    const Elf64_Shdr* s = section(i);
    if (s->sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section with its strings, and st_name is an
    // offset into those strings.
    const Elf64_Shdr* strings = section(s->sh_link);
    const char* names = file.data() + strings->sh_offset;
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + s->sh_offset);
    for (std::size_t k = 0; k < s->sh_size / sizeof(Elf64_Sym); ++k) {
      const Elf64_Sym& sym = symbols[k];
      int binding = ELF64_ST_BIND(sym.st_info);
      // Undefined entries are what the library imports from others, and the reserved first entry
      // of the table is undefined too. Weak symbols have to count as exports: compilers emit
      // inline members, and often vtables and typeinfo, as weak, and a program can link against
      // them just the same.
      if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
      std::string name = names + sym.st_name;
      if (name.empty()) continue;
      out.push_back({name, Demangle(name)});
    }
  }
  if (out.empty()) *error = "no dynamic symbols in " + path;
  return out;
}

// The exported C functions, by their plain names. The test uses the list in both directions, so a
// function added to the API must be added here, or it is reported as exported but not part of the
// API; a name left here after its function is gone is reported as not exported.
const char* const kFunctions[] = {
    "KTDInit",
    "KTDUnInit",
    "KTDCommandString",
    "KTDCommandInteger",
    "KTDTransportAvailable",
    "KTDFindDeviceSNMP",
    "KTDFindDeviceSNMPEx",
    "KTDFindAddFilter",
    "KTDFindClearFilter",
    "KTDFindResetPosition",
    "KTDGetDeviceNext",
    "KTDInitDevice",
    "KTDInitDeviceEx",
    "KTDIsSupportedOID",
    "KTDRefreshOptions",
    "KTDGetOptionValueBoolean",
    "KTDGetOptionValueInteger",
    "KTDGetOptionValueUInteger",
    "KTDGetOptionValueString",
    "KTDGetNumberOfStorageInfo",
    "KTDGetNumberOfDeviceInfo",
    "KTDGetNumberOfInputTrayInfo",
    "KTDGetNumberOfInputTrayInfoEx",
    "KTDGetNumberOfOutputTrayInfo",
    "KTDGetNumberOfTonerInfo",
    "KTDGetNumberOfAlertInfo",
    "KTDGetStorageInfo",
    "KTDGetDeviceInfo",
    "KTDGetInputTrayInfo",
    "KTDGetInputTrayInfoEx",
    "KTDGetOutputTrayInfo",
    "KTDGetTonerInfo",
    "KTDGetAlertInfo",
    "KTDGetPrinterInfo",
    "KTDGetNumberOfJobInfo",
    "KTDGetJobInfo",
    "KTDCancelJob",
    "KTDGetCharSet",
};

// The members of the option classes (demangled).
const char* const kMembers[] = {
    "CKTDDevCommOption::CKTDDevCommOption()",
    "CKTDDevCommOption::CKTDDevCommOption(CKTDDevCommOption const&)",
    "CKTDDevCommOption::operator=(CKTDDevCommOption const&)",
    "CKTDDevCommOption::~CKTDDevCommOption()",
    "CKTDDevCommOption::destroy()",
    "CKTDDevCommOption::SetCommunityStr(char const*)",
    "CKTDDevCommOption::refresh_options()",
    "CKTDDevCommOption::Init(int, char const*, IKTDPluginUSM*, unsigned int, unsigned int, unsigned int)",
    "CKTDDevCommOption::get_option(char const*, char const**, int) const",
    "CKTDDevCommOption::get_option(char const*, unsigned int*, int) const",
    "CKTDDevCommOption::get_option(char const*, int*, int) const",
    "CKTDDevCommOption::get_option(char const*, bool*, int) const",
    "CKTDDevCommOption::initialize_data()",
    "CKTDDevCommOption::has_device_index(int, int*) const",
    "CKTDDevCommOption::parse_version_value()",
    "CKTDDevCommOption::MediaDimensionToMediumSize(int, int, int, int*, int*) const",
    "CKTDDevCommOption::ConvertMediumLevel(int, int, int, int*, int*) const",
    "CKTDDevCommOption::refresh_system_attributes()",
    "CKTDDevCommOption::refresh_hrdevice_table()",
    "CKTDDevCommOption::refresh_input_tray_table()",
    "CKTDDevCommOption::refresh_output_tray_table()",
    "CKTDDevCommOption::refresh_memory_size()",
    "CKTDDevCommOption::refresh_prt_media_table()",
    "CKTDDevCommOption::refresh_netware_attributes()",
    "CKTDDevCommOption::refresh_fax_attributes()",
    "CKTDDevCommOption::refresh_kbt_hrdev_detail_setting()",
    "CKTDDevCommOption::refresh_fin_device_status()",
    "CKTDDevCommOption::refresh_finisher_booklet_info()",
    "CKTDDevCommOption::refresh_qvPropHrDevice_table()",
    "CKTDDevCommOption::refresh_kbt_svc_mon_service_detail_setting()",
    "vtable for CKTDDevCommOption",
    "typeinfo for CKTDDevCommOption",
    "typeinfo name for CKTDDevCommOption",
    "CKTDTavixKHNOption::CKTDTavixKHNOption()",
    "CKTDTavixKHNOption::CKTDTavixKHNOption(CKTDTavixKHNOption const&)",
    "CKTDTavixKHNOption::operator=(CKTDTavixKHNOption const&)",
    "CKTDTavixKHNOption::~CKTDTavixKHNOption()",
    "CKTDTavixKHNOption::Init(int, char const*, IKTDPluginUSM*, unsigned int, unsigned int, unsigned int)",
    "CKTDTavixKHNOption::is_supported_OID(char const*)",
    "CKTDTavixKHNOption::is_supported_device()",
    "CKTDTavixKHNOption::get_option(char const*, char const**, int) const",
    "CKTDTavixKHNOption::get_option(char const*, int*, int) const",
    "CKTDTavixKHNOption::get_option(char const*, bool*, int) const",
    "vtable for CKTDTavixKHNOption",
    "typeinfo for CKTDTavixKHNOption",
    "typeinfo name for CKTDTavixKHNOption",
};

// Accepts whatever belongs to the two classes, whether or not kMembers lists it, so a new member
// passes here and kMembers proves presence alone. The "::" after the name keeps out a class whose
// name merely begins the same way. Vtables and typeinfo carry their words in front of the class
// name and are therefore compared whole.
bool OfTheOptionClasses(const std::string& demangled) {
  for (const char* c : {"CKTDDevCommOption", "CKTDTavixKHNOption"}) {
    std::string name = c;
    if (demangled.rfind(name + "::", 0) == 0 || demangled == "vtable for " + name ||
        demangled == "typeinfo for " + name || demangled == "typeinfo name for " + name)
      return true;
  }
  return false;
}

TEST(KtdExports, TheLibraryExportsExactlyTheApi) {
  std::string error;
  std::vector<Symbol> symbols = ExportedSymbols(QV_PRNMGR_LIBRARY, &error);
  ASSERT_FALSE(symbols.empty()) << error;
  std::set<std::string> functions(std::begin(kFunctions), std::end(kFunctions));
  // A set, because several symbols can share one demangled text: the complete-object and
  // base-object variants of a constructor, for example, both read
  // "CKTDDevCommOption::CKTDDevCommOption()".
  std::set<std::string> exported;
  for (const Symbol& s : symbols) {
    exported.insert(s.demangled);
    EXPECT_TRUE(functions.count(s.name) != 0 || OfTheOptionClasses(s.demangled))
        << "exported but not part of the API: " << s.demangled;
  }
  // The opposite direction to the loop above: there nothing foreign may be exported, here nothing
  // expected may be absent. The plain function names can be looked up among demangled ones because
  // Demangle() leaves them as they are.
  for (const char* f : kFunctions) EXPECT_TRUE(exported.count(f) != 0) << "not exported: " << f;
  for (const char* m : kMembers) EXPECT_TRUE(exported.count(m) != 0) << "not exported: " << m;

  // A program that loads the library finds every one of them.
  std::vector<std::string> arguments = {QV_PRNMGR_LIBRARY};
  // The linker's spelling is passed on, since a dynamic lookup goes by the mangled name and would
  // not find the demangled one.
  for (const Symbol& s : symbols) arguments.push_back(s.name);
  int status = -1;
  std::string out = prnmgr_test::RunCommand(QV_DLOPEN_PROBE, arguments, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("missing"), std::string::npos) << out;
}

}  // namespace
