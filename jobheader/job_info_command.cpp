// The job-information comment block of PostScript jobs: PJL comment lines
// that describe the job in plain words.
#include <string>

#include "jobheader/finishing_position.h"
#include "jobheader/pjl_commands.h"

namespace Qvpf {

namespace {

// The trailing space belongs to the prefix: the block's names and its BEGIN and END marks follow
// it directly.
constexpr char kCommentPrefix[] = "@PJL COMMENT QVJOBINFO ";
// The longest line the block writes, line end excluded.
constexpr std::size_t kMaxCommentLine = 1023;

}  // namespace

void CPJLCommand_QvJobInfo::WriteComment(std::string& out, const char* name, const std::string& value) const {
  // Values are option keywords: one that would add a line is left out, and
  // so is a line too long for the printer's buffer.
  const std::string line = kCommentPrefix + std::string(name) + "=" + value;
  // The limit covers the whole line. The prefix takes 23 characters and "BOOKLETTYPE=" 12, which
  // leaves 988 for that value. Dropping the line whole is deliberate in effect: a cut value would
  // still look valid to a reader of the block.
  if (!IsSafeLineValue(value, false) || line.size() > kMaxCommentLine) return;
  WriteRaw(out, line);
}

// The order of the calls is the order of the lines. VERSION stands before BEGIN, and the END mark
// is written for each PostScript job, so a setting that cannot be read only leaves its own line
// out of the block.
void CPJLCommand_QvJobInfo::Make(std::string& out) {
  if (pdl_kind_ != kPdlPostScript) return;
  WriteComment(out, "VERSION", "1.5.0");
  WriteRaw(out, std::string(kCommentPrefix) + "BEGIN");
  WritePdlType(out);
  // The job type decides more than its own line: for fax and form jobs the copies, duplex,
  // booklet, staple and punch lines are skipped. Colour mode and N-up are written for them too.
  const bool skip = WriteJobType(out);
  if (!skip) {
    WriteCopies(out);
    WriteDuplexType(out);
  }
  WriteColorMode(out);
  WriteNup(out);
  if (!skip) {
    WriteBookletType(out);
    WriteStaple(out);
    WritePunch(out);
  }
  // The extended lines need the device's flag. They do not depend on the job type, so a fax job
  // can carry them as well.
  if (IsOption("pfsst_PJLJobInfoCommentExtention", "On")) {
    WriteNupEx(out);
    WriteStapleEx(out);
    WriteSaddleStaple(out);
    WritePunchEx(out);
    WriteOrientation(out);
    WriteMixedSizeType(out);
    WriteBindMargin(out);
  }
  WriteRaw(out, std::string(kCommentPrefix) + "END");
}

void CPJLCommand_QvJobInfo::WritePdlType(std::string& out) const {
  std::string level;
  if (ReadOption("OutputPSLevel", level)) WriteComment(out, "PDLTYPE", "PDL[POSTSCRIPT]:VERSION[" + level + "]");
}

bool CPJLCommand_QvJobInfo::WriteJobType(std::string& out) const {
  std::string type;
  // An unreadable job type is treated as a normal print job, without a JOBTYPE line but with the
  // lines for copies and finishing.
  if (!ReadOption("JobType", type)) return false;
  const bool fax = type == "Fax";
  const bool form = type == "Form";
  WriteComment(out, "JOBTYPE", fax ? "DIRECTFAX" : form ? "FORMREGISTRATION" : "PRINT");
  return fax || form;
}

void CPJLCommand_QvJobInfo::WriteCopies(std::string& out) const {
  std::string copies;
  std::string collate;
  std::string device;
  // All three settings are needed to tell who repeats what; if one is missing neither count is
  // written.
  if (!ReadOption("Copies", copies) || !ReadOption("Collate", collate) || !ReadOption("DeviceCollate", device)) {
    return;
  }
  std::string job_copies = "1";
  std::string page_copies = "1";
  // Uncollated copies repeat each page, and copies the device collates repeat the job. With 3
  // copies, "Off" gives JOBCOPIES=1 and PAGECOPIES=3, and collating on the device gives 3 and 1.
  // If the device does not collate, both stay 1.
  if (collate == "Off") {
    page_copies = copies;
  } else if (device == "True") {
    job_copies = copies;
  }
  WriteComment(out, "JOBCOPIES", job_copies);
  WriteComment(out, "PAGECOPIES", page_copies);
}

void CPJLCommand_QvJobInfo::WriteDuplexType(std::string& out) const {
  // A booklet layout fixes the binding, so its TUMBLE goes before the user's duplex setting, which
  // is not read then.
  if (IsOption("BookletLayout", "On")) {
    WriteComment(out, "DUPLEXTYPE", "TUMBLE");
    return;
  }
  std::string duplex;
  if (!ReadOption("Duplex", duplex)) return;
  // A readable keyword other than "None" and "DuplexLongEdge" ends as TUMBLE.
  WriteComment(out, "DUPLEXTYPE", duplex == "None" ? "SIMPLEX" : duplex == "DuplexLongEdge" ? "DUPLEX" : "TUMBLE");
}

void CPJLCommand_QvJobInfo::WriteColorMode(std::string& out) const {
  std::string color;
  if (!ReadOption("OutputColor", color)) return;
  static constexpr KeywordValue kModes[] = {{"Auto", "COLOR"},
                                            {"Gray", "GRAYSCALE"},
                                            {"DualColorRed", "BICOLOR"},
                                            {"DualColorGreen", "BICOLOR"},
                                            {"DualColorBlue", "BICOLOR"},
                                            {"DualColorCyan", "BICOLOR"},
                                            {"DualColorMagenta", "BICOLOR"},
                                            {"DualColorYellow", "BICOLOR"}};
  const char* mode = FindKeywordValue(kModes, color);
  // A colour keyword outside the list, such as a single-colour one, falls to UNICOLOR. The list
  // must therefore hold each keyword that means full colour, gray or two colours.
  WriteComment(out, "COLORMODE", mode ? mode : "UNICOLOR");
}

void CPJLCommand_QvJobInfo::WriteNup(std::string& out) const {
  std::string nup;
  if (!ReadOption("MultipleUp", nup)) return;
  static constexpr KeywordValue kPages[] = {{"2Up", "2"}, {"4Up", "4"}, {"6Up", "6"}, {"9Up", "9"}, {"16Up", "16"}};
  const char* pages = FindKeywordValue(kPages, nup);
  WriteComment(out, "NUP", pages ? pages : "1");
}

void CPJLCommand_QvJobInfo::WriteBookletType(std::string& out) const {
  std::string layout;
  if (!ReadOption("PageLayout", layout)) return;
  // Other layouts still get a line, which says plainly that there is no booklet; only an
  // unreadable setting leaves it out.
  if (layout != "Booklet") {
    WriteComment(out, "BOOKLETTYPE", "TYPE[NOBOOKLET]");
    return;
  }
  std::string divide;
  if (!ReadOption("Divide", divide)) return;
  std::string value;
  std::string threshold;
  if (divide == "AutoSubsets") {
    value = "TYPE[AUTODIVIDE]";
    if (ReadOption("MaxBookletNumber", threshold)) {
      // The number of sheets is the part of the keyword after its last underscore: a keyword
      // ending in "_20" gives "TYPE[AUTODIVIDE]:THRESHOLD[20]". Without an underscore the type is
      // written alone.
      const auto underscore = threshold.rfind('_');
      if (underscore != std::string::npos) value += ":THRESHOLD[" + threshold.substr(underscore + 1) + "]";
    }
  } else if (divide == "CustomSubsets") {
    value = "TYPE[MANUALDIVIDE]";
    // Here the setting is the number itself, so it is taken whole.
    if (ReadOption("SheetsPerSubsets", threshold)) value += ":THRESHOLD[" + threshold + "]";
  } else {
    value = "TYPE[NONEDIVIDE]";
  }
  WriteComment(out, "BOOKLETTYPE", value);
}

void CPJLCommand_QvJobInfo::WriteStaple(std::string& out) const {
  std::string staple;
  if (ReadOption("StapleInMenu", staple)) WriteComment(out, "STAPLE", staple == "Off" ? "OFF" : "ON");
}

void CPJLCommand_QvJobInfo::WritePunch(std::string& out) const {
  std::string punch;
  if (ReadOption("PunchHoleInMenu", punch)) WriteComment(out, "PUNCH", punch == "None" ? "OFF" : "ON");
}

void CPJLCommand_QvJobInfo::WriteNupEx(std::string& out) const {
  // A poster spreads one page over several sheets, so it has no page order.
  if (IsOption("PageLayout", "Poster")) return;
  std::string nup;
  if (!ReadOption("MultipleUp", nup)) return;
  std::string order;
  const bool has_order = ReadOption("ImageOrder", order);
  const char* value = nullptr;
  if (nup == "2Up") {
    // Two pages have just one direction to choose, so only the two "Horz" orders count. A missing
    // order means the regular one; a readable "Vert" order leaves value null and the line out.
    if (!has_order || order == "Regular_Horz") {
      value = "RIGHTTODOWN";
    } else if (order == "Converse_Horz") {
      value = "LEFTTOUP";
    }
  } else if (nup == "4Up" || nup == "6Up" || nup == "8Up" || nup == "9Up" || nup == "16Up" || nup == "32Up") {
    static constexpr KeywordValue kOrders[] = {{"Regular_Horz", "RIGHTTHENDOWN"},
                                               {"Regular_Vert", "DOWNTHENRIGHT"},
                                               {"Converse_Horz", "LEFTTHENDOWN"},
                                               {"Converse_Vert", "DOWNTHENLEFT"}};
    // A missing order again falls back to the regular horizontal one, while an unlisted order
    // gives null and no line.
    value = has_order ? FindKeywordValue(kOrders, order) : "RIGHTTHENDOWN";
  }
  if (value) WriteComment(out, "NUPEX", value);
}

void CPJLCommand_QvJobInfo::WriteStapleEx(std::string& out) const {
  std::string position;
  // CFinishingPosition works out the position from the settings; "NONE" and a failure both mean no
  // line, so absence stands for no staple here.
  if (CFinishingPosition(manager_).GetStaplePosition(position) && position != "NONE") {
    WriteComment(out, "STAPLEEX", position);
  }
}

void CPJLCommand_QvJobInfo::WriteSaddleStaple(std::string& out) const {
  std::string folding;
  if (ReadOption("FoldingType", folding)) {
    WriteComment(out, "SADDLESTAPLE", folding == "BiFoldAndStapleMultiple" ? "ON" : "OFF");
  }
}

void CPJLCommand_QvJobInfo::WritePunchEx(std::string& out) const {
  CFinishingPosition position(manager_);
  std::string holes;
  std::string location;
  if (!position.GetPunchHoles(holes) || !position.GetPunchLocation(location) || location == "NONE") return;
  const std::string line = std::string(kCommentPrefix) + "PUNCHEX=HOLES[" + holes + "]:LOCATION[" + location + "]";
  // This line is built whole and not by WriteComment, so it has to compare its own length with the
  // limit.
  if (line.size() <= kMaxCommentLine) WriteRaw(out, line);
}

int CPJLCommand_QvJobInfo::GetNupSheetKind() const {
  std::string nup;
  if (!ReadOption("MultipleUp", nup)) return 0;
  // Returns 1 when the sheet keeps the page's orientation and 2 when it is turned. Four, nine and
  // sixteen pages fill a square grid and keep it; two pages side by side turn it. 0 means the
  // setting could not be read.
  return nup == "None" || nup == "4Up" || nup == "9Up" || nup == "16Up" ? 1 : 2;
}

HRESULT CPJLCommand_QvJobInfo::GetSheetOrientation(std::string& orientation) const {
  std::string page;
  if (!ReadOption("Orientation", page)) return E_FAIL;
  const int kind = GetNupSheetKind();
  if (kind == 0) return E_FAIL;
  // Turning swaps the two: portrait pages with "4Up" (kind 1) stay "Portrait", with "2Up" (kind 2)
  // the sheet is "Landscape", and landscape pages with "2Up" give "Portrait".
  orientation = (page == "Portrait" && kind == 1) || (page == "Landscape" && kind == 2) ? "Portrait" : "Landscape";
  return S_OK;
}

void CPJLCommand_QvJobInfo::GetPageOrientation(std::string& value) const {
  std::string page;
  if (!ReadOption("Orientation", page)) return;
  if (page == "Portrait") {
    value = "PORTRAIT";
  } else if (page == "Landscape") {
    value = "LANDSCAPE";
  }
}

void CPJLCommand_QvJobInfo::GetNupOrientation(std::string& value) const {
  std::string sheet;
  // On failure value is left as it was; WriteOrientation passes an empty text and takes empty to
  // mean no line.
  if (SUCCEEDED(GetSheetOrientation(sheet))) value = sheet == "Portrait" ? "PORTRAIT" : "LANDSCAPE";
}

void CPJLCommand_QvJobInfo::GetBookletOrientation(std::string& value) const {
  std::string page;
  // Without N-up the page itself is the half sheet; otherwise the N-up sheet takes its place, so
  // its orientation counts.
  if (IsOption("MultipleUp", "None")) {
    if (!ReadOption("Orientation", page)) return;
  } else if (FAILED(GetSheetOrientation(page))) {
    return;
  }
  std::string edge;
  if (!ReadOption("BindEdge", edge)) return;
  // Folding puts two halves side by side, which turns the orientation, and the binding edge picks
  // the plain or the rotated form. Portrait bound at "LeftTop" is LANDSCAPE, at "RightBottom"
  // ROTATEDLANDSCAPE.
  if (edge == "LeftTop") {
    if (page == "Portrait") value = "LANDSCAPE";
    if (page == "Landscape") value = "ROTATEDPORTRAIT";
  } else if (edge == "RightBottom") {
    if (page == "Portrait") value = "ROTATEDLANDSCAPE";
    if (page == "Landscape") value = "PORTRAIT";
  }
}

bool CPJLCommand_QvJobInfo::IsImageRotated() const {
  std::string page;
  std::string rotation;
  if (!ReadOption("Orientation", page) || !ReadOption("ImageRotation", rotation)) return false;
  // The rotation setting names the orientation it applies to, so "Portrait" turns portrait pages
  // only and "All" turns both.
  if (page == "Portrait") return rotation == "Portrait" || rotation == "All";
  if (page == "Landscape") return rotation == "Landscape" || rotation == "All";
  return false;
}

void CPJLCommand_QvJobInfo::WriteOrientation(std::string& out) const {
  std::string value;
  // The booklet is tested first because it may also have N-up pages, which GetBookletOrientation
  // handles itself.
  if (IsOption("BookletLayout", "On")) {
    GetBookletOrientation(value);
  } else if (IsOption("MultipleUp", "None")) {
    GetPageOrientation(value);
  } else {
    GetNupOrientation(value);
  }
  // The turn by 180 degrees comes last, on top of whichever orientation was found: an already
  // rotated value goes back to the plain one. An empty value matches no pair and stays empty.
  if (IsImageRotated()) {
    static constexpr KeywordValue kTurned[] = {{"PORTRAIT", "ROTATEDPORTRAIT"},
                                               {"ROTATEDPORTRAIT", "PORTRAIT"},
                                               {"LANDSCAPE", "ROTATEDLANDSCAPE"},
                                               {"ROTATEDLANDSCAPE", "LANDSCAPE"}};
    if (const char* turned = FindKeywordValue(kTurned, value)) value = turned;
  }
  if (!value.empty()) WriteComment(out, "ORIENTATION", value);
}

void CPJLCommand_QvJobInfo::WriteMixedSizeType(std::string& out) const {
  const char* value = "NONE";
  if (IsOption("EnableMixSizePrint", "True")) {
    // TYPE2 needs both the device's second pattern and "FitToOrientation" on; with one of them
    // missing a mixed-size job is TYPE1.
    value = IsOption("pfsst_MixSizeSettingPattern", "Second") && IsOption("FitToOrientation", "On") ? "TYPE2" : "TYPE1";
  }
  WriteComment(out, "MIXEDSIZETYPE", value);
}

void CPJLCommand_QvJobInfo::WriteBindMargin(std::string& out) const {
  std::string shift;
  if (!ReadOption("MarginShiftPosition", shift)) return;
  // The keyword joins page orientation and edge, while the result counts from the portrait page:
  // the top of a landscape page is its LEFT, the right edge its TOP.
  static constexpr KeywordValue kMargins[] = {
      {"NoShift", "OFF"},          {"Portrait_Left", "LEFT"},     {"Landscape_Top", "LEFT"},
      {"Portrait_Right", "RIGHT"}, {"Landscape_Bottom", "RIGHT"}, {"Landscape_Right", "TOP"},
      {"Portrait_Top", "TOP"},     {"Landscape_Left", "BOTTOM"},  {"Portrait_Bottom", "BOTTOM"}};
  const char* value = FindKeywordValue(kMargins, shift);
  // Posters and booklets have no binding margin.
  if (IsOption("PageLayout", "Poster") || IsOption("PageLayout", "Booklet")) value = "OFF";
  if (value) WriteComment(out, "BINDMARGIN", value);
}

}  // namespace Qvpf
