/*
 * Judges covers, inserts and exception pages against the paper lists and size ranges of the device
 * description, and records the verdicts as "True" or "False" in SP_CNST_ options. The constructor
 * evaluates the lists once; CheckAll then resets the flags, sends the elements through a fixed
 * sequence of steps and ends with the rules for the whole list. Most rules act while their flag
 * still reads "False", so one offending element is enough and later ones leave the flag alone.
 * Flag reads are remembered during CheckAll, so flag writes have to go through WriteFlag or
 * RaiseSolved, which drop stale entries.
 */
#include "ui/specialpages/sp_constraint_checker.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "constraints/cst_dmm.h"
#include "constraints/cst_info.h"
#include "constraints/cst_target.h"
#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/data_mgr.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_element.h"

namespace Qvpf {

namespace {

constexpr const char* kTrue = "True";
constexpr const char* kFalse = "False";
// The paper size that marks an element as custom. Rules with a custom-size macro then judge its
// width and length; the others look this word up in their list like any other size name.
constexpr const char* kSpecifySize = "SpecifySize";

// --- Macro names -------------------------------------------------------------

constexpr const char* kLef1 = "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1";
constexpr const char* kSef1 = "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1";
constexpr const char* kCustom1 = "@CM_PaperSize_Custom_CanSelectWhen_Staple1";
constexpr const char* kLef2 = "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2";
constexpr const char* kSef2 = "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2";
constexpr const char* kCustom2 = "@CM_PaperSize_Custom_CanSelectWhen_Staple2";
constexpr const char* kLef4 = "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple4";
constexpr const char* kSef4 = "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple4";
constexpr const char* kCustom4 = "@CM_PaperSize_Custom_CanSelectWhen_Staple4";
constexpr const char* kLefRear = "@CM_PaperSize_Can_LEF_Rear_Staple";
constexpr const char* kSefRear = "@CM_PaperSize_Can_SEF_Rear_Staple";
constexpr const char* kLefRearOnlySef = "@CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF";
constexpr const char* kSefRearOnlyLef = "@CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF";
constexpr const char* kPunchType = "@CM_PaperType_CanSelectWhen_Punch";
constexpr const char* kStapleType = "@CM_PaperType_CanSelectWhen_Staple";
constexpr const char* kCoilPunchType = "@CM_PaperType_CanSelectWhen_CoilPunch";
constexpr const char* kDuplexType = "@CM_PaperType_CanSelectWhen_Duplex";
constexpr const char* kCTriFoldSize = "@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold";
constexpr const char* kBiFoldSize = "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold";
constexpr const char* kCTriFoldType = "@CM_PaperType_CanSelectWhen_FoldingType_CTriFold";
constexpr const char* kZTriFoldType = "@CM_PaperType_CanSelectWhen_FoldingType_ZTriFold";
constexpr const char* kBiFoldType = "@CM_PaperType_CanSelectWhen_FoldingType_BiFold";
constexpr const char* kFoldAndStapleType = "@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple";
constexpr const char* kBookletSize = "@CM_PaperSize_CanSelectWhen_BookletFinishing";
constexpr const char* kZFoldHalfSheetType = "@CM_PaperType_CanSelectWhen_ZFoldHalfSheet";
constexpr const char* kPerfectType = "@CM_PaperType_CanSelectWhen_PrefectFinishing";
constexpr const char* kSmallSize = "@CM_PaperSize_Small";
constexpr const char* kBigSize = "@CM_PaperSize_Big";
constexpr const char* kCanInvertCustom = "@CM_PaperSize_Custom_CanInvert";
constexpr const char* kOutputNoneType = "@CM_PaperType_CanOutput_OutputMethod_None";

// Punch kinds: flag suffix and macro part.
struct PunchKind {
  const char* suffix;
  const char* macro_part;
};
// The macro part is appended as it stands, so "2" gives a name ending in "PunchHole2", while
// "_Coil" brings its own underscore and gives "PunchHole_Coil". The row order also ties the flag
// arrays of FlagsOf to PunchMacroTexts, which are read with the same index.
constexpr std::array<PunchKind, 4> kPunchKinds = {
    {{"2HOLES", "2"}, {"3HOLES", "3"}, {"4HOLES", "4"}, {"COIL", "_Coil"}}};

std::string LefPunch(const PunchKind& kind) {
  return std::string("@CM_PaperSize_CanSelectWhen_LEF_PunchHole") + kind.macro_part;
}
std::string SefPunch(const PunchKind& kind) {
  return std::string("@CM_PaperSize_CanSelectWhen_SEF_PunchHole") + kind.macro_part;
}

// Output destinations: flag suffix, fixed-size, custom-size and paper-type
// macros.
struct Destination {
  const char* suffix;
  const char* fixed_size;
  const char* custom_size;
  const char* type;
};
// The row index pairs a flag made by FlagsOf with the macros of DestinationMacroTexts, so both
// must be built from this one table. The fixed-size and type macros name option lists, while the
// custom-size macro names a range that is evaluated when a custom size turns up.
constexpr std::array<Destination, 6> kDestinations = {{
    {"FACEUP", "@CM_PaperSize_Fixed_CanOutput_OutputBin_Side", "@CM_PaperSize_Custom_CanOutput_OutputBin_Side",
     "@CM_PaperType_CanOutput_OutputMethod_FaceUp"},
    {"TOP", "@CM_PaperSize_Fixed_CanOutput_OutputMethod_Top", "@CM_PaperSize_Custom_CanOutput_OutputMethod_Top",
     "@CM_PaperType_CanOutput_OutputMethod_Top"},
    {"LARGESTACK", "@CM_PaperSize_Fixed_CanOutput_OutputMethod_LargeStack",
     "@CM_PaperSize_Custom_CanOutput_OutputMethod_LargeStack", "@CM_PaperType_CanOutput_OutputMethod_LargeStack"},
    {"HCSTACK", "@CM_PaperSize_Fixed_CanOutput_OutputMethod_HCStack",
     "@CM_PaperSize_Custom_CanOutput_OutputMethod_HCStack", "@CM_PaperType_CanOutput_OutputMethod_HCStack"},
    {"FACEDOWN", "@CM_PaperSize_Fixed_CanOutput_OutputMethod_FaceDown",
     "@CM_PaperSize_Custom_CanOutput_OutputMethod_FaceDown", "@CM_PaperType_CanOutput_OutputMethod_FaceDown"},
    {"MAILBIN", "@CM_PaperSize_Fixed_CanOutput_OutputMethod_MailBin",
     "@CM_PaperSize_Custom_CanOutput_OutputMethod_MailBin", "@CM_PaperType_CanOutput_OutputMethod_MailBin"},
}};

// The names a rule passes on, made once: the rules run for every element, and
// a name longer than a string holds inline costs an allocation each time it
// is made.
template <class Row, std::size_t N>
std::array<std::string, N> FlagsOf(const char* base, const std::array<Row, N>& table) {
  std::array<std::string, N> flags;
  // The base carries its trailing underscore: "SP_CNST_6652_" and the row "TOP" give
  // "SP_CNST_6652_TOP". Index i stays the index of the table row.
  for (std::size_t i = 0; i < N; ++i) flags[i] = std::string(base) + table[i].suffix;
  return flags;
}

struct DestinationMacros {
  std::string fixed_size;
  std::string custom_size;
  std::string type;
};
const std::array<DestinationMacros, kDestinations.size()>& DestinationMacroTexts() {
  // Built on the first call and then shared. The rules take std::string references, so the table's
  // character pointers would otherwise be converted again on each use.
  static const auto texts = [] {
    std::array<DestinationMacros, kDestinations.size()> t;
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = {kDestinations[i].fixed_size, kDestinations[i].custom_size, kDestinations[i].type};
    }
    return t;
  }();
  return texts;
}

struct PunchMacros {
  std::string long_edge;
  std::string short_edge;
};
const std::array<PunchMacros, kPunchKinds.size()>& PunchMacroTexts() {
  static const auto texts = [] {
    std::array<PunchMacros, kPunchKinds.size()> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = {LefPunch(kPunchKinds[i]), SefPunch(kPunchKinds[i])};
    return t;
  }();
  return texts;
}

// --- The fixed sequence ------------------------------------------------------

enum class Op {
  kInsertSize,
  kInsertSizeOrCustom,
  // A fixed size passes when either of the first two macros lists it. The third macro is the range
  // for custom sizes.
  kInsertTwoLists,
  kInsertType,
  kExceptionSize,
  kExceptionSizeOrCustom,
  kExceptionTwoLists,
  kExceptionType,
  // This operation and its custom-size form skip covers fed from the Tray 8 inserter;
  // kBlankCoverFoldSize does not.
  kBlankCoverSize,
  kBlankCoverSizeOrCustom,
  kCoverTwoLists,
  kBlankCoverFoldSize,
  kCoverType,
  // The three punch operations carry a mirror flag in Step::b, not a second macro.
  kBlankCoverPunchSize,
  kInsertPunchSize,
  kExceptionPunchSize,
  // The three Z-fold operations test a paper type against two lists: the step's own macro and the
  // half-sheet Z-fold list.
  kCoverTypeZFold,
  kExceptionTypeZFold,
  kInsertTypeZFold,
  // For this operation and the other listed ones below, the sense is reversed: being in the
  // macro's list raises the flag, not being absent from it.
  kPrintedCoverTypeListed,
  // Step::a holds a paper type to compare with here, not a macro name.
  kTypeEquals,
  kSizeListedOrCustomRange,
  kTypeListed,
  kDuplexTypeListed,
  kElementRule,  // a rule with its own flags, taking the element alone
};

using ElementRule = void (CSPConstraintChecker::*)(const CSPElement*);

// One step: the operation, its flag and up to three macros (or a mirror
// flag, or an option keyword), or the rule that takes the element alone.
struct Step {
  Op op;
  std::string flag;
  std::string a;
  std::string b;
  std::string c;
  // Null except for kElementRule steps, where CheckElement calls it without a test. Making steps
  // through Rule and Call keeps the operation and this pointer in agreement.
  ElementRule rule = nullptr;
};

Step Rule(ElementRule rule) { return Step{Op::kElementRule, "", "", "", "", rule}; }
Step Call(Op op, std::string flag, std::string a, std::string b = "", std::string c = "") {
  return Step{op, std::move(flag), std::move(a), std::move(b), std::move(c), nullptr};
}

// Fold kinds: flag suffix, paper-size and paper-type macros.
struct FoldKind {
  const char* suffix;
  const char* size;
  const char* type;
};
// The Z fold shares the C-tri-fold size list but has its own type list. In the same way
// "TWO_FOLD_MULTI" shares the bi-fold sizes and takes its types from the fold-and-staple list.
constexpr std::array<FoldKind, 4> kFoldKinds = {{{"Z_FOLD", kCTriFoldSize, kZTriFoldType},
                                                 {"THREE_FOLD", kCTriFoldSize, kCTriFoldType},
                                                 {"TWO_FOLD", kBiFoldSize, kBiFoldType},
                                                 {"TWO_FOLD_MULTI", kBiFoldSize, kFoldAndStapleType}}};

// Appends four steps, one per fold kind, with the size or the type macro as by_size asks. The
// caller must choose an operation of the same sort: kInsertSize with by_size true, kInsertType
// with false.
void AddFold(std::vector<Step>& steps, Op op, const std::string& base, bool by_size) {
  for (const FoldKind& kind : kFoldKinds)
    steps.push_back(Call(op, base + kind.suffix, by_size ? kind.size : kind.type));
}

// Appends four steps whose flag and mirror flag share the suffix. The bases "SP_CNST_6646_" and
// "SP_CNST_7110_" with long_edge true give, for two holes, the flag "SP_CNST_6646_2HOLES", the
// macro ending in "LEF_PunchHole2" and the mirror "SP_CNST_7110_2HOLES".
void AddPunch(std::vector<Step>& steps, Op op, const std::string& base, bool long_edge, const std::string& mirror) {
  for (const PunchKind& kind : kPunchKinds) {
    steps.push_back(Call(op, base + kind.suffix, long_edge ? LefPunch(kind) : SefPunch(kind), mirror + kind.suffix));
  }
}

// The seven paper-type output steps of covers, exceptions or inserts (HCSTACK
// and MAILBIN judged with the "None" list).
void AddZFold(std::vector<Step>& steps, Op op, const std::string& base) {
  static const std::array<std::pair<const char*, const char*>, 7> kSteps = {{
      {"NONE", kOutputNoneType},
      {"TOP", "@CM_PaperType_CanOutput_OutputMethod_Top"},
      {"LARGESTACK", "@CM_PaperType_CanOutput_OutputMethod_LargeStack"},
      {"FACEUP", "@CM_PaperType_CanOutput_OutputMethod_FaceUp"},
      {"FACEDOWN", "@CM_PaperType_CanOutput_OutputMethod_FaceDown"},
      {"HCSTACK", kOutputNoneType},
      {"MAILBIN", kOutputNoneType},
  }};
  for (const auto& [suffix, macro] : kSteps) steps.push_back(Call(op, base + suffix, macro));
}

// Builds the list of steps once, on the first call; CheckElement walks it in this order for each
// element. The place of a step can matter, because a raise through the constraint handler may
// change options that later steps read. A flag named here must also appear in FlagNames, or it
// would not be reset between checks.
const std::vector<Step>& Sequence() {
  using C = CSPConstraintChecker;
  static const std::vector<Step> steps = [] {
    std::vector<Step> s;
    s.push_back(Rule(&C::CheckCoverPunchPaperType));
    s.push_back(Rule(&C::CheckBlankCoverPunchBothEdges));
    s.push_back(Rule(&C::CheckInsertStaplePaperType));
    s.push_back(Call(Op::kInsertTwoLists, "SP_CNST_6621", kLef2, kSef2, kCustom2));
    s.push_back(Call(Op::kInsertTwoLists, "SP_CNST_6629", kLef1, kSef1, kCustom1));
    s.push_back(Call(Op::kInsertTwoLists, "SP_CNST_6634", kLef4, kSef4, kCustom4));
    s.push_back(Call(Op::kInsertSizeOrCustom, "SP_CNST_6627", kLef2, kCustom2));
    s.push_back(Call(Op::kInsertSizeOrCustom, "SP_CNST_6628", kSef2, kCustom2));
    // The rear-staple steps have no custom-size macro. A custom size is looked up by its name
    // "SpecifySize", so it passes if the list holds that word.
    s.push_back(Call(Op::kInsertSize, "SP_CNST_6630", kLefRear));
    s.push_back(Call(Op::kInsertSize, "SP_CNST_6631", kSefRear));
    s.push_back(Call(Op::kInsertSizeOrCustom, "SP_CNST_6632", kLef4, kCustom4));
    s.push_back(Call(Op::kInsertSizeOrCustom, "SP_CNST_6633", kSef4, kCustom4));
    s.push_back(Rule(&C::CheckInsertPunchPaperType));
    AddPunch(s, Op::kInsertPunchSize, "SP_CNST_6646_", true, "SP_CNST_7110_");
    AddPunch(s, Op::kInsertPunchSize, "SP_CNST_6648_", false, "SP_CNST_7111_");
    s.push_back(Rule(&C::CheckInsertPunchBothEdges));
    s.push_back(Rule(&C::CheckTray8InserterUse));
    s.push_back(Rule(&C::MarkExceptionPages));
    s.push_back(Rule(&C::MarkCoverPages));
    s.push_back(Rule(&C::CheckCoverOptionsNotBoth));
    s.push_back(Rule(&C::CheckCoverPrintingSettings));
    s.push_back(Rule(&C::MarkInsertPages));
    AddFold(s, Op::kInsertSize, "SP_CNST_6657_", true);
    AddFold(s, Op::kInsertType, "SP_CNST_6659_", false);
    AddFold(s, Op::kExceptionSize, "SP_CNST_6693_", true);
    AddFold(s, Op::kExceptionType, "SP_CNST_6695_", false);
    AddFold(s, Op::kBlankCoverFoldSize, "SP_CNST_6729_", true);
    AddFold(s, Op::kCoverType, "SP_CNST_6731_", false);
    s.push_back(Rule(&C::CheckExceptionStaplePaperType));
    s.push_back(Rule(&C::CheckExceptionPunchPaperType));
    s.push_back(Rule(&C::CheckCoverStaplePaperType));
    s.push_back(Call(Op::kExceptionSize, "SP_CNST_6661", kSefRear));
    s.push_back(Call(Op::kExceptionSizeOrCustom, "SP_CNST_6662", kSef2, kCustom2));
    s.push_back(Call(Op::kExceptionTwoLists, "SP_CNST_6663", kLef1, kSef1, kCustom1));
    s.push_back(Call(Op::kExceptionSize, "SP_CNST_6665", kLefRear));
    s.push_back(Call(Op::kExceptionTwoLists, "SP_CNST_6666", kLef2, kSef2, kCustom2));
    s.push_back(Call(Op::kExceptionSizeOrCustom, "SP_CNST_6667", kLef2, kCustom2));
    s.push_back(Call(Op::kExceptionTwoLists, "SP_CNST_6668", kLef4, kSef4, kCustom4));
    s.push_back(Call(Op::kExceptionSizeOrCustom, "SP_CNST_6669", kLef4, kCustom4));
    s.push_back(Call(Op::kExceptionSizeOrCustom, "SP_CNST_6670", kSef4, kCustom4));
    AddPunch(s, Op::kExceptionPunchSize, "SP_CNST_6683_", true, "SP_CNST_7112_");
    AddPunch(s, Op::kExceptionPunchSize, "SP_CNST_6685_", false, "SP_CNST_7113_");
    s.push_back(Rule(&C::CheckExceptionPunchBothEdges));
    // Among the blank-cover steps, this flag and SP_CNST_6705 use the narrower "Only" lists, while
    // SP_CNST_7092 and SP_CNST_7093 further down use the plain rear-staple lists.
    s.push_back(Call(Op::kBlankCoverSize, "SP_CNST_6701", kSefRearOnlyLef));
    s.push_back(Call(Op::kBlankCoverSizeOrCustom, "SP_CNST_6702", kSef2, kCustom2));
    s.push_back(Call(Op::kCoverTwoLists, "SP_CNST_6703", kLef1, kSef1, kCustom1));
    s.push_back(Call(Op::kBlankCoverSize, "SP_CNST_6705", kLefRearOnlySef));
    s.push_back(Call(Op::kCoverTwoLists, "SP_CNST_6706", kLef2, kSef2, kCustom2));
    s.push_back(Call(Op::kBlankCoverSizeOrCustom, "SP_CNST_6707", kLef2, kCustom2));
    s.push_back(Call(Op::kCoverTwoLists, "SP_CNST_6708", kLef4, kSef4, kCustom4));
    s.push_back(Call(Op::kBlankCoverSizeOrCustom, "SP_CNST_6709", kLef4, kCustom4));
    s.push_back(Call(Op::kBlankCoverSizeOrCustom, "SP_CNST_6710", kSef4, kCustom4));
    s.push_back(Rule(&C::CheckBlankCoverBiFoldPaperSize));
    s.push_back(Rule(&C::CheckInsertOutputPaperSize));
    s.push_back(Rule(&C::CheckInsertOutputPaperType));
    s.push_back(Rule(&C::Check6689));
    s.push_back(Rule(&C::Check6691));
    s.push_back(Rule(&C::Check6724));
    s.push_back(Rule(&C::Check6726));
    s.push_back(Rule(&C::Check6851));
    AddPunch(s, Op::kBlankCoverPunchSize, "SP_CNST_6626_", true, "SP_CNST_7108_");
    AddPunch(s, Op::kBlankCoverPunchSize, "SP_CNST_6697_", false, "SP_CNST_7109_");
    s.push_back(Rule(&C::Check7085));
    s.push_back(Rule(&C::Check7087));
    // These six steps repeat the lists of SP_CNST_6667, 6662, 6665, 6661, 6669 and 6670 under
    // flags of their own, so a change to one of those tests usually belongs in its twin as well.
    s.push_back(Call(Op::kExceptionSizeOrCustom, "SP_CNST_7102", kLef2, kCustom2));
    s.push_back(Call(Op::kExceptionSizeOrCustom, "SP_CNST_7103", kSef2, kCustom2));
    s.push_back(Call(Op::kExceptionSize, "SP_CNST_7104", kLefRear));
    s.push_back(Call(Op::kExceptionSize, "SP_CNST_7105", kSefRear));
    s.push_back(Call(Op::kExceptionSizeOrCustom, "SP_CNST_7106", kLef4, kCustom4));
    s.push_back(Call(Op::kExceptionSizeOrCustom, "SP_CNST_7107", kSef4, kCustom4));
    s.push_back(Rule(&C::Check7079));
    s.push_back(Call(Op::kBlankCoverSizeOrCustom, "SP_CNST_7090", kLef2, kCustom2));
    s.push_back(Call(Op::kBlankCoverSizeOrCustom, "SP_CNST_7091", kSef2, kCustom2));
    s.push_back(Call(Op::kBlankCoverSize, "SP_CNST_7092", kLefRear));
    s.push_back(Call(Op::kBlankCoverSize, "SP_CNST_7093", kSefRear));
    s.push_back(Call(Op::kBlankCoverSizeOrCustom, "SP_CNST_7094", kLef4, kCustom4));
    s.push_back(Call(Op::kBlankCoverSizeOrCustom, "SP_CNST_7095", kSef4, kCustom4));
    s.push_back(Rule(&C::Check7070));
    s.push_back(Rule(&C::Check7074));
    // These six steps repeat the insert tests of SP_CNST_6627, 6628 and 6630 to 6633 under
    // separate flags.
    s.push_back(Call(Op::kInsertSizeOrCustom, "SP_CNST_7096", kLef2, kCustom2));
    s.push_back(Call(Op::kInsertSizeOrCustom, "SP_CNST_7097", kSef2, kCustom2));
    s.push_back(Call(Op::kInsertSize, "SP_CNST_7098", kLefRear));
    s.push_back(Call(Op::kInsertSize, "SP_CNST_7099", kSefRear));
    s.push_back(Call(Op::kInsertSizeOrCustom, "SP_CNST_7100", kLef4, kCustom4));
    s.push_back(Call(Op::kInsertSizeOrCustom, "SP_CNST_7101", kSef4, kCustom4));
    for (ElementRule rule : {&C::Check7081, &C::Check7083, &C::Check7076, &C::Check7078, &C::Check7068, &C::Check7072})
      s.push_back(Rule(rule));
    AddZFold(s, Op::kCoverTypeZFold, "SP_CNST_7181_");
    AddZFold(s, Op::kExceptionTypeZFold, "SP_CNST_7183_");
    AddZFold(s, Op::kInsertTypeZFold, "SP_CNST_7185_");
    s.push_back(Call(Op::kPrintedCoverTypeListed, "SP_CNST_7965_7966_7967_7968_INDEX1_2",
                     "@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab"));
    s.push_back(Call(Op::kPrintedCoverTypeListed, "SP_CNST_7965_7966_7967_7968_OHPSHEET",
                     "@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP"));
    s.push_back(Call(Op::kPrintedCoverTypeListed, "SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE",
                     "@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType"));
    s.push_back(Rule(&C::Check7915));
    s.push_back(Rule(&C::CheckSC16251));
    s.push_back(Call(Op::kTypeEquals, "SP_CNST_6624_6644_6681_THIN_PAPER", "Thin"));
    s.push_back(Call(Op::kSizeListedOrCustomRange, "SP_CNST_PaperSize_CannotInvert", "@CM_PaperSize_Cannot_Invert"));
    s.push_back(Call(Op::kTypeListed, "SP_CNST_PaperType_CannotInvert", "@CM_PaperType_Cannot_Invert"));
    s.push_back(Call(Op::kTypeListed, "SP_CNST_PaperType_Tab", "@CM_PaperType_Cannot_Invert_Tab"));
    s.push_back(Call(Op::kDuplexTypeListed, "SP_CNST_PaperType_PrePrinted", "@CM_PaperType_PrePrinted"));
    s.push_back(Call(Op::kTypeListed, "SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                     "@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto"));
    s.push_back(Call(Op::kSizeListedOrCustomRange, "SP_CNST_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                     "@CM_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto"));
    for (ElementRule rule :
         {&C::Check8904, &C::Check8905, &C::Check8906, &C::Check8975, &C::Check8980, &C::Check9008, &C::Check9040})
      s.push_back(Rule(rule));
    return s;
  }();
  return steps;
}

// --- Element tests -----------------------------------------------------------

bool IsCover(const CSPElement& e) { return e.GetKind() == kSPFrontCover || e.GetKind() == kSPBackCover; }
bool IsInsert(const CSPElement& e) { return e.GetKind() == kSPInsert; }
bool IsException(const CSPElement& e) { return e.GetKind() == kSPException; }
// The printing option is compared as exact text, so a cover with any other value, an empty one
// included, counts as printed for the rules that split on this.
bool IsBlankCover(const CSPElement& e) { return IsCover(e) && e.GetCoverPrintingOption() == "Blank"; }
bool FromInserter(const CSPElement& e) { return e.GetTray8Inserter() == "On"; }

// The leading decimal number of the text as atoi reads it (blanks, a sign,
// digits), held within 32 bits; 0 without digits.
int32_t LeadingNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap is one above the largest 32-bit value so that "-2147483648" survives the negation
    // below, while "2147483648" is clamped to 2147483647 at the end. Capping at each digit also
    // keeps a long run of digits from overflowing the 64-bit value.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Text that is none of the three operators, "<=" and an empty string included, gives true. A
// caller that needs "<=" has to test it first, as CheckCustomSizeRange does.
bool CompareWithOperator(const std::string& op, int64_t limit, int64_t value) {
  if (op == ">=") return value >= limit;
  if (op == "<") return value < limit;
  if (op == ">") return value > limit;
  return true;
}

// ---------------------------------------------------------------------------
// Tables

const std::vector<CSPConstraintChecker::MacroRow>& CSPConstraintChecker::MacroRows() {
  // The second column is the feature whose options the macro is evaluated for. The custom-size
  // macros have no row, since they yield a range and not a list. A macro used by a list rule needs
  // a row here or in kDestinations: without an entry neither IsNotAllowed nor IsListed ever
  // answers true for it.
  static const std::vector<MacroRow> rows = {
      {kPunchType, "PaperType"},
      {"@CM_PaperType_CanSelectWhen_CoilPunch", "PaperType"},
      {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole2", "PaperSize"},
      {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole3", "PaperSize"},
      {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole4", "PaperSize"},
      {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole_Coil", "PaperSize"},
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "PaperSize"},
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole3", "PaperSize"},
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole4", "PaperSize"},
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole_Coil", "PaperSize"},
      {kSef2, "PaperSize"},
      {kLef2, "PaperSize"},
      {kSef4, "PaperSize"},
      {kLef4, "PaperSize"},
      // Evaluated for the paper sizes, as the staple rules have always asked.
      {kStapleType, "PaperSize"},
      {kLef1, "PaperSize"},
      {kSef1, "PaperSize"},
      {kCTriFoldSize, "PaperSize"},
      {kBiFoldSize, "PaperSize"},
      {kCTriFoldType, "PaperType"},
      {kZTriFoldType, "PaperType"},
      {kBiFoldType, "PaperType"},
      {kFoldAndStapleType, "PaperType"},
      {"@CM_PaperSize_CanOutput_OutputMethod_Top", "PaperSize"},
      {"@CM_PaperSize_CanOutput_OutputMethod_LargeStack", "PaperSize"},
      {"@CM_PaperSize_CanOutput_OutputMethod_HCStack", "PaperSize"},
      {"@CM_PaperSize_CanOutput_OutputMethod_FaceUp", "PaperSize"},
      {"@CM_PaperSize_CanOutput_OutputMethod_FaceDown", "PaperSize"},
      {"@CM_PaperSize_CanOutput_OutputMethod_MailBin", "PaperSize"},
      {kSmallSize, "PaperSize"},
      {kBigSize, "PaperSize"},
      {kDuplexType, "PaperType"},
      {"@CM_PaperType_CanOutput_OutputMethod_FaceUp", "PaperType"},
      {"@CM_PaperType_CanOutput_OutputMethod_Top", "PaperType"},
      {"@CM_PaperType_CanOutput_OutputMethod_LargeStack", "PaperType"},
      {"@CM_PaperType_CanOutput_OutputMethod_HCStack", "PaperType"},
      {"@CM_PaperType_CanOutput_OutputMethod_FaceDown", "PaperType"},
      {"@CM_PaperType_CanOutput_OutputMethod_MailBin", "PaperType"},
      {kBookletSize, "PaperSize"},
      {kOutputNoneType, "PaperType"},
      {kLefRear, "PaperSize"},
      {kSefRear, "PaperSize"},
      {kLefRearOnlySef, "PaperSize"},
      {kSefRearOnlyLef, "PaperSize"},
      {kZFoldHalfSheetType, "PaperType"},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", "PaperType"},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", "PaperType"},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", "PaperType"},
      {"@CM_PaperSize_Cannot_Invert", "PaperSize"},
      {"@CM_PaperType_Cannot_Invert", "PaperType"},
      {"@CM_PaperType_Cannot_Invert_Tab", "PaperType"},
      {"@CM_PaperType_PrePrinted", "PaperType"},
      {"@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "PaperType"},
      {"@CM_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "PaperSize"},
      {kPerfectType, "PaperType"},
  };
  return rows;
}

// Names the flags that ResetFlags sets to "False" before a check. A flag that a rule raises but
// this list lacks would keep its "True" from one check to the next, and its gated rule would then
// never look again.
const std::vector<std::string>& CSPConstraintChecker::FlagNames() {
  static const std::vector<std::string> flags = [] {
    std::vector<std::string> f;
    for (int n : {6548, 6551, 6553, 6558, 6566, 6569, 6574, 6577, 6580, 6586, 6589, 6595, 6598, 6601, 6604, 6614, 6615,
                  6616, 6621, 6623, 6624, 6627, 6628, 6629, 6630, 6631, 6632, 6633, 6634, 6644, 6661, 6662, 6663, 6664,
                  6665, 6666, 6667, 6668, 6669, 6670, 6681, 6701, 6702, 6703, 6704, 6705, 6706, 6707, 6708, 6709, 6710,
                  6721, 6851, 6852, 6868, 6972, 7017, 7019, 7031, 7068, 7070, 7072, 7074, 7076, 7078, 7079, 7081, 7083,
                  7085, 7087, 7090, 7091, 7092, 7093, 7094, 7095, 7096, 7097, 7098, 7099, 7100, 7101, 7102, 7103, 7104,
                  7105, 7106, 7107, 7645, 7915, 8904, 8905, 8906, 8975, 8980, 9008, 9040}) {
      f.push_back("SP_CNST_" + std::to_string(n));
    }
    // Fifteen numbers with four punch suffixes give 60 flags. The last six numbers are the mirror
    // flags, which need the reset just as much as the flags they copy.
    for (int n : {6626, 6697, 6700, 6646, 6648, 6651, 6683, 6685, 6688, 7108, 7109, 7110, 7111, 7112, 7113}) {
      for (const PunchKind& kind : kPunchKinds) f.push_back("SP_CNST_" + std::to_string(n) + "_" + kind.suffix);
    }
    // The suffix order differs from that of the next group, but both hold the same four names as
    // kFoldKinds, so it affects nothing but the order of the resets.
    for (int n : {6657, 6659, 6693, 6695}) {
      for (const char* suffix : {"Z_FOLD", "TWO_FOLD", "TWO_FOLD_MULTI", "THREE_FOLD"})
        f.push_back("SP_CNST_" + std::to_string(n) + "_" + suffix);
    }
    for (int n : {6729, 6731}) {
      for (const char* suffix : {"Z_FOLD", "THREE_FOLD", "TWO_FOLD", "TWO_FOLD_MULTI"})
        f.push_back("SP_CNST_" + std::to_string(n) + "_" + suffix);
    }
    // The suffixes must match those of kDestinations, from which the rules build the same names:
    // six numbers with six suffixes, 36 flags.
    for (int n : {6652, 6654, 6689, 6691, 6724, 6726}) {
      for (const char* suffix : {"FACEUP", "TOP", "LARGESTACK", "HCSTACK", "FACEDOWN", "MAILBIN"})
        f.push_back("SP_CNST_" + std::to_string(n) + "_" + suffix);
    }
    // The suffixes must match the seven of AddZFold, which has "NONE" in addition to the six
    // output destinations.
    for (int n : {7181, 7183, 7185}) {
      for (const char* suffix : {"NONE", "TOP", "LARGESTACK", "FACEUP", "FACEDOWN", "HCSTACK", "MAILBIN"})
        f.push_back("SP_CNST_" + std::to_string(n) + "_" + suffix);
    }
    for (const char* name :
         {"SP_CNST_6618_COVER", "SP_CNST_6618_OPTION", "SP_CNST_6618_PAPERTYPE", "SP_CNST_SC16251",
          "SP_CNST_7965_7966_7967_7968_INDEX1_2", "SP_CNST_7965_7966_7967_7968_OHPSHEET",
          "SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE", "SP_CNST_6624_6644_6681_THIN_PAPER",
          "SP_CNST_PaperType_CannotInvert", "SP_CNST_PaperType_PrePrinted", "SP_CNST_PaperType_Tab",
          "SP_CNST_PaperSize_CannotInvert", "SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
          "SP_CNST_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto"}) {
      f.push_back(name);
    }
    return f;
  }();
  return flags;
}

// ---------------------------------------------------------------------------
// Construction and the check

CSPConstraintChecker::CSPConstraintChecker(IDataMgr& data) : data_(data) {
  // The lists are evaluated here once and kept for the life of the checker, so a later change of
  // the options that the macros depend on is not seen. Size ranges are different: they are
  // evaluated during the checks.
  for (const MacroRow& row : MacroRows()) {
    std::vector<std::string> list;
    const bool evaluated = data_.EvaluateMacro(row.macro, row.feature, list);
    // Without a Z-fold list of its own, the Z fold takes the C-tri-fold list.
    if (!evaluated && std::string(row.macro) == kZTriFoldType) {
      list.clear();
      data_.EvaluateMacro(kCTriFoldType, "PaperType", list);
    }
    // The entry is made even when the evaluation failed. An empty list is not a missing one:
    // IsNotAllowed then answers true for every value, so the rules that demand membership raise
    // their flags.
    allowed_[row.macro] = std::move(list);
  }
  // The fixed-size output lists, only where the description defines them, so
  // that a description without them restricts no fixed size there.
  for (const Destination& destination : kDestinations) {
    std::vector<std::string> list;
    // No entry is made on failure, so List returns null and the fixed-size test for this
    // destination passes any size.
    if (data_.EvaluateMacro(destination.fixed_size, "PaperSize", list)) allowed_[destination.fixed_size] = list;
  }
  // lists_ points at the vectors inside allowed_. It is filled after the last insertion, and
  // allowed_ must stay unchanged as long as the pointers are in use.
  for (const auto& [macro, list] : allowed_) lists_.emplace(macro, &list);
}

void CSPConstraintChecker::ResetFlags() {
  // A plain write of "False", without the constraint handler. It opens the gates, since the gated
  // rules do nothing unless their flag reads "False".
  for (const std::string& flag : FlagNames()) WriteFlag(flag, kFalse);
}

// Runs the whole sequence for one element and leaves the choice by kind to the rules, so an insert
// also passes through the cover steps without effect. A null element is tolerated because the
// rules test their pointer first. The flags are not reset here: verdicts accumulate over the
// elements until ResetFlags runs. A new operation needs a case in this switch, as there is no
// default branch to report a missing one.
void CSPConstraintChecker::CheckElement(const CSPElement* element) {
  for (const Step& step : Sequence()) {
    switch (step.op) {
      case Op::kElementRule:
        (this->*step.rule)(element);
        break;
      case Op::kInsertSize:
        CheckInsertPaperSize(element, step.flag, step.a);
        break;
      case Op::kInsertSizeOrCustom:
        CheckInsertPaperSizeOrCustom(element, step.flag, step.a, step.b);
        break;
      case Op::kInsertTwoLists:
        CheckInsertPaperSizeTwoLists(element, step.flag, step.a, step.b, step.c);
        break;
      case Op::kInsertType:
        CheckInsertPaperType(element, step.flag, step.a);
        break;
      case Op::kExceptionSize:
        CheckExceptionPaperSize(element, step.flag, step.a);
        break;
      case Op::kExceptionSizeOrCustom:
        CheckExceptionPaperSizeOrCustom(element, step.flag, step.a, step.b);
        break;
      case Op::kExceptionTwoLists:
        CheckExceptionPaperSizeTwoLists(element, step.flag, step.a, step.b, step.c);
        break;
      case Op::kExceptionType:
        CheckExceptionPaperType(element, step.flag, step.a);
        break;
      case Op::kBlankCoverSize:
        CheckBlankCoverPaperSize(element, step.flag, step.a);
        break;
      case Op::kBlankCoverSizeOrCustom:
        CheckBlankCoverPaperSizeOrCustom(element, step.flag, step.a, step.b);
        break;
      case Op::kCoverTwoLists:
        CheckCoverPaperSizeTwoLists(element, step.flag, step.a, step.b, step.c);
        break;
      case Op::kBlankCoverFoldSize:
        CheckBlankCoverFoldPaperSize(element, step.flag, step.a);
        break;
      case Op::kCoverType:
        CheckCoverPaperType(element, step.flag, step.a);
        break;
      case Op::kBlankCoverPunchSize:
        // The fourth argument is the mirror flag; for the size operations above, step.b is a
        // macro.
        CheckBlankCoverPunchPaperSize(element, step.flag, step.a, step.b);
        break;
      case Op::kInsertPunchSize:
        CheckInsertPunchPaperSize(element, step.flag, step.a, step.b);
        break;
      case Op::kExceptionPunchSize:
        CheckExceptionPunchPaperSize(element, step.flag, step.a, step.b);
        break;
      case Op::kCoverTypeZFold:
        CheckCoverTypeZFoldOutput(element, step.flag, step.a);
        break;
      case Op::kExceptionTypeZFold:
        CheckExceptionTypeZFoldOutput(element, step.flag, step.a);
        break;
      case Op::kInsertTypeZFold:
        CheckInsertTypeZFoldOutput(element, step.flag, step.a);
        break;
      case Op::kPrintedCoverTypeListed:
        CheckPrintedCoverTypeListed(element, step.flag, step.a);
        break;
      case Op::kTypeEquals:
        CheckTypeEquals(element, step.flag, step.a);
        break;
      case Op::kSizeListedOrCustomRange:
        CheckSizeListedOrCustomRange(element, step.flag, step.a);
        break;
      case Op::kTypeListed:
        CheckTypeListed(element, step.flag, step.a);
        break;
      case Op::kDuplexTypeListed:
        CheckDuplexTypeListed(element, step.flag, step.a);
        break;
    }
  }
}

void CSPConstraintChecker::CheckAll() {
  // From here on ReadFlag and SizeRange may answer from memory. Both stores are emptied first, so
  // the check starts from the current settings.
  remember_reads_ = true;
  reads_.clear();
  constant_ranges_.clear();
  // Must come before the elements, because a flag left "True" by the previous check would close
  // its rule's gate and survive even if the offending element is gone.
  ResetFlags();
  CSP_ListViewDisplayInfo* info = GetSPDisplayInfo(GetSPDisplayInfoMap(), 0);
  for (const auto& element : info->Elements()) CheckElement(element.get());
  // Looks at the whole element list, so it runs once after the loop and not as a step of the
  // sequence.
  Check7645();
  // Says that the list holds at least one element, whatever its kind. For an empty list the reset
  // value "False" stands.
  if (!info->Elements().empty()) WriteFlag("SP_CNST_7031", kTrue);
  // Remembering ends with the check. Options may change between checks by other routes, and a rule
  // called on its own then has to read the live value.
  remember_reads_ = false;
  reads_.clear();
  constant_ranges_.clear();
}

// ---------------------------------------------------------------------------
// Lists and flags

const std::vector<std::string>* CSPConstraintChecker::List(std::string_view macro) const {
  // Null means that no list is known for the macro, which the callers keep apart from a list that
  // is present but empty.
  const auto it = lists_.find(macro);
  return it == lists_.end() ? nullptr : it->second;
}

// Not the opposite of IsListed: when the macro has no list, both answer false, so a missing list
// neither forbids nor matches anything. With a list of two sizes, a third size gives true here and
// false there.
bool CSPConstraintChecker::IsNotAllowed(std::string_view macro, const std::string& value) const {
  const std::vector<std::string>* list = List(macro);
  return list && std::find(list->begin(), list->end(), value) == list->end();
}

bool CSPConstraintChecker::IsListed(std::string_view macro, const std::string& value) const {
  const std::vector<std::string>* list = List(macro);
  return list && std::find(list->begin(), list->end(), value) != list->end();
}

// The returned reference is short-lived. Outside CheckAll the next call overwrites it, and during
// CheckAll a write to the same flag or a RaiseSolved removes it, so a caller must copy what it
// needs before writing.
const CSPConstraintChecker::FlagRead& CSPConstraintChecker::ReadFlag(std::string_view flag) {
  if (!remember_reads_) {
    unremembered_ = FlagRead{};
    unremembered_.read = data_.GetCurrentOption(std::string(flag), unremembered_.value) == S_OK;
    return unremembered_;
  }
  auto it = reads_.find(flag);
  if (it == reads_.end()) {
    std::string name(flag);
    FlagRead read;
    // A failed read is remembered as well, so an option that the settings do not know is asked for
    // once and not for every element.
    read.read = data_.GetCurrentOption(name, read.value) == S_OK;
    it = reads_.emplace(std::move(name), std::move(read)).first;
  }
  return it->second;
}

void CSPConstraintChecker::WriteFlag(const std::string& flag, const std::string& value) {
  // Dropped, not updated, so that the next read returns what the settings really hold, even if the
  // write fails.
  reads_.erase(flag);
  data_.SetCurrentOption(flag, value);
}

// The gate of most rules. An option that cannot be read is not "False", so a rule whose flag is
// unknown to the settings stays silent and does not try to raise it.
bool CSPConstraintChecker::IsFalse(std::string_view flag) {
  const FlagRead& read = ReadFlag(flag);
  return read.read && read.value == kFalse;
}

void CSPConstraintChecker::Raise(const std::string& flag) { WriteFlag(flag, kTrue); }

// Sets the flag through the data manager's solver with the constraint handler, whereas Raise
// writes the one option and nothing more. Solving may change other options too, so all remembered
// reads are dropped. The remembered ranges can stay, as they come from macros that do not depend
// on the settings.
void CSPConstraintChecker::RaiseSolved(const std::string& flag) {
  data_.SolveOptionChange(flag, kTrue, data_.GetConstraintHandler());
  reads_.clear();
}

void CSPConstraintChecker::RaiseAll(const std::vector<const char*>& flags) {
  for (const char* flag : flags) Raise(flag);
}

// ---------------------------------------------------------------------------
// Custom sizes

void CSPConstraintChecker::ParseSizeCondition(const std::string& condition, CustomSizeRange& range) {
  // Reads one comparison such as ">=WIDTH(25)", which sets the width operator to ">=" and the
  // width limit to 25. Text that does not begin with ">" or "<" leaves the range as it was. A
  // later condition for the same side replaces the earlier one.
  if (condition.empty() || (condition[0] != '>' && condition[0] != '<')) return;
  std::string op(1, condition[0]);
  if (condition.size() > 1 && condition[1] == '=') op += '=';
  if (condition.find("WIDTH") != std::string::npos) {
    range.width_limit = ParseParenthesizedNumber(condition);
    range.width_operator = op;
  } else if (condition.find("LENGTH") != std::string::npos) {
    range.length_limit = ParseParenthesizedNumber(condition);
    range.length_operator = op;
  }
}

// Gives the leading number between the first pair of brackets. Without "(" the result is 0, and
// without ")" the text is read to its end, so "(25" still gives 25.
int32_t CSPConstraintChecker::ParseParenthesizedNumber(const std::string& text) {
  const std::size_t open = text.find('(');
  if (open == std::string::npos) return 0;
  const std::size_t close = text.find(')', open + 1);
  return LeadingNumber(text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

void CSPConstraintChecker::ParseSizeRangeText(const std::string& value, CustomSizeRange& range) {
  // Takes "X^S(10,20,30,40)^>=WIDTH(25)-Y" apart in order. The part up to the first caret and the
  // part from the last dash go, the first brackets give minimum width 10, minimum length 20,
  // maximum width 30 and maximum length 40, and the rest gives the width condition ">=" with limit
  // 25. Text without a caret is used whole.
  const std::size_t caret = value.find('^');
  std::string text = caret == std::string::npos ? value : value.substr(caret + 1);
  const std::size_t dash = text.rfind('-');
  if (dash != std::string::npos) text.erase(dash);
  const std::size_t open = text.find('(');
  if (open != std::string::npos) {
    const std::size_t close = text.find(')', open + 1);
    const std::string list = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    // The order is that of the numbers in the text: both minimums first, width before length in
    // each pair.
    std::array<int32_t*, 4> fields = {&range.min_width, &range.min_length, &range.max_width, &range.max_length};
    std::size_t start = 0;
    for (int32_t* field : fields) {
      const std::size_t comma = list.find(',', start);
      *field = LeadingNumber(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      // With fewer than four numbers the remaining fields keep the values they had on entry.
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // Each round handles one condition and erases the text through its closing bracket, so the
  // search for the next caret moves forward and the loop ends.
  for (std::size_t next = text.find('^'); next != std::string::npos; next = text.find('^')) {
    const std::size_t close = text.find(')', next + 1);
    ParseSizeCondition(text.substr(next + 1, close == std::string::npos ? std::string::npos : close - next), range);
    // An unclosed condition has been read to the end of the text. Nothing can be erased past it,
    // so going on would find the same caret again.
    if (close == std::string::npos) break;
    text.erase(0, close + 1);
  }
}

CustomSizeRange CSPConstraintChecker::EvaluateSizeRangeMacro(const std::string& macro) const {
  bool constant = true;
  return EvaluateSizeRangeMacro(macro, constant);
}

// Evaluates a macro whose value is a size range, not a list of options. If the manager, the
// description, the macro or its value is missing, the result is a default CustomSizeRange. The
// output constant tells whether the result may be reused: it becomes false when the macro has a
// switch, whose outcome can follow the settings.
CustomSizeRange CSPConstraintChecker::EvaluateSizeRangeMacro(const std::string& macro, bool& constant) const {
  constant = true;
  CustomSizeRange range;
  IDeviceModelMgr* manager = data_.GetDeviceModelMgr();
  CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr;
  if (!description) return range;
  // The target below is given the addresses of access and model, so both are declared before it
  // and destroyed after it.
  CDXDAccess access(description);
  CCstDMM model(manager);
  const std::unique_ptr<CTarget> target = CreateTarget("", macro, &access, &model);
  // CreateTarget returns the general target type; the cast yields null if the text did not produce
  // a macro target, and the next test catches that.
  auto* macro_target = dynamic_cast<CTarget_Macro*>(target.get());
  NodeHandle entry;
  if (!macro_target || !macro_target->FindMacro(entry)) return range;
  // Without a switch the macro answers its "*Return:" whatever the settings.
  NodeHandle first_switch;
  constant = !access.HasEntry(&entry, "*Switch:", 0, &first_switch);
  NodeHandle result;
  std::string text;
  if (!macro_target->EvaluateSwitches(entry, result) || !access.GetValueString(&result, text)) return range;
  ParseSizeRangeText(text, range);
  return range;
}

// During CheckAll a range without a switch is evaluated once and reused for the other elements and
// flags. One with a switch is evaluated each time, since flags raised in between may lead it to
// another branch. Outside CheckAll nothing is kept.
CustomSizeRange CSPConstraintChecker::SizeRange(const std::string& macro) {
  if (!remember_reads_) return EvaluateSizeRangeMacro(macro);
  if (auto it = constant_ranges_.find(macro); it != constant_ranges_.end()) return it->second;
  bool constant = true;
  CustomSizeRange range = EvaluateSizeRangeMacro(macro, constant);
  if (constant) constant_ranges_.emplace(macro, range);
  return range;
}

// Raises the flag for a custom size that lies outside the macro's limits or inside the zone that
// its two conditions describe. Every caller tests first that the flag is "False", so the write of
// "False" at the end never takes back what an earlier element raised.
void CSPConstraintChecker::CheckCustomSizeRange(const CSPElement& element, const std::string& flag,
                                                const std::string& macro) {
  const CustomSizeRange range = SizeRange(macro);
  // In 64 bits: a length or width from the settings may be any 32-bit value.
  const int64_t length = int64_t{element.GetCustomLength()} * 100;
  // The element's numbers are brought to the scale of the limits by the factor 100: a width of 210
  // is compared as 21000.
  const int64_t width = int64_t{element.GetCustomWidth()} * 100;
  // The limits themselves are allowed. With a maximum length of 42000, an element length of 420
  // passes and 421, compared as 42100, raises the flag.
  if (length > range.max_length || length < range.min_length || width > range.max_width || width < range.min_width) {
    RaiseSolved(flag);
    return;
  }
  auto hit = [](const std::string& op, int32_t limit, int64_t value) {
    // A limit below 1 stands for no condition and never hits. Since both sides must hit, a
    // condition on one side alone, with the other limit at 0, raises nothing.
    if (limit < 1) return false;
    if (op == "<=") return value <= limit;
    return CompareWithOperator(op, limit, value);
  };
  // Both conditions must hold. With length "<" 14800 and width "<" 10000, a size of 140 by 90
  // gives 14000 and 9000 and raises the flag, while 140 by 110 gives a width of 11000 and does
  // not.
  if (hit(range.length_operator, range.length_limit, length) && hit(range.width_operator, range.width_limit, width)) {
    RaiseSolved(flag);
  } else {
    WriteFlag(flag, kFalse);
  }
}

// ---------------------------------------------------------------------------
// Core operations

void CSPConstraintChecker::RaiseIfPaperSizeNotAllowed(const CSPElement& element, const std::string& flag,
                                                      const std::string& macro) {
  // A size that is absent from a known list raises the flag; a macro without a list raises
  // nothing.
  if (IsNotAllowed(macro, element.GetPaperSize())) Raise(flag);
}

void CSPConstraintChecker::RaiseIfPaperTypeNotAllowed(const CSPElement& element, const std::string& flag,
                                                      const std::string& macro) {
  if (IsNotAllowed(macro, element.GetPaperType())) Raise(flag);
}

// Splits by the size name. A custom size is judged by the range of the custom macro and raised
// through the constraint handler, while a fixed size is judged by list membership and raised with
// a plain write.
void CSPConstraintChecker::RaiseIfPaperSizeNotAllowedOrCustom(const CSPElement& element, const std::string& flag,
                                                              const std::string& fixed, const std::string& custom) {
  if (element.GetPaperSize() == kSpecifySize) {
    CheckCustomSizeRange(element, flag, custom);
  } else {
    RaiseIfPaperSizeNotAllowed(element, flag, fixed);
  }
}

void CSPConstraintChecker::RaiseIfPaperSizeInNeitherList(const CSPElement& element, const std::string& flag,
                                                         const std::string& first, const std::string& second) {
  // Needs both lists. If one is unknown, a size missing from the other proves nothing, so no
  // verdict is given. With both known, one that lists the size is enough to pass.
  if (!List(first) || !List(second)) return;
  const std::string size = element.GetPaperSize();
  if (!IsListed(first, size) && !IsListed(second, size)) Raise(flag);
}

void CSPConstraintChecker::RaiseIfPaperSizeInNeitherListOrCustom(const CSPElement& element, const std::string& flag,
                                                                 const std::string& long_edge,
                                                                 const std::string& short_edge,
                                                                 const std::string& custom) {
  if (element.GetPaperSize() == kSpecifySize) {
    CheckCustomSizeRange(element, flag, custom);
  } else {
    RaiseIfPaperSizeInNeitherList(element, flag, long_edge, short_edge);
  }
}

// ---------------------------------------------------------------------------
// Generic rules by kind

void CSPConstraintChecker::CheckInsertPaperSize(const CSPElement* e, const std::string& flag,
                                                const std::string& macro) {
  // The kind is tested before the flag, so elements of other kinds cost no settings read. The same
  // order of pointer, kind and flag serves the other generic rules below, which differ in the
  // kinds they accept and the test they run.
  if (e && IsInsert(*e) && IsFalse(flag)) RaiseIfPaperSizeNotAllowed(*e, flag, macro);
}

void CSPConstraintChecker::CheckInsertPaperSizeOrCustom(const CSPElement* e, const std::string& flag,
                                                        const std::string& fixed, const std::string& custom) {
  if (e && IsInsert(*e) && IsFalse(flag)) RaiseIfPaperSizeNotAllowedOrCustom(*e, flag, fixed, custom);
}

void CSPConstraintChecker::CheckInsertPaperSizeTwoLists(const CSPElement* e, const std::string& flag,
                                                        const std::string& long_edge, const std::string& short_edge,
                                                        const std::string& custom) {
  // The macro names pass through unchanged, and the helper decides between the two lists and the
  // custom range.
  if (e && IsInsert(*e) && IsFalse(flag))
    RaiseIfPaperSizeInNeitherListOrCustom(*e, flag, long_edge, short_edge, custom);
}

void CSPConstraintChecker::CheckInsertPaperType(const CSPElement* e, const std::string& flag,
                                                const std::string& macro) {
  if (e && IsInsert(*e) && IsFalse(flag)) RaiseIfPaperTypeNotAllowed(*e, flag, macro);
}

void CSPConstraintChecker::CheckExceptionPaperSize(const CSPElement* e, const std::string& flag,
                                                   const std::string& macro) {
  if (e && IsException(*e) && IsFalse(flag)) RaiseIfPaperSizeNotAllowed(*e, flag, macro);
}

void CSPConstraintChecker::CheckExceptionPaperSizeOrCustom(const CSPElement* e, const std::string& flag,
                                                           const std::string& fixed, const std::string& custom) {
  if (e && IsException(*e) && IsFalse(flag)) RaiseIfPaperSizeNotAllowedOrCustom(*e, flag, fixed, custom);
}

void CSPConstraintChecker::CheckExceptionPaperSizeTwoLists(const CSPElement* e, const std::string& flag,
                                                           const std::string& long_edge, const std::string& short_edge,
                                                           const std::string& custom) {
  if (e && IsException(*e) && IsFalse(flag)) {
    RaiseIfPaperSizeInNeitherListOrCustom(*e, flag, long_edge, short_edge, custom);
  }
}

void CSPConstraintChecker::CheckExceptionPaperType(const CSPElement* e, const std::string& flag,
                                                   const std::string& macro) {
  if (e && IsException(*e) && IsFalse(flag)) RaiseIfPaperTypeNotAllowed(*e, flag, macro);
}

void CSPConstraintChecker::CheckBlankCoverPaperSize(const CSPElement* e, const std::string& flag,
                                                    const std::string& macro) {
  // Limited to blank covers that do not come from the Tray 8 inserter. A printed cover passes
  // without a look at its size.
  if (e && IsBlankCover(*e) && !FromInserter(*e) && IsFalse(flag)) RaiseIfPaperSizeNotAllowed(*e, flag, macro);
}

void CSPConstraintChecker::CheckBlankCoverPaperSizeOrCustom(const CSPElement* e, const std::string& flag,
                                                            const std::string& fixed, const std::string& custom) {
  if (e && IsBlankCover(*e) && !FromInserter(*e) && IsFalse(flag)) {
    RaiseIfPaperSizeNotAllowedOrCustom(*e, flag, fixed, custom);
  }
}

void CSPConstraintChecker::CheckCoverPaperSizeTwoLists(const CSPElement* e, const std::string& flag,
                                                       const std::string& long_edge, const std::string& short_edge,
                                                       const std::string& custom) {
  // Wider than the blank-cover rules: printed covers and covers from the Tray 8 inserter are
  // judged too.
  if (e && IsCover(*e) && IsFalse(flag)) RaiseIfPaperSizeInNeitherListOrCustom(*e, flag, long_edge, short_edge, custom);
}

void CSPConstraintChecker::CheckBlankCoverFoldPaperSize(const CSPElement* e, const std::string& flag,
                                                        const std::string& macro) {
  // Unlike CheckBlankCoverPaperSize, this keeps blank covers from the Tray 8 inserter in the test.
  if (e && IsBlankCover(*e) && IsFalse(flag)) RaiseIfPaperSizeNotAllowed(*e, flag, macro);
}

void CSPConstraintChecker::CheckCoverPaperType(const CSPElement* e, const std::string& flag, const std::string& macro) {
  // Judges the type of any cover, whatever its printing option and source.
  if (e && IsCover(*e) && IsFalse(flag)) RaiseIfPaperTypeNotAllowed(*e, flag, macro);
}

// ---------------------------------------------------------------------------
// Rules with their own flags (the names they pass on to a generic rule are
// made once: the rules run for every element)

void CSPConstraintChecker::CheckCoverPunchPaperType(const CSPElement* e) {
  // Leaves out covers from the Tray 8 inserter but not printed ones, so it cannot go through
  // CheckCoverPaperType, which has no source test.
  if (e && IsCover(*e) && !FromInserter(*e) && IsFalse("SP_CNST_6624"))
    RaiseIfPaperTypeNotAllowed(*e, "SP_CNST_6624", kPunchType);
}

void CSPConstraintChecker::CheckInsertPunchPaperType(const CSPElement* e) {
  // An insert from the Tray 8 inserter is exempt here, while the staple rule for inserts judges it
  // like any other.
  if (e && IsInsert(*e) && !FromInserter(*e) && IsFalse("SP_CNST_6644"))
    RaiseIfPaperTypeNotAllowed(*e, "SP_CNST_6644", kPunchType);
}

// The exception form of the punch type rule has no source test, so the generic rule is enough.
void CSPConstraintChecker::CheckExceptionPunchPaperType(const CSPElement* e) {
  static const std::string flag = "SP_CNST_6681", macro = kPunchType;
  CheckExceptionPaperType(e, flag, macro);
}

void CSPConstraintChecker::CheckInsertStaplePaperType(const CSPElement* e) {
  static const std::string flag = "SP_CNST_6623", macro = kStapleType;
  CheckInsertPaperType(e, flag, macro);
}

void CSPConstraintChecker::CheckExceptionStaplePaperType(const CSPElement* e) {
  static const std::string flag = "SP_CNST_6664", macro = kStapleType;
  CheckExceptionPaperType(e, flag, macro);
}

void CSPConstraintChecker::CheckCoverStaplePaperType(const CSPElement* e) {
  static const std::string flag = "SP_CNST_6704", macro = kStapleType;
  CheckCoverPaperType(e, flag, macro);
}

// Copies the current value of one flag to another. The value is taken out of the remembered entry
// before the write, because writes change that store. If the flag cannot be read, the mirror
// receives an empty string, which IsFalse does not accept as "False".
void CSPConstraintChecker::Mirror(const std::string& flag, const std::string& mirror) {
  const FlagRead& read = ReadFlag(flag);
  const std::string value = read.read ? read.value : std::string();
  WriteFlag(mirror, value);
}

void CSPConstraintChecker::CheckBlankCoverPunchPaperSize(const CSPElement* e, const std::string& flag,
                                                         const std::string& macro, const std::string& mirror) {
  if (!e) return;
  // Only the judgement depends on the element. The copy below runs for inserts and exceptions too,
  // so the mirror also picks up a change made to the flag since the last copy.
  if (IsBlankCover(*e) && !FromInserter(*e) && IsFalse(flag)) RaiseIfPaperSizeNotAllowed(*e, flag, macro);
  // The mirror follows its flag for every element.
  Mirror(flag, mirror);
}

void CSPConstraintChecker::CheckInsertPunchPaperSize(const CSPElement* e, const std::string& flag,
                                                     const std::string& macro, const std::string& mirror) {
  // Once the flag is "True" the rule returns before Mirror. The mirror misses nothing by that,
  // since the call that raised the flag copied "True" at once.
  if (!e || !IsInsert(*e) || !IsFalse(flag) || FromInserter(*e)) return;
  RaiseIfPaperSizeNotAllowed(*e, flag, macro);
  Mirror(flag, mirror);
}

void CSPConstraintChecker::CheckExceptionPunchPaperSize(const CSPElement* e, const std::string& flag,
                                                        const std::string& macro, const std::string& mirror) {
  if (!e || !IsException(*e) || !IsFalse(flag)) return;
  // Judged before the copy, so that a flag raised by this element reaches its mirror in the same
  // call.
  RaiseIfPaperSizeNotAllowed(*e, flag, macro);
  Mirror(flag, mirror);
}

// Judges each punch kind under its own flag, so a size may fail for four holes and pass for two. A
// flag is raised when the size is in neither the LEF nor the SEF list of that kind. The flags and
// macros are paired by index, both in the order of kPunchKinds.
void CSPConstraintChecker::PunchBothEdges(const CSPElement& element, const PunchFlags& flags) {
  const auto& macros = PunchMacroTexts();
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (IsFalse(flags[i])) RaiseIfPaperSizeInNeitherList(element, flags[i], macros[i].long_edge, macros[i].short_edge);
  }
}

void CSPConstraintChecker::CheckBlankCoverPunchBothEdges(const CSPElement* e) {
  static const PunchFlags flags = FlagsOf("SP_CNST_6700_", kPunchKinds);
  // Blank covers from the Tray 8 inserter are exempt here; the insert rule below has no such
  // exemption.
  if (e && IsBlankCover(*e) && !FromInserter(*e)) PunchBothEdges(*e, flags);
}

void CSPConstraintChecker::CheckInsertPunchBothEdges(const CSPElement* e) {
  static const PunchFlags flags = FlagsOf("SP_CNST_6651_", kPunchKinds);
  if (e && IsInsert(*e)) PunchBothEdges(*e, flags);
}

void CSPConstraintChecker::CheckExceptionPunchBothEdges(const CSPElement* e) {
  static const PunchFlags flags = FlagsOf("SP_CNST_6688_", kPunchKinds);
  if (e && IsException(*e)) PunchBothEdges(*e, flags);
}

// The same test as Check7076, recorded under another flag; a change of the bi-fold size list
// reaches both.
void CSPConstraintChecker::CheckBlankCoverBiFoldPaperSize(const CSPElement* e) {
  static const std::string flag = "SP_CNST_6721", macro = kBiFoldSize;
  CheckBlankCoverPaperSize(e, flag, macro);
}

// Runs one test per output destination, so a paper may be refused for one destination and accepted
// for the others. By size, a custom size goes to the destination's range macro and a fixed size to
// its list. By type, the type list alone decides.
void CSPConstraintChecker::OutputDestinations(const CSPElement& e, const DestinationFlags& flags, bool by_size) {
  const auto& macros = DestinationMacroTexts();
  for (std::size_t i = 0; i < flags.size(); ++i) {
    // A destination already refused is skipped without leaving the loop, as the flags that follow
    // are independent of it.
    if (!IsFalse(flags[i])) continue;
    if (by_size) {
      RaiseIfPaperSizeNotAllowedOrCustom(e, flags[i], macros[i].fixed_size, macros[i].custom_size);
    } else {
      RaiseIfPaperTypeNotAllowed(e, flags[i], macros[i].type);
    }
  }
}

void CSPConstraintChecker::CheckInsertOutputPaperSize(const CSPElement* e) {
  static const DestinationFlags flags = FlagsOf("SP_CNST_6652_", kDestinations);
  // The last argument selects the size macros; the type rule below passes false and uses a
  // separate set of flags for the same six destinations.
  if (e && IsInsert(*e)) OutputDestinations(*e, flags, true);
}

void CSPConstraintChecker::CheckInsertOutputPaperType(const CSPElement* e) {
  static const DestinationFlags flags = FlagsOf("SP_CNST_6654_", kDestinations);
  if (e && IsInsert(*e)) OutputDestinations(*e, flags, false);
}

// Puts the paper size of an exception page through the six destinations, as
// CheckInsertOutputPaperSize does for inserts.
void CSPConstraintChecker::Check6689(const CSPElement* e) {
  static const DestinationFlags flags = FlagsOf("SP_CNST_6689_", kDestinations);
  if (e && IsException(*e)) OutputDestinations(*e, flags, true);
}

// The type counterpart of Check6689 for exception pages.
void CSPConstraintChecker::Check6691(const CSPElement* e) {
  static const DestinationFlags flags = FlagsOf("SP_CNST_6691_", kDestinations);
  if (e && IsException(*e)) OutputDestinations(*e, flags, false);
}

// Covers are narrowed here to blank ones that do not come from the Tray 8 inserter, as in the
// other cover size rules with a source test.
void CSPConstraintChecker::Check6724(const CSPElement* e) {
  static const DestinationFlags flags = FlagsOf("SP_CNST_6724_", kDestinations);
  if (e && IsBlankCover(*e) && !FromInserter(*e)) OutputDestinations(*e, flags, true);
}

// The type test takes every cover, so a printed cover that Check6724 passes over can still raise a
// flag here.
void CSPConstraintChecker::Check6726(const CSPElement* e) {
  static const DestinationFlags flags = FlagsOf("SP_CNST_6726_", kDestinations);
  if (e && IsCover(*e)) OutputDestinations(*e, flags, false);
}

// Records that a cover exists. SP_CNST_6551 is the gate for all four flags, which rise together at
// the first cover; the other three are not tested one by one.
void CSPConstraintChecker::MarkCoverPages(const CSPElement* e) {
  if (e && IsCover(*e) && IsFalse("SP_CNST_6551"))
    RaiseAll({"SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553", "SP_CNST_7017"});
}

// Records that an insert exists, with SP_CNST_6558 as the gate for seven flags. The second insert
// finds the gate closed and writes nothing.
void CSPConstraintChecker::MarkInsertPages(const CSPElement* e) {
  if (e && IsInsert(*e) && IsFalse("SP_CNST_6558")) {
    RaiseAll({"SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569", "SP_CNST_6574", "SP_CNST_6577", "SP_CNST_6580",
              "SP_CNST_6972"});
  }
}

// Records that an exception page exists, with SP_CNST_6589 as the gate for its group of seven
// flags.
void CSPConstraintChecker::MarkExceptionPages(const CSPElement* e) {
  if (e && IsException(*e) && IsFalse("SP_CNST_6589")) {
    RaiseAll({"SP_CNST_6589", "SP_CNST_6586", "SP_CNST_6595", "SP_CNST_6598", "SP_CNST_6601", "SP_CNST_6604",
              "SP_CNST_7019"});
  }
}

// Any cover option other than "Both" raises the three flags, "None" included. With a front and a
// back cover in the list, one of them is enough.
void CSPConstraintChecker::CheckCoverOptionsNotBoth(const CSPElement* e) {
  if (e && IsCover(*e) && IsFalse("SP_CNST_6614") && e->GetCoverOption() != "Both")
    RaiseAll({"SP_CNST_6614", "SP_CNST_6615", "SP_CNST_6616"});
}

void CSPConstraintChecker::CheckTray8InserterUse(const CSPElement* e) {
  // Use of the inserter counts unless the option "SPTray8Inserter" is under a hiding constraint.
  // That query comes last, so it is made just for a cover or insert that really uses the inserter
  // while the flag is still "False".
  if (e && (IsCover(*e) || IsInsert(*e)) && FromInserter(*e) && IsFalse("SP_CNST_6868") &&
      data_.GetConstraintKind("SPTray8Inserter") != kConstraintHide) {
    Raise("SP_CNST_6868");
  }
}

// Judges three properties of a cover under separate flags, so one cover can raise one, two or all
// of them. The flags are read before the kind test, so inserts and exceptions read them as well,
// but covers alone can raise them.
void CSPConstraintChecker::CheckCoverPrintingSettings(const CSPElement* e) {
  if (!e) return;
  const bool option = IsFalse("SP_CNST_6618_OPTION");
  const bool cover = IsFalse("SP_CNST_6618_COVER");
  const bool type = IsFalse("SP_CNST_6618_PAPERTYPE");
  if (!IsCover(*e)) return;
  // Only the exact value "Printed" counts here; "Front", "Back" and "Both" do not raise this flag.
  if (option && e->GetCoverPrintingOption() == "Printed") Raise("SP_CNST_6618_OPTION");
  if (cover && e->GetCoverOption() != "None") Raise("SP_CNST_6618_COVER");
  // Raised when the type is missing from the duplex list, whether or not the cover is printed on
  // both sides.
  if (type && IsNotAllowed(kDuplexType, e->GetPaperType())) Raise("SP_CNST_6618_PAPERTYPE");
}

// Applies to elements of every kind. The size must appear in the small or the big list; a custom
// size is looked up by its name, not by its measures. One gate serves both flags, and without both
// lists there is no verdict.
void CSPConstraintChecker::Check6851(const CSPElement* e) {
  if (!e || !IsFalse("SP_CNST_6851") || !List(kSmallSize) || !List(kBigSize)) return;
  const std::string size = e->GetPaperSize();
  if (!IsListed(kSmallSize, size) && !IsListed(kBigSize, size)) RaiseAll({"SP_CNST_6851", "SP_CNST_6852"});
}

// Repeats the test of the flag SP_CNST_6695_TWO_FOLD_MULTI: the type of an exception page against
// the fold-and-staple list.
void CSPConstraintChecker::Check7085(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7085", macro = kFoldAndStapleType;
  CheckExceptionPaperType(e, flag, macro);
}
// The booklet size list is asked for exception pages here and for inserts in Check7074; no rule
// asks it for covers.
void CSPConstraintChecker::Check7087(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7087", macro = kBookletSize;
  CheckExceptionPaperSize(e, flag, macro);
}
// Repeats the cover test of SP_CNST_6731_TWO_FOLD_MULTI under a separate flag.
void CSPConstraintChecker::Check7079(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7079", macro = kFoldAndStapleType;
  CheckCoverPaperType(e, flag, macro);
}
// Repeats the insert test of SP_CNST_6659_TWO_FOLD_MULTI under a separate flag.
void CSPConstraintChecker::Check7070(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7070", macro = kFoldAndStapleType;
  CheckInsertPaperType(e, flag, macro);
}
void CSPConstraintChecker::Check7074(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7074", macro = kBookletSize;
  CheckInsertPaperSize(e, flag, macro);
}
// Uses the bi-fold size list, as the two TWO_FOLD flags of SP_CNST_6693 do for exception pages.
void CSPConstraintChecker::Check7081(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7081", macro = kBiFoldSize;
  CheckExceptionPaperSize(e, flag, macro);
}
// Uses the bi-fold type list, as SP_CNST_6695_TWO_FOLD does.
void CSPConstraintChecker::Check7083(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7083", macro = kBiFoldType;
  CheckExceptionPaperType(e, flag, macro);
}
// Exempts covers from the Tray 8 inserter, which the fold step SP_CNST_6729_TWO_FOLD judges
// against the same size list. The two flags can therefore differ for the same cover.
void CSPConstraintChecker::Check7076(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7076", macro = kBiFoldSize;
  CheckBlankCoverPaperSize(e, flag, macro);
}
// Takes any cover, printed or from the inserter, so its range of elements is wider than that of
// the size rule Check7076.
void CSPConstraintChecker::Check7078(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7078", macro = kBiFoldType;
  CheckCoverPaperType(e, flag, macro);
}
// The insert form of the bi-fold size test, with the same list as SP_CNST_6657_TWO_FOLD.
void CSPConstraintChecker::Check7068(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7068", macro = kBiFoldSize;
  CheckInsertPaperSize(e, flag, macro);
}
// The insert form of the bi-fold type test, with the same list as SP_CNST_6659_TWO_FOLD.
void CSPConstraintChecker::Check7072(const CSPElement* e) {
  static const std::string flag = "SP_CNST_7072", macro = kBiFoldType;
  CheckInsertPaperType(e, flag, macro);
}

// A type must be in both lists to pass: the half-sheet Z-fold list and the list of the step's
// output method. A type missing from the first raises the flag for all seven output methods. The
// NONE, HCSTACK and MAILBIN steps name the same macro, so their verdicts agree.
void CSPConstraintChecker::TypeOrZFold(const CSPElement& e, const std::string& flag, const std::string& macro) {
  if (IsNotAllowed(kZFoldHalfSheetType, e.GetPaperType()) || IsNotAllowed(macro, e.GetPaperType())) Raise(flag);
}

void CSPConstraintChecker::CheckCoverTypeZFoldOutput(const CSPElement* e, const std::string& flag,
                                                     const std::string& macro) {
  if (e && IsCover(*e) && IsFalse(flag)) TypeOrZFold(*e, flag, macro);
}

void CSPConstraintChecker::CheckExceptionTypeZFoldOutput(const CSPElement* e, const std::string& flag,
                                                         const std::string& macro) {
  if (e && IsException(*e) && IsFalse(flag)) TypeOrZFold(*e, flag, macro);
}

void CSPConstraintChecker::CheckInsertTypeZFoldOutput(const CSPElement* e, const std::string& flag,
                                                      const std::string& macro) {
  if (e && IsInsert(*e) && IsFalse(flag)) TypeOrZFold(*e, flag, macro);
}

void CSPConstraintChecker::CheckPrintedCoverTypeListed(const CSPElement* e, const std::string& flag,
                                                       const std::string& macro) {
  // Membership raises the flag here, so a macro without a list or with an empty one restricts
  // nothing. Every printing option other than "Blank" counts as printed.
  if (e && IsCover(*e) && IsFalse(flag) && e->GetCoverPrintingOption() != "Blank" &&
      IsListed(macro, e->GetPaperType())) {
    Raise(flag);
  }
}

void CSPConstraintChecker::Check7915(const CSPElement* e) {
  if (!e || !IsCover(*e) || !IsFalse("SP_CNST_7915")) return;
  const std::string printing = e->GetCoverPrintingOption();
  // Raised for a cover printed on one named side; "Both", "Blank" and "Printed" leave the flag as
  // it is.
  if (printing == "Front" || printing == "Back") Raise("SP_CNST_7915");
}

void CSPConstraintChecker::CheckSC16251(const CSPElement* e) {
  // Applies to back covers alone and skips the blank ones; a front cover with the same settings
  // has no effect.
  if (e && e->GetKind() == kSPBackCover && e->GetCoverPrintingOption() != "Blank" && IsFalse("SP_CNST_SC16251"))
    Raise("SP_CNST_SC16251");
}

void CSPConstraintChecker::CheckTypeEquals(const CSPElement* e, const std::string& flag, const std::string& keyword) {
  // An exact comparison with one paper type, for elements of every kind, so no list has to be
  // known.
  if (e && IsFalse(flag) && e->GetPaperType() == keyword) Raise(flag);
}

void CSPConstraintChecker::CheckSizeListedOrCustomRange(const CSPElement* e, const std::string& flag,
                                                        const std::string& macro) {
  // Gated for custom sizes too: a later custom size never clears what an
  // earlier element raised.
  if (!e || !IsFalse(flag)) return;
  if (e->GetPaperSize() == kSpecifySize) {
    // A custom size is judged by this one range macro whichever list macro the step names; the
    // step's macro serves fixed sizes.
    CheckCustomSizeRange(*e, flag, kCanInvertCustom);
  } else if (IsListed(macro, e->GetPaperSize())) {
    RaiseSolved(flag);
  }
}

void CSPConstraintChecker::CheckTypeListed(const CSPElement* e, const std::string& flag, const std::string& macro) {
  // Applies to elements of every kind and raises through the constraint handler, so options that
  // depend on the flag can be settled at the same time.
  if (e && IsFalse(flag) && IsListed(macro, e->GetPaperType())) RaiseSolved(flag);
}

void CSPConstraintChecker::CheckDuplexTypeListed(const CSPElement* e, const std::string& flag,
                                                 const std::string& macro) {
  if (!e || !IsFalse(flag)) return;
  // Two-sided printing shows in different properties: covers tell it by the printing option
  // "Both", exception pages by a duplex value other than "None". Inserts have neither and so never
  // raise the flag.
  const bool printed_both = IsCover(*e) && e->GetCoverPrintingOption() == "Both";
  const bool duplex = IsException(*e) && e->GetExceptionDuplex() != "None";
  if ((printed_both || duplex) && IsListed(macro, e->GetPaperType())) RaiseSolved(flag);
}

void CSPConstraintChecker::Check8904(const CSPElement* e) {
  // The coil-punch counterpart of CheckCoverPunchPaperType, with the same exemption for the Tray 8
  // inserter but its own type list.
  if (e && IsCover(*e) && !FromInserter(*e) && IsFalse("SP_CNST_8904"))
    RaiseIfPaperTypeNotAllowed(*e, "SP_CNST_8904", kCoilPunchType);
}

void CSPConstraintChecker::Check8905(const CSPElement* e) {
  // The coil-punch counterpart of CheckInsertPunchPaperType; inserts from the Tray 8 inserter are
  // exempt in both.
  if (e && IsInsert(*e) && !FromInserter(*e) && IsFalse("SP_CNST_8905"))
    RaiseIfPaperTypeNotAllowed(*e, "SP_CNST_8905", kCoilPunchType);
}

// Exception pages are judged without a source test, as in CheckExceptionPunchPaperType.
void CSPConstraintChecker::Check8906(const CSPElement* e) {
  static const std::string flag = "SP_CNST_8906", macro = kCoilPunchType;
  CheckExceptionPaperType(e, flag, macro);
}

void CSPConstraintChecker::Check8975(const CSPElement* e) {
  // Raised without reading the flag first. A second cover writes "True" over "True", which changes
  // nothing.
  if (e && IsCover(*e)) Raise("SP_CNST_8975");
}

void CSPConstraintChecker::Check8980(const CSPElement* e) {
  // Short-edge duplex on one exception page is enough; other duplex values never clear the flag
  // within a check.
  if (e && IsException(*e) && e->GetExceptionDuplex() == "DuplexShortEdge") Raise("SP_CNST_8980");
}

void CSPConstraintChecker::Check9008(const CSPElement* e) {
  // Takes elements of every kind, covers and inserts from the Tray 8 inserter included.
  if (e && IsFalse("SP_CNST_9008")) RaiseIfPaperTypeNotAllowed(*e, "SP_CNST_9008", kPerfectType);
}

void CSPConstraintChecker::Check9040(const CSPElement* e) {
  // The plain form of CheckTray8InserterUse: no hiding constraint is asked about, so the two flags
  // can differ while the inserter option is hidden.
  if (e && (IsCover(*e) || IsInsert(*e)) && FromInserter(*e)) Raise("SP_CNST_9040");
}

void CSPConstraintChecker::Check7645() {
  // Resets its own flag, so the method gives a right answer when called apart from CheckAll as
  // well, for instance after the last inserter element was removed.
  WriteFlag("SP_CNST_7645", kFalse);
  for (const auto& element : GetSPDisplayInfo(GetSPDisplayInfoMap(), 0)->Elements()) {
    // Null entries and exception pages are passed over; the source of any other element counts.
    if (!element || IsException(*element)) continue;
    if (FromInserter(*element)) {
      Raise("SP_CNST_7645");
      // One element from the inserter decides the answer, so the rest of the list need not be
      // read.
      return;
    }
  }
}

}  // namespace Qvpf
