/*
 * Checks how a "[DME,n]" section of a configuration file becomes tables that translate Windows
 * devmode values into driver values. Most tests write a small file, load it and compare the
 * resulting kinds as text; others pass the loaded data on to the functions that map a value,
 * rewrite a devmode, compute its field mask or list the paper sources. A kind carries its settings
 * and its mappings, and both start from built-in values which the section's lines then change. The
 * tests share one file path, so each has to write its file before it loads.
 */
#include "features/preconfig_dme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "platform/paths.h"

namespace Qvpf {
namespace {

const std::u16string kPath = u"C:\\drv\\custom.cfg";

// Binary mode keeps the line ends and zero bytes as given, and truncation removes the content of
// an earlier test. The stream is a temporary, so the file is closed and complete when the function
// returns.
void WriteFile(const std::string& bytes) {
  std::string posix = plat::MapPath(kPath);
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  std::ofstream(posix, std::ios::binary | std::ios::trunc) << bytes;
}

// Loads a file of one section "DME,1" with the lines ("\n" between them).
PreConfigDmeDataPtr LoadSection(const std::string& lines) {
  // The section is surrounded by others on purpose. If reading ran on past its end, bin.TRAY1=99
  // of the last section would show up in the mappings.
  std::string text = "[JobType]\r\nx=1\r\n[DME,1]\r\n";
  for (char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteFile(text + "\r\n[Later]\r\nbin.TRAY1=99\r\n");
  // The loader returns a raw pointer, and the smart pointer takes over its release.
  return PreConfigDmeDataPtr(LoadPreConfigDmeSection(kPath));
}

// "{driver,windows[,c]} ..." of a kind's mappings.
std::string Mappings(const PreConfigDmeKind& kind) {
  // The order of the table is kept, because it matters when several mappings carry the same
  // Windows value. The mark ",c" shows a mapping that is flagged as changed.
  std::string out;
  for (WORD i = 0; i < kind.mapping_count; ++i) {
    const PreConfigValueMapping& m = kind.mappings[i];
    out +=
        "{" + std::to_string(m.driver_value) + "," + std::to_string(m.windows_value) + (m.changed ? ",c" : "") + "} ";
  }
  // Removes the last blank. The check is needed because pop_back on an empty string is undefined,
  // and some kinds have no mappings.
  if (!out.empty()) out.pop_back();
  return out;
}

// The order is id, merge, default, mode, WindowsValue. The id is not the place of the kind in the
// array: bin, for example, has the id 13 but stands at place 3.
std::string Settings(const PreConfigDmeKind& kind) {
  return std::to_string(kind.id) + " " + std::to_string(kind.merge) + " " + std::to_string(kind.default_value) + " " +
         std::to_string(kind.mode) + " " + std::to_string(kind.windows_value) + (kind.changed ? " changed" : "");
}

DWORD Map(const PreConfigDmeKind& kind, DWORD windows_value) {
  // A preset that no test expects, so a call that succeeds without writing its output is noticed.
  DWORD driver = 0xDEADBEEF;
  EXPECT_EQ(MapPreConfigWindowsValue(&kind, windows_value, &driver), kPreConfigOk);
  return driver;
}

TEST(PreConfigDme, MissingFileGivesNone) {
  EXPECT_EQ(LoadPreConfigDmeSection(kPath), nullptr);
  EXPECT_EQ(LoadPreConfigDmeSection(std::u16string()), nullptr);
  // The cast selects the overload that takes a pointer.
  EXPECT_EQ(LoadPreConfigDmeSection(static_cast<const WCHAR*>(nullptr)), nullptr);
  WriteFile("[DME,1]\r\n");
  // The folder exists because WriteFile has just created it, so this is about a path that cannot
  // be read as a file and not about a missing one.
  EXPECT_EQ(LoadPreConfigDmeSection(u"C:\\drv"), nullptr);  // a folder
}

TEST(PreConfigDme, FileWithoutSectionGivesTheInitialState) {
  WriteFile("[DME,2]\r\nbin.TRAY1=14\r\n[DEFAULT]\r\nJobType.enforced=1\r\n");
  // A readable file without the wanted section still gives data, with section_present 0 and the
  // built-in values. Null is kept for a file that cannot be read.
  PreConfigDmeDataPtr data(LoadPreConfigDmeSection(kPath));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->section_present, 0u);
  EXPECT_EQ(data->form_db_mode, 0);
  EXPECT_EQ(data->kind_count, 6);
  // Listed by place: fields, collate, resolution, bin, media, color. -1 marks a setting that has
  // no value.
  const char* settings[] = {"6 -1 -1 -1 -1", "18 1 0 -1 -1", "14 1 0 0 -1",
                            "13 1 0 -1 0",   "24 0 0 -1 0",  "15 -1 -1 0 -1"};
  for (int place = 0; place < 6; ++place) EXPECT_EQ(Settings(data->kinds[place]), settings[place]) << place;
  // The fields kind uses its mappings differently: the left number is a devmode field bit, and the
  // right one is what to do with it, where 0 leaves it alone.
  EXPECT_EQ(Mappings(data->kinds[kDmeFields]),
            "{1,0} {2,0} {4,0} {8,0} {16,0} {256,0} {512,0} {1024,0} {2048,0} {4096,0} {8192,0} {16384,0} "
            "{32768,0} {65536,0} {8388608,0} {16777216,0} {33554432,0} {67108864,0}");
  EXPECT_EQ(Mappings(data->kinds[kDmeCollate]), "{0,0} {1,1}");
  EXPECT_EQ(Mappings(data->kinds[kDmeResolution]), "");
  EXPECT_EQ(Mappings(data->kinds[kDmeBin]),
            "{7,7} {1,1} {3,3} {2,2} {257,257} {259,259} {4,4} {260,260} {11,11} {268,268} {261,261} {262,262} "
            "{264,264} {265,265} {266,266} {267,267} {269,269} {270,270} {272,272} {271,271}");
  EXPECT_EQ(Mappings(data->kinds[kDmeMedia]),
            "{513,513} {514,514} {515,515} {516,516} {526,526} {527,527} {528,528} {529,529} {530,530}");
  EXPECT_EQ(Mappings(data->kinds[kDmeColor]), "");

  // The other section number is another section.
  PreConfigDmeDataPtr second(LoadPreConfigDmeSection(kPath, 2));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->section_present, 1u);
}

TEST(PreConfigDme, SectionNameIgnoresCase) {
  WriteFile("[dme,1]\r\nBIN.tray2=0x10\r\n");
  PreConfigDmeDataPtr data(LoadPreConfigDmeSection(kPath));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->section_present, 1u);
  // The key is matched without regard to case as well, and 0x10 is read as 16.
  EXPECT_EQ(Map(data->kinds[kDmeBin], 16), 3u);
}

