// Paper type and colour commands, and the paper feed, separator sheet and
// image commands of PCL and PLW jobs.
#include <string>

#include "jobheader/pjl_commands.h"

namespace Qvpf {

namespace {

// Which of the two paper-type commands knows a row.
enum PaperTypeUse : unsigned char { kBoth, kApspOnly, kMsipOnly };

// The use column decides which lookup may return the row: a kApspOnly row is hidden from the
// bypass lookup and a kMsipOnly row from the other one, while kBoth rows answer both.
struct PaperTypeRow {
  const char* keyword;
  const char* code;
  PaperTypeUse use;
};

// Each keyword must appear once, because PaperTypeCode stops at the first match even when that
// row's use rules it out, so a second row with the same keyword would never be reached. Codes may
// repeat: Coated and Coated1 both give COATEDPAPER, so a code cannot be turned back into its
// keyword.
constexpr PaperTypeRow kPaperTypes[] = {
    {"None", "OFF", kBoth},
    {"Bond", "HIGHQUALITY", kBoth},
    {"BondBackside", "HIGHQUALITYREV", kBoth},
    {"BondA", "HIGHQUALITYA", kApspOnly},
    {"BondB", "HIGHQUALITYB", kApspOnly},
    {"FineThick2", "FINETHICK2", kBoth},
    {"Plain", "NORMAL", kBoth},
    {"PlainS1", "NORMALS1", kBoth},
    {"BondS1", "FINES1", kBoth},
    {"PlainBackside", "USED", kBoth},
    {"PlainBacksideS1", "USEDS1", kBoth},
    {"Recycled", "RECYCLE", kBoth},
    {"RecycledS1", "RECYCLES1", kBoth},
    {"RecycledBackside", "RECYCLEREV", kBoth},
    {"Thin", "THIN", kBoth},
    {"Thick1", "THICK", kBoth},
    {"Thick1Backside", "THICKSIDE2", kBoth},
    {"Thick1S1", "THICKS1", kBoth},
    {"Thick1A", "THICK1A", kBoth},
    {"Thick1ABackside", "THICK1AREV", kBoth},
    {"Thick1B", "THICK1B", kBoth},
    {"Thick1BBackside", "THICK1BREV", kBoth},
    {"Thick1C", "THICK1C", kBoth},
    {"Thick1CBackside", "THICK1CREV", kBoth},
    {"Thick1S", "THICK1S", kBoth},
    {"Thick1SBackside", "THICK1SREV", kBoth},
    {"Thick2", "SUPERTHICK", kBoth},
    {"Thick2Backside", "SUPERTHICKSIDE2", kBoth},
    {"Thick2S1", "SUPERTHICKS1", kBoth},
    {"Thick2A", "THICK2A", kBoth},
    {"Thick2ABackside", "THICK2AREV", kBoth},
    {"Thick2B", "THICK2B", kBoth},
    {"Thick2BBackside", "THICK2BREV", kBoth},
    {"Thick2C", "THICK2C", kBoth},
    {"Thick2CBackside", "THICK2CREV", kBoth},
    {"Thick2D", "THICK2D", kBoth},
    {"Thick2DBackside", "THICK2DREV", kBoth},
    {"Thick2S", "THICK2S", kBoth},
    {"Thick2SBackside", "THICK2SREV", kBoth},
    {"Thick3", "THICK3", kBoth},
    {"Thick3Backside", "THICK3REV", kBoth},
    {"Thick3S1", "THICK3S1", kBoth},
    {"Thick3A", "THICK3A", kApspOnly},
    {"Thick3ABackside", "THICK3AREV", kApspOnly},
    {"Thick3B", "THICK3B", kApspOnly},
    {"Thick3BBackside", "THICK3BREV", kApspOnly},
    {"Thick3S", "THICK3S", kApspOnly},
    {"Thick3SBackside", "THICK3SREV", kApspOnly},
    {"Thick4", "THICK4", kBoth},
    {"Thick4Backside", "THICK4REV", kBoth},
    {"Thick4S1", "THICK4S1", kBoth},
    {"Thick_F", "THICK1FINISHER", kBoth},
    {"Thick_FA", "THICK1FINISHERA", kBoth},
    {"Thick_FB", "THICK1FINISHERB", kBoth},
    {"Thick_FC", "THICK1FINISHERC", kBoth},
    {"Thick_FS", "THICK1FINISHERS", kBoth},
    {"OHP", "TRANSPARENCY", kBoth},
    {"Punched", "PREPUNCHED", kBoth},
    {"PunchedThick1", "PREPUNCHEDTHICK1", kBoth},
    {"PunchedThick2", "PREPUNCHEDTHICK2", kBoth},
    {"PunchedThick3", "PREPUNCHEDTHICK3", kBoth},
    {"PunchedThick4", "PREPUNCHEDTHICK4", kBoth},
    {"LetterHead", "LETTERHEAD", kBoth},
    {"PrePrinted", "PREPRINTED", kBoth},
    {"Label", "LABELPAPER", kBoth},
    {"Label1", "LABELPAPER1", kBoth},
    {"Label2", "LABELPAPER2", kBoth},
    {"Label3", "LABELPAPER3", kBoth},
    {"Tab1", "TABTHICK1", kBoth},
    {"Tab2", "TABTHICK2", kBoth},
    {"Tab3", "TABTHICK3", kBoth},
    {"Tab4", "TABTHICK4", kBoth},
    {"Coated", "COATEDPAPER", kBoth},
    {"CoatedBackside", "COATEDPAPERREV", kBoth},
    {"Coated1", "COATEDPAPER", kBoth},
    {"Coated1Backside", "COATEDPAPERREV", kBoth},
    {"Coated1A", "COATEDPAPERA", kBoth},
    {"Coated1ABackside", "COATEDPAPERAREV", kApspOnly},
    {"Coated1B", "COATEDPAPERB", kBoth},
    {"Coated1BBackside", "COATEDPAPERBREV", kApspOnly},
    {"Coated1C", "COATEDPAPERC", kApspOnly},
    {"Coated1CBackside", "COATEDPAPERCREV", kApspOnly},
    {"Coated2", "COATEDPAPER2", kBoth},
    {"Coated2Backside", "COATEDPAPER2REV", kBoth},
    {"Coated2A", "COATEDPAPER2A", kApspOnly},
    {"Coated2ABackside", "COATEDPAPER2AREV", kApspOnly},
    {"Coated3", "COATEDPAPER3", kBoth},
    {"Coated3Backside", "COATEDPAPER3REV", kBoth},
    {"Coated3A", "COATEDPAPER3A", kApspOnly},
    {"Coated3ABackside", "COATEDPAPER3AREV", kApspOnly},
    {"Coated3B", "COATEDPAPER3B", kApspOnly},
    {"Coated3BBackside", "COATEDPAPER3BREV", kApspOnly},
    {"Coated4", "COATEDPAPER4", kBoth},
    {"Coated_F", "COATING1FINISHER", kBoth},
    {"TackFilm", "TACKFILM", kBoth},
    {"Envelope", "ENVELOPE", kBoth},
    {"EnvelopeBackside", "ENVELOPEREV", kMsipOnly},
    {"Hagaki", "POSTCARD", kBoth},
    {"HagakiBackside", "POSTCARDREV", kBoth},
    {"Glossy", "EXLUSTERPAPER", kBoth},
    {"GlossyBackside", "EXLUSTERPAPERREV", kBoth},
    {"Custom_PaperType01", "USER1", kBoth},
    {"Custom_PaperType02", "USER2", kBoth},
    {"Custom_PaperType03", "USER3", kBoth},
    {"Custom_PaperType04", "USER4", kBoth},
    {"Custom_PaperType05", "USER5", kBoth},
    {"Thin_PrePrinted", "PREPRINTEDTHIN", kBoth},
    {"Thick1_PrePrinted", "PREPRINTEDTHICK1", kBoth},
    {"Thick2_PrePrinted", "PREPRINTEDTHICK2", kBoth},
    {"Thick3_PrePrinted", "PREPRINTEDTHICK3", kBoth},
    {"Thick4_PrePrinted", "PREPRINTEDTHICK4", kBoth},
    {"PlainS1_PrePrinted", "PREPRINTEDS1", kBoth},
    {"Thick1S1_PrePrinted", "PREPRINTEDTHICK1S1", kBoth},
    {"Thick2S1_PrePrinted", "PREPRINTEDTHICK2S1", kBoth},
    {"Thick3S1_PrePrinted", "PREPRINTEDTHICK3S1", kBoth},
    {"Thick4S1_PrePrinted", "PREPRINTEDTHICK4S1", kBoth},
    {"Other", "OTHER", kBoth},
};

// Auto maps to UNKNOWN here, but that row only serves non-cover paper, since PaperColorCode
// answers Auto for a cover before it searches the table.
constexpr KeywordValue kPaperColors[] = {
    {"White", "WHITE"},      {"Blue", "BLUE"},           {"Yellow", "YELLOW"},    {"Green", "GREEN"},
    {"Pink", "PINK"},        {"Clear", "CLEAR"},         {"Ivory", "IVORY"},      {"Gray", "GRAY"},
    {"Buff", "BUFF"},        {"Goldenrod", "GOLDENROD"}, {"Red", "RED"},          {"Orange", "ORANGE"},
    {"Custom01", "CUSTOM1"}, {"Custom02", "CUSTOM2"},    {"Custom03", "CUSTOM3"}, {"Custom04", "CUSTOM4"},
    {"Custom05", "CUSTOM5"}, {"Other", "OTHER"},         {"Auto", "UNKNOWN"}};

// High-capacity and size variants collapse to the code of their tray, so Tray6A3HCF35 and Tray6
// both give TRAY6. The codes belong to SLIPSHEETFEEDER; the cover tray of perfect binding uses a
// different set, INTRAY1 and so on, so the two tables cannot be swapped.
constexpr KeywordValue kSeparatorTrays[] = {
    {"Auto", "AUTO"},     {"Tray1", "TRAY1"},     {"Tray2", "TRAY2"},        {"Tray3", "TRAY3"},
    {"Tray3HC", "TRAY3"}, {"Tray4", "TRAY4"},     {"Tray4HC", "TRAY4"},      {"Tray6", "TRAY6"},
    {"Tray6A3", "TRAY6"}, {"Tray6HCF2", "TRAY6"}, {"Tray6A3HCF35", "TRAY6"}, {"Tray6A3HCF31", "TRAY6"},
    {"Tray7", "TRAY7"},   {"Tray7A3", "TRAY7"},   {"Bypass", "SMH"}};

constexpr KeywordValue kTonerSave[] = {
    {"On", "ON"}, {"Off", "OFF"}, {"Light", "MODE1"}, {"Lighter", "MODE2"}, {"Lightest", "MODE3"}};

}  // namespace

// Searches the table for an exact, case-sensitive match. Null means either an unknown keyword or
// one that the asking command may not use, and callers then write no attribute. Thick3A gives
// THICK3A when bypass is false and null when it is true; EnvelopeBackside gives null when bypass
// is false and ENVELOPEREV when it is true.
const char* PaperTypeCode(const std::string& keyword, bool bypass) {
  for (const auto& row : kPaperTypes) {
    if (keyword != row.keyword) continue;
    // The conditional picks the use value that shuts out the current caller, not the one that
    // admits it. A kBoth row equals neither value and so passes in both cases.
    if (row.use == (bypass ? kApspOnly : kMsipOnly)) return nullptr;
    return row.code;
  }
  return nullptr;
}

// Auto has two codes: UNSPECIFIED for a perfect-binding cover and UNKNOWN for other paper. The
// cover test must come before the table search, which would otherwise find the Auto row and return
// UNKNOWN.
const char* PaperColorCode(const std::string& keyword, bool cover) {
  if (cover && keyword == "Auto") return "UNSPECIFIED";
  return FindKeywordValue(kPaperColors, keyword);
}

namespace {

// Pairs a job attribute code with the option that holds its density.
struct DensityRow {
  const char* code;
  const char* feature;
};

// Row order matters twice: attributes are written in this order, and the nine colour rows must
// stay ahead of the three black ones because kFirstBlackRow splits the table by index.
constexpr DensityRow kColorBalance[] = {
    {"AJCH", "HighDensity_Cyan"},    {"AJCM", "MiddleDensity_Cyan"},    {"AJCL", "LowDensity_Cyan"},
    {"AJMH", "HighDensity_Magenta"}, {"AJMM", "MiddleDensity_Magenta"}, {"AJML", "LowDensity_Magenta"},
    {"AJYH", "HighDensity_Yellow"},  {"AJYM", "MiddleDensity_Yellow"},  {"AJYL", "LowDensity_Yellow"},
    {"AJKH", "HighDensity_Black"},   {"AJKM", "MiddleDensity_Black"},   {"AJKL", "LowDensity_Black"}};
// Three colours with three density ranges each fill rows 0 to 8, so black starts at 9. It has to
// change with the table: mono jobs start writing here, and fax jobs treat the rows below it as
// colour.
constexpr std::size_t kFirstBlackRow = 9;

}  // namespace

// Paper type and colour.

void CPJLCommand_APSP::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  // A mailbox job gets OFF, the same code as the keyword None, whatever paper type is set; the
  // option is not even read.
  if (GetJobType() == kJobMailbox) {
    WriteJobAttr(out, "APSP", "OFF");
    return;
  }
  std::string keyword;
  if (!ReadOption("PaperType", keyword)) return;
  // A keyword without a usable code leaves the attribute out altogether instead of writing it with
  // an empty value.
  if (const char* code = PaperTypeCode(keyword, false)) WriteJobAttr(out, "APSP", code);
}

