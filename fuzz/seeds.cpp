// The seed writer of the fuzz targets: fuzz_seeds <out folder> <source folder>
// writes <out>/<target name>/<seed> for every target, from the sample
// printer's files (samples/qv-sample) and the tests' fixtures, through the
// system's own writers where a seed is a binary the system makes (compiled
// images, cache files, devmodes).  fuzz/run.sh runs it before the targets.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/description_test_util.h"
#include "devmodel/description_image.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/dxd_tree.h"
#include "devmodel/feature_data_cache.h"
#include "platform/printcore.h"
#include "platform/registry.h"
#include "fuzz_util.h"

namespace qvfuzz {

namespace fs = std::filesystem;

namespace {

// Both folders are set by main before a writer runs: seeds go below g_out, and ReadSource resolves
// its names against g_source.
fs::path g_out;
fs::path g_source;
int g_written = 0;

// Reads the whole file in binary mode, so line ends and NUL bytes arrive unchanged. A file that
// cannot be opened throws, and since no writer catches it, the run ends in main's handler with
// exit code 1.
std::string ReadSource(const std::string& relative) {
  std::ifstream in(g_source / relative, std::ios::binary);
  if (!in) throw std::runtime_error("missing " + relative);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The target name becomes the folder, so it must be the name the fuzz target's corpus is looked up
// by. Names must differ within a target: opening the stream truncates, so a second seed of the
// same name replaces the first.
void WriteSeed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_out / target);
  // Streaming a std::string writes its full size, so seeds with embedded NUL bytes come out whole.
  std::ofstream(g_out / target / name, std::ios::binary) << bytes;
  ++g_written;
}

// Joins the parts of a multi-part input with kPartSeparator between neighbours and none at the
// ends. Empty parts still count: "a", "" and "b" give a, two separators, b, so later parts keep
// their position. Nothing is escaped, so a part holding the separator would read back as two.
std::string JoinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += kPartSeparator;
    out += parts[i];
  }
  return out;
}

// Rebuilds the main description with a single include left in, because a seed carries the text of
// just one included file. It copies the text between the matches and decides at each match whether
// to write the renamed directive or nothing. If the name matches no directive, the result has no
// include at all.
std::string SampleMainWithInclude(const std::string& include) {
  // The name ends at the first white space, so the line break after a directive is not part of the
  // match and stays in the output, where a dropped include leaves an empty line. The regex is
  // static because the iterators keep a pointer to it.
  static const std::regex kInclude(R"(#INCLUDE (\S+))");
  // The match iterators point into this string, so it has to stay alive and unchanged until the
  // loop is done.
  const std::string main = ReadSource("samples/qv-sample/qvsample.dxd");
  std::string out;
  auto begin = std::sregex_iterator(main.begin(), main.end(), kInclude);
  // End of the last match, that is, the start of the text not yet copied. With a match at position
  // 100 of length 30, the text from 0 to 99 is copied and the next copy starts at 130.
  std::size_t at = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    out += main.substr(at, static_cast<std::size_t>(it->position()) - at);
    // The one include the seed carries becomes "inc.dxdi"; the others go.
    if ((*it)[1] == include) out += "#INCLUDE inc.dxdi";
    // Moves past the directive whether it was kept or dropped; otherwise its original text would
    // be copied along with the next piece.
    at = static_cast<std::size_t>(it->position() + it->length());
  }
  // The tail after the last match, or the whole file when nothing matched.
  return out + main.substr(at);
}

// The names have to equal the words after #INCLUDE in qvsample.dxd, since SampleMainWithInclude
// compares them exactly, and they must exist in the sample folder, since ReadSource throws
// otherwise. Each name gives one description_text seed and two device_model seeds.
const std::vector<std::string>& SampleIncludes() {
  static const std::vector<std::string> kIncludes = {"qvsample_paper.dxdi",   "qvsample_finishing.dxdi",
                                                     "qvsample_quality.dxdi", "qvsample_job.dxdi",
                                                     "qvsample_device.dxdi",  "qvsample_jobheader.dxdi"};
  return kIncludes;
}