TEST(PreConfigDme, WindowsValueTableThenItems) {
  // The item stands before WindowsValue in the section, and still its value 14 maps to TRAY1 after
  // the alternative table has been put in.
  auto data = LoadSection("bin.TRAY1=0x0E\nbin.WindowsValue=1");
  ASSERT_TRUE(data);
  const PreConfigDmeKind& bin = data->kinds[kDmeBin];
  EXPECT_EQ(Settings(bin), "13 1 0 -1 1 changed");
  EXPECT_EQ(Mappings(bin),
            "{7,7} {1,14,c} {1,8,c} {1,9,c} {3,3} {2,2} {257,257} {259,259} {4,4} {4,5,c} {4,6,c} {4,11,c} {4,10,c} "
            "{260,260} {11,11} {268,268} {261,261} {262,262} {264,264} {265,265} {266,266} {267,267} {269,269} "
            "{270,270} {272,272} {271,271}");
  EXPECT_EQ(Map(bin, 14), 1u);
  // With this table several Windows values lead to one driver value: 4, 5, 6, 10 and 11 all stand
  // for driver value 4.
  EXPECT_EQ(Map(bin, 5), 4u);
  EXPECT_EQ(Map(bin, 4), 4u);

  auto media = LoadSection("media.WindowsValue=1");
  ASSERT_TRUE(media);
  EXPECT_EQ(Mappings(media->kinds[kDmeMedia]),
            "{513,1,c} {514,3,c} {515,2,c} {516,2,c} {526,13,c} {527,14,c} {528,15,c} {529,16,c} {530,17,c}");
  // 515 and 516 both carry the Windows value 2, and the earlier entry wins.
  EXPECT_EQ(Map(media->kinds[kDmeMedia], 2), 515u);  // the first changed one
}

