/*
 * Turns the settings section of an INI file into three maps from feature to option (display,
 * default, enforced) and renders them as description statements. Load empties the maps and runs
 * LoadFile, which picks the file and section, expands macro lines and hands the resulting lines to
 * ParseLine. ParseLine translates names and values through the fixed tables below and stores at
 * most one option per feature and level, so the order in which lines reach it decides which one
 * counts. BuildDescriptionText, WriteDescriptionTempFile and the Find methods then work from those
 * maps alone and never go back to the INI file.
 */
#include "features/preconfig_info.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/printer_info.h"
#include "common/qv_file.h"
#include "platform/kernel.h"
#include "platform/profileapi.h"

namespace Qvpf {

namespace {

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The length check comes first so that b[i] stays in range. Only ASCII letters are folded,
  // without the locale; other bytes, such as those of a multi-byte UTF-8 character, must match
  // exactly.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The number is kept as text because FindChoice later compares it as text with Choice::number. A
// word has the same number whatever feature it is used with, so a new word must fit the choice
// list of the feature it is meant for.
struct Word {
  const char* word;
  const char* number;
};

// Value words and the numbers they stand for, in lookup order.
constexpr Word kWords[] = {
    {"on", "1"},
    {"off", "0"},
    {"printercovers", "1"},
    {"blankcovers", "2"},
    {"true", "1"},
    {"false", "0"},
    {"auto_color", "0"},
    {"gray", "1"},
    {"color", "2"},
    {"dualcolorred", "3"},
    {"dualcolorgreen", "4"},
    {"dualcolorblue", "5"},
    {"dualcolorcyan", "6"},
    {"dualcolormagenta", "7"},
    {"dualcoloryellow", "8"},
    {"hide", "0"},
    {"dimout", "1"},
    {"show", "2"},
    {"normal_print", "0"},
    {"secure_print", "1"},
    {"sample_print", "2"},
    {"box_print", "3"},
    {"delay_print", "4"},
    {"pcfax_print", "5"},
    {"form_print", "6"},
    {"use_setting", "0"},
    {"printer", "0"},
    {"start_page", "1"},
    {"banner_none", "2"},
    {"none", "2"},
    {"none_duplex", "0"},
    {"duplex_long", "1"},
    {"duplex_short", "2"},
    {"ab13in_series", "0"},
    {"ab_series", "1"},
    {"ab8k16k_series", "2"},
    {"ab13in14in_series", "3"},
    {"inch_series", "4"},
    {"trad", "0"},
    {"simp", "1"},
    {"LightFinisher", "1"},
    {"FinisherTarn", "10"},
    {"FinisherWren", "2"},
    {"FinisherFern", "12"},
    {"FinisherHeath", "13"},
    {"FinisherMoss", "3"},
    {"FinisherRill", "4"},
    {"FinisherMoss_Booklet", "5"},
    {"FinisherRill_CZFold", "6"},
    {"FinisherKite", "7"},
    {"FinisherLark", "8"},
    {"FinisherPine", "9"},
    {"NeutralFinisher", "11"},
    {"option0", "0"},
    {"option1", "1"},
    {"option2", "2"},
    {"option3", "3"},
    {"option4", "4"},
    {"option5", "5"},
    {"option6", "6"},
    {"option7", "7"},
    {"option8", "8"},
    {"option9", "9"},
    {"hole_none", "0"},
    {"hole2", "1"},
    {"hole2or4", "2"},
    {"hole3", "3"},
    {"hole2or3", "4"},
    {"tray1", "0"},
    {"tray2", "1"},
    {"tray3", "2"},
    {"tray4", "3"},
    {"tray4hc", "4"},
    {"tray2cabinet", "5"},
    {"tray5", "6"},
    {"tray1_hcf", "7"},
    {"tray2_hcf", "8"},
    {"hcf_none", "0"},
    {"hcf1", "1"},
    {"hcf2", "2"},
    {"hcf1a3", "3"},
    {"hcf2a3", "4"},
    {"hcf1a3_31", "5"},
    {"hcf1_pf21", "6"},
    {"printerfont", "0"},
    {"truetypefont", "1"},
    {"replace_printerfont", "2"},
    {"administartor", "0"},
    {"user", "1"},
    {"taiwan", "0"},
    {"gco", "1"},
};

// One accepted value of a feature: the number as written in the file or produced by TranslateWord,
// and the option spelling that goes into the maps and the description. Numbers are compared as
// text, so "01" does not match "1".
struct Choice {
  const char* number;
  const char* option;
};

using ChoiceList = std::vector<Choice>;

// Rows of kNames point at these lists instead of copying them, so a change here affects each
// feature that shares the list.
const ChoiceList kYesNo = {{"0", "False"}, {"1", "True"}};
const ChoiceList kOnOff = {{"0", "Off"}, {"1", "On"}};
// Serves the display level of every feature, whatever the feature's own choices are.
// IsPreConfigDisplayShown compares with the literal "SHOW", so that spelling has to stay the same
// in both places.
const ChoiceList kDisplay = {{"0", "HIDE"}, {"1", "DIMOUT"}, {"2", "SHOW"}};

// Links the name left of the dot in the file to the feature keyword used as map key and in the
// description. The two can differ: a "ColorMode" line is stored under "OutputColor", and that is
// the name callers must ask for.
struct Name {
  const char* name;
  const char* feature;
  const ChoiceList* choices;  // null: the value followed by "MB"
};

// The numbers have to agree with those in kWords: "box_print" becomes "3" there and
// "SaveToMailBox" here.
const ChoiceList kJobType = {{"0", "NormalPrint"},  {"1", "SecurePrint"}, {"2", "SamplePrint"}, {"3", "SaveToMailBox"},
                             {"4", "DelayedPrint"}, {"5", "Fax"},         {"6", "Form"}};
const ChoiceList kBannerSheet = {{"0", "Printer"}, {"1", "StartPage"}, {"2", "None"}};
const ChoiceList kColorMode = {
    {"0", "Auto"},           {"1", "Gray"},          {"2", "Color"},         {"3", "DualColorRed"},
    {"4", "DualColorGreen"}, {"5", "DualColorBlue"}, {"6", "DualColorCyan"}, {"7", "DualColorMagenta"},
    {"8", "DualColorYellow"}};
const ChoiceList kDuplex = {{"0", "None"}, {"1", "DuplexLongEdge"}, {"2", "DuplexShortEdge"}};
const ChoiceList kBanner = {{"0", "Off"}, {"1", "PrintedCovers"}, {"2", "BlankCovers"}};
const ChoiceList kFontSubst = {
    {"0", "UseTrueTypeFontReplacePrinterFont"}, {"1", "UseTrueTypeFont"}, {"2", "UsePrinterFont"}};
const ChoiceList kAccountMode = {{"0", "Administrator"}, {"1", "User"}};
const ChoiceList kHcfTray = {{"0", "None"},   {"1", "HCF1"},      {"2", "HCF2"},     {"3", "HCF1A3"},
                             {"4", "HCF2A3"}, {"5", "HCF1A3_31"}, {"6", "HCF1_PF21"}};
// Options may begin with a digit, since IsDescriptionWord accepts digits in any position:
// "hole2or4" becomes "2" and then "2_4_Holes".
const ChoiceList kPunchHole = {
    {"0", "None"}, {"1", "2_Holes"}, {"2", "2_4_Holes"}, {"3", "3_Holes"}, {"4", "2_3_Holes"}};
const ChoiceList kPaperSetting = {{"0", "Legal13"}, {"1", "Mm"}, {"2", "Kai"}, {"3", "Legal"}, {"4", "Inch"}};
const ChoiceList kSwitch8K16K = {{"0", "Taiwan"}, {"1", "GCO"}};
const ChoiceList kInTray = {{"0", "1Tray"}, {"1", "2Tray"},     {"2", "3Tray"},
                            {"3", "4Tray"}, {"4", "4TrayHC"},   {"5", "2TrayCabinet"},
                            {"6", "5Tray"}, {"7", "1Tray_HCF"}, {"8", "2Tray_HCF"}};
// The row order does not matter, because a lookup compares the whole number: "FinisherTarn"
// becomes "10", which matches only the "10" row and not "1".
const ChoiceList kFinisher = {{"0", "None"},
                              {"1", "Light"},
                              {"10", "TarnFinisher"},
                              {"2", "WrenFinisher"},
                              {"12", "FernFinisher"},
                              {"13", "HeathFinisher"},
                              {"3", "MossFinisher"},
                              {"4", "RillFinisher"},
                              {"5", "MossFinisherBooklet"},
                              {"6", "RillFinisherFold"},
                              {"7", "KiteFinisher"},
                              {"8", "LarkFinisher"},
                              {"9", "PineFinisher"},
                              {"11", "NeutralFinisher"}};

// Searched from the top, first match taken; a line whose name is not here is dropped. The one row
// without a choice list takes a plain number instead, so "Option_MemorySelect.default=512" stores
// "512MB" for InstalledMemory.
const Name kNames[] = {
    {"JobType", "JobType", &kJobType},
    {"Option_HardDisk", "HardDisk", &kYesNo},
    {"BannerSheet", "BannerSheet", &kBannerSheet},
    {"ColorMode", "OutputColor", &kColorMode},
    {"Option_Duplex", "DuplexOption", &kYesNo},
    {"Duplex", "Duplex", &kDuplex},
    {"Banner", "CoverType", &kBanner},
    {"Fonttype", "UseTrueTypeFontReplaceBitmapFont", &kOnOff},
    {"Font_subst", "TrueTypeFont", &kFontSubst},
    {"AccountMode", "AccountMode", &kAccountMode},
    {"Popup_admin", "AccountPopup_Admin", &kOnOff},
    {"Popup_user", "AccountPopup_User", &kOnOff},
    {"Option_HiCapacityTray", "HCFTray", &kHcfTray},
    {"Option_SideTray", "SideOutputTray", &kYesNo},
    {"Option_FoldedPaperTray", "TriFoldOutputTray", &kYesNo},
    {"Option_BookletTray", "BookletTray", &kYesNo},
    {"Option_Interposer", "SeparatorsCoversTray", &kYesNo},
    {"Punch_Hole", "HolePunchingSettings", &kPunchHole},
    {"Option_OCT", "OffsetCatchTray", &kYesNo},
    {"Option_MemorySelect", "InstalledMemory", nullptr},
    {"Option_MailBox", "MailboxTray", &kYesNo},
    {"Option_FaxKit", "FaxKit2", &kYesNo},
    {"Paper_Setting", "RegionalPaperSetting", &kPaperSetting},
    {"Paper_Switch_8K16K", "SwitchPaperSize", &kSwitch8K16K},
    {"Option_Glossy", "SpeedModeSetting", &kYesNo},
    {"Option_Exit2", "InnerOutputTray", &kYesNo},
    {"Option_PBExp", "PhonebookExpansion", &kYesNo},
    {"Option_Intray", "TrayComposition", &kInTray},
    {"Option_Finisher", "Finisher", &kFinisher},
    {"Option_HCS", "Stacker", &kYesNo},
    {"Option_GBCPuncher", "CoilPunch", &kYesNo},
    {"Option_GBCSpartaPunch", "CoilPunchPro", &kYesNo},
    {"Option_TrimmerSquareFold", "TrimmerSquareFold", &kYesNo},
    {"Option_EnvelopeTray", "EnvelopeTraySetting", &kYesNo},
    {"IndependentScaling", "IndependentScaling", &kOnOff},
    {"ImageableAreaSetting", "ImageableAreaSetting", &kOnOff},
};

// The expansions are ordinary settings lines that go through ParseLine like those of the file, so
// they must use names and values the tables know. A macro that needs more than four lines needs a
// larger array.
struct Macro {
  const char* name;
  std::array<const char*, 4> lines;  // null where a macro has fewer
};

// With "SECURE_PRINT=on", JobType gets display "DIMOUT" and enforced "SecurePrint", and HardDisk
// gets display "DIMOUT" and enforced "True". Values may be words or bare numbers, as TranslateWord
// passes numbers through.
const Macro kMacros[] = {
    {"SECURE_PRINT",
     {"JobType.display=dimout", "JobType.enforced=secure_print", "Option_HardDisk.display=dimout",
      "Option_HardDisk.enforced=on"}},
    {"MONOCOLOR_PRINT", {"ColorMode.display=dimout", "ColorMode.enforced=gray", nullptr, nullptr}},
    {"BANNER_PRINT", {"BannerSheet.display=dimout", "BannerSheet.enforced=1", nullptr, nullptr}},
    {"DUPLEX_PRINT_LONG",
     {"Duplex.display=dimout", "Duplex.enforced=1", "Option_Duplex.display=dimout", "Option_Duplex.enforced=on"}},
    {"DUPLEX_PRINT_SHORT",
     {"Duplex.display=dimout", "Duplex.enforced=2", "Option_Duplex.display=dimout", "Option_Duplex.enforced=on"}},
};

// Null tells LoadFile that the line is an ordinary one. The key must match a macro name in full;
// nothing is trimmed here.
const Macro* FindMacro(std::string_view key) {
  for (const Macro& m : kMacros)
    if (EqualsNoCase(key, m.name)) return &m;
  return nullptr;
}

// A value that is no known word comes back unchanged. This lets plain numbers through, and leaves
// the refusal of unknown words to FindChoice or IsDigits.
std::string TranslateWord(const std::string& value) {
  for (const Word& w : kWords)
    if (EqualsNoCase(value, w.word)) return w.number;
  return value;
}

// Null means the number lies outside the feature's list, such as "3" for Duplex; ParseLine then
// leaves the option empty and stores nothing.
const char* FindChoice(const ChoiceList& choices, const std::string& number) {
  for (const Choice& c : choices)
    if (EqualsNoCase(number, c.number)) return c.option;
  return nullptr;
}

// The test for empty text is needed because all_of answers true for an empty range; without it a
// missing value would become the option "MB".
bool IsDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keywords and options that go into the description text are single words of
// letters, digits and "_": nothing that could end a statement, open or close a
// block, start a comment or name an include.
bool IsDescriptionWord(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  });
}

