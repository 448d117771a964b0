// libFuzzer target of the stored data the settings stores read back: cached
// layouts ("FeatureDataCache_..." values), package entry tables, private
// devmode sections inside a DEVMODE, and document-properties files.
//
// Input: byte 0 picks the kind (mod 4: cache, package, section, file); bit 0
// of byte 1 lays the rest over a sound example of that kind (exclusive or;
// a longer rest extends it, and with bit 1 set the example is also cut to
// the rest's length) instead of taking the rest as it is.  Every buffer is
// allocated at its exact size, so a read outside it is caught.  What must
// hold: a store built over any of them answers every read without touching
// memory outside its block, and a section carried over keeps its header.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/linked_layers.h"
#include "common/code_page_conversion.h"
#include "fuzz_util.h"
#include "common/string_codec.h"
#include "devmodel/description_image.h"
#include "devmodel/dxd_tree.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "settings/preservation_nondev.h"
#include "settings/preservation_stores.h"
#include "settings/private_devmode.h"

namespace {

// Stored settings data is fuzzed against one fake driver, printer and device description that are
// set up once and shared by all runs. Setup lets real stores write one sound example of each kind;
// a run then mutates one example, puts it where a store reads it (printer data, memory block,
// DEVMODE or file) and reads the values back. A failed setup step aborts, a broken rule traps, and
// input that a store refuses simply ends the run.
constexpr char16_t kPrinter[] = u"QV Fuzz Printer";
// Goes both into the description and into the FeatureDataCache_ID printer value, so the two agree;
// change it here only.
constexpr int kSourceHash = 0x5EED;

std::string Feature(const std::string& keyword, const std::string& kind, const std::string& lines) {
  return "*Feature: " + keyword + "\n{\n  *OEMDataType: " + kind + "\n" + lines + "}\n";
}

// Writes the same seven features once per kind, with differing data types, so that both the
// OEMDM_MUST and the OEMDM stores have values to lay out.
std::string DescriptionText() {
  std::string text;
  for (const char* kind : {"OEMDM_MUST", "OEMDM"}) {
    // Index 5 is the underscore in OEMDM_MUST and the terminating null in OEMDM, so the read stays
    // in bounds for both. The suffix keeps keywords apart: LetterM and LetterN.
    const std::string suffix = kind[5] == '_' ? "M" : "N";
    text += Feature("Letter" + suffix, kind,
                    "  *InputType: PickOne\n  *DataType: SHORT\n  *DMOrder: 2\n  *Option: A\n"
                    "  *Option: B\n  {\n    *Value: 7\n  }\n");
    text += Feature("Name" + suffix, kind, "  *DataType: STR(12)\n  *DMOrder: 1\n  *DefaultOption: nm\n");
    text += Feature("Bytes" + suffix, kind, "  *DataType: BYTE(6)\n  *DefaultOption: 010203040506\n");
    text += Feature("Ratio" + suffix, kind, "  *DataType: DOUBLE\n  *DefaultOption: 1.5\n");
    text += Feature("Code" + suffix, kind, "  *DataType: CHAR(3)\n  *DefaultOption: ab\n");
    text += Feature("Secret" + suffix, kind, "  *DataType: STR(8)\n  *Security: Encrypt\n  *DefaultOption: s\n");
    text += Feature("Count" + suffix, kind, "  *DefaultOption: 4\n");
  }
  return text;
}

// Filled by Build before the first input. The Fuzz functions read it but do not change its
// members, though they do overwrite the printer data and the file it refers to.
struct World {
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  HANDLE printer = nullptr;
  std::u16string file;                   // the document-properties file
  std::vector<BYTE> sound[4];            // an example of each kind
  std::vector<std::u16string> keywords;  // of the package example, scrambled
};

World& TheWorld() {
  // Allocated on first use and not deleted, so the description and printer handle stay valid for
  // the whole process.
  static World* world = new World;
  return *world;
}

bool SetPrinterBinary(const char16_t* name, const std::vector<BYTE>& bytes) {
  return plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", name, REG_BINARY, bytes);
}

// The order matters: the printer must exist before stores can be initialized on it, and the
// description must be built before the stores that take it.
void Build(World& w) {
  const std::string folder = plat::DriveRoot() + "/fuzz-driver";
  plat::MakeDirectories(folder);
  // One small file stands in for the driver, configuration, data and dependent file, because the
  // driver spec below names it for all four.
  FILE* f = std::fopen((folder + "/qvui.dll").c_str(), "wb");
  if (!f) std::abort();
  std::fputs("qvui", f);
  std::fclose(f);
  plat::spooler::DriverSpec driver;
  driver.name = u"QV Fuzz Driver";
  driver.driver_file = driver.config_file = driver.data_file = u"qvui.dll";
  driver.dependent_files = {u"qvui.dll"};
  plat::spooler::PrinterSpec printer;
  printer.name = kPrinter;
  printer.driver = driver.name;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = kPrinter;
  if (!plat::spooler::InstallDriver(driver, folder) || !plat::spooler::AddPrinter(printer) ||
      !OpenPrinterW(name.data(), &w.printer, &all)) {
    std::abort();
  }

  const std::u16string source = u"C:\\drv\\fuzz.dxdt";
  const std::string posix = plat::MapPath(source);
  // Cuts the mapped path at its last slash to get the parent folder, which must exist before the
  // file can be opened for writing.
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  f = std::fopen(posix.c_str(), "wb");
  if (!f) std::abort();
  const std::string text = DescriptionText();
  std::fwrite(text.data(), 1, text.size(), f);
  // Closing flushes the text to disk, which has to happen before the tree is built from the same
  // path.
  std::fclose(f);
  Qvpf::CDxdTree tree(source);
  w.description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
  w.description->SetSourceHash(kSourceHash);

  // The sound examples, from stores built over the description.
  Qvpf::CPreservation_Devmode devmode;
  Qvpf::CPreservation nondev;
  // The last argument is true here and false in the Fuzz functions. After these two calls both
  // FeatureDataCache_ values read below must be present, or setup aborts.
  if (!devmode.Initialize(w.description.get(), w.printer, "OEMDM_MUST", nullptr, nullptr, true) ||
      !nondev.Initialize(w.description.get(), w.printer, "OEMDM", nullptr, nullptr, true)) {
    std::abort();
  }
  auto cached = plat::spooler::GetPrinterData(kPrinter, u"PrinterDriverData", u"FeatureDataCache_Devmode");
  auto package = plat::spooler::GetPrinterData(kPrinter, u"PrinterDriverData", u"FeatureDataCache_NonDev");
  if (!cached || !package) std::abort();
  w.sound[0] = cached->data;
  w.sound[1] = package->data;
  // One scrambled name per value, in the store's own order, for FuzzPackage to pair with table
  // entries.
  for (const auto& [keyword, value] : nondev.Values()) {
    w.keywords.push_back(Qvpf::Utf8ToWide(Qvpf::ScrambleAndEncodeBase64(keyword)));
  }
  const DWORD id = kSourceHash;
  SetPrinterBinary(u"FeatureDataCache_ID",
                   std::vector<BYTE>(reinterpret_cast<const BYTE*>(&id), reinterpret_cast<const BYTE*>(&id) + 4));

  // A DEVMODE's driver data: 16 bytes of the core's (the section's offset at
  // 8), then a private section with every value at its default.
  const DWORD size = Qvpf::PrivateDevmodeSectionSize(devmode.GetDataSize());
  std::vector<BYTE> section(size, 0);
  Qvpf::WriteFreshPrivateDevmodeHeader(section.data(), size, 0x7B5);
  // The values start right after the 32-byte header. Values are set while the block lies inside
  // the section, and the section is copied into the example only after the loop.
  devmode.SetBlock(section.data() + 32, size - 32);
  for (const auto& [keyword, value] : devmode.Values()) {
    std::string option;
    value->GetKeyword(option);
    devmode.SetValue({}, keyword.c_str(), option.c_str());
  }
  w.sound[2].assign(16, 0);
  // Equals the length of the prefix just assigned, since the section is appended directly behind
  // it; the two numbers must change together.
  w.sound[2][8] = 16;
  w.sound[2].insert(w.sound[2].end(), section.begin(), section.end());

  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW returns a path ending in a backslash, so the file name is appended without one.
  w.file = std::u16string(temp) + u"ddmF.tmp";
  Qvpf::CPreservation_NonDev file_store;
  file_store.Initialize(w.description.get(), w.printer, "OEMDM", nullptr, nullptr, false);
  std::vector<BYTE> block(file_store.GetDataSize());
  file_store.SetBlock(block.data(), static_cast<DWORD>(block.size()));
  // Has to come before Save, which takes its target file from this property.
  file_store.SetProperty(Qvpf::kPropertyDocPropFileName, w.file);
  for (const auto& [keyword, value] : file_store.Values()) {
    std::string option;
    value->GetKeyword(option);
    file_store.SetValue({}, keyword.c_str(), option.c_str());
  }
  file_store.Save(w.printer, Qvpf::StoreMedium::DocPropFile);
  FILE* saved = std::fopen(plat::MapPath(w.file).c_str(), "rb");
  if (!saved) std::abort();
  // The int keeps a stored 0xFF byte distinct from EOF, so the copy does not stop early.
  for (int c; (c = std::fgetc(saved)) != EOF;) w.sound[3].push_back(static_cast<BYTE>(c));
  std::fclose(saved);
}

// Reads every value of the store from the block.
void ReadAll(Qvpf::CPreservation& store, std::span<BYTE> block) {
  for (const auto& [keyword, value] : store.Values()) {
    // A value may end exactly at the data size but not beyond it: in 12 bytes, offset 8 with size
    // 4 passes, while offset 9 traps.
    if (value->GetOffset() + value->GetSize() > store.GetDataSize()) __builtin_trap();
    const char* text = nullptr;
    (void)store.GetValue(block, keyword.c_str(), &text);
  }
}

void FuzzCache(World& w, const std::vector<BYTE>& table) {
  // A failed write is tolerated only for an empty table; any other failure means the setup is
  // broken.
  if (!SetPrinterBinary(u"FeatureDataCache_Devmode", table) && !table.empty()) std::abort();
  Qvpf::CPreservation_Devmode store;
  if (!store.Initialize(w.description.get(), w.printer, "OEMDM_MUST", nullptr, nullptr, false)) return;
  std::vector<BYTE> block(store.GetDataSize());
  // An empty block is turned away before SetBlock is called.
  if (block.empty() || !store.SetBlock(block.data(), static_cast<DWORD>(block.size()))) return;
  ReadAll(store, block);
}

void FuzzPackage(World& w, const std::vector<BYTE>& table) {
  Qvpf::CPreservation store;
  if (!store.Initialize(w.description.get(), w.printer, "OEMDM", nullptr, nullptr, false)) return;
  std::vector<Qvpf::FeatureDataCacheEntry> entries;
  DWORD data_size = 0;
  if (!Qvpf::ReadPackageEntryTable(table.data(), static_cast<DWORD>(table.size()), entries, &data_size)) return;
  std::vector<std::u16string> keywords = w.keywords;
  // Makes one name per entry: surplus names are dropped, missing ones repeat the first. With 7
  // names and 9 entries, the last two are duplicates.
  keywords.resize(entries.size(), keywords.empty() ? u"" : keywords.front());
  if (!store.CreatePackageValues(w.description.get(), keywords, table.data(), static_cast<DWORD>(table.size()))) {
    return;
  }
  std::vector<BYTE> block(store.GetPackageDataSize());
  // Package values have their own layout and size, so they are checked against GetPackageDataSize
  // rather than through ReadAll.
  for (const auto& [keyword, value] : store.PackageValues()) {
    if (value->GetOffset() + value->GetSize() > store.GetPackageDataSize()) __builtin_trap();
    const char* text = nullptr;
    (void)value->GetOption(block, &text);
  }
}

void FuzzSection(World& w, std::vector<BYTE> extra) {
  // dmDriverExtra is a 16-bit WORD; without the cut, 0x10000 bytes would be recorded as 0.
  if (extra.size() > 0xFFFF) extra.resize(0xFFFF);
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + extra.size());
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = static_cast<WORD>(extra.size());
  if (!extra.empty()) std::memcpy(devmode.data() + sizeof(DEVMODEW), extra.data(), extra.size());
  Qvpf::CPreservation_Devmode store;
  if (!store.Initialize(w.description.get(), w.printer, "OEMDM_MUST", nullptr, nullptr, false)) return;
  // The same bytes are searched as each core's driver data; a null result means no section was
  // found for that kind.
  for (int kind : {Qvpf::kCoreKindUnidrv, Qvpf::kCoreKindPostScript}) {
    BYTE* section = Qvpf::FindPrivateDevmodeSection(dm, kind);
    if (!section) continue;
    DWORD size = 0;
    // Copied bytewise because the section can start at an unaligned address.
    std::memcpy(&size, section, 4);
    // The size the section claims must fit in the DEVMODE: with 48 extra bytes and a section at
    // 16, a size of 32 passes and 33 traps.
    if (section + size > devmode.data() + devmode.size()) __builtin_trap();
    std::span<BYTE> block = Qvpf::FeatureBlockOfSection(section);
    // Value offsets run up to the store's data size, so a shorter block is not read.
    if (block.size() >= store.GetDataSize()) ReadAll(store, block);
    // Carried into a fresh section of the current size.
    const DWORD out_size = Qvpf::PrivateDevmodeSectionSize(store.GetDataSize());
    std::vector<BYTE> out(out_size, 0);
    // The header is written before the carry-over, so the check afterwards shows whether copying
    // old data disturbed it.
    Qvpf::WriteFreshPrivateDevmodeHeader(out.data(), out_size, 0x7B5);
    Qvpf::CarryOverPrivateDevmode(section, size, out.data(), out_size);
    if (!Qvpf::IsCurrentPrivateDevmode(out.data(), out_size, out_size)) __builtin_trap();
  }
}