// Works like the APSP command on the bypass tray's own option, but has no special case for mailbox
// jobs. Passing true for bypass means that a keyword such as Coated1C, which is known to APSP
// alone, writes nothing here.
void CPJLCommand_MSIP::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string keyword;
  if (!ReadOption("BypassPaperType", keyword)) return;
  if (const char* code = PaperTypeCode(keyword, true)) WriteJobAttr(out, "MSIP", code);
}

// The line goes out through WriteRaw, which checks neither dialect nor characters. That is why the
// short dialect is turned away here, and why the value comes from the colour table and not
// straight from the option.
void CPJLCommand_MEDIACOLOR::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || dialect_ == kDialectShort || IsFaxOrForm()) return;
  std::string keyword;
  if (!ReadOption("PaperColor", keyword)) return;
  if (const char* code = PaperColorCode(keyword, false)) WriteRaw(out, std::string("@PJL SET MEDIACOLOR=") + code);
}

// Paper feed, separator sheets and image.

void CPJLCommand_TRCH::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string keyword;
  // Only Auto switches the attribute on. A named tray gives OFF, and an option that cannot be read
  // gives no line.
  if (ReadOption("InputBin", keyword)) WriteJobAttr(out, "TRCH", keyword == "Auto" ? "ON" : "OFF");
}