// Small descriptions of the kinds the tests use: blocks, merges, macros,
// quotes, comments, parentheses.
const std::vector<std::string>& SmallDescriptions() {
  // The order fixes the seed names small-1 to small-5. The second and fourth texts repeat a block
  // name at the same level, the third mixes a macro with quoting, a list and both comment forms,
  // and the fourth includes inc.dxdi, which the callers supply as "*Included: yes".
  static const std::vector<std::string> kTexts = {
      "*RegSubKey: \"QV\\Model Test\"\n*Feature: Duplex\n{\n  *Option: None\n}\n",
      "*A: 1\n{\n*C: 3\n}\n*B: 2\n*A: 4\n*Feature: F\n{\n*Option: X\n}\n*Feature: F\n{\n*Option: Y\n}\n",
      "#DEFINE STR RESDLL.StringRes\n*Name: STR.12\n*K: \"a %\" b %% c\n  d\"\n*L: LIST( A , B )\n*% note\n// note\n",
      "*Tab: T\n{\n*CheckBox: C\n{\n*Feature: Duplex\n}\n}\n*Tab: T\n{\n}\n*INCLUDE: inc.dxdi\n",
      "*Feature: PaperSize\n{\n*DataType: DWORD(2)\n*OEMDataType: OEMDM_MUST\n*DMOrder: 1\n*DefaultOption: A4\n"
      "*Option: A4\n{\n*Value: 9\n}\n*Option: A3\n{\n*Value: 8\n}\n}\n",
  };
  return kTexts;
}

// The sample folder copied to the drive (each writer starts on an empty one).
std::string SampleDescriptionFolder() {
  // The trailing backslash is needed: callers and the loop below append bare file names to it.
  const std::string folder = "C:\\sample\\";
  // The directory order is unspecified, which does no harm here because the files are only
  // written, not listed.
  for (const auto& entry : fs::directory_iterator(g_source / "samples/qv-sample")) {
    qvtest::WriteWindowsFile(plat::ToUtf16(folder + entry.path().filename().string()),
                             ReadSource("samples/qv-sample/" + entry.path().filename().string()));
  }
  return folder;
}

// The sample driver's files, the main description first.
std::vector<FuzzPrinter::File> SampleDriverFiles() {
  // The main description is placed by hand because the directory iteration promises no order; the
  // loop then skips it so that it is not listed twice.
  std::vector<FuzzPrinter::File> files = {{u"qvsample.dxd", ReadSource("samples/qv-sample/qvsample.dxd")}};
  for (const auto& entry : fs::directory_iterator(g_source / "samples/qv-sample")) {
    const std::string name = entry.path().filename().string();
    if (name != "qvsample.dxd" && name != "README.md")
      files.push_back({plat::ToUtf16(name), ReadSource("samples/qv-sample/" + name)});
  }
  return files;
}

// Builds one tree from the files and returns the bytes of its compiled image. The list must not be
// empty: the first entry is the main description and the others are added to it in the order
// given. The files have to be on the drive before the call.
std::string CompiledImage(const std::vector<std::u16string>& files) {
  Qvpf::CDxdTree tree(files.front());
  for (std::size_t i = 1; i < files.size(); ++i) tree.AddDescriptionFile(files[i]);
  return qvtest::ImageBytes(*Qvpf::BuildDescriptionImage(tree));
}

// Puts a small description on the drive and compiles it. The paths are the same on each call, so a
// call replaces the previous text. inc.dxdi is written even for texts that do not include it, with
// the content the text seeds carry as their second part.
std::string CompiledText(const std::string& text) {
  qvtest::WriteWindowsFile(u"C:\\small\\d.dxd", text);
  qvtest::WriteWindowsFile(u"C:\\small\\inc.dxdi", "*Included: yes\n");
  return CompiledImage({u"C:\\small\\d.dxd"});
}

// Compiles the sample with its real includes, which resolve because the whole folder is copied
// first, unlike the text seeds, which carry one include each. Layout and rules follow the main
// description as added files.
std::string CompiledSample() {
  const std::u16string folder = plat::ToUtf16(SampleDescriptionFolder());
  return CompiledImage({folder + u"qvsample.dxd", folder + u"qvsample_layout.dxdt", folder + u"qvsample_rules.dxds"});
}