TEST(PreConfigDme, ItemLinesAddOrMoveMappings) {
  // No mapping has the Windows value 3 for media, so {514,3} is appended. For bin the value 3
  // belongs to {3,3}, which is turned into {1,3}, while 300 is new and appended. The two TRAY2
  // lines hold no number and change nothing.
  auto data = LoadSection("media.PAPER_THICK=3\nbin.TRAY1=3\nbin.TRAY1=300\nbin.TRAY2=x\nbin.TRAY2=");
  ASSERT_TRUE(data);
  const PreConfigDmeKind& media = data->kinds[kDmeMedia];
  EXPECT_EQ(Mappings(media),
            "{513,513} {514,514} {515,515} {516,516} {526,526} {527,527} {528,528} {529,529} {530,530} {514,3,c}");
  EXPECT_TRUE(media.changed);
  DEVMODEW dm{};
  dm.dmMediaType = 3;
  dm.dmCollate = 1;
  dm.dmDefaultSource = 3;
  EXPECT_EQ(ApplyPreConfigToDevmode(data.get(), &dm), kPreConfigOk);
  EXPECT_EQ(dm.dmMediaType, 514u);
  EXPECT_EQ(dm.dmCollate, 1);
  EXPECT_EQ(dm.dmDefaultSource, 1);  // TRAY1 took the Windows value 3 over from TRAY2

  const PreConfigDmeKind& bin = data->kinds[kDmeBin];
  EXPECT_EQ(Mappings(bin),
            "{7,7} {1,1} {1,3,c} {2,2} {257,257} {259,259} {4,4} {260,260} {11,11} {268,268} {261,261} {262,262} "
            "{264,264} {265,265} {266,266} {267,267} {269,269} {270,270} {272,272} {271,271} {1,300,c}");
  DWORD count = 99;
  PreConfigSourcePair* pairs = nullptr;
  ASSERT_EQ(GetPreConfigSourceList(data.get(), &count, &pairs), kPreConfigOk);
  // Only changed bin mappings are listed, in table order: {1,3} and {1,300}. The caller owns the
  // list and gives it back through FreePreConfigSourceList.
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(pairs[0].driver_value, 1u);
  EXPECT_EQ(pairs[0].windows_value, 3u);
  EXPECT_EQ(pairs[1].windows_value, 300u);
  FreePreConfigSourceList(pairs);
}