// Combines the feed direction with the sheet orientation to tell which edge enters first. With
// feed LR, Portrait gives LEF and Landscape gives SEF; with a feed direction outside the three
// listed below, the two swap. An orientation that is missing or is neither of these writes
// nothing.
void CPJLCommand_PAPERDIRECTION::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string feed;
  // Without a feed direction the command goes on as if it were LR, whereas a missing orientation
  // ends it.
  if (!ReadOption("pfsst_FeedDirection", feed)) feed = "LR";
  std::string orientation;
  if (!ReadOption("BypassFeedOrientation", orientation)) return;
  const bool long_edge_first = feed == "LR" || feed == "LR_PAR_PATH" || feed == "RL";
  const char* value = nullptr;
  if (orientation == "Portrait") {
    value = long_edge_first ? "LEF" : "SEF";
  } else if (orientation == "Landscape") {
    value = long_edge_first ? "SEF" : "LEF";
  }
  if (value) WriteSet(out, "PAPERDIRECTION", value, false);
}

// Settles the separator sheet in stages. A copy count other than 1 forces OFF, then the PLW or PCL
// options leave one keyword, and only Blank or Printed leads to a sheet together with its feeder
// line.
void CPJLCommand_SLIPSHEET::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  int copies = 1;
  // If Copies cannot be read, the job is handled like a single copy and the separator options
  // still count.
  if (ReadInt("Copies", copies) && copies != 1) {
    WriteSet(out, "SLIPSHEET", "OFF", false);
    return;
  }
  std::string keyword;
  if (pdl_kind_ == kPdlPlw) {
    if (!ReadOption("OHPInsertEnabled", keyword)) return;
    if (keyword == "Off") {
      WriteSet(out, "SLIPSHEET", "OFF", false);
      return;
    }
    // The second read overwrites On with the print option, so the shared test after both branches
    // sees Blank or Printed. The comparison with On has to stay to the left of that read.
    if (keyword != "On" || !ReadOption("OHPInsertPrint", keyword)) return;
  } else {
    if (!ReadOption("SeparatorOptions", keyword)) return;
    if (keyword == "None") {
      WriteSet(out, "SLIPSHEET", "OFF", false);
      return;
    }
  }
  if (keyword == "Blank" || keyword == "Printed") {
    WriteSet(out, "SLIPSHEET", keyword == "Blank" ? "BLANK" : "COPY", false);
    // The feeder is named only after BLANK or COPY; the branches that write OFF return before this
    // point.
    WriteFeeder(out);
  }
}