// Writes the same descriptions in two forms: as joined source parts for description_text and as
// compiled bytes for description_image. The part order is main, include, layout, rules.
void DescriptionSeeds() {
  const std::string layout = ReadSource("samples/qv-sample/qvsample_layout.dxdt");
  const std::string rules = ReadSource("samples/qv-sample/qvsample_rules.dxds");
  for (const std::string& include : SampleIncludes()) {
    WriteSeed("description_text", "sample-" + include,
              JoinParts({SampleMainWithInclude(include), ReadSource("samples/qv-sample/" + include), layout, rules}));
  }
  // Counted up once per text, in the first WriteSeed, and reused in the second, so small-3 in both
  // folders comes from the same description.
  int n = 0;
  for (const std::string& text : SmallDescriptions()) {
    WriteSeed("description_text", "small-" + std::to_string(++n), JoinParts({text, "*Included: yes\n"}));
    WriteSeed("description_image", "small-" + std::to_string(n), CompiledText(text));
  }
  WriteSeed("description_image", "sample", CompiledSample());
  // The cache file as the loader writes it for the sample printer.
  FuzzPrinter printer(SampleDriverFiles());
  // Asking for the description makes the loader load the sample, and the load record then tells
  // whether a cache file was written and where. Without one there is nothing to read, so the run
  // is stopped rather than left one seed short.
  Qvpf::CDXDSingleton* loader = Qvpf::CDXDSingleton::GetInstance();
  const auto record = loader->GetLoadRecord(loader->GetDescription(printer.get()));
  if (!record || !record->cache_written) throw std::runtime_error("the sample's cache was not written");
  WriteSeed("description_image", "sample-cache", qvtest::ReadWindowsFile(record->cache_path));
}

// Inputs here have five parts: main, include, layout, rules and the core driver's data, which is a
// PPD or a JSON table. Each include is paired with both kinds.
void DeviceModelSeeds() {
  const std::string layout = ReadSource("samples/qv-sample/qvsample_layout.dxdt");
  const std::string rules = ReadSource("samples/qv-sample/qvsample_rules.dxds");
  const std::string ppd = ReadSource("samples/qv-sample/qvsample.ppd");
  const std::string table = ReadSource("samples/qv-sample/qvsample_unidrv.json");
  for (const std::string& include : SampleIncludes()) {
    const std::string main = SampleMainWithInclude(include);
    const std::string included = ReadSource("samples/qv-sample/" + include);
    WriteSeed("device_model", "sample-ppd-" + include, JoinParts({main, included, layout, rules, ppd}));
    // The empty third part stands in for the layout, so that the rules stay fourth and the table
    // fifth.
    WriteSeed("device_model", "sample-unidrv-" + include, JoinParts({main, included, "", rules, table}));
  }
  int n = 0;
  for (const std::string& text : SmallDescriptions()) {
    // The small texts have no layout or rules; two empty parts hold those places so that the PPD
    // is still read as the fifth.
    WriteSeed("device_model", "small-" + std::to_string(++n),
              JoinParts({text, "*Included: yes\n", "", "", ReadSource("tests/platform/data/printcore_test.ppd")}));
  }
}

// A cache block as the stores write it: the header, then the entries.
std::string CacheBlock(const std::vector<Qvpf::FeatureDataCacheItem>& items) {
  // The header values are fixed and do not depend on the number of entries. The entries follow
  // directly, as raw structure bytes in list order, so any layout step on them must be done before
  // this is called.
  const Qvpf::FeatureDataCacheHeader header{0, 1, 8, 0};
  std::string block(reinterpret_cast<const char*>(&header), sizeof(header));
  for (const auto& item : items) block.append(reinterpret_cast<const char*>(&item.entry), sizeof(item.entry));
  return block;
}