// The lines of a section listing ("a\0b\0\0"), at most `length` characters.
std::vector<std::u16string> SplitListing(const WCHAR* buffer, DWORD length) {
  // Each pass takes one string and then steps over its terminator; an empty string or the length
  // limit ends the walk. For "a=1\0b=2\0" with length 8, the strings start at 0 and 4, and i
  // reaches 8, which stops the loop even without a second null.
  std::vector<std::u16string> lines;
  DWORD i = 0;
  while (i < length && buffer[i] != 0) {
    DWORD start = i;
    while (i < length && buffer[i] != 0) ++i;
    lines.emplace_back(buffer + start, buffer + i);
    ++i;
  }
  return lines;
}

// Reads one section of the file; an empty list when the section is missing
// or empty.  The buffer is one character per byte of the file and one more,
// which a section's contents never exceed.
std::vector<std::u16string> ReadSection(const std::u16string& path, const std::u16string& section, DWORD file_size) {
  // A driver name that yields an empty section name gives no lines, so LoadFile goes on to
  // "DEFAULT".
  if (section.empty()) return {};
  // The allocation grows with the file and may throw bad_alloc, which Load catches.
  std::vector<WCHAR> buffer(static_cast<std::size_t>(file_size) + 2, 0);
  DWORD n = GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  return SplitListing(buffer.data(), std::min<DWORD>(n, static_cast<DWORD>(buffer.size())));
}