// The tray comes from OHPPaperTray in both cases, also when the sheet was chosen through
// SeparatorOptions.
void CPJLCommand_SLIPSHEET::WriteFeeder(std::string& out) {
  WriteMappedSet(out, "OHPPaperTray", "SLIPSHEETFEEDER", kSeparatorTrays);
}

void CPJLCommand_SBKP::Make(std::string& out) {
  // Only forms are excluded by job type here, so a fax can still carry this attribute, unlike most
  // paper attributes above.
  if (pdl_kind_ == kPdlPostScript || GetJobType() == kJobForm) return;
  std::string keyword;
  if (ReadOption("SkipBlankPages", keyword)) WriteJobAttr(out, "SBKP", keyword == "On" ? "ON" : "OFF");
}

// Margins takes precedence over TabMarginShift. Once Margins has been read the command ends, even
// if its keyword is in neither table row and nothing was written.
void CPJLCommand_IEXT::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || GetJobType() == kJobForm) return;
  std::string keyword;
  if (ReadOption("Margins", keyword)) {
    static constexpr KeywordValue kMargins[] = {{"Standard", "STANDARD"}, {"None", "EXTEND"}};
    if (const char* value = FindKeywordValue(kMargins, keyword)) WriteJobAttr(out, "IEXT", value);
    return;
  }
  // Any value other than NoShift counts as a shift and gives EXTEND.
  if (ReadOption("TabMarginShift", keyword)) WriteJobAttr(out, "IEXT", keyword == "NoShift" ? "STANDARD" : "EXTEND");
}

