// The perfect-binding attributes: binding edge, trimming, the body,
// finishing and cover sizes, the cover's sides, paper and tray, and the fine
// adjustments of trimming, cover and image position.
#include <algorithm>
#include <string>
#include <vector>

#include "jobheader/pjl_commands.h"
#include "settings/paper_helpers.h"

namespace Qvpf {

namespace {

// Size and capacity variants share the code of their tray, so Tray3HC gives INTRAY3. Bypass takes
// number 5 and PerfectBindingTray number 9, so the code cannot be built from the keyword's own
// digits.
constexpr KeywordValue kCoverTrays[] = {{"Auto", "AUTO"},
                                        {"Tray1", "INTRAY1"},
                                        {"Tray2", "INTRAY2"},
                                        {"Tray3", "INTRAY3"},
                                        {"Tray3HC", "INTRAY3"},
                                        {"Tray4", "INTRAY4"},
                                        {"Tray4HC", "INTRAY4"},
                                        {"Bypass", "INTRAY5"},
                                        {"Tray6", "INTRAY6"},
                                        {"Tray6A3", "INTRAY6"},
                                        {"Tray6HCF2", "INTRAY6"},
                                        {"Tray6A3HCF35", "INTRAY6"},
                                        {"Tray6A3HCF31", "INTRAY6"},
                                        {"Tray7", "INTRAY7"},
                                        {"Tray7A3", "INTRAY7"},
                                        {"PerfectBindingTray", "INTRAY9"}};

std::string Number(std::int32_t value) { return std::to_string(value); }

}  // namespace

// Evaluates the macro into a list of fixed sizes and looks for the option's keyword in it: found
// means FORMALSIZE, not found means CUSTOM. On failure kind still holds FORMALSIZE, so the return
// value must be checked first.
bool CPJLCommand_PBRE::GetPaperSizeKind(const char* feature, const char* macro, std::string& kind) const {
  kind = "FORMALSIZE";
  std::string keyword;
  if (!ReadOption(feature, keyword)) return false;
  std::vector<std::string> fixed;
  if (!EvaluateMacro(macro, fixed)) return false;
  kind = std::find(fixed.begin(), fixed.end(), keyword) != fixed.end() ? "FORMALSIZE" : "CUSTOM";
  return true;
}

// Fills the members that the const writers below rely on. The chain stops at the first failure and
// leaves the remaining members as they were, so they may be used only after this returns true.
bool CPJLCommand_PBRE::LoadPaperSettings() {
  return GetPaperSizeKind("FinishingSize", "@CM_PaperSize_Fixed_PerfectBinding_FinishingPaper", finishing_kind_) &&
         GetPaperSizeKind("BodyPaperSize", "@CM_PaperSize_Fixed_PerfectBinding_BodyPaper", body_kind_) &&
         GetPaperSizeKind("CoverPaperSize", "@CM_PaperSize_Fixed_PerfectBinding_CoverPaper", cover_kind_) &&
         GetPaperDimensions(manager_, "FinishingSize", finishing_size_.width, finishing_size_.length) &&
         GetPaperDimensions(manager_, "BodyPaperSize", body_size_.width, body_size_.length) &&
         GetPaperDimensions(manager_, "CoverPaperSize", cover_size_.width, cover_size_.length) &&
         ReadOption("CutMethod", cut_method_) && ReadOption("BindingPosition", binding_position_);
}

// Settings are loaded before the first write, so a job whose sizes, cut or binding edge cannot be
// read carries none of these attributes instead of half a set. There is no test of the page
// language here.
void CPJLCommand_PBRE::Make(std::string& out) {
  if (IsFaxOrForm() || !IsOption("EnablePerfectBinding", "True") || !LoadPaperSettings()) return;
  WriteBookAttributes(out);
  WriteCoverAttributes(out);
  WriteAdjustments(out);
}

void CPJLCommand_PBRE::WriteBookAttributes(std::string& out) const {
  static constexpr KeywordValue kEdges[] = {{"LeftBind", "LEFT"}, {"TopBind", "TOP"}, {"RightBind", "RIGHT"}};
  const char* edge = FindKeywordValue(kEdges, binding_position_);
  // An unlisted binding position still writes the attribute, with an empty value. The same holds
  // for an unlisted cut method below.
  WriteJobAttr(out, "PBRE", edge ? edge : "");
  // Any cut method but Auto is mapped by name. For Auto the value is worked out from the body and
  // finishing sizes, and PBTC is left out when GetEdgeToEdgeMode returns false.
  if (cut_method_ != "Auto") {
    static constexpr KeywordValue kCuts[] = {{"CutMinForeEdge", "FACE"}, {"CutMinThreeEdges", "FULLBLEED"}};
    const char* cut = FindKeywordValue(kCuts, cut_method_);
    WriteJobAttr(out, "PBTC", cut ? cut : "");
  } else if (std::string mode; GetEdgeToEdgeMode(body_size_, finishing_size_, mode)) {
    WriteJobAttr(out, "PBTC", mode);
  }
  WriteJobAttr(out, "PBBP", body_kind_);
  WriteJobAttr(out, "PBBW", Number(body_size_.width));
  WriteJobAttr(out, "PBBH", Number(body_size_.length));
  WriteJobAttr(out, "PBTP", finishing_kind_);
  WriteJobAttr(out, "PBTW", Number(finishing_size_.width));
  WriteJobAttr(out, "PBTH", Number(finishing_size_.length));
}

void CPJLCommand_PBRE::WriteCoverPrintSides(std::string& out) const {
  static constexpr KeywordValue kSides[] = {
      {"None", "OFF"}, {"FrontOnly", "OUTSIDE"}, {"BackOnly", "INSIDE"}, {"Both", "BOTH"}};
  WriteMappedJobAttr(out, "CoverPaperPrintingOptions", "PBCI", kSides);
}

// An unreadable tray option writes no line, but a tray missing from the table writes PBCT with an
// empty value.
void CPJLCommand_PBRE::WriteCoverTray(std::string& out) const {
  std::string tray;
  if (!ReadOption("CoverPaperTray", tray)) return;
  const char* code = FindKeywordValue(kCoverTrays, tray);
  WriteJobAttr(out, "PBCT", code ? code : "");
}

void CPJLCommand_PBRE::WriteCoverAttributes(std::string& out) const {
  WriteCoverPrintSides(out);
  // The cover's height is its short side and its width its long side.
  WriteJobAttr(out, "PBCP", cover_kind_);
  // A cover of width 3000 and length 4500 gives PBCH=3000 and PBCW=4500. The body and finishing
  // attributes do the opposite, with W taking the width and H the length.
  WriteJobAttr(out, "PBCH", Number(cover_size_.width));
  WriteJobAttr(out, "PBCW", Number(cover_size_.length));
  std::string keyword;
  if (ReadOption("CoverPaperType", keyword)) {
    // Passing false selects the rows of the main paper type, so Coated1C is accepted for a cover
    // and EnvelopeBackside is not.
    if (const char* code = PaperTypeCode(keyword, false)) WriteJobAttr(out, "PBCQ", code);
  }
  if (ReadOption("CoverPaperColor", keyword)) {
    // Passing true makes Auto come out as UNSPECIFIED instead of UNKNOWN.
    if (const char* code = PaperColorCode(keyword, true)) WriteJobAttr(out, "PBCC", code);
  }
  WriteCoverTray(out);
}

// Both values are read before either is written, so the pair is complete or absent. They are
// passed on as the option's own text, without conversion to a number.
void CPJLCommand_PBRE::WriteFinishingSizeShift(std::string& out) const {
  if (!IsOption("EnableFinishingSizeShift", "True")) return;
  std::string head_tail;
  std::string fore;
  if (ReadOption("FinishingSizeShift_HeadTail", head_tail) && ReadOption("FinishingSizeShift_Fore", fore)) {
    WriteJobAttr(out, "PBAH", head_tail);
    WriteJobAttr(out, "PBAW", fore);
  }
}

// Adds the user's shift to the allowance of an automatic cut and turns the result to suit the
// binding edge. With body width 2200, finishing width 2100, height shift 20 and width shift 10,
// Auto gives an allowance of 50: RightBind has x 60 and y 20, LeftBind x -40 and y 20, TopBind x
// -70 and y 10.
bool CPJLCommand_PBRE::GetImageShift(std::int32_t& x, std::int32_t& minus_x, std::int32_t& y,
                                     std::int32_t& y_again) const {
  // Half of the extra body width, with integer division rounding toward zero, so a difference of 5
  // gives 2. Other cut methods add nothing.
  const std::int32_t allowance = cut_method_ == "Auto" ? (body_size_.width - finishing_size_.width) / 2 : 0;
  int height = 0;
  int width = 0;
  // With the shift switched off, height and width stay 0 and the allowance alone can still move
  // the image. Switched on but unreadable, it makes the caller drop all four image attributes.
  if (IsOption("EnableImagePositionShift", "True") &&
      (!ReadInt("ImagePositionShift_Height", height) || !ReadInt("ImagePositionShift_Width", width))) {
    return false;
  }
  if (binding_position_ == "RightBind") {
    x = width + allowance;
    y = height;
  } else if (binding_position_ == "LeftBind") {
    x = width - allowance;
    y = height;
  } else {
    // For the remaining edge, height and width change places: height drives x, together with the
    // allowance, and width becomes y.
    x = -(height + allowance);
    y = width;
  }
  // The second pair of offsets mirrors x and repeats y, so an x of 60 is matched by -60.
  minus_x = -x;
  y_again = y;
  return true;
}

// Right binding swaps head and tail and reverses the sign of the fore angle. Head 1, tail 2 and
// fore 3 become PBAT=2, PBAB=1 and PBAF=-3; other edges keep 1, 2 and 3. The two parts have
// separate switches, so either can be written alone.
void CPJLCommand_PBRE::WriteTrimAngleShift(std::string& out) const {
  const bool right = binding_position_ == "RightBind";
  std::string head;
  std::string tail;
  if (IsOption("EnableTrimAngleShift_HeadTail", "True") && ReadOption("TrimAngleShift_Head", head) &&
      ReadOption("TrimAngleShift_Tail", tail)) {
    WriteJobAttr(out, "PBAT", right ? tail : head);
    WriteJobAttr(out, "PBAB", right ? head : tail);
  }
  int fore = 0;
  if (IsOption("EnableTrimAngleShift_Fore", "True") && ReadInt("TrimAngleShift_Fore", fore)) {
    WriteJobAttr(out, "PBAF", Number(right ? -fore : fore));
  }
}

void CPJLCommand_PBRE::WriteTrimPositionShift(std::string& out) const {
  int shift = 0;
  if (IsOption("EnableTrimPositionShift", "True") && ReadInt("TrimPositionShift_HeadTail", shift)) {
    // Only right binding reverses the sign; left and top binding pass the value unchanged.
    WriteJobAttr(out, "PBAV", Number(binding_position_ == "RightBind" ? -shift : shift));
  }
}

// Turns the user's vertical and horizontal shifts into the axes of the binding edge, and needs
// both. Horizontal 5 and vertical 3 give PBAX=5 and PBAY=-3 for LeftBind, -3 and -5 for TopBind,
// and -5 and 3 otherwise.
void CPJLCommand_PBRE::WriteCoverPositionShift(std::string& out) const {
  int vertical = 0;
  int horizontal = 0;
  if (!IsOption("EnableCoverPositionShift", "True") || !ReadInt("CoverPositionShift_Vertical", vertical) ||
      !ReadInt("CoverPositionShift_Horizontal", horizontal)) {
    return;
  }
  if (binding_position_ == "LeftBind") {
    WriteJobAttr(out, "PBAX", Number(horizontal));
    WriteJobAttr(out, "PBAY", Number(-vertical));
  } else if (binding_position_ == "TopBind") {
    WriteJobAttr(out, "PBAX", Number(-vertical));
    WriteJobAttr(out, "PBAY", Number(-horizontal));
  } else {
    WriteJobAttr(out, "PBAX", Number(-horizontal));
    WriteJobAttr(out, "PBAY", Number(vertical));
  }
}

void CPJLCommand_PBRE::WriteAdjustments(std::string& out) const {
  WriteFinishingSizeShift(out);
  std::int32_t x = 0;
  std::int32_t minus_x = 0;
  std::int32_t y = 0;
  std::int32_t y_again = 0;
  // This group has no switch of its own: without a shift or an allowance the four attributes are
  // still written, as 0.
  if (GetImageShift(x, minus_x, y, y_again)) {
    WriteJobAttr(out, "ISXO", Number(x));
    WriteJobAttr(out, "ISXT", Number(minus_x));
    WriteJobAttr(out, "ISYO", Number(y));
    WriteJobAttr(out, "ISYT", Number(y_again));
  }
  WriteTrimAngleShift(out);
  WriteTrimPositionShift(out);
  WriteCoverPositionShift(out);
}

}  // namespace Qvpf