// The views may point into temporary strings built in the caller's argument list. Those live until
// the call ends, so the text has to be copied into out here and no view may be kept.
void AppendPass(std::string& out, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    out += line;
    out += '\n';
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// CPreConfigInfo
// ---------------------------------------------------------------------------

CPreConfigInfo::CPreConfigInfo(HANDLE printer, std::optional<std::u16string> path) : printer_(printer) { Load(path); }

// The null test must come before the conversion, because building a u16string from a null pointer
// is undefined. An empty string is still a path and therefore does not start the dependent-file
// lookup.
CPreConfigInfo::CPreConfigInfo(HANDLE printer, const WCHAR* path) : printer_(printer) {
  Load(path ? std::optional<std::u16string>(path) : std::nullopt);
}

// The printer handle is not closed here; it remains the concern of whoever passed it, and it has
// to stay usable for any later Load, which asks it for the driver name.
CPreConfigInfo::~CPreConfigInfo() {
  display_.clear();
  default_.clear();
  enforced_.clear();
}

// Replacing single bytes in UTF-8 is sound because the three characters are ASCII and cannot occur
// inside a multi-byte character. "Model A-4/C" becomes "Model_A_4_C".
std::string PreConfigSectionName(const std::u16string& driver_name) {
  std::string name = WideToUtf8(driver_name);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == ' ' || c == '/' || c == '-'; }, '_');
  return name;
}

