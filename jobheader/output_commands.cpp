// Paper source, output and finishing commands: paper substitution, separator
// and input trays, output bin and page order, the finisher switch, copies,
// the output face, mixed-size rotation and the sheets of booklet subsets.
#include <algorithm>
#include <string>
#include <vector>

#include "jobheader/pjl_commands.h"

namespace Qvpf {

namespace {

constexpr KeywordValue kSubstituteTrays[] = {{"Printer", "AUTO"},     {"Display", "OFF"},
                                             {"BypassTray", "SMH"},   {"Nearest", "NEAR2"},
                                             {"EqualLarger", "BIG1"}, {"A4Letter", "SIZESUBSTITUTION"}};

// Several tray variants share one output word, so Tray6, Tray6A3 and Tray6HCF2 all become INTRAY6.
// The keywords differ from those of the input table: the fifth tray is Tray5 here but TrayFIFTH
// there, so the two tables cannot be merged as they stand.
constexpr KeywordValue kSeparatorTrays[] = {
    {"NoSeparators", "NONE"},    {"Tray1", "INTRAY1"},   {"Tray2", "INTRAY2"},     {"Tray3", "INTRAY3"},
    {"Tray3HC", "INTRAY3"},      {"Tray4", "INTRAY4"},   {"Tray4HC", "INTRAY4"},   {"Tray5", "INTRAY5"},
    {"Tray6", "INTRAY6"},        {"Tray6A3", "INTRAY6"}, {"Tray6HCF2", "INTRAY6"}, {"Tray6A3HCF35", "INTRAY6"},
    {"Tray6A3HCF31", "INTRAY6"}, {"Tray7", "INTRAY7"},   {"Tray7A3", "INTRAY7"},   {"Tray8", "INTRAY8"}};

constexpr KeywordValue kInputTrays[] = {
    {"Tray1", "INTRAY1"},        {"Tray2", "INTRAY2"},         {"Tray2_GPF_HCF", "INTRAY2"}, {"Tray3", "INTRAY3"},
    {"Tray3HC", "INTRAY3"},      {"Tray3_GPF_HCF", "INTRAY3"}, {"Tray4", "INTRAY4"},         {"Tray4HC", "INTRAY4"},
    {"TrayFIFTH", "INTRAY5"},    {"Tray6", "INTRAY6"},         {"Tray6A3", "INTRAY6"},       {"Tray6HCF2", "INTRAY6"},
    {"Tray6A3HCF35", "INTRAY6"}, {"Tray6A3HCF31", "INTRAY6"},  {"Tray7", "INTRAY7"},         {"Tray7A3", "INTRAY7"}};

// Bins that are written unchanged and always with normal page order. SIDETRAY is absent because
// PODR handles it before searching this list.
constexpr const char* kOutputBins[] = {"MAINTRAY", "MAINTRAY2", "MAINTRAY3", "FOLDERTRAY", "BOOKLETTRAY", "OUTBIN1",
                                       "OUTBIN2",  "OUTBIN3",   "OUTBIN4",   "OUTBIN5",    "OUTBIN6",     "OUTBIN7",
                                       "OUTBIN8",  "OUTBIN9",   "OUTBIN10",  "OUTBIN101",  "OUTBIN104",   "OUTBIN107"};

bool Contains(const std::vector<std::string>& list, const std::string& keyword) {
  return std::find(list.begin(), list.end(), keyword) != list.end();
}

}  // namespace

// A tab margin shift takes precedence over the substitution setting: any value read other than
// NoShift writes SMH, the word BypassTray also maps to, and SubstituteTray is then not consulted.
void CPJLCommand_SPSE::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string shift;
  if (ReadOption("TabMarginShift", shift) && shift != "NoShift") {
    WriteJobAttr(out, "SPSE", "SMH");
    return;
  }
  WriteMappedJobAttr(out, "SubstituteTray", "SPSE", kSubstituteTrays);
}

void CPJLCommand_SPRT::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  WriteMappedJobAttr(out, "Separators", "SPRT", kSeparatorTrays);
}