// Builds a devmode input of five parts: the core driver's devmode, the plug-in's private section,
// the cache block of the devmode features, that of the printer-data features, and the settings
// text. Both blocks are derived from the compiled sample description, so they agree with each
// other and with the section's size.
void DevmodeSeeds() {
  const std::u16string folder = plat::ToUtf16(SampleDescriptionFolder());
  Qvpf::CDxdTree tree(folder + u"qvsample.dxd");
  Qvpf::CDeviceDescription_PlugIn_bin description(Qvpf::BuildDescriptionImage(tree));
  // The devmode store's layout, and the printer-data store's entries.
  std::vector<Qvpf::FeatureDataCacheItem> devmode_items, printer_items;
  // Filled by the layout call and used below to size the private section, so the section has room
  // for the data the layout describes.
  DWORD data_size = 0;
  if (!Qvpf::BuildDevmodeFeatureLayout(&description, "*GPDKeywordMap:", devmode_items, &data_size))
    throw std::runtime_error("the sample has no devmode layout");
  std::string settings;
  Qvpf::CDXDAccess access(&description);
  std::vector<Qvpf::NodeHandle> features;
  access.GetChildNodes(nullptr, "*Feature:", features);
  for (const Qvpf::NodeHandle& feature : features) {
    // Declared inside the loop so that a feature without one of these values cannot inherit it
    // from the feature before.
    std::string data_type, keyword, option;
    access.GetValueString(&feature, keyword);
    // Only features marked PRINTERDATA belong to the printer-data store; the devmode features were
    // already collected by the layout call above.
    if (access.GetChildValueString(&feature, "*OEMDataType:", 0, data_type) && data_type == "PRINTERDATA") {
      Qvpf::FeatureDataCacheItem item;
      if (Qvpf::MakeFeatureDataCacheEntry(&description, feature, item.entry)) printer_items.push_back(item);
      // Adds a line such as Name=Option for a feature that has a default. This does not depend on
      // whether a cache entry could be made for it.
      if (access.GetChildValueString(&feature, "*DefaultOption:", 0, option)) settings += keyword + "=" + option + "\n";
    }
  }
  // Must run after the loop, when the list is complete, and before CacheBlock copies the entries'
  // bytes.
  Qvpf::LayoutFeatureDataCacheEntries(printer_items, false, nullptr);

  std::string error;
  IPrintCoreHelperUni* core =
      plat::CreateUniCoreHelperFromJson(ReadSource("samples/qv-sample/qvsample_unidrv.json"), &error);
  if (!core) throw std::runtime_error("the sample's table: " + error);
  // The devmode is held in a vector of its own, so the helper can be released right after.
  const std::vector<BYTE> devmode = plat::CoreHelperControlOf(core)->MakeDevmode(16);
  core->Release();
  // A zeroed section of 32 header bytes and the feature data, with its total size in the first
  // four bytes. For a data size of 100, the section is 132 bytes and starts with the value 132.
  std::string section(32 + data_size, '\0');
  const auto section_size = static_cast<DWORD>(section.size());
  std::memcpy(section.data(), &section_size, 4);
  const std::string devmode_bytes(devmode.begin(), devmode.end());
  WriteSeed("devmode", "sample",
            JoinParts({devmode_bytes, section, CacheBlock(devmode_items), CacheBlock(printer_items), settings}));
  // Just the public DEVMODEW structure, cut off before any driver data and with no further parts.
  WriteSeed("devmode", "sample-public", devmode_bytes.substr(0, sizeof(DEVMODEW)));
  // Both cache blocks are left empty but keep their separators, so the settings remain the fifth
  // part.
  WriteSeed("devmode", "sample-no-blocks", JoinParts({devmode_bytes, section, "", "", settings}));
}