void CPreConfigInfo::Load(const std::optional<std::u16string>& path) {
  display_.clear();
  default_.clear();
  enforced_.clear();
  // A file too large for memory is a file that cannot be read: no options.
  try {
    LoadFile(path);
  } catch (const std::bad_alloc&) {
    // The exception can arrive after some lines have been stored, so the maps are emptied again;
    // callers see either the whole section or no options at all.
    display_.clear();
    default_.clear();
    enforced_.clear();
  }
}

void CPreConfigInfo::LoadFile(const std::optional<std::u16string>& path) {
  // An empty result, whether passed in or returned by the lookup, ends the load with the maps
  // empty.
  const std::u16string file = path ? *path : FindDependentFile(printer_, u".cfg");
  if (file.empty()) return;
  // The size also sets the length of the buffer each ReadSection call allocates.
  const DWORD size = GetFileSizeByName(file);
  if (size == 0) return;

  // The section is read through the wide profile call and then taken as
  // UTF-8, so that paths and driver names outside the ANSI code page work;
  // every word the reader knows is ASCII.
  const std::u16string driver_section = Utf8ToWide(PreConfigSectionName(GetPrinterDriverName(printer_)));
  std::vector<std::u16string> lines = ReadSection(file, driver_section, size);
  // The two sections are never merged. A driver section with even one line keeps "DEFAULT" from
  // being read, also when ParseLine then rejects that line.
  if (lines.empty()) lines = ReadSection(file, u"DEFAULT", size);
  if (lines.empty()) return;

  // Macros: their expansions come first, in the order the macros appear,
  // then the other lines in file order.  A macro's line itself is dropped.
  std::vector<std::string> expansions;
  // Ordinary lines wait here until the whole section has been searched for macros. If
  // "Duplex.enforced=0" stands above "DUPLEX_PRINT_LONG=on", the macro's line is still parsed
  // first and "DuplexLongEdge" is the option that stays.
  std::vector<std::string> rest;
  for (const std::u16string& wide : lines) {
    std::string line = WideToUtf8(wide);
    // Without a "=", eq is npos and substr takes the whole line as the key; a bare macro name is
    // thus recognised, gets an empty value and expands to nothing.
    const std::size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    if (const Macro* macro = FindMacro(key)) {
      const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
      // The switch is compared directly and does not pass through TranslateWord, so only "on" and
      // "1" turn a macro on; "true" does not.
      if (EqualsNoCase(value, "on") || EqualsNoCase(value, "1"))
        for (const char* expansion : macro->lines)
          if (expansion) expansions.emplace_back(expansion);
      continue;
    }
    rest.push_back(std::move(line));
  }
  for (const std::string& line : expansions) ParseLine(line);
  for (const std::string& line : rest) ParseLine(line);
}

