/*
 * Works out which output bin fits the current settings and proposes it when it differs from the
 * selected one. FindSolutions fills an OutputBinContext with numeric codes made from the option
 * texts and passes it to ChooseOutputBin. There a mailbox job decides first, then an explicit
 * output method, then long paper meant for the side tray; what is left goes to ByFinisher, which
 * groups finishers by code. The switches test the codes that FinisherKind and OutputMethodCode
 * assign, so both sides must change together.
 */
#include "constraints/cst_output_bin.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "settings/finishing_rules.h"
#include "settings/rule_helpers.h"

namespace Qvpf {
namespace {

// The text must match exactly. Anything outside the table, empty text included, becomes 15, for
// which ByFinisher takes its default branch.
BYTE FinisherKind(const std::string& finisher) {
  static constexpr std::array<std::pair<const char*, BYTE>, 15> kKinds = {{
      {"None", 0},
      {"Light", 1},
      {"BrookFinisher", 2},
      {"CoveFinisher", 3},
      {"DellFinisher", 4},
      {"CoveFinisherBooklet", 5},
      {"DellFinisherFold", 6},
      {"SedgeFinisher", 7},
      {"TarnFinisher", 10},
      {"GlenFinisher", 11},
      {"DuneFinisher", 12},
      {"GorseFinisher", 13},
      {"CairnFinisher", 16},
      {"GullyFinisher", 17},
      {"HeathFinisher", 18},
  }};
  for (const auto& [value, kind] : kKinds) {
    if (finisher == value) return kind;
  }
  return 15;
}

// MailBin1 to MailBin10 become 3 to 12, so MailBin5 is 7, and ChooseOutputBin takes the 2 off
// again to name the bin. Unless the job goes to a mailbox, only code 0 lets paper and finisher
// decide.
BYTE OutputMethodCode(const std::string& method) {
  if (method == "None") return 0;
  if (method == "LargeStack") return 1;
  if (method == "FaceUp") return 2;
  for (int n = 1; n <= 10; ++n) {
    if (method == "MailBin" + std::to_string(n)) return static_cast<BYTE>(2 + n);
  }
  if (method == "FaceDown") return 13;
  if (method == "Top") return 14;
  if (method == "HCStack") return 18;
  return kOutputMethodOther;
}

// A staple code other than none and fold-and-staple.
bool Stapled(const OutputBinContext& c) { return c.staple_code != 0 && c.staple_code != kStapleFoldAndStaple; }

// page_layout 2 covers every layout other than None and Poster, so the booklet setting has no
// effect on a poster.
bool Booklet(const OutputBinContext& c) {
  return c.staple_code == kStapleFoldAndStaple || (c.page_layout == 2 && c.booklet_fold_and_staple);
}

bool Offset(const OutputBinContext& c) { return c.offset_stacking && !c.offset_catch_tray; }

// Stapled, booklet and fold trays of the finishers that have them; false
// when none of them applies.
bool FinishingTray(const OutputBinContext& c, std::string& bin) {
  // The order matters: a stapled job with fold code 2 goes to FinisherTray, not FoldTray. When
  // nothing applies, bin keeps its value, and the callers rely on that for their defaults.
  if (Stapled(c)) {
    bin = "FinisherTray";
  } else if (Booklet(c)) {
    bin = "BookletTray";
  } else if (c.fold_code == 2 || c.fold_code == 3) {
    bin = "FoldTray";
  } else if (c.fold_code == 4 || c.fold_code == 5) {
    bin = "BookletTray";
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string CCstHandler_OutputBin::Read(const char* feature) { return CurrentOptionOrEmpty(manager_, feature); }

std::string CCstHandler_OutputBin::Global(const char* keyword) {
  std::string value;
  if (!manager_ || FAILED(manager_->GetGlobalAttributeString(keyword, value))) value.clear();
  return value;
}

bool CCstHandler_OutputBin::IsCurrentAmongMacro(const std::string& macro, const std::string& feature, bool* evaluated) {
  std::vector<std::string> options;
  const bool ok = EvaluateMacro(macro, feature, options);
  if (evaluated) *evaluated = ok;
  std::string current;
  return ok && !feature.empty() && ReadCurrentOption(manager_, feature, current) &&
         std::find(options.begin(), options.end(), current) != options.end();
}

void CCstHandler_OutputBin::ReadOutputBinContext(OutputBinContext& c) {
  c = OutputBinContext{};
  c.finisher_kind = FinisherKind(Read("Finisher"));
  // The tests for the stacker and for offset stacking are negative: any text but False or None
  // turns them on, empty text included. The Is tests need the exact value.
  c.stacker = Read("Stacker") != "False";
  c.output_method = OutputMethodCode(Read("OutputMethod"));
  c.offset_catch_tray = Is("OffsetCatchTray", "True");
  c.offset_stacking = Read("OffsetStacking") != "None";
  c.staple_code = static_cast<BYTE>(EvaluateStapleRule(manager_));
  const std::string layout = Read("PageLayout");
  c.page_layout = layout == "None" ? 0 : layout == "Poster" ? 1 : 2;
  c.booklet_fold_and_staple = Is("BookletFinishing", "FoldAndStaple");
  c.punch_code = static_cast<BYTE>(EvaluatePunchRule(manager_));
  c.fold_code = static_cast<BYTE>(EvaluateFoldRule(manager_));
  c.crease_code = static_cast<BYTE>(EvaluateCreaseRule(manager_));
  c.inner_output_tray = Is("InnerOutputTray", "True");
  // A cover or separator counts just when it is switched on and also fed from the interposer; the
  // last two settings count by themselves.
  c.interposer_in_use = (Is("AddFrontCover", "On") && Is("FrontCoverTray", "Interposer")) ||
                        (Is("AddBackCover", "On") && Is("BackCoverTray", "Interposer")) ||
                        (Is("InsertSeparators", "On") && Is("SeparatorTray", "Interposer")) ||
                        Is("Separators", "Tray8") || Is("SP_CNST_6868", "True");
  const std::string punch = Read("PunchHoleInMenu");
  c.punch_kind = punch == "CoilPunch" || punch == "CoilPunchTab";
  c.perfect_binding = Is("EnablePerfectBinding", "True");
}

// With PCL the output size counts only while FitToNewPage is On; with PLW it counts unless it is
// SameAsPaperSize. Any other PDLKind gives an empty name, for which IsCurrentAmongMacro answers
// false.
std::string CCstHandler_OutputBin::PaperFeature() {
  const std::string pdl = Read("PDLKind");
  if (pdl == "PCL") return Is("FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize";
  if (pdl == "PLW") return Is("OutputPaperSize", "SameAsPaperSize") ? "PaperSize" : "OutputPaperSize";
  return std::string();
}

std::string CCstHandler_OutputBin::ChooseOutputBin(const OutputBinContext& c) {
  const BYTE kind = c.finisher_kind;
  // A mailbox job is settled before the output method is looked at, so even an explicit FaceUp
  // does not change its tray.
  if (Is("JobType", "SaveToMailBox")) {
    if (kind == 2 || kind == 3 || kind == 5 || kind == 7 || kind == 16) return "CenterTrayALT";
    if (kind == 10 || kind == 11) return "FinisherTray";
    return "CenterTray";
  }
  switch (c.output_method) {
    case 0:
      break;
    case 1:
      return "FinisherTray";
    case 2:
      return "SideTray";
    case 13:
      return kind == 0 && c.inner_output_tray ? "CenterTrayUpper" : "CenterTray";
    case 14:
      return kind != 0 ? "TopTray" : "CenterTray";
    case 18:
      return "HCSTray";
    default:
      // Code 7, from MailBin5, gives MainBin5. kOutputMethodOther lies outside the range and ends
      // at the center tray.
      if (c.output_method >= 3 && c.output_method <= 12) return "MainBin" + std::to_string(c.output_method - 2);
      return "CenterTray";
  }
  // Long paper goes to the side tray.
  if (Global("*SidetrayType:") == "USEFORSIDETRAY" && kind != 0 && Is("UseSpecialPaper", "True") &&
      Is("SideOutputTray", "True") && IsCurrentAmongMacro("@CM_PaperSize_All_LongPaper", PaperFeature())) {
    return "SideTray";
  }
  return ByFinisher(c);
}

std::string CCstHandler_OutputBin::ByFinisher(const OutputBinContext& c) {
  const BYTE kind = c.finisher_kind;
  std::string bin = "CenterTray";
  switch (kind) {
    case 0:
      if (c.stacker) return c.perfect_binding ? "PerfectBindingTray" : "HCSTopTray";
      return c.inner_output_tray ? "CenterTrayLower" : "CenterTray";
    case 1:
    case 13:
      return Stapled(c) || Offset(c) ? "FinisherTray" : "CenterTray";
    case 2:
      return Stapled(c) || Offset(c) ? "FinisherTray" : "CenterTrayALT";
    case 3:
    case 5:
    case 16:
      // Each later step overrides the earlier ones: default, punching, fold codes 1 and 6 for kind
      // 16, and last FinishingTray. Kind 16 with punching, fold code 1 and offset stacking gives
      // FinisherTray; with fold-and-staple added it gives BookletTray.
      bin = IsCenterTrayDefaultOutBin(manager_) ? "CenterTrayALT" : "TopTray";
      if (c.punch_code != 0) bin = "TopTray";
      if (kind == 16 && (c.fold_code == 1 || c.fold_code == 6)) bin = c.offset_stacking ? "FinisherTray" : "TopTray";
      FinishingTray(c, bin);
      return bin;
    case 4:
    case 6:
    case 12:
      if (c.perfect_binding) return "PerfectBindingTray";
      if (!c.stacker) {
        bin = "TopTray";
      } else {
        // Punching other than coil, fold code 1 or, except for kind 12, the interposer leads to
        // TopTray instead of HCSTopTray.
        const bool top =
            (c.punch_code != 0 && c.punch_kind != 1) || c.fold_code == 1 || (kind != 12 && c.interposer_in_use);
        bin = top ? "TopTray" : "HCSTopTray";
      }
      // A staple, booklet or fold tray wins over creasing, and creasing over offset stacking: a
      // stapled and creased job ends in FinisherTray, a creased and offset one in TopTray.
      if (FinishingTray(c, bin)) return bin;
      if (c.crease_code != 0) return "TopTray";
      if (c.offset_stacking) return "FinisherTray";
      return bin;
    case 7:
    case 17:
    case 18: {
      // Any nonzero staple code counts here, so fold-and-staple also goes to FinisherTray; this
      // group uses no booklet or fold tray.
      if (c.punch_code != 0 || c.staple_code != 0 || (c.page_layout == 2 && c.booklet_fold_and_staple) ||
          c.fold_code == 4 || c.fold_code == 5) {
        return "FinisherTray";
      }
      const char* keyword = kind == 7 ? "*SedgeFinisherType:" : "*GroveFinisherType:";
      // Offset stacking takes the finisher tray when there is no offset catch tray, and even with
      // one when the global attribute reads USEFOROFFSET.
      if (c.offset_stacking && (Global(keyword) == "USEFOROFFSET" || !c.offset_catch_tray)) return "FinisherTray";
      return "CenterTrayALT";
    }
    case 10:
    case 11: {
      if (Is("SideOutputTray", "False")) return "FinisherTray";
      const std::string paper = PaperFeature();
      std::vector<std::string> options;
      if (!EvaluateMacro(kind == 10 ? "@CM_PaperSize_All_CanOutput_OutputBin_TarnFinisher"
                                    : "@CM_PaperSize_All_CanOutput_OutputBin_GlenFinisher",
                         paper, options)) {
        return "FinisherTray";
      }
      std::string current;
      if (!paper.empty() && ReadCurrentOption(manager_, paper, current)) {
        // A size missing from the macro's list settles for the side tray before the paper type is
        // considered.
        if (std::find(options.begin(), options.end(), current) == options.end()) return "SideTray";
        bin = "FinisherTray";
      }
      std::string input_bin;
      if (ReadCurrentOption(manager_, "InputBin", input_bin)) {
        // The paper type is read from the feature that goes with the input bin. For an input bin
        // other than Auto and Bypass no type is checked.
        const std::string type = input_bin == "Auto" ? "PaperType" : input_bin == "Bypass" ? "BypassPaperType" : "";
        if (!type.empty() &&
            IsCurrentAmongMacro(kind == 10 ? "@CM_PaperType_CannotOutputByTarnFinisher_CanOutputBySide"
                                           : "@CM_PaperType_CannotOutputByGlenFinisher_CanOutputBySide",
                                type)) {
          return "SideTray";
        }
      }
      return bin == "CenterTray" ? "FinisherTray" : bin;
    }
    default:
      return "CenterTray";
  }
}

bool CCstHandler_OutputBin::FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&,
                                          CFinalSolutionsInfo& solutions) {
  std::string current;
  if (!ReadCurrentOption(manager_, "OutputBin", current)) return true;
  OutputBinContext context;
  ReadOutputBinContext(context);
  const std::string bin = ChooseOutputBin(context);
  if (bin != current) solutions.SetSolution("OutputBin", bin);
  return true;
}

}  // namespace Qvpf