void CPJLCommand_ECONOMODE::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  WriteMappedSet(out, "TonerSave", "ECONOMODE", kTonerSave);
}

// Writes the whole colour balance, up to twelve attributes, and nothing at all unless
// AdjustColorBalance is On. A mono job starts at the black rows and so writes only AJKH, AJKM and
// AJKL.
void CPJLCommand_AJCH::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || GetJobType() == kJobForm) return;
  const std::size_t start = IsOption("ColorSwitch", "Mono") ? kFirstBlackRow : 0;
  if (!IsOption("AdjustColorBalance", "On")) return;
  const bool fax = GetJobType() == kJobFax;
  for (std::size_t row = start; row < std::size(kColorBalance); ++row) {
    // The variable starts again at 0 for each row. ReadInt leaves it alone when it fails, so an
    // unreadable option goes out as neutral, just like a fax's colour rows.
    int density = 0;
    // A fax carries its colour rows neutral.
    if (!(fax && row < kFirstBlackRow)) ReadInt(kColorBalance[row].feature, density);
    // The printer value is the option moved up by 3, so -3 to 3 becomes 0 to 6 and neutral is 3. A
    // density outside that range ends the loop, while the rows written before it stay in the
    // output.
    if (density < -3 || density > 3) return;
    WriteJobAttr(out, kColorBalance[row].code, std::to_string(density + 3));
  }
}

}  // namespace Qvpf