// Example: in "ColorMode.enforced=dualcolorred" the dot is at 9 and the "=" at 18, so the level is
// the 8 characters from 10. The value becomes "3", then "DualColorRed", and is stored in enforced_
// under "OutputColor".
void CPreConfigInfo::ParseLine(const std::string& line) {
  const std::size_t dot = line.find('.');
  const std::size_t eq = line.find('=');
  // The dot must come before the "=", so a dot inside the value does not count as a separator.
  // This also keeps eq - dot - 1 below from wrapping around.
  if (dot == std::string::npos || eq == std::string::npos || eq < dot) return;
  const std::string name = line.substr(0, dot);
  const std::string level = line.substr(dot + 1, eq - dot - 1);
  const std::string value = TranslateWord(line.substr(eq + 1));

  const Name* entry = nullptr;
  for (const Name& n : kNames) {
    if (EqualsNoCase(name, n.name)) {
      entry = &n;
      break;
    }
  }
  if (!entry) return;

  KeywordMap* map = nullptr;
  std::string option;
  // The display level ignores entry->choices, so it also works for the memory row, which has none.
  if (EqualsNoCase(level, "display")) {
    map = &display_;
    if (const char* o = FindChoice(kDisplay, value)) option = o;
  } else if (EqualsNoCase(level, "default") || EqualsNoCase(level, "enforced")) {
    map = EqualsNoCase(level, "default") ? &default_ : &enforced_;
    if (entry->choices) {
      if (const char* o = FindChoice(*entry->choices, value)) option = o;
    } else if (IsDigits(value)) {
      // The installed memory is a number of megabytes; only digits, so that
      // the option stays one word of the description.
      option = value + "MB";
    }
  }
  // An unknown level leaves map null and an unknown value leaves option empty. Such a line takes
  // no place in a map, so a later valid line for the same feature and level can still be stored.
  if (!map || option.empty()) return;
  // The first line for a feature and level wins (a macro's come first).
  map->emplace(entry->feature, option);
}