// Puts the byte order mark FF FE first and then a zero byte after each character, so "A" gives FF
// FE 41 00. This is right for ASCII only; a multi-byte character would be split into several wrong
// ones.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Pre-configuration files: the settings section of the fuzz printer's driver
// and "DEFAULT" with lines of the kinds the reader knows, and "DME,1".
void PreConfigSeeds() {
  // Ends with a line break, which lets a section header be appended directly. It has no header
  // itself, so that the seeds can put it under different sections.
  const std::string settings =
      "JobType.enforced=sample_print\r\nSECURE_PRINT=ON\r\nmonocolor_print=1\r\nColorMode.enforced=color\r\n"
      "DUPLEX_PRINT_SHORT=On\r\nOption_MemorySelect.default=512\r\nJobType.display=show\r\n"
      "ColorMode.display=HIDE\r\nDuplex.default=duplex_long\r\nOption_Finisher.default=FinisherTarn\r\n"
      "Punch_Hole.default=hole2or4\r\nOption_SideTray.default=on\r\nPaper_Setting.enforced=4\r\n";
  // Carries its own section header, so it can follow any text that ends with a line break.
  const std::string dme =
      "[DME,1]\r\nbin.TRAY1=0x0E\r\nbin.WindowsValue=1\r\nmedia.PAPER_THICK=3\r\nformdb.mode=0x102\r\n"
      "media.merge=1\r\nresolution.merge=0\r\nbin.default=0x10F\r\ncollate.COLLATE_TRUE=0\r\nfields.DM_COLLATE=1\r\n";
  WriteSeed("preconfig", "driver", "[QV_Fuzz_Driver]\r\n" + settings + dme);
  // The unrelated section comes first and sets JobType.enforced too, to a different value, so a
  // reader that ignored section names would show a different result.
  WriteSeed("preconfig", "default", "[Other]\r\nJobType.enforced=form_print\r\n[DEFAULT]\r\n" + settings);
  WriteSeed("preconfig", "utf16", Utf16Le("[DEFAULT]\r\nJobType.enforced=secure_print\r\n" + dme));
}

// INI files in the three encodings, with the names and a value to write.
void ProfileSeeds() {
  // Includes forms that are easy to misread: spaces around names, values and a section name, a
  // quoted value, and a key without an equals sign.
  const std::string file =
      "; comment\r\n[Header]\r\nModel Name = QV Printer\r\nLang=1041\r\nQuoted=\"a b\"\r\n"
      "[Sel Comment]\r\nString1=0078\r\nFlag\r\n[ Spaced ]\r\n k = v \r\nBlob=0102030406\r\n";
  // The parts are the file, the section, the key, the value to write and one choice byte. The
  // value has blanks and quotes around it on purpose.
  WriteSeed("profile", "ansi", JoinParts({file, "Header", "Lang", "  '2052'  ", "\x01"}));
  WriteSeed("profile", "utf8",
            JoinParts({"\xEF\xBB\xBF" + file + "[\xE6\x97\xA5]\r\nk=\xE6\x9C\xAC\r\n", "\xE6\x97\xA5 ", "k",
                       "\xE8\xAA\x9E", "\x07"}));
  // Only the file is UTF-16; the names, the value and the choice byte stay single-byte text. The
  // section is asked for without the blanks it has in the file.
  WriteSeed("profile", "utf16", JoinParts({Utf16Le(file), "Spaced", "k", "new value", "\x02"}));
  WriteSeed("profile", "sjis", JoinParts({"[\x93\xfa\x96\x7b]\r\nkey=\x8c\xea\r\n", "Sec ", " key", "value", "\x01"}));
}

// Resource libraries: the sample's string library and one with every kind of entry.
void ResourceLibrarySeeds() {
  // Despite its extension, this file is in the JSON resource format, so it can serve as an input
  // unchanged.
  WriteSeed("resource_library", "sample-strings", ReadSource("samples/qv-sample/qvs_str.dll"));
  // Covers the ways an entry can be written: identifiers in decimal, in hexadecimal and at the
  // 16-bit limit 65535, types and names as numbers, words or "#" with a number, and data as text,
  // base64, hex, UTF-16 or empty.
  WriteSeed("resource_library", "all-kinds",
            R"json({"format": "qv-resources", "version": 1, "language": 1041,
  "strings": {"2": "Printer", "0xC3CE": "%1 (%2 x %3 mm)", "65535": "last"},
  "messages": {"1": "Cannot open %1!s!.%n", "0x20000001": "%1!5d! of %2!-8s!%0", "3": "%1!*.*s!"},
  "resources": [
    {"type": 10, "id": 1, "text": "UTF-8 bytes"},
    {"type": "RT_BITMAP", "id": 100, "base64": "Qk0="},
    {"type": "PNG", "id": "LOGO", "language": 1033, "hex": "89504e47"},
    {"type": 16, "id": 1, "utf16": "version"},
    {"type": "#12", "id": "#7", "text": ""}
  ]})json");
}

