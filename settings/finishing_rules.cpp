/*
 * Turns the current option values of the device model into numeric codes for stapling, punching,
 * folding and creasing, and picks signature paper sizes, a mailbox output bin and tray numbers.
 * The rules keep no state: each call reads the manager again, so a result holds only until an
 * option changes. The printed orientation feeds both the staple and the punch code, and the paper
 * pair tables serve both the pair test and the signature size. ApplyMailboxOutputBin alone changes
 * options; the others only read.
 */
#include "settings/finishing_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "devmodel/idevice_model_mgr.h"
#include "settings/data_mgr.h"
#include "settings/model_helpers.h"
#include "settings/paper_helpers.h"
#include "settings/rule_helpers.h"

namespace Qvpf {
namespace {

// An empty answer equals no option name, so below it fails the tests written with == and passes
// those written with !=.
std::string Read(IDeviceModelMgr* manager, const char* feature) { return CurrentOptionOrEmpty(manager, feature); }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A code by the position feature's value and the printed orientation; the
// last row stands for every other value.
struct PositionRow {
  const char* value;
  int portrait;
  int landscape;
};

// The last row must have a null value: it is the preset result and the loop skips it, since a
// string must not be compared with null. With kOneStaple, "P_BL_L_TL" gives 8 in portrait and 2 in
// landscape, while an unknown value gives 6 or 8.
template <std::size_t N>
int ByPosition(const std::array<PositionRow, N>& rows, const std::string& value, bool portrait) {
  const PositionRow* row = &rows.back();
  for (const PositionRow& r : rows) {
    if (r.value && value == r.value) {
      row = &r;
      break;
    }
  }
  return portrait ? row->portrait : row->landscape;
}

// But for the first row, which gives 2 both ways, the landscape code is the one after the portrait
// code in the cycle 2, 4, 6, 8.
constexpr std::array<PositionRow, 5> kOneStaple = {{
    {"P_TL_L_TL", 2, 2},
    {"P_TL_L_TR", 2, 4},
    {"P_BL_L_TL", 8, 2},
    {"P_TR_L_BR", 4, 6},
    {nullptr, 6, 8},
}};
// This table and the next two share their keys, and landscape is one step further in the cycle of
// the table's codes: here 1, 3, 5, 7, then 12 to 15 and 1 to 4.
constexpr std::array<PositionRow, 4> kTwoStaples = {{
    {"P_L_L_T", 1, 3},
    {"P_T_L_R", 3, 5},
    {"P_B_L_L", 7, 1},
    {nullptr, 5, 7},
}};
constexpr std::array<PositionRow, 4> kOtherStapling = {{
    {"P_L_L_T", 12, 13},
    {"P_T_L_R", 13, 14},
    {"P_B_L_L", 15, 12},
    {nullptr, 14, 15},
}};
constexpr std::array<PositionRow, 4> kPunch = {{
    {"P_L_L_T", 1, 2},
    {"P_T_L_R", 2, 3},
    {"P_B_L_L", 4, 1},
    {nullptr, 3, 4},
}};

using PaperPair = std::pair<const char*, const char*>;

// Each pair is the document paper, then the output paper, and the direction counts: A5 to A4 is
// listed, A4 to A5 is not.
constexpr std::array<PaperPair, 14> kA3Pairs = {{
    {"A3", "A3"},
    {"A3", "A4"},
    {"A4", "A3"},
    {"A4", "A4"},
    {"A5", "A4"},
    {"A5", "A3"},
    {"B4", "B4"},
    {"B5", "B4"},
    {"Tabloid", "Tabloid"},
    {"Tabloid", "Letter"},
    {"Letter", "Tabloid"},
    {"Letter", "Letter"},
    {"Statement", "Letter"},
    {"Statement", "Tabloid"},
}};
constexpr std::array<PaperPair, 4> kNoA3Pairs = {{
    {"A4", "A4"},
    {"A5", "A4"},
    {"Letter", "Letter"},
    {"Statement", "Letter"},
}};

// Visits the whole table with no early exit, so a visitor has to accumulate its result, as the
// "found ||" in the callers does.
template <typename Visit>
void ForEachPair(IDeviceModelMgr* manager, Visit visit) {
  if (IsA3Device(manager)) {
    for (const PaperPair& pair : kA3Pairs) visit(pair);
  } else {
    for (const PaperPair& pair : kNoA3Pairs) visit(pair);
  }
}

bool IsFirstOfAPair(IDeviceModelMgr* manager, const std::string& paper) {
  bool found = false;
  ForEachPair(manager, [&](const PaperPair& pair) { found = found || paper == pair.first; });
  return found;
}

// With fitting on and a real output size, a listed pair keeps the document paper and any other
// takes the output: A5 with A4 gives A5, A5 with B4 gives B4. Otherwise the output is ignored, and
// a paper that starts no pair becomes the region's default, so B5 on a device without A3 gives
// Letter or A4.
std::string SelectSignaturePaperSize(IDeviceModelMgr* manager, const std::string& paper, const std::string& output) {
  if (Read(manager, "BookletFitToNewPage") != "Off" && !Contains(output, "PaperFromTray")) {
    return IsSignaturePaperPair(manager, paper, output) ? paper : output;
  }
  if (IsFirstOfAPair(manager, paper)) return paper;
  const bool a3 = IsA3Device(manager);
  if (IsLetterPaperRegion()) return a3 ? "Tabloid" : "Letter";
  return a3 ? "A3" : "A4";
}

// An attribute that is absent or cannot be read is not "False", so it restricts nothing.
bool IsGlobalFalse(IDeviceModelMgr* manager, const char* keyword) {
  std::string value;
  return manager && SUCCEEDED(manager->GetGlobalAttributeString(keyword, value)) && value == "False";
}

}  // namespace

std::string GetPrintedOrientation(IDeviceModelMgr* manager) {
  const std::string orientation = Read(manager, "Orientation");
  const std::string up = Read(manager, "MultipleUp");
  // These layouts keep the page's orientation and all others turn it: Portrait with "2Up" prints
  // as Landscape, Landscape with "2Up" as Portrait. An empty "MultipleUp" also counts as turning.
  const bool square = up == "None" || up == "4Up" || up == "9Up" || up == "16Up";
  const bool portrait = orientation == "Portrait";
  return portrait == square ? "Portrait" : "Landscape";
}

int EvaluateStapleRule(IDeviceModelMgr* manager) {
  std::string staple;
  if (!ReadCurrentOption(manager, "StapleInMenu", staple)) return 0;
  // Tested before "Off", so this folding type yields its code even while stapling is off.
  if (Read(manager, "FoldingType") == "BiFoldAndStapleMultiple") return kStapleFoldAndStaple;
  if (staple == "Off") return 0;
  const bool one = staple == "Staple1" || staple == "Stapless1";
  if (Read(manager, "EnableMixSizePrint") != "False") return one ? 9 : 10;
  const bool portrait = GetPrintedOrientation(manager) == "Portrait";
  if (one) return ByPosition(kOneStaple, Read(manager, "1Staple"), portrait);
  if (staple == "Staple2" || staple == "Stapless2") return ByPosition(kTwoStaples, Read(manager, "2Staple"), portrait);
  return ByPosition(kOtherStapling, Read(manager, "2Staple"), portrait);
}

// The position comes from "2Staple", the feature the staple rule reads too, so changing it moves
// both codes. "P_T_L_R" gives 2 in portrait and 3 in landscape.
int EvaluatePunchRule(IDeviceModelMgr* manager) {
  std::string punch;
  if (!ReadCurrentOption(manager, "PunchHoleInMenu", punch) || punch == "None") return 0;
  if (Read(manager, "EnableMixSizePrint") == "True") return 5;
  return ByPosition(kPunch, Read(manager, "2Staple"), GetPrintedOrientation(manager) == "Portrait");
}

int EvaluateFoldRule(IDeviceModelMgr* manager) {
  static constexpr std::array<std::pair<const char*, int>, 11> kFolds = {{
      {"BiFoldSingleInside", 4},
      {"BiFoldSingleOutside", 4},
      {"BiFoldSingle", 4},
      {"BiFoldMutiple", 5},
      {"BiFoldAndStapleMultiple", 5},
      {"CTriFoldSingleInside", 3},
      {"CTriFoldSingleOutside", 3},
      {"CTriFoldSingle", 3},
      {"ZTriFoldSingleInside", 2},
      {"ZTriFoldSingleOutside", 2},
      {"ZTriFoldSingle", 2},
  }};
  const std::string folding = Read(manager, "FoldingType");
  int code = 0;
  for (const auto& [value, fold] : kFolds) {
    if (folding == value) code = fold;
  }
  // The half-sheet fold overrides the table: "CTriFoldSingle" alone gives 3, but 1 with this
  // option on, or 6 with mixed sizes.
  if (Read(manager, "ZFoldHalfSheet") == "On") code = Read(manager, "EnableMixSizePrint") == "True" ? 6 : 1;
  return code;
}

int EvaluateCreaseRule(IDeviceModelMgr* manager) {
  // The code is the index, so the order of this list is part of the result: "CFold" gives 2. An
  // unknown value gives 0, like "NoCrease".
  static constexpr std::array<const char*, 10> kCreases = {"NoCrease",
                                                           "BiFold",
                                                           "CFold",
                                                           "ZTriFold",
                                                           "ZFoldHalfSheet",
                                                           "DoubleGateFold",
                                                           "3FoldAccordionFold",
                                                           "DoubleParallelFold",
                                                           "4FoldAccordionFold",
                                                           "5FoldAccordionFold"};
  const std::string crease = Read(manager, "Crease");
  const auto it = std::find(kCreases.begin(), kCreases.end(), crease);
  return it == kCreases.end() ? 0 : static_cast<int>(it - kCreases.begin());
}

bool ApplyMailboxOutputBin(IDeviceModelMgr* manager, const std::string& method) {
  std::string specify;
  if (!ReadCurrentOption(manager, "SpecifyMailboxBin", specify) || specify != "System") return false;
  // Both values are read before the first write, because the decision depends on the state being
  // left.
  const std::string current_method = Read(manager, "OutputMethod");
  const std::string current_bin = Read(manager, "OutputBin");
  const bool from_mailbox =
      Contains(current_method, "MailBin") || current_bin == "TopTray" || current_bin == "CenterTray";
  if (method == current_method || !Contains(method, "MailBin") || !from_mailbox) return false;
  if (FAILED(manager->SetOptionString("OutputMethod", method))) return false;
  // Replacing the fourth character turns a method such as "MailBin1" into the bin "MainBin1". If
  // setting the bin fails, the method set above stays changed.
  std::string bin = method;
  if (bin.size() > 3) bin[3] = 'n';
  return SUCCEEDED(manager->SetOptionString("OutputBin", bin));
}

DWORD MapTrayNumberByComposition(IDataMgr* data, DWORD n) {
  std::string composition;
  if (!data || FAILED(data->GetCurrentOption("TrayComposition", composition))) return n;
  return MapTrayNumberForComposition(composition, n);
}

bool GetSignaturePaperSize(IDeviceModelMgr* manager, const std::string& paper, const std::string& output,
                           std::string& signature) {
  signature = SelectSignaturePaperSize(manager, paper, output);
  // Runs on the selected size, so a region default is replaced as well: Tabloid becomes A4 when
  // the attribute is "False". The result is always true; the answer is in signature.
  if ((signature == "Tabloid" || signature == "Letter") &&
      IsGlobalFalse(manager, "*CapSupport_PSSignatureSizeTabloid:")) {
    signature = "A4";
  } else if (signature == "Statement" && IsGlobalFalse(manager, "*CapSupport_PSSignatureSizeLetter:")) {
    signature = "A4";
  }
  return true;
}

bool IsA3Device(IDeviceModelMgr* manager) {
  std::string a3;
  // Only a readable "False" denies A3; a missing feature selects the longer pair table.
  return !ReadCurrentOption(manager, "pfsst_A3Device", a3) || a3 != "False";
}

bool IsSignaturePaperPair(IDeviceModelMgr* manager, const std::string& paper, const std::string& output) {
  bool found = false;
  ForEachPair(manager, [&](const PaperPair& pair) { found = found || (paper == pair.first && output == pair.second); });
  return found;
}

}  // namespace Qvpf