TEST(PreConfigDme, SourceListIsEmptyWithoutChanges) {
  auto data = LoadSection("media.PAPER_THICK=3");
  ASSERT_TRUE(data);
  DWORD count = 99;
  // Any pointer other than null will do, as it is not followed; it shows that the call sets it to
  // null. The changed media mapping does not count as a paper source.
  PreConfigSourcePair* pairs = reinterpret_cast<PreConfigSourcePair*>(&count);
  ASSERT_EQ(GetPreConfigSourceList(data.get(), &count, &pairs), kPreConfigOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(pairs, nullptr);
  EXPECT_EQ(GetPreConfigSourceList(data.get(), nullptr, &pairs), kPreConfigMissingArgument);
  EXPECT_EQ(GetPreConfigSourceList(nullptr, &count, &pairs), kPreConfigMissingArgument);
}

// The expected text has the form that Settings writes, and place is the index of the kind in the
// array.
struct SettingCase {
  const char* lines;
  int place;
  const char* settings;
};

TEST(PreConfigDme, SettingsFromTheSection) {
  // A value has to be plain decimal or 0x hexadecimal; signs, blanks and trailing letters make it
  // no number. Of repeated lines the last one decides even when it is no number, so merge=0
  // followed by merge=oops leaves the built-in 1. Values are kept in 16 bits: 65537 becomes 1 and
  // 0xFFFF becomes -1.
  const SettingCase cases[] = {
      {"collate.merge=-1", kDmeCollate, "18 1 0 -1 -1"},  // no number
      {"collate.merge=+2\ncollate.merge= \ncollate.merge=2x", kDmeCollate, "18 1 0 -1 -1"},
      {"collate.merge=2\ncollate.default=0X1f", kDmeCollate, "18 2 31 -1 -1 changed"},
      {"bin.merge=0\nbin.merge=oops", kDmeBin, "13 1 0 -1 0"},  // the last line counts
      {"bin.merge=3\nbin.merge=0", kDmeBin, "13 0 0 -1 0 changed"},
      {"bin.mode=4\nbin.merge=0x", kDmeBin, "13 1 0 -1 0"},  // bin has no mode; "0x" is no number
      {"resolution.mode=65537\nresolution.default=0xFFFF", kDmeResolution, "14 1 -1 1 -1 changed"},
      {"color.merge=1\ncolor.mode=2", kDmeColor, "15 -1 -1 2 -1 changed"},
      {"fields.merge=1\nfields.mode=1", kDmeFields, "6 -1 -1 -1 -1"},
      {"media.WINDOWSVALUE=2\nmedia.Merge=1", kDmeMedia, "24 1 0 -1 2 changed"},
  };
  for (const SettingCase& c : cases) {
    auto data = LoadSection(c.lines);
    ASSERT_TRUE(data);
    EXPECT_EQ(Settings(data->kinds[c.place]), c.settings) << c.lines;
  }
}

TEST(PreConfigDme, FormDatabaseMode) {
  auto data = LoadSection("formdb.mode=0x102\nFORMDB.MODE=x");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->form_db_mode, 0);  // the last line is no number
  data = LoadSection("formdb.mode=7\nFORMDB.MODE=0x101");
  ASSERT_TRUE(data);
  // Only the low byte is kept: 0x101 gives 1.
  EXPECT_EQ(data->form_db_mode, 1);
}

TEST(PreConfigDme, MergeValues) {
  auto data = LoadSection("media.merge=1\nresolution.merge=0");
  ASSERT_TRUE(data);
  SHORT value = 7;
  // Index 0 is a filler, as the loop starts at 1. The places are collate, resolution, bin and
  // media; resolution and media show the values from the section, the other two their built-in 1.
  const SHORT expected[] = {0, 1, 0, 1, 1};
  for (int place = 1; place <= 4; ++place) {
    ASSERT_EQ(GetPreConfigMergeValue(data.get(), place, &value), kPreConfigOk);
    EXPECT_EQ(value, expected[place]) << place;
  }
  // Fields at place 0 and color at place 5 have no merge value to ask for.
  EXPECT_EQ(GetPreConfigMergeValue(data.get(), 0, &value), kPreConfigUnknownKind);
  EXPECT_EQ(GetPreConfigMergeValue(data.get(), 5, &value), kPreConfigUnknownKind);
  EXPECT_EQ(GetPreConfigMergeValue(data.get(), 1, nullptr), kPreConfigMissingArgument);
  EXPECT_EQ(GetPreConfigMergeValue(nullptr, 1, &value), kPreConfigMissingArgument);
  // The id is checked against the place, so a table that was mixed up is reported and not read.
  data->kinds[kDmeBin].id = 99;
  EXPECT_EQ(GetPreConfigMergeValue(data.get(), 3, &value), kPreConfigUnexpectedKind);
}