void FuzzFile(World& w, const std::vector<BYTE>& file) {
  // Opening for writing truncates the file, so nothing of a longer earlier input remains.
  FILE* f = std::fopen(plat::MapPath(w.file).c_str(), "wb");
  if (!f) std::abort();
  if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  Qvpf::CPreservation_NonDev store;
  if (!store.Initialize(w.description.get(), w.printer, "OEMDM", nullptr, nullptr, false)) return;
  std::vector<BYTE> block(store.GetDataSize());
  store.SetBlock(block.data(), static_cast<DWORD>(block.size()));
  store.SetProperty(Qvpf::kPropertyDocPropFileName, w.file);
  // The result is not looked at: the block must stay readable even when the file is refused.
  store.Load(w.printer, Qvpf::StoreMedium::DocPropFile, Qvpf::SettingsKind::DocumentPropertiesFile);
  ReadAll(store, block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Must precede Build, which already uses the platform and spooler layers.
  qvfuzz::InstallLinkedLayers();
  Build(TheWorld());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both control bytes are needed; the data after them may be empty.
  if (size < 2) return 0;
  World& w = TheWorld();
  // Indexes the examples and picks the case below, so both must keep the same order. A first byte
  // of 6 gives 2, the section.
  const int kind = data[0] % 4;
  const std::vector<BYTE> bytes = qvfuzz::LayOverSound(w.sound[kind], data[1], data + 2, size - 2);
  switch (kind) {
    case 0:
      FuzzCache(w, bytes);
      break;
    case 1:
      FuzzPackage(w, bytes);
      break;
    case 2:
      FuzzSection(w, bytes);
      break;
    default:
      FuzzFile(w, bytes);
  }
  return 0;
}