void CPJLCommand_INPT::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm() || !IsOption("pfsst_DeviceType", "Printer")) return;
  // With paper type None no input tray is named, whatever InputBin holds.
  if (IsOption("PaperType", "None")) return;
  WriteMappedJobAttr(out, "InputBin", "INPT", kInputTrays);
}

// Writes the bin and the page order as a pair, OUTBIN first. An unread or unlisted bin writes
// neither, so a new bin must be added to kOutputBins before it reaches the output.
void CPJLCommand_PODR::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string bin;
  if (!ReadOption("PJLOutputBin", bin)) return;
  if (bin == "SIDETRAY") {
    // PageOrder counts only for SIDETRAY: BackToFront gives INVERSE, everything else NORMAL.
    const bool inverse = IsOption("PageOrder", "BackToFront");
    WriteSet(out, "OUTBIN", bin, false);
    WriteJobAttr(out, "PODR", inverse ? "INVERSE" : "NORMAL");
    return;
  }
  if (std::find_if(std::begin(kOutputBins), std::end(kOutputBins), [&](const char* b) { return bin == b; }) ==
      std::end(kOutputBins)) {
    return;
  }
  WriteSet(out, "OUTBIN", bin, false);
  WriteJobAttr(out, "PODR", "NORMAL");
}

void CPJLCommand_FINISH::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string finisher;
  // An unread Finisher writes nothing, whereas the value None still writes FINISH as NONE.
  if (!ReadOption("Finisher", finisher)) return;
  bool finishing = false;
  if (finisher != "None") {
    // Each setting at this word, or unread, asks for no finishing.
    static constexpr KeywordValue kIdle[] = {{"StapleInMenu", "Off"},
                                             {"PunchHoleInMenu", "None"},
                                             {"FoldingType", "Off"},
                                             {"ZFoldHalfSheet", "Off"},
                                             {"Crease", "NoCrease"}};
    // One active setting is enough. With StapleInMenu at Off and PunchHoleInMenu at CoilPunch, the
    // second pair sets the flag and FINISH becomes ON.
    for (const auto& [feature, idle] : kIdle) {
      std::string value;
      if (ReadOption(feature, value) && value != idle) finishing = true;
    }
  }
  WriteSet(out, "FINISH", finishing ? "ON" : "NONE", false);
}

// Divides the copy count between COPIES and QTY so that at most one of them carries it. For 3
// copies, collate Off gives COPIES 3 and QTY 1; otherwise COPIES is 1 and QTY is 3 if
// DeviceCollate is True, else 1. Unlike its neighbours it skips form jobs only, not fax jobs.
void CPJLCommand_COPIES::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || GetJobType() == kJobForm) return;
  std::string copies;
  std::string collate;
  if (!ReadOption("Copies", copies) || !ReadOption("PJLCollate", collate)) return;
  if (collate == "Off") {
    WriteSet(out, "COPIES", copies, false);
    WriteSet(out, "QTY", "1", false);
    return;
  }
  std::string device;
  // Checked before either variable is written, so an unread setting never leaves COPIES without
  // its QTY.
  if (!ReadOption("DeviceCollate", device)) return;
  WriteSet(out, "COPIES", "1", false);
  WriteSet(out, "QTY", device == "True" ? copies : std::string("1"), false);
}

// Has no PostScript exclusion, unlike most commands here. An explicit face is looked up in the
// table and an unlisted option writes nothing; Auto leaves the choice to the coil punch rules.
void CPJLCommand_FACE::Make(std::string& out) {
  if (IsFaxOrForm()) return;
  std::string option;
  if (!ReadOption("OutputOption", option)) return;
  if (option == "Auto") {
    WriteCoilPunchFace(out);
    return;
  }
  static constexpr KeywordValue kFaces[] = {
      {"FaceUp", "UP"}, {"FaceDown", "DOWN"}, {"FaceDownReverse", "DOWN_REVERSE"}, {"FaceUpReverse", "UP_REVERSE"}};
  if (const char* face = FindKeywordValue(kFaces, option)) WriteJobAttr(out, "FACE", face);
}