// Only the resolution kind reads a mode; media keeps -1, collate and bin 0.
TEST(PreConfigDme, Modes) {
  auto data = LoadSection("resolution.mode=1\nmedia.mode=5");
  ASSERT_TRUE(data);
  SHORT mode = 7;
  // Index 0 is a filler again. Resolution answers the 1 it was given; collate, bin and media
  // answer -1, and the line media.mode=5 has no effect.
  const SHORT expected[] = {0, -1, 1, -1, -1};
  for (int place = 1; place <= 4; ++place) {
    ASSERT_EQ(GetPreConfigMode(data.get(), place, &mode), kPreConfigOk);
    EXPECT_EQ(mode, expected[place]) << place;
  }
  EXPECT_EQ(GetPreConfigMode(data.get(), 5, &mode), kPreConfigUnknownKind);
  EXPECT_EQ(GetPreConfigMode(nullptr, 2, &mode), kPreConfigMissingArgument);
}

// The fields and collate values are the input as a devmode would carry them, and mask is the
// complete set of bits expected back.
struct MaskCase {
  const char* lines;
  DWORD fields;
  SHORT collate;
  DWORD mask;
};

TEST(PreConfigDme, FieldMask) {
  // These three bits appear in most expected masks even when the input lacks them, because merge 1
  // sets the bit of its kind.
  constexpr DWORD kOthers = DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE;  // merge 1 by default
  const MaskCase cases[] = {
      // Initially: collate, resolution and bin set, media cleared.
      {"", DM_MEDIATYPE | DM_ORIENTATION, 0, DM_ORIENTATION | DM_COLLATE | kOthers},
      // The fields items clear (1) and set (2) bits first.
      {"fields.ORIENTATION=1\nfields.DUPLEX=2\nfields.SCALE=3", DM_ORIENTATION | DM_SCALE, 0,
       DM_SCALE | DM_DUPLEX | DM_COLLATE | kOthers},
      // fields.COLLATE=1 removes the bit; the collate rule decides again.
      {"fields.COLLATE=1\ncollate.merge=5", DM_COLLATE, 0, kOthers},
      {"fields.COLLATE=1", DM_COLLATE, 0, DM_COLLATE | kOthers},
      {"collate.merge=0", DM_COLLATE, 0, kOthers},
      // merge 2: set when the collate value maps to 0.
      {"collate.merge=2", 0, 0, DM_COLLATE | kOthers},
      {"collate.merge=2", DM_COLLATE, 1, kOthers},
      {"collate.merge=2\ncollate.COLLATE_TRUE=0", 0, 0, kOthers},
      {"collate.merge=2\ncollate.COLLATE_FALSE=5", 0, 5, DM_COLLATE | kOthers},
      // merge 1 sets, anything else clears.
      {"resolution.merge=2\nbin.merge=0\nmedia.merge=1", kOthers, 0, DM_COLLATE | DM_MEDIATYPE},
  };
  // In the case with COLLATE_TRUE=0 the input 0 maps to driver value 1, so merge 2 leaves the bit
  // clear. With COLLATE_FALSE=5 the input 5 maps to 0 and the bit is set.
  for (const MaskCase& c : cases) {
    auto data = LoadSection(c.lines);
    ASSERT_TRUE(data);
    DWORD mask = 0;
    ASSERT_EQ(ComputePreConfigFieldMask(data.get(), c.fields, c.collate, &mask), kPreConfigOk) << c.lines;
    EXPECT_EQ(mask, c.mask) << c.lines;
  }
  auto data = LoadSection("");
  DWORD mask = 0;
  EXPECT_EQ(ComputePreConfigFieldMask(data.get(), 0, 0, nullptr), kPreConfigMissingArgument);
  EXPECT_EQ(ComputePreConfigFieldMask(nullptr, 0, 0, &mask), kPreConfigMissingArgument);
}

TEST(PreConfigDme, MappingFallsBackToTheDefaultThenTheValue) {
  auto data = LoadSection("bin.default=0x10F\nmedia.default=0");
  ASSERT_TRUE(data);
  EXPECT_EQ(Map(data->kinds[kDmeBin], 3), 3u);
  EXPECT_EQ(Map(data->kinds[kDmeBin], 9999), 0x10Fu);
  // A default of 0 counts as no default, so the unmapped value passes through unchanged.
  EXPECT_EQ(Map(data->kinds[kDmeMedia], 9999), 9999u);
  DWORD driver = 0;
  EXPECT_EQ(MapPreConfigWindowsValue(nullptr, 1, &driver), kPreConfigMissingArgument);
  EXPECT_EQ(MapPreConfigWindowsValue(&data->kinds[kDmeBin], 1, nullptr), kPreConfigMissingArgument);
}