// FormatMessage templates of the tests' kinds, with arguments.
void FormatMessageSeeds() {
  // Besides plain inserts, the list holds widths, precisions, a width taken from an argument,
  // escapes, an insert number (%10) beyond the four argument lines given below, and a malformed
  // format.
  const char* templates[] = {"%1 (%2 x %3 mm)",
                             "%1!d!.%2!d!",
                             "%1!u! %1!x! %1!X! %1!o!",
                             "[%1!5d!|%1!-5d!|%1!05d!]",
                             "%1!I64u!",
                             "%1!s!/%2!S!/%3!ws!/%4!hs!",
                             "%1!.2s!|%1!6s!|%1!-6s!|",
                             "%1!c!%2!C!",
                             "100%% %n%t%r%.%!% x",
                             "cut%0here",
                             "%1!*d!",
                             "%10",
                             "%1!---+ #04p!",
                             "one\r\ntwo%n"};
  int n = 0;
  for (const char* text : templates) {
    // The second part holds the arguments, one to a line. Used as %1 to %3, they turn the first
    // template into "A4 (210 x 297 mm)".
    WriteSeed("format_message", "template-" + std::to_string(++n), JoinParts({text, "A4\n210\n297\nmm", "\x01"}));
  }
}

// Every parser of the text parsers' target, with texts of its tests.
void TextParserSeeds() {
  // The number selects the parser and is written as the seed's first byte. Texts with embedded
  // NULs are built with an explicit length, because a plain literal would stop at the first one.
  // "secret" sits beside the valid base64 text as an input of another shape for the same parser.
  const std::vector<std::pair<int, std::string>> texts = {
      {0, std::string("a\0b\0\0", 5)},
      {0, std::string("key=value\0k2=v2\0\0", 18)},
      {1, "TG9yZW0gaXBzdW0="},
      {1, "secret"},
      {2, "-2147483648"},
      {2, "0x1F"},
      {2, "(600,1200)"},
      {3, "0041004200e9"},
      {4, "(1 + 2) * 3 / 4 - 5"},
      {5, "{A89EC53E-3905-49C6-9C1A-C0A88117FDB6}"},
      {5, "a89ec53e-3905-49c6-9c1a-c0a88117fdb6"},
      {6, "\x02\x93\xfa\x96\x7b\x8c\xea"},
      {6, "\x0a\xe6\x97\xa5\xe6\x9c\xac"},
  };
  int n = 0;
  for (const auto& [parser, text] : texts)
    WriteSeed("text_parsers", "text-" + std::to_string(++n), std::string(1, static_cast<char>(parser)) + text);
}

// Registry records: values of the typed readers' kinds and favourite subkeys.
void UserRegistrySeeds() {
  // Packs one record: type byte, name length byte, name, data length in two bytes with the low one
  // first, data. A DWORD 5 named Count becomes 04, 05, "Count", 04 00, 05 00 00 00. Names are
  // limited to 255 bytes and data to 65535 by these length fields.
  auto record = [](BYTE type, const std::string& name, const std::string& data) {
    std::string out(1, static_cast<char>(type));
    out += static_cast<char>(name.size());
    out += name;
    out += static_cast<char>(data.size() & 0xFF);
    out += static_cast<char>(data.size() >> 8);
    return out + data;
  };
  // Four letters and the terminator as UTF-16, ten bytes in all; the length is given because of
  // the zero bytes.
  const std::string wide_text("T\0e\0x\0t\0\0\0", 10);
  const std::string multi("a\0\0b\0\0\0\0", 8);
  // The records need no separator, since their lengths mark where the next one starts. "Odd" is a
  // string value of three bytes, which is not a whole number of UTF-16 units, and the two 0xFF
  // records have hex digits as names and no data.
  WriteSeed("user_registry", "values",
            record(REG_SZ, "Name", wide_text) + record(REG_DWORD, "Count", std::string("\x05\0\0\0", 4)) +
                record(REG_BINARY, "", std::string("\x40\0\0\0", 4)) + record(REG_MULTI_SZ, "List", multi) +
                record(REG_QWORD, "Big", std::string(8, '\x01')) + record(REG_SZ, "Odd", "abc") +
                record(0xFF, "00460061007600", "") + record(0xFF, "0041", ""));
}