// The maps are sorted by feature, so equal maps give the same text whatever the line order in the
// file was.
std::string CPreConfigInfo::BuildDescriptionText() const {
  std::string text;
  // Duplex with "DIMOUT" gives a block named PreConfig_Duplex_display_DIMOUT that holds
  // LIST(Duplex, DIMOUT, NONE).
  for (const auto& [f, v] : display_) {
    // The text is joined without any quoting, so this check keeps a table row with a blank, dot or
    // bracket from breaking the syntax; such an entry is left out as a whole.
    if (!IsDescriptionWord(f) || !IsDescriptionWord(v)) continue;
    AppendPass(text, {"*ForcedConstraintsArray: PreConfig_" + f + "_display_" + v, "{",
                      "*Constraint: LIST(" + f + ", " + v + ", NONE)", "}"});
  }
  // A feature that has both a default and an enforced option gets two *Feature blocks, the
  // enforced one later in the text.
  for (const auto& [f, v] : default_) {
    if (!IsDescriptionWord(f) || !IsDescriptionWord(v)) continue;
    AppendPass(text, {"*Feature: " + f, "{", "*DefaultOption: " + v, "}"});
  }
  for (const auto& [f, v] : enforced_) {
    if (!IsDescriptionWord(f) || !IsDescriptionWord(v)) continue;
    // For Duplex and DuplexLongEdge this is "Duplex.DuplexLongEdge", the last item of all three
    // SILENTCHANGE constraints. Both blocks below carry the feature and option in their names,
    // which keeps the names distinct between features.
    const std::string target = f + "." + v;
    AppendPass(text, {"*Feature: " + f, "{", "*DefaultOption: " + v, "}",
                      "*ForcedConstraintsArray: PreConfig_" + f + "_enforced_" + v, "{",
                      "*Constraint: LIST(" + f + ".!" + v + ", SILENTCHANGE, " + target + ")",
                      "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, " + target + ")",
                      "*Constraint: LIST(Printing:START, SILENTCHANGE, " + target + ")", "}",
                      "*ConstraintsArray: PreConfig_" + f + "_dimout_" + v, "{",
                      "*Constraint: LIST(" + f + ".!" + v + ", DIMOUT, NONE)", "}"});
  }
  return text;
}

bool CPreConfigInfo::WriteDescriptionTempFile(std::u16string& path) {
  const std::string text = BuildDescriptionText();
  // Checked before a name is reserved, so empty maps leave nothing in the temporary folder.
  if (text.empty()) return false;

  WCHAR folder[MAX_PATH + 1] = {};
  // When the buffer is too small, GetTempPathW answers the size it needs instead of 0, so a result
  // above MAX_PATH means the folder was not filled in.
  const DWORD folder_length = GetTempPathW(MAX_PATH + 1, folder);
  if (folder_length == 0 || folder_length > MAX_PATH) return false;
  WCHAR name[MAX_PATH] = {};
  // The 0 asks Windows to choose a unique name and create the file at once, which is why every
  // failure after this point has to delete it.
  if (GetTempFileNameW(folder, u"DXD", 0, name) == 0) return false;

  bool written = false;
  {
    // The inner block destroys the file object before DeleteFileW or the caller touches the file;
    // a handle still open could make the deletion fail.
    CQvFile file;
    if (file.Open(name, CQvFile::kModeWrite))
      written = file.Write(text.data(), static_cast<DWORD>(text.size())) == text.size();
  }
  if (!written) {
    // The name was reserved by creating the file; a file that could not be
    // written whole is no description and is not left behind.
    DeleteFileW(name);
    return false;
  }
  // Set only on success; on every false return the caller's path keeps its old value.
  path = name;
  return true;
}

// The key is the feature keyword in its exact case, such as "OutputColor", not the name used in
// the file. On false, option is left as it was.
bool CPreConfigInfo::FindEnforcedOption(const std::string& feature, std::string& option) const {
  auto it = enforced_.find(feature);
  if (it == enforced_.end()) return false;
  option = it->second;
  return true;
}

// Looks at the default level only; a feature that is merely enforced answers false here.
bool CPreConfigInfo::FindDefaultOption(const std::string& feature, std::string& option) const {
  auto it = default_.find(feature);
  if (it == default_.end()) return false;
  option = it->second;
  return true;
}

bool CPreConfigInfo::FindDisplayOption(const std::string& feature, std::string& option) const {
  auto it = display_.find(feature);
  if (it == display_.end()) return false;
  option = it->second;
  return true;
}

// The order of the tests matters: the pointer is checked before it is used, and option is compared
// only after a successful lookup. A feature without a display line answers false just like a
// hidden or dimmed one, so false alone does not mean "HIDE".
bool IsPreConfigDisplayShown(const CPreConfigInfo* preconfig, const std::string& feature) {
  std::string option;
  return preconfig && preconfig->FindDisplayOption(feature, option) && option == "SHOW";
}

}  // namespace Qvpf
