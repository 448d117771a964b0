// The favourite export file: its sections and keys in order, comments by
// lines, values left out that would not read back, the printer check, the
// name limit and what the reader takes from a file.
#include "ui/favorites/favorite_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profileapi.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/printer_data.h"
#include "support/description_test_util.h"
#include "support/fake_model.h"
#include "support/installed_manager_util.h"
#include "tests/ui/favorites/favorites_fakes.h"
#include "tests/ui/shell/sample_ui.h"

namespace Qvpf {
namespace {

// The one file that the tests of this fixture write and read. Each write replaces what an earlier
// step left there.
constexpr char16_t kFile[] = u"C:\\Users\\Public\\Documents\\fav.qvfs";

// A model whose customisation can be switched on by a test. It is off by default, so the header
// then has no "CustomizeID" line.
class CustomizedModel : public test::FakeModel {
 public:
  bool IsCustomizedDriver() override { return customized; }
  bool customized = false;
};

// The file's lines without their line ends.
std::vector<std::string> Lines(const std::u16string& path) {
  std::vector<std::string> lines;
  // Opened in binary mode so that the carriage returns arrive as written and are removed by hand.
  // A file that cannot be opened gives an empty list, and a line end at the very end adds no empty
  // line. UTF-16 files cannot be split this way.
  std::ifstream in(plat::MapPath(path), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class FavoriteFileTest : public qvtest::FavoritesTest {
 protected:
  void SetUp() override {
    FavoritesTest::SetUp();
    // The attributes set below are what the reader judges values by: a choice from a list for
    // "Duplex", the range 1 to 999 for "Copies", 5000 characters for "HFFont". Tests that expect a
    // value to be refused depend on them.
    data.SetDeviceModelMgr(&model);
    data.attrs["Duplex|*InputType:"] = {"PickOne"};
    data.option_lists["Duplex"] = {"None", "On", "DuplexLongEdge"};
    data.AddFeature("Copies", "1");
    data.attrs["Copies|*InputType:"] = {"Integer"};
    data.attrs["Copies|*MinValue:"] = {"1"};
    data.attrs["Copies|*MaxValue:"] = {"999"};
    data.attrs["HFFont|*MaxLength:"] = {"5000"};
    data.attrs["FavoriteNameEdit|*MaxLength:"] = {"32"};
    // Starts each test with an empty file, so nothing is left over from the test before.
    qvtest::WriteWindowsFile(kFile, "");
  }
  CFavoriteINIFileInfo File() { return CFavoriteINIFileInfo(kFile, &data); }
  void Put(const std::string& text) { qvtest::WriteWindowsFile(kFile, text); }
  // A file of this printer with the given extra lines after the name.
  std::string Header(const std::string& name_hex = "00610062") {
    // The name is written as four hexadecimal digits for each UTF-16 unit: 0061 is "a" and 0062 is
    // "b", so the default name is "ab". The header has five lines, and tests append their sections
    // directly behind it.
    return "[Header]\r\nModel Name=QV Sample C3050 PCL\r\nDRVVersion=1\r\nLang=9\r\nSel Name=" + name_hex + "\r\n";
  }

  CustomizedModel model;
};

TEST_F(FavoriteFileTest, TheFileHoldsTheHeaderTheCommentAndOneSectionPerSetting) {
  FavoriteEntry entry(u"ab", 0);
  entry.comment = u"x\r\ny";
  entry.settings["Duplex"] = u"On";
  ASSERT_TRUE(WriteFavoriteFile(File(), entry));
  const std::string language = std::to_string(GetUserDefaultLangID());
  const std::vector<std::string> lines = Lines(kFile);
  // Five header lines, three for the comment with its section line, and two for "Duplex".
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "[Header]");
  EXPECT_EQ(lines[1], "Model Name=QV Sample C3050 PCL");
  // Only the start of the line is compared, because the version depends on the driver data. rfind
  // with position 0 is a test for a prefix.
  EXPECT_EQ(lines[2].rfind("DRVVersion=", 0), 0u);
  EXPECT_EQ(lines[3], "Lang=" + language);
  // The comment "x", line break, "y" becomes two numbered keys, and the break itself is not
  // written.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
            (std::vector<std::string>{"Sel Name=00610062", "[Sel Comment]", "String1=0078", "String2=0079", "[Duplex]",
                                      "Keyword=On"}));
  // Python reads the file as an INI file.
  if (std::system("python3 -c '' >/dev/null 2>&1") == 0) {
    // optionxform=str keeps the case of the keys, which configparser would otherwise turn to lower
    // case, and interpolation is off so that a percent sign has no special meaning.
    const std::string script =
        "python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
        "c.optionxform=str; c.read(sys.argv[1]); "
        "print(c.sections(), c['Header']['Sel Name'], c['Sel Comment']['String2'], c['Duplex']['Keyword'])\" '" +
        plat::MapPath(kFile) + "'";
    // The output is read before pclose, which waits for the process and returns its exit status.
    // At most 255 bytes are read, more than the expected line needs.
    FILE* pipe = popen(script.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[256] = {};
    const std::string out(buffer, std::fread(buffer, 1, sizeof(buffer) - 1, pipe));
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, "['Header', 'Sel Comment', 'Duplex'] 00610062 0079 On\n");
  }
  // A second export replaces the first.
  FavoriteEntry other(u"c", 0);
  ASSERT_TRUE(WriteFavoriteFile(File(), other));
  const std::vector<std::string> again = Lines(kFile);
  // The "[Duplex]" section of the first export is gone, so the file was replaced and not merged.
  // An entry without a comment still gets its section with an empty String1.
  EXPECT_EQ(std::vector<std::string>(again.begin() + 4, again.end()),
            (std::vector<std::string>{"Sel Name=0063", "[Sel Comment]", "String1="}));
}

TEST_F(FavoriteFileTest, CommentsGoByLinesAndReadBackTheSame) {
  struct Case {
    std::u16string comment;
    std::vector<std::string> keys;
  };
  // CR LF alone divides the lines. A trailing one leaves an empty last key, without which it would
  // be lost on reading, and a single LF stays inside its line as 000a.
  const Case cases[] = {
      {u"a\r\nbb\r\nc", {"String1=0061", "String2=00620062", "String3=0063"}},
      {u"x\r\n", {"String1=0078", "String2="}},
      {u"", {"String1="}},
      {u"one\nline", {"String1=006f006e0065000a006c0069006e0065"}},
  };
  for (const Case& c : cases) {
    FavoriteEntry entry(u"ab", 0);
    entry.comment = c.comment;
    ASSERT_TRUE(WriteFavoriteFile(File(), entry));
    const std::vector<std::string> lines = Lines(kFile);
    ASSERT_GE(lines.size(), 6u);
    // Skips the five header lines and the "[Sel Comment]" line, so that the keys alone are
    // compared. The size check above keeps begin() + 6 within the list.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()), c.keys);
    FavoriteEntry read;
    ASSERT_TRUE(ReadFavoriteFile(File(), read));
    EXPECT_EQ(read.comment, c.comment);
  }
}

TEST_F(FavoriteFileTest, ValuesThatWouldNotReadBackAreLeftOut) {
  FavoriteEntry entry(u"ab", 0);
  entry.settings["Duplex"] = u"On";
  entry.settings["HFFont"] = std::u16string(3000, u'f');
  // Each of these would be changed or broken by the INI format: blanks or tabs at the ends, a
  // quote at the start, and line breaks. They are stored under Odd0 to Odd5 so that their sections
  // are easy to look for.
  const std::vector<std::u16string> refused = {u" lead", u"trail\t", u"\"quoted\"", u"'q", u"two\r\nlines", u"lf\n"};
  for (std::size_t i = 0; i < refused.size(); ++i) entry.settings["Odd" + std::to_string(i)] = refused[i];
  // Section names in INI files ignore case, so a setting named "header" would fall together with
  // the file's own header.
  entry.settings["header"] = u"x";  // the header's section
  ASSERT_TRUE(WriteFavoriteFile(File(), entry));
  for (const std::string& line : Lines(kFile)) {
    EXPECT_EQ(line.find("[Odd"), std::string::npos) << line;
    EXPECT_NE(line, "[header]");
  }
  // The long value comes back whole.
  FavoriteEntry read;
  ASSERT_TRUE(ReadFavoriteFile(File(), read));
  // Of the nine settings, "Duplex" and "HFFont" are left. Neither the refused values nor the
  // clashing name came back in some altered form.
  EXPECT_EQ(read.settings.size(), 2u);
  EXPECT_EQ(read.settings["HFFont"], std::u16string(3000, u'f'));
  EXPECT_EQ(read.settings["Duplex"], u"On");
  for (const std::u16string& value : refused) EXPECT_FALSE(IsFavoriteFileValue(value));
  // Quotes within a text are kept as they are; it is a quote at the start that makes a value
  // unfit.
  EXPECT_TRUE(IsFavoriteFileValue(u"in \"side\" ok"));
}

// The file is written once, with the bytes one profile write of each value
// leaves in a new file: in the ANSI code page while every character is there,
// else in UTF-16 after FF FE.
TEST_F(FavoriteFileTest, TheFileHasTheBytesOfOneProfileWriteOfEachValue) {
  // Turns on the customisation so that the header's optional "CustomizeID" line is part of the
  // comparison.
  model.customized = true;
  model.globals_["*PDCTID:"] = "X";
  const std::string language = std::to_string(GetUserDefaultLangID());
  struct Case {
    const char* what;
    std::u16string value;
    bool utf16;
  };
  // The ANSI case has to come first: the driver version is taken from its file, whose lines can be
  // split as bytes, and is used again for the UTF-16 case.
  const Case cases[] = {{"ANSI", u"On", false}, {"beyond the ANSI code page", u"\u4e2d\u6587", true}};
  std::u16string version;
  for (const Case& c : cases) {
    FavoriteEntry entry(u"ab", 0);
    entry.comment = u"x\r\ny";
    entry.settings["Duplex"] = u"On";
    entry.settings["HFFont"] = c.value;
    entry.settings["Odd"] = u" lead";  // left out
    ASSERT_TRUE(WriteFavoriteFile(File(), entry)) << c.what;
    const std::string written = qvtest::ReadWindowsFile(kFile);

    const std::u16string peer = u"C:\\Users\\Public\\Documents\\peer.qvfs";
    // A profile write adds to an existing file and keeps its encoding, so a peer left from the
    // first case would spoil the second.
    DeleteFileW(peer.c_str());
    // The driver version as the first, plain, file shows it.
    if (!c.utf16) version = Utf8ToWide(Lines(kFile)[2].substr(std::string("DRVVersion=").size()));
    // The order matters, because each write to a new section or key appends it and the files are
    // compared byte for byte.
    const std::vector<std::vector<std::u16string>> writes = {
        {u"Header", u"Model Name", u"QV Sample C3050 PCL"},
        {u"Header", u"DRVVersion", version},
        {u"Header", u"Lang", Utf8ToWide(language)},
        {u"Header", u"CustomizeID", u"X"},
        {u"Header", u"Sel Name", u"00610062"},
        {u"Sel Comment", u"String1", u"0078"},
        {u"Sel Comment", u"String2", u"0079"},
        {u"Duplex", u"Keyword", u"On"},
        {u"HFFont", u"Keyword", c.value},
    };
    for (const auto& w : writes) {
      ASSERT_TRUE(WritePrivateProfileStringW(w[0].c_str(), w[1].c_str(), w[2].c_str(), peer.c_str()));
    }
    EXPECT_EQ(written, qvtest::ReadWindowsFile(peer)) << c.what;
    ASSERT_GE(written.size(), 2u);
    // A character outside the code page in one value turns the whole file to UTF-16, and the two
    // leading bytes tell the two forms apart.
    EXPECT_EQ(written.substr(0, 2) == "\xFF\xFE", c.utf16) << c.what;
    FavoriteEntry read;
    ASSERT_TRUE(ReadFavoriteFile(File(), read)) << c.what;
    EXPECT_EQ(read.settings["HFFont"], c.value) << c.what;
  }
}

TEST_F(FavoriteFileTest, ThePrinterCheckComparesTheDriverAndTheCustomisation) {
  std::u16string printer_id;
  // Fetched at run time for the last case, where a customised driver without "*PDCTID:" is matched
  // by the printer's ID.
  ASSERT_TRUE(GetPrinterId(data.printer, &printer_id));
  const std::string id = plat::ToUtf8(printer_id);
  struct Case {
    const char* what;
    bool customized;
    const char* pdctid;  // null: none
    std::string header;  // the header's lines
    bool passes;
  };
  const std::string name = "Model Name=QV Sample C3050 PCL\r\n";
  // The model name has to match exactly, upper and lower case included, while version and language
  // do not count. The customisation has to agree in both directions: a plain file is refused by a
  // customised driver just as a customised file is by a plain one.
  const Case cases[] = {
      {"plain driver, plain file", false, nullptr, name, true},
      {"other version and language", false, nullptr, name + "DRVVersion=77\r\nLang=1041\r\n", true},
      {"plain driver, customised file", false, nullptr, name + "CustomizeID=X\r\n", false},
      {"another driver", false, nullptr, "Model Name=QV Sample C3050 PS\r\n", false},
      {"another case", false, nullptr, "Model Name=qv sample c3050 pcl\r\n", false},
      {"no model name", false, nullptr, "", false},
      {"same customisation", true, "X", name + "CustomizeID=X\r\n", true},
      {"other customisation", true, "X", name + "CustomizeID=Y\r\n", false},
      {"customised driver, plain file", true, "X", name, false},
      {"the printer's ID stands in", true, nullptr, name + "CustomizeID=" + id + "\r\n", true},
  };
  for (const Case& c : cases) {
    model.customized = c.customized;
    // Removes the ID of the case before, since a null pdctid means that the model has none.
    model.globals_.clear();
    if (c.pdctid) model.globals_["*PDCTID:"] = c.pdctid;
    Put("[Header]\r\n" + c.header + "Sel Name=0061\r\n");
    EXPECT_EQ(IsFavoriteFileForPrinter(File()), c.passes) << c.what;
  }
  // The writer records the customisation the check wants.
  model.customized = true;
  model.globals_["*PDCTID:"] = "X";
  ASSERT_TRUE(WriteFavoriteFile(File(), FavoriteEntry(u"ab", 0)));
  // Index 4 is the line after "Lang", where the plain header has "Sel Name". The writer must put
  // there the same ID that the check compares.
  EXPECT_EQ(Lines(kFile)[4], "CustomizeID=X");
  EXPECT_TRUE(IsFavoriteFileForPrinter(File()));
}

TEST_F(FavoriteFileTest, ALongDriverNameReadsWholeAndMatches) {
  for (std::size_t length : {41u, 42u, 700u}) {
    std::u16string driver;
    // Runs through the alphabet and starts again at "A" after 26 letters, so a name cut short or
    // shifted would not equal the original.
    for (std::size_t i = 0; i < length; ++i) driver += static_cast<char16_t>(u'A' + i % 26);
    HANDLE printer = qvtest::InstallDriverPrinter(driver, u"QV Long Driver", {}, true);
    ASSERT_TRUE(printer) << length;
    qvtest::FavoritesData other;
    // The second data object borrows the printer handle, which is closed at the end of the round,
    // after the last use of `file`.
    other.printer = printer;
    CFavoriteINIFileInfo file(kFile, &other);
    ASSERT_TRUE(WriteFavoriteFile(file, FavoriteEntry(u"ab", 0)));
    EXPECT_EQ(Lines(kFile)[1], "Model Name=" + plat::ToUtf8(driver));
    EXPECT_TRUE(IsFavoriteFileForPrinter(file)) << length;
    // The same file is judged once more with the fixture's own printer, so the match above is due
    // to the driver name and not to a check that passes anything.
    EXPECT_FALSE(IsFavoriteFileForPrinter(File())) << "another driver's file";
    ClosePrinter(printer);
  }
}

TEST_F(FavoriteFileTest, TheNameIsCutToTheLimitInTheSettingsCodePage) {
  data.attrs["FavoriteNameEdit|*MaxLength:"] = {"8"};
  struct Case {
    std::u16string name;
    UINT code_page;
    std::u16string read;
  };
  // The limit of 8 counts bytes in the code page. In 932 the character U+65E5 takes two: after
  // seven letters it would end at 9 and is dropped whole, after six it ends at 8 and stays.
  const Case cases[] = {
      {u"abcdefghij", 1252, u"abcdefgh"},
      {u"abcdefgh", 1252, u"abcdefgh"},
      {u"abcdefg\u65E5x", 932, u"abcdefg"},       // the double-byte character would straddle the limit
      {u"abcdef\u65E5xy", 932, u"abcdef\u65E5"},  // it ends exactly at the limit
  };
  for (const Case& c : cases) {
    model.Set("pfsst_FeatureSet", "Set");
    // The code page comes from the current "pfsst_FeatureSet" option, so each case sets it before
    // the file is written and read.
    model.SetOptionAttr("pfsst_FeatureSet", "Set", "*CodePage:", {std::to_string(c.code_page)});
    ASSERT_TRUE(WriteFavoriteFile(File(), FavoriteEntry(c.name, 0)));
    FavoriteEntry read;
    ASSERT_TRUE(ReadFavoriteFile(File(), read));
    EXPECT_EQ(read.name, c.read) << plat::ToUtf8(c.name);
    // The stored name is cut in the same way, so both fields of a read entry agree.
    EXPECT_EQ(read.storedName, c.read);
  }
}

TEST_F(FavoriteFileTest, TheReaderTakesOnlyFavouriteSettingsWithValuesTheyAccept) {
  // "ColorMode" has no pair and "Unknown" is no favourite setting, so both are skipped. For
  // "PaperSize" the first pair counts whatever its key is, which gives A3 from "Other" and not A5
  // from "Keyword".
  Put(Header() +
      "[Sel Comment]\r\nString1=0078\r\nString2=0079\r\n"
      "[Duplex]\r\nKeyword=DuplexLongEdge\r\n"
      "[Copies]\r\nKeyword=12\r\n"
      "[ColorMode]\r\nno pair\r\n"
      "[Unknown]\r\nKeyword=1\r\n"
      "[PaperSize]\r\nOther=A3\r\nKeyword=A5\r\n");
  FavoriteEntry entry;
  ASSERT_TRUE(ReadFavoriteFile(File(), entry));
  EXPECT_EQ(entry.name, u"ab");
  EXPECT_EQ(entry.comment, u"x\r\ny");
  EXPECT_EQ(entry.settings, (std::map<std::string, std::u16string>{
                                {"Copies", u"12"}, {"Duplex", u"DuplexLongEdge"}, {"PaperSize", u"A3"}}));
  struct Case {
    std::string section;
    bool taken;
  };
  // Each file has one setting, so the number of settings read tells whether it was taken. The
  // range takes in its upper end, 999, and a number followed by other characters is refused as a
  // whole.
  const Case cases[] = {
      {"[Duplex]\r\nKeyword=Sideways\r\n", false},  // not an option
      {"[Copies]\r\nKeyword=0\r\n", false},         // below the minimum
      {"[Copies]\r\nKeyword=999\r\n", true},
      {"[Copies]\r\nKeyword=1000\r\n", false},
      {"[Copies]\r\nKeyword=12x\r\n", false},
      {"[Copies]\r\nKeyword=\r\n", false},
      {"[HFFont]\r\nKeyword=" + std::string(5000, 'f') + "\r\n", true},
      {"[HFFont]\r\nKeyword=" + std::string(5001, 'f') + "\r\n", false},  // past "*MaxLength:"
  };
  for (const Case& c : cases) {
    Put(Header() + c.section);
    FavoriteEntry read;
    // A bad value drops that setting and nothing more: the read itself still succeeds.
    ASSERT_TRUE(ReadFavoriteFile(File(), read));
    EXPECT_EQ(read.settings.size(), c.taken ? 1u : 0u) << c.section.substr(0, 40);
    EXPECT_EQ(read.comment, u"");
  }
  // A comment section without a pair is an empty comment.
  Put(Header() + "[Sel Comment]\r\nnothing\r\n[Duplex]\r\nKeyword=On\r\n");
  // `entry` still holds the comment and the three settings of the first read. One setting and an
  // empty comment show that a read replaces the earlier content.
  ASSERT_TRUE(ReadFavoriteFile(File(), entry));
  EXPECT_EQ(entry.comment, u"");
  EXPECT_EQ(entry.settings.size(), 1u);
}

TEST_F(FavoriteFileTest, AFileWithoutAReadableNameIsRefused) {
  // In order: no name at all, an empty one, seven digits where each character needs four, a name
  // that is a null character, and an empty file.
  const std::string cases[] = {
      "[Header]\r\nModel Name=QV Sample C3050 PCL\r\n[Duplex]\r\nKeyword=On\r\n",
      Header("") + "[Duplex]\r\nKeyword=On\r\n",
      Header("0061006") + "[Duplex]\r\nKeyword=On\r\n",
      Header("0000") + "[Duplex]\r\nKeyword=On\r\n",
      "",
  };
  for (const std::string& text : cases) {
    Put(text);
    FavoriteEntry entry;
    EXPECT_FALSE(ReadFavoriteFile(File(), entry)) << text;
  }
}

// A file that changes whenever the reader asks the data manager about a
// feature: the favourite read from it is one of the two, never a mix.
class ChangingFileData : public qvtest::FavoritesData {
 public:
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    // The counter goes up before it is used, so with two versions the first query writes
    // versions[1], the next versions[0], and so on. Without versions the file is left alone, which
    // also avoids a division by zero.
    if (!versions.empty()) qvtest::WriteWindowsFile(kFile, versions[++changes % versions.size()]);
    return FavoritesData::GetFeatureAttribute(feature, attribute, values);
  }
  std::vector<std::string> versions;
  std::size_t changes = 0;
};

TEST_F(FavoriteFileTest, TheFileIsReadOnceAndAllAtOnce) {
  ChangingFileData changing;
  // The fixture's printer and attributes are copied so that the same files pass. The versions are
  // filled in last, which keeps the file unchanged until then.
  changing.printer = data.printer;
  changing.attrs = data.attrs;
  changing.option_lists = data.option_lists;
  changing.AddFeature("Copies", "1");
  // The versions differ in both settings, so a mix such as "On" with 5 copies equals neither of
  // the maps compared at the end.
  const std::string versions[] = {Header() + "[Duplex]\r\nKeyword=On\r\n[Copies]\r\nKeyword=12\r\n",
                                  Header() + "[Duplex]\r\nKeyword=None\r\n[Copies]\r\nKeyword=5\r\n"};
  changing.versions.assign(std::begin(versions), std::end(versions));
  Put(versions[0]);
  CFavoriteINIFileInfo file(kFile, &changing);
  EXPECT_TRUE(IsFavoriteFileForPrinter(file));
  FavoriteEntry entry;
  ASSERT_TRUE(ReadFavoriteFile(file, entry));
  // Without this the test could pass on a file that did not change. More than two queries mean
  // that both versions were written while the file was in use.
  ASSERT_GT(changing.changes, 2u);
  const std::map<std::string, std::u16string> one = {{"Copies", u"12"}, {"Duplex", u"On"}};
  const std::map<std::string, std::u16string> other = {{"Copies", u"5"}, {"Duplex", u"None"}};
  // Either version is right, since the file may already have changed before the read began.
  EXPECT_TRUE(entry.settings == one || entry.settings == other)
      << plat::ToUtf8(entry.settings["Duplex"]) << " " << plat::ToUtf8(entry.settings["Copies"]);
}

TEST_F(FavoriteFileTest, ThousandsOfUnknownSectionsCostOneReading) {
  // 8000 sections of another driver version, some 30 kB.
  std::string text = Header();
  // X0 to X7999 are sections without keys. "Duplex" comes after them, so the reader has to get
  // past the whole series to find it.
  for (int i = 0; i < 8000; ++i) text += "[X" + std::to_string(i) + "]\r\n";
  text += "[Duplex]\r\nKeyword=On\r\n";
  // Keeps the file under the size limit, so that the result depends on how the sections are
  // handled and not on a refusal for size.
  ASSERT_LT(text.size(), LargestFavoriteFile(&data));
  Put(text);
  EXPECT_TRUE(IsFavoriteFileForPrinter(File()));
  FavoriteEntry entry;
  ASSERT_TRUE(ReadFavoriteFile(File(), entry));
  EXPECT_EQ(entry.settings, (std::map<std::string, std::u16string>{{"Duplex", u"On"}}));
}

TEST_F(FavoriteFileTest, AFileLargerThanAnyFavouriteIsRefusedUnread) {
  // What the writer writes for the longest favourite is within the limit.
  FavoriteEntry longest(std::u16string(32, u'n'), 0);
  // Eight lines of 2000 characters. In the file each character takes four digits, so the comment
  // alone comes to 64000 digits, plus an empty ninth key for the last line break.
  for (int line = 0; line < 8; ++line) longest.comment += std::u16string(2000, u'c') + u"\r\n";
  // Exactly the "*MaxLength:" the fixture gives to "HFFont".
  longest.settings["HFFont"] = std::u16string(5000, u'f');
  longest.settings["Duplex"] = u"DuplexLongEdge";
  longest.settings["Copies"] = u"999";
  ASSERT_TRUE(WriteFavoriteFile(File(), longest));
  const std::uint64_t limit = LargestFavoriteFile(&data);
  struct stat written {};
  ASSERT_EQ(stat(plat::MapPath(kFile).c_str(), &written), 0);
  EXPECT_LE(static_cast<std::uint64_t>(written.st_size), limit);
  FavoriteEntry read;
  ASSERT_TRUE(ReadFavoriteFile(File(), read));
  EXPECT_EQ(read.settings, longest.settings);
  // A file of the limit is read, one byte more is not; the size alone
  // decides, whatever the file holds.
  const std::string start = Header() + "[Duplex]\r\nKeyword=On\r\n[Pad]\r\nKeyword=";
  // Guards the subtraction below: the sizes are unsigned, and a limit smaller than the start plus
  // its line end would wrap round to a huge padding.
  ASSERT_LT(start.size() + 2, limit);
  for (const std::uint64_t size : {limit, limit + 1}) {
    // The padding fills what remains after the start and the two bytes of the last line end, so
    // the file has exactly the wanted size.
    std::string text = start + std::string(static_cast<std::size_t>(size) - start.size() - 2, 'p') + "\r\n";
    ASSERT_EQ(text.size(), size);
    Put(text);
    FavoriteEntry entry;
    // The printer check and the reader must apply the same limit; the header matches this printer
    // in both files.
    EXPECT_EQ(IsFavoriteFileForPrinter(File()), size == limit) << size;
    EXPECT_EQ(ReadFavoriteFile(File(), entry), size == limit) << size;
  }
}

TEST_F(FavoriteFileTest, ImportedNamesFollowTheEditorsNameRules) {
  // Raises the minimum to two characters, so that a single "a" is refused for its length. The
  // maximum stays at the 32 of the fixture.
  data.attrs["FavoriteNameEdit|*MinLength:"] = {"2"};
  struct Case {
    std::u16string name;
    bool taken;
  };
  const Case cases[] = {
      {u"ab", true},         {u" a b ", true},                 // blanks inside a name
      {u"   ", false},                                         // blanks only
      {u" \t\u3000", false},                                   // white space only
      {u"a\r\nb", false},                                      // a second line
      {u"a\nb", false},      {u"ab\r", false}, {u"a", false},  // shorter than "*MinLength:"
  };
  for (const Case& c : cases) {
    // As digits, the line breaks reach the reader unharmed, and the refusal comes from the name
    // rules and not from the INI format.
    Put(Header(plat::ToUtf8(WideToHex(c.name))) + "[Duplex]\r\nKeyword=On\r\n");
    FavoriteEntry entry;
    EXPECT_EQ(ReadFavoriteFile(File(), entry), c.taken) << plat::ToUtf8(WideToHex(c.name));
    if (c.taken) {
      // Blanks at the ends of a name are kept: " a b " comes back with all five characters.
      EXPECT_EQ(entry.name, c.name);
    }
  }
}

TEST_F(FavoriteFileTest, AByteStringTakesExactlyItsHexadecimalDigits) {
  // "*DataType: BYTE(92)": 184 digits.
  data.attrs["wmLogfont|*DataType:"] = {"BYTE(92)"};
  data.attrs["wmLogfont|*InputType:"] = {"Text"};
  const std::u16string digits = u"0123456789abcdef";
  std::u16string font;
  // Steps of 7 modulo 16 run through all sixteen digits before repeating, starting 0, 7, e, so the
  // text holds letters as well as numerals.
  for (int i = 0; i < 184; ++i) font += digits[(i * 7) % 16];
  std::u16string upper = font;
  // Changes the letters alone; numerals sort below "a" and are left as they are.
  for (char16_t& c : upper) c = c >= u'a' ? static_cast<char16_t>(c - u'a' + u'A') : c;
  struct Case {
    std::u16string value;
    bool taken;
  };
  // 92 bytes need 2 * 92 = 184 digits. One or two digits fewer or more are refused, and so are
  // texts of the right length with a "g" or a blank in them.
  const Case cases[] = {
      {font, true},
      {upper, true},
      {std::u16string(184, u'0'), true},  // the default font
      {font.substr(0, 182), false},
      {font.substr(0, 183), false},
      {font + u"0", false},
      {font + u"00", false},
      {u"", false},
      {font.substr(0, 183) + u"g", false},
      {font.substr(0, 100) + u" " + font.substr(101), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAcceptedFavoriteValue(&data, "wmLogfont", c.value), c.taken) << c.value.size();
  }
}

TEST(FavoriteSampleValues, TheWatermarkFontTakesOnlyAFontsDigits) {
  qvtest::SampleUi ui;
  std::string font;
  ASSERT_EQ(ui.data.GetCurrentOption("wmLogfont", font), S_OK);
  // Makes sure that the sample's own value has the full length, so the shortened and altered
  // copies below differ from a good value in one respect each.
  ASSERT_EQ(font.size(), 184u);
  EXPECT_TRUE(IsAcceptedFavoriteValue(&ui.data, "wmLogfont", Utf8ToWide(font)));
  EXPECT_FALSE(IsAcceptedFavoriteValue(&ui.data, "wmLogfont", Utf8ToWide(font.substr(0, 182))));
  // Two digits are replaced and none added, so the length is still 184 and the characters alone
  // cause the refusal.
  EXPECT_FALSE(IsAcceptedFavoriteValue(&ui.data, "wmLogfont", Utf8ToWide("zz" + font.substr(2))));
  EXPECT_FALSE(IsAcceptedFavoriteValue(&ui.data, "wmLogfont", u"Arial"));
}

// Every favourite setting of the sample at its current value, with a name
// and comment at their limits, reads back as it was written, within the size
// the reader takes.
TEST(FavoriteSampleValues, AnExportOfTheCurrentSettingsReadsBackWhole) {
  qvtest::SampleUi ui;
  CUICmd_Favorite store(&ui.data);
  FavoriteEntry entry(std::u16string(32, u'n'), 0);
  entry.comment = u"first\r\nsecond";
  for (const std::string& feature : store.GetFavoriteFeatures()) {
    std::u16string value;
    // Takes only values that can be read and that fit the file. One the writer leaves out would be
    // missing after the read and fail the comparison at the end.
    if (ReadFavoriteValue(store, &ui.data, feature, value) && IsFavoriteFileValue(value))
      entry.settings[feature] = value;
  }
  // Keeps the test from passing on an empty or nearly empty entry, should the loop above find few
  // features.
  ASSERT_GT(entry.settings.size(), 20u);
  ASSERT_TRUE(entry.settings.count("wmLogfont"));
  // Creates the file beforehand, as this test has no fixture to do it.
  qvtest::WriteWindowsFile(kFile, "");
  const CFavoriteINIFileInfo file(kFile, &ui.data);
  ASSERT_TRUE(WriteFavoriteFile(file, entry));
  struct stat written {};
  ASSERT_EQ(stat(plat::MapPath(kFile).c_str(), &written), 0);
  EXPECT_LE(static_cast<std::uint64_t>(written.st_size), LargestFavoriteFile(&ui.data));
  EXPECT_TRUE(IsFavoriteFileForPrinter(file));
  FavoriteEntry read;
  ASSERT_TRUE(ReadFavoriteFile(file, read));
  EXPECT_EQ(read.name, entry.name);
  EXPECT_EQ(read.comment, entry.comment);
  // Looking up a missing feature adds it with an empty value, so a lost setting shows in this
  // comparison. The sizes compared afterwards show settings that were read but not written.
  for (const auto& [feature, value] : entry.settings) {
    EXPECT_EQ(read.settings[feature], value) << feature;
  }
  EXPECT_EQ(read.settings.size(), entry.settings.size());
}

TEST(FavoriteFileSection, PairsEndAtTheFirstLineWithoutEquals) {
  FavoriteFilePairs pairs;
  // The length is given because the text has nulls inside, at which a plain conversion would stop.
  // The parts take 4 + 6 + 2 + 5 characters, and the literal's own closing null makes 18.
  ParseFavoriteFileSection(std::u16string(u"a=1\0k=v=w\0b\0c=2\0\0", 18), pairs);
  // A pair is split at its first equals sign, which leaves "v=w" as the value of "k". The line "b"
  // ends the parsing, so "c=2" behind it is not taken.
  EXPECT_EQ(pairs, (FavoriteFilePairs{{"a", u"1"}, {"k", u"v=w"}}));
  pairs.clear();
  // A section without any text, not even a closing null, gives no pairs.
  ParseFavoriteFileSection(std::u16string(), pairs);
  EXPECT_TRUE(pairs.empty());
}

}  // namespace
}  // namespace Qvpf