// Address texts of the management library's kinds.
void NetworkAddressSeeds() {
  // Mixes plain addresses with ones that have a port, a transport prefix or brackets, an IPv4
  // address mapped into IPv6, and a host name that is no numeric address.
  const char* texts[] = {"10.0.0.1",
                         "127.0.0.1:161",
                         "fe80::1",
                         "2001:db8::ff00:42:8329",
                         "udp6:[::1]:161",
                         "::ffff:192.168.0.1",
                         "00000001:0a0b0c0d0e0f",
                         "ipx:00000001:0A0B0C0D0E0F/0400",
                         "255.255.255.255",
                         "printer.local"};
  int n = 0;
  for (const char* text : texts) WriteSeed("network_address", "address-" + std::to_string(++n), text);
}

// Gives the target both forms of core driver data, PPD and JSON table, as whole files without
// joined parts.
void PrintCoreSeeds() {
  WriteSeed("print_core", "sample.ppd", ReadSource("samples/qv-sample/qvsample.ppd"));
  WriteSeed("print_core", "printcore_test.ppd", ReadSource("tests/platform/data/printcore_test.ppd"));
  WriteSeed("print_core", "sample_unidrv.json", ReadSource("samples/qv-sample/qvsample_unidrv.json"));
}

// Drawing-call programs: one page of each call kind (a fill, a stroke, a
// stroke and fill, text, a blit, a copy, a stretch, an escape), then three
// pages of every kind, each call's arguments from a fixed byte pattern.
void RenderDrawingSeeds() {
  // Makes 80 argument bytes that are the same on each run, so the seeds do not change between
  // runs. Kind 0 starts 0, 37, 74 and wraps at the eighth byte, 259 becoming 8; kind 1 starts at
  // 11. As 37 and 251 have no common factor, no byte repeats within one call.
  auto arguments = [](int kind) {
    std::string bytes;
    for (int i = 0; i < 80; ++i) bytes += static_cast<char>((i * 37 + kind * 11) % 251);
    return bytes;
  };
  // The leading byte is 2 here and 0 in the one-page seeds.
  std::string every(1, '\x02');
  for (int kind = 0; kind < 8; ++kind) {
    WriteSeed("render_drawing", "kind-" + std::to_string(kind),
              std::string(1, '\0') + static_cast<char>(kind) + arguments(kind));
    // The extra byte 8, one past the last call kind, follows kinds 2 and 5 only. It splits the
    // calls into three groups: 0 to 2, 3 to 5, and 6 to 7.
    every += static_cast<char>(kind) + arguments(kind) + (kind % 3 == 2 ? "\x08" : "");
  }
  WriteSeed("render_drawing", "every-kind", every);
}

// Job headers: each PDL kind and job type with the texts of the header
// tests, in the target's order (document, user, host, printer, address,
// port, form, owner, password, ...), a secure job's pieces and a fax job's
// lines, and one with an account record.
void PjlHeaderSeeds() {
  // The position of a text decides which header field it fills, so the empty entries must stay and
  // new ones may not be put in between.
  const std::vector<std::string> texts = {"Quarterly Report",
                                          "ann",
                                          "WS-042",
                                          "QV Sample C3050",
                                          "10.0.0.7",
                                          "IP_10.0.0.9",
                                          "A4",
                                          "ann",
                                          "secret",
                                          "",
                                          "",
                                          "1234",
                                          "5678",
                                          "ann@example.com",
                                          "2",
                                          "0311112222",
                                          "0322223333"};
  for (int pdl = 0; pdl < 3; ++pdl)
    for (int type = 0; type < 7; ++type) {
      // The first part is six choice bytes, with the PDL kind and the job type in front. The
      // braces build the string from single characters, which keeps the zero bytes. The loops give
      // 3 x 7 = 21 seeds.
      std::vector<std::string> parts = {
          std::string{static_cast<char>(pdl), static_cast<char>(type), '\0', '\2', '\0', '\0'}};
      parts.insert(parts.end(), texts.begin(), texts.end());
      WriteSeed("pjl_header", "pdl-" + std::to_string(pdl) + "-type-" + std::to_string(type), JoinParts(parts));
    }
  std::vector<std::string> account = {std::string{'\1', '\0', '\2', '\x06', '\x3F', '\0'}};
  account.insert(account.end(), texts.begin(), texts.end());
  // One choice part and the 17 texts make 18 parts; this adds eight "override" parts to reach 26,
  // so the six account fields appended next start right after the 25 text positions.
  account.resize(1 + 25, "override");
  for (const char* field : {"owner", "account", "domain", "password", "billing", "billingpw"})
    account.push_back(Utf16Le(field).substr(2));
  // The account fields are UTF-16 without a byte order mark, which substr(2) has cut off.
  WriteSeed("pjl_header", "account-record", JoinParts(account));
}

