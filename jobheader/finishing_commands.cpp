// Offset, duplex, staple and punch commands.
#include <algorithm>
#include <string>
#include <vector>

#include "constraints/constraint_macro.h"
#include "jobheader/finishing_position.h"
#include "jobheader/pjl_commands.h"

namespace Qvpf {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& keyword) {
  return std::find(list.begin(), list.end(), keyword) != list.end();
}

}  // namespace

// Returns false without a manager, so callers treat the rule as not available instead of as an
// empty list.
bool CPJLCommand::EvaluateMacro(const char* macro, std::vector<std::string>& list) const {
  if (!manager_) return false;
  return EvaluateConstraintMacro(manager_->GetDescription(), manager_, macro, "", list);
}

// Starts from true and lets each rule that can be evaluated object. An option or macro that cannot
// be read therefore never forbids the offset.
bool CPJLCommand_OCSN::CanOffset() const {
  bool pass = true;
  // One list serves both macros; the second adds to what the first gave.
  std::vector<std::string> list;
  std::string keyword;
  if (ReadOption("InputBin", keyword)) {
    // The bypass has its own paper type, so the type must be taken from the feature that belongs
    // to the chosen bin.
    const char* feature = keyword == "Bypass" ? "BypassPaperType" : "PaperType";
    std::string paper_type;
    if (ReadOption(feature, paper_type) && EvaluateMacro("@CM_PaperType_CanOffset_OutputMethod", list)) {
      pass = Contains(list, paper_type);
    }
  }
  std::string paper_size;
  if (ReadOption("OutputPaperSize", paper_size) &&
      (paper_size != "SameAsPaperSize" || ReadOption("PaperSize", paper_size))) {
    if (EvaluateMacro("@CM_PaperSize_CanOffset_OutputMethod", list) && !Contains(list, paper_size)) pass = false;
  }
  // Booklet finishing, folding and the side tray each rule out the offset, whatever the paper
  // tests gave.
  if (ReadOption("BookletFinishing", keyword) && keyword != "Off") pass = false;
  if (ReadOption("FoldingType", keyword) && keyword != "Off") pass = false;
  if (IsOption("OutputBin", "SideTray")) pass = false;
  return pass;
}

// Describes the offset twice, as JOBOFFSET and as OCSN. When offsetting is impossible both are
// switched off before OffsetStacking is even read.
void CPJLCommand_OCSN::Make(std::string& out) {
  if (IsFaxOrForm()) return;
  if (!CanOffset()) {
    WriteSet(out, "JOBOFFSET", "OFF", false);
    WriteJobAttr(out, "OCSN", "0");
    return;
  }
  std::string stacking;
  if (!ReadOption("OffsetStacking", stacking)) return;
  std::string offset;
  if (stacking == "OffsetPerPage" || stacking == "OffsetPerCollate") {
    // The result of this read is not tested; OCSN is written with whatever offset holds
    // afterwards.
    ReadOption(stacking == "OffsetPerPage" ? "PageOffset" : "CollateOffset", offset);
    WriteSet(out, "JOBOFFSET", stacking == "OffsetPerPage" ? "PAGES" : "COPIES", false);
    WriteJobAttr(out, "OCSN", offset);
  } else if (stacking == "None") {
    WriteSet(out, "JOBOFFSET", "OFF", false);
    WriteJobAttr(out, "OCSN", "0");
  } else if (stacking == "OffsetPerSet") {
    // Offsets per set and per job have no amount, so OCSN is left out for them.
    WriteSet(out, "JOBOFFSET", "SET", false);
  } else if (stacking == "OffsetPerJob") {
    WriteSet(out, "JOBOFFSET", "ON", false);
  }
}

// The first matching case wins: mailbox jobs are sent as one-sided, booklets as duplex on the
// short edge, and only then does the Duplex option count.
void CPJLCommand_DUPLEX::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  const char* duplex = nullptr;
  std::string binding;
  std::string keyword;
  if (GetJobType() == kJobMailbox) {
    duplex = "OFF";
    binding = "LONGEDGE";
  } else if (IsOption("PageLayout", "Booklet")) {
    duplex = "ON";
    binding = "SHORTEDGE";
  } else if (ReadOption("Duplex", keyword)) {
    // The suffix is added to the binding of two-sided jobs: short edge with mixed sizes gives
    // "SHORTEDGEADJ". One-sided jobs keep plain "LONGEDGE".
    const char* adjust = IsOption("EnableMixSizePrint", "True") ? "ADJ" : "";
    if (keyword == "None") {
      duplex = "OFF";
      binding = "LONGEDGE";
    } else if (keyword == "DuplexLongEdge" || keyword == "DuplexShortEdge") {
      duplex = "ON";
      binding = std::string(keyword == "DuplexLongEdge" ? "LONGEDGE" : "SHORTEDGE") + adjust;
    }
  }
  // Still null when the Duplex option is unreadable or unknown; then neither DUPLEX nor BINDING is
  // written, so the two appear together or not at all.
  if (!duplex) return;
  WriteSet(out, "DUPLEX", duplex, false);
  WriteSet(out, "BINDING", binding, false);
}

void CPJLCommand_STLL::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  // Folding with stapling fixes the staple as SADDLE, so this case must return before the menu
  // position is asked for.
  if (IsOption("FoldingType", "BiFoldAndStapleMultiple")) {
    WriteSet(out, "STAPLE", "SADDLE", false);
    WriteJobAttr(out, "STLL", "STAPLE");
    return;
  }
  std::string position;
  if (!CFinishingPosition(manager_).GetStaplePosition(position)) return;
  WriteSet(out, "STAPLE", position, false);
  // STLL tells just staples from stapleless binding; the count in the keyword is not passed on
  // here.
  static constexpr KeywordValue kKinds[] = {{"Staple1", "STAPLE"},
                                            {"Staple2", "STAPLE"},
                                            {"Staple4", "STAPLE"},
                                            {"Stapless1", "STAPLELESS"},
                                            {"Stapless2", "STAPLELESS"}};
  WriteMappedJobAttr(out, "StapleInMenu", "STLL", kKinds);
}

// The punch edge and the hole count of CPJLCommand_PNHN are worked out by separate calls, each of
// which can leave out its own line.
void CPJLCommand_PUNCH::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string edge;
  if (CFinishingPosition(manager_).GetPunchLocation(edge)) WriteSet(out, "PUNCH", edge, false);
}

void CPJLCommand_PNHN::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string holes;
  if (CFinishingPosition(manager_).GetPunchHoles(holes)) WriteJobAttr(out, "PNHN", holes);
}

}  // namespace Qvpf