void CPJLCommand_FACE::WriteCoilPunchFace(std::string& out) {
  std::string punch;
  ReadOption("PunchHoleInMenu", punch);
  const bool coil = punch == "CoilPunch" || punch == "CoilPunchTab";
  // The limits are evaluated only for coil punching, and either one alone forces UP. All other
  // cases write OFF rather than omitting FACE.
  WriteJobAttr(out, "FACE", coil && (IsPaperTypeLimited() || IsPaperSizeLimited()) ? "UP" : "OFF");
}

bool CPJLCommand_FACE::IsPaperTypeLimited() const {
  if (IsOption("SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "True")) return true;
  // Paper fed from the bypass has its own type setting, but PostScript jobs always use PaperType.
  const bool bypass = pdl_kind_ != kPdlPostScript && IsOption("InputBin", "Bypass");
  std::string paper_type;
  ReadOption(bypass ? "BypassPaperType" : "PaperType", paper_type);
  std::vector<std::string> list;
  // A limitation that cannot be evaluated counts as one.
  if (!EvaluateMacro("@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", list)) return true;
  return Contains(list, paper_type);
}

// Tests the size of the sheet that comes out, not necessarily the document's size. For kPdlPlw, a
// PaperSize of A3 with an OutputPaperSize of A4 looks up A4; SameAsPaperSize looks up A3. Other
// kinds use OutputPaperSize only when FitToNewPage is On.
bool CPJLCommand_FACE::IsPaperSizeLimited() const {
  if (IsOption("SP_CNST_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "True")) return true;
  bool output_size = false;
  if (pdl_kind_ == kPdlPlw) {
    std::string size;
    output_size = ReadOption("OutputPaperSize", size) && size != "SameAsPaperSize";
  } else {
    output_size = IsOption("FitToNewPage", "On");
  }
  std::string paper_size;
  ReadOption(output_size ? "OutputPaperSize" : "PaperSize", paper_size);
  std::vector<std::string> list;
  if (!EvaluateMacro("@CM_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", list)) return true;
  return Contains(list, paper_size);
}

void CPJLCommand_MSDA::Make(std::string& out) {
  if (GetJobType() == kJobForm || !IsOption("pfsst_MixSizeSettingPattern", "Second")) return;
  // Perfect binding decides alone: the fit, mixed-size and BindPosition settings below are not
  // read.
  if (IsOption("EnablePerfectBinding", "True")) {
    static constexpr KeywordValue kBinding[] = {
        {"LeftBind", "ROTSEFLAND"}, {"TopBind", "ROTSEFLAND"}, {"RightBind", "ROTLEFPORT"}};
    WriteMappedJobAttr(out, "BindingPosition", "MSDA", kBinding);
    return;
  }
  std::string fit;
  std::string mixed;
  std::string bind;
  if (!ReadOption("FitToOrientation", fit) || !ReadOption("EnableMixSizePrint", mixed) ||
      !ReadOption("BindPosition", bind)) {
    return;
  }
  // Both switches must be on for a rotation; otherwise OFF is written whatever the bind position.
  // With both on, a bind position other than the two patterns writes nothing.
  if (fit != "On" || mixed != "True") {
    WriteJobAttr(out, "MSDA", "OFF");
  } else if (bind == "Pattern1" || bind == "Pattern2") {
    WriteJobAttr(out, "MSDA", bind == "Pattern1" ? "ROTSEFLAND" : "ROTLEFPORT");
  }
}

void CPJLCommand_BKTP::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string value;
  // An unread PageLayout or Divide does not stop the command, only a different value does.
  // FoldingType is stricter and must be read.
  if (ReadOption("PageLayout", value) && value != "Booklet") return;
  if (ReadOption("Divide", value) && value != "AutoSubsets") return;
  if (!ReadOption("FoldingType", value) || (value != "BiFoldMutiple" && value != "BiFoldAndStapleMultiple")) return;
  // Only the render core knows the count.
  if (booklet_count_) WriteJobAttr(out, "BKTP", std::to_string(*booklet_count_));
}

}  // namespace Qvpf