// Print tickets and capabilities of the print-ticket tests' kinds (the two
// generated features, a media size, a parameter), for each call and core.
void PrintTicketSeeds() {
  const std::string head =
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:ns0000=\"http://www.qvdriver.example/kz/2021/04/printing/printticket\" version=\"1\">";
  const std::string body =
      "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option name=\"psk:OneUp\"/></psf:Feature>"
      "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>"
      "<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"><psf:Option name=\"ns0000:True\"/></psf:Feature>"
      "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">2</psf:Value>"
      "</psf:ParameterInit>";
  // The capabilities document is made from the ticket by renaming its root element. The first
  // match is the opening tag and the last one the closing tag, so the feature name
  // JobIsSetByPrintTicket in the body is left alone. The second search has to come after the first
  // replacement, which lengthens the text by six characters.
  std::string capabilities = head + body + "</psf:PrintTicket>";
  capabilities.replace(capabilities.find("PrintTicket"), 11, "PrintCapabilities");
  capabilities.replace(capabilities.rfind("PrintTicket"), 11, "PrintCapabilities");
  // The eight seeds carry the same ticket and differ only in the first byte.
  for (int choice = 0; choice < 8; ++choice)
    WriteSeed("print_ticket", "ticket-" + std::to_string(choice),
              std::string(1, static_cast<char>(choice)) + head + body + "</psf:PrintTicket>");
  WriteSeed("print_ticket", "capabilities", std::string(1, '\4') + capabilities);
}

// Management API runs: each part of the API on the fixture printer's
// answers, and on answers the input changes (raw, bindings of other types).
void KtdApiSeeds() {
  // The single bits 1, 2, 4 and 8 choose one part each and 15 chooses all four. With no bytes
  // after the choice, the fixture's answers are left as they are.
  for (int what : {1, 2, 4, 8, 15})
    WriteSeed("ktd_api", "fixture-" + std::to_string(what), std::string(1, static_cast<char>(what)));
  WriteSeed("ktd_api", "changed", std::string("\x0f\x01\x01\x02\x00\x01\x04\x01\x00\x03\x02\x01\x02\x00\x04" "abcd", 18));
}

// Every writer, each on a freshly reset platform layer.
const std::vector<std::function<void()>>& Writers() {
  // A writer runs only if it is listed here. Since main resets the platform before each one, the
  // order carries no meaning, and a writer must set up whatever files it needs itself.
  static const std::vector<std::function<void()>> kWriters = {
      DescriptionSeeds,     DeviceModelSeeds,   DevmodeSeeds,    PreConfigSeeds,    ProfileSeeds,
      ResourceLibrarySeeds, FormatMessageSeeds, TextParserSeeds, UserRegistrySeeds, NetworkAddressSeeds,
      PrintCoreSeeds,       RenderDrawingSeeds, PjlHeaderSeeds,  PrintTicketSeeds,  KtdApiSeeds};
  return kWriters;
}

}  // namespace

}  // namespace qvfuzz

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <out folder> <source folder>\n");
    return 2;
  }
  qvfuzz::g_out = argv[1];
  qvfuzz::g_source = argv[2];
  // Has to come before the loop, whose first step already resets the platform layer.
  qvfuzz::InitializeDrive();
  try {
    for (const auto& writer : qvfuzz::Writers()) {
      // Clears what the previous writer left, such as the files under C:\small or a copied sample
      // folder, so that a seed does not depend on which writers ran before.
      qvfuzz::ResetPlatform();
      writer();
    }
  } catch (const std::exception& e) {
    // The first failure ends the run: later writers are skipped, while seeds already written stay
    // in the output folder. The exit code 1 tells this apart from the usage error, which gives 2.
    std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
    return 1;
  }
  std::printf("fuzz_seeds: %d seeds in %s\n", qvfuzz::g_written, argv[1]);
  return 0;
}