TEST(PreConfigDme, CollateItemsSetTheirWindowsValue) {
  auto data = LoadSection(
      "collate.COLLATE_TRUE=0\ncollate.COLLATE_TRUE=x\ncollate.COLLATE_FALSE=7\n"
      "collate.COLLATE_FALSE=3");
  ASSERT_TRUE(data);
  const PreConfigDmeKind& collate = data->kinds[kDmeCollate];
  // COLLATE_TRUE: its last line is no number; COLLATE_FALSE: the last line counts.
  EXPECT_EQ(Mappings(collate), "{0,3,c} {1,1}");
  EXPECT_TRUE(collate.changed);
  DEVMODEW dm{};
  dm.dmCollate = 3;
  dm.dmDefaultSource = 7;
  dm.dmMediaType = 516;
  ASSERT_EQ(ApplyPreConfigToDevmode(data.get(), &dm), kPreConfigOk);
  EXPECT_EQ(dm.dmCollate, 0);
  EXPECT_EQ(dm.dmDefaultSource, 7);
  EXPECT_EQ(dm.dmMediaType, 516u);

  // A Windows value that stands for the other driver value wins over the
  // unchanged mapping of the same value.
  data = LoadSection("collate.COLLATE_TRUE=0");
  ASSERT_TRUE(data);
  EXPECT_EQ(Mappings(data->kinds[kDmeCollate]), "{0,0} {1,0,c}");
  // The changed entry wins although it stands second in the table.
  EXPECT_EQ(Map(data->kinds[kDmeCollate], 0), 1u);

  EXPECT_EQ(ApplyPreConfigToDevmode(data.get(), nullptr), kPreConfigMissingArgument);
  EXPECT_EQ(ApplyPreConfigToDevmode(nullptr, &dm), kPreConfigMissingArgument);
}

TEST(PreConfigDme, AddMapping) {
  PreConfigDmeDataPtr data(CreatePreConfigDmeData());
  ASSERT_TRUE(data);
  PreConfigDmeKind& color = data->kinds[kDmeColor];
  // Traced: {5,5} and {6,9} are appended. Adding 9 for the Windows value 5 turns the first into
  // {9,5}, flagged as changed. Adding 9 for 9 turns the second into {9,9}, whose flag goes away
  // because both sides are equal again. A Windows value is thus not entered twice.
  EXPECT_EQ(AddPreConfigValueMapping(&color, 5, 5), kPreConfigOk);
  EXPECT_EQ(AddPreConfigValueMapping(&color, 6, 9), kPreConfigOk);
  EXPECT_EQ(AddPreConfigValueMapping(&color, 9, 5), kPreConfigOk);
  EXPECT_EQ(AddPreConfigValueMapping(&color, 9, 9), kPreConfigOk);
  EXPECT_EQ(Mappings(color), "{9,5,c} {9,9}");
  EXPECT_EQ(AddPreConfigValueMapping(nullptr, 1, 1), kPreConfigMissingArgument);
}

TEST(PreConfigDme, UnicodeFileIsRead) {
  // The byte order mark of little-endian UTF-16. Every ASCII character that follows is written as
  // its byte and a zero byte.
  std::string bytes = "\xFF\xFE";
  for (char c : std::string("[DME,1]\r\nbin.TRAY3=0x20\r\n")) {
    bytes += c;
    bytes += '\0';
  }
  WriteFile(bytes);
  PreConfigDmeDataPtr data(LoadPreConfigDmeSection(kPath));
  ASSERT_TRUE(data);
  EXPECT_EQ(Map(data->kinds[kDmeBin], 32), 2u);
}

}  // namespace
}  // namespace Qvpf
