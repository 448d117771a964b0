// The special-pages constraint checker: recomputes the special-pages flags
// (settings named "SP_CNST_..." with the options "True" and "False") from the
// covers, inserts and exception ranges of the document being edited, so that
// the description's constraint rules, the output-bin choice and the job
// header see what the special pages forbid.
//
// A checker is made for one check and thrown away: its constructor evaluates
// the description's "@CM_" macros into the allowed-values map, CheckAll
// writes "False" to every flag and then runs the fixed sequence of rules for
// every element of the key-0 list, and the rules that run after the walk.
// Every flag read and write and every macro evaluation goes through the data
// manager; most rules write "True" plainly, the custom-size range test and
// the listed-paper rules through the constraint handler's solve step (so the
// order of the rules is part of the behaviour).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings/preservation.h"

namespace Qvpf {

class CSPElement;
class IDataMgr;

// The range a custom-size macro gives: bounds and limits in thousandths of a
// millimetre, and the limits' operators ("<", "<=", ">", ">="; empty when
// none is given).
struct CustomSizeRange {
  int32_t min_width = 0;
  int32_t min_length = 0;
  int32_t max_width = 0;
  int32_t max_length = 0;
  int32_t width_limit = 0;
  int32_t length_limit = 0;
  std::string width_operator;
  std::string length_operator;
};

// ">=" value >= limit, "<" value < limit, ">" value > limit; any other
// operator holds.
bool CompareWithOperator(const std::string& op, int64_t limit, int64_t value);

class CSPConstraintChecker {
 public:
  using AllowedValuesMap = std::map<std::string, std::vector<std::string>>;

  explicit CSPConstraintChecker(IDataMgr& data);
  CSPConstraintChecker(const CSPConstraintChecker&) = delete;
  CSPConstraintChecker& operator=(const CSPConstraintChecker&) = delete;

  // Resets every flag, runs the rules for every element of the key-0 list,
  // then the inserter rule of the whole list, and marks a non-empty list.
  void CheckAll();
  // "False" to every flag, none read first.
  void ResetFlags();

  // True when the macro is in the map and the value is not in its list.
  bool IsNotAllowed(std::string_view macro, const std::string& value) const;
  // True when the macro is in the map and the value is in its list.
  bool IsListed(std::string_view macro, const std::string& value) const;
  const AllowedValuesMap& AllowedValues() const { return allowed_; }

  // The range of a custom-size macro, all zero when it cannot be read.
  CustomSizeRange EvaluateSizeRangeMacro(const std::string& macro) const;
  // The same, answering whether the range stays the same while the settings
  // change: true but for a macro with a "*Switch:" (whose cases depend on the
  // current options).
  CustomSizeRange EvaluateSizeRangeMacro(const std::string& macro, bool& constant) const;
  // Fills the width or the length limit from one condition (">=WIDTH(300000)").
  static void ParseSizeCondition(const std::string& condition, CustomSizeRange& range);
  // The number between the first "(" and the next ")" (0 when none).
  static int32_t ParseParenthesizedNumber(const std::string& text);
  // Parses a custom-size macro's value text into the range.
  static void ParseSizeRangeText(const std::string& text, CustomSizeRange& range);

  // --- Rules run for one element (each does nothing without an element) ---
  // Core operations: no flag or kind test.
  void RaiseIfPaperSizeNotAllowed(const CSPElement& element, const std::string& flag, const std::string& macro);
  void RaiseIfPaperTypeNotAllowed(const CSPElement& element, const std::string& flag, const std::string& macro);
  void RaiseIfPaperSizeNotAllowedOrCustom(const CSPElement& element, const std::string& flag, const std::string& fixed,
                                          const std::string& custom);
  void RaiseIfPaperSizeInNeitherList(const CSPElement& element, const std::string& flag, const std::string& first,
                                     const std::string& second);
  void RaiseIfPaperSizeInNeitherListOrCustom(const CSPElement& element, const std::string& flag,
                                             const std::string& long_edge, const std::string& short_edge,
                                             const std::string& custom);
  // The custom-size range test: outside the box, or inside and beyond both
  // limits, "True" through the solve step; else "False" plainly.
  void CheckCustomSizeRange(const CSPElement& element, const std::string& flag, const std::string& macro);

  // Generic rules by element kind (each while its flag reads "False").
  void CheckInsertPaperSize(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckInsertPaperSizeOrCustom(const CSPElement* element, const std::string& flag, const std::string& fixed,
                                    const std::string& custom);
  void CheckInsertPaperSizeTwoLists(const CSPElement* element, const std::string& flag, const std::string& long_edge,
                                    const std::string& short_edge, const std::string& custom);
  void CheckInsertPaperType(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckExceptionPaperSize(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckExceptionPaperSizeOrCustom(const CSPElement* element, const std::string& flag, const std::string& fixed,
                                       const std::string& custom);
  void CheckExceptionPaperSizeTwoLists(const CSPElement* element, const std::string& flag, const std::string& long_edge,
                                       const std::string& short_edge, const std::string& custom);
  void CheckExceptionPaperType(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckBlankCoverPaperSize(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckBlankCoverPaperSizeOrCustom(const CSPElement* element, const std::string& flag, const std::string& fixed,
                                        const std::string& custom);
  void CheckCoverPaperSizeTwoLists(const CSPElement* element, const std::string& flag, const std::string& long_edge,
                                   const std::string& short_edge, const std::string& custom);
  void CheckBlankCoverFoldPaperSize(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckCoverPaperType(const CSPElement* element, const std::string& flag, const std::string& macro);

  // Rules with their own flags.
  void CheckCoverPunchPaperType(const CSPElement* element);
  void CheckInsertPunchPaperType(const CSPElement* element);
  void CheckExceptionPunchPaperType(const CSPElement* element);
  void CheckInsertStaplePaperType(const CSPElement* element);
  void CheckExceptionStaplePaperType(const CSPElement* element);
  void CheckCoverStaplePaperType(const CSPElement* element);
  // One punch kind on one edge; the mirror flag takes the flag's value.
  void CheckBlankCoverPunchPaperSize(const CSPElement* element, const std::string& flag, const std::string& macro,
                                     const std::string& mirror);
  void CheckInsertPunchPaperSize(const CSPElement* element, const std::string& flag, const std::string& macro,
                                 const std::string& mirror);
  void CheckExceptionPunchPaperSize(const CSPElement* element, const std::string& flag, const std::string& macro,
                                    const std::string& mirror);
  // The four punch kinds on either edge.
  void CheckBlankCoverPunchBothEdges(const CSPElement* element);
  void CheckInsertPunchBothEdges(const CSPElement* element);
  void CheckExceptionPunchBothEdges(const CSPElement* element);
  void CheckBlankCoverBiFoldPaperSize(const CSPElement* element);
  // The six output destinations of an insert.
  void CheckInsertOutputPaperSize(const CSPElement* element);
  void CheckInsertOutputPaperType(const CSPElement* element);
  void MarkCoverPages(const CSPElement* element);
  void MarkInsertPages(const CSPElement* element);
  void MarkExceptionPages(const CSPElement* element);
  void CheckCoverOptionsNotBoth(const CSPElement* element);
  void CheckTray8InserterUse(const CSPElement* element);
  void CheckCoverPrintingSettings(const CSPElement* element);

  void Check6689(const CSPElement* element);
  void Check6691(const CSPElement* element);
  void Check6724(const CSPElement* element);
  void Check6726(const CSPElement* element);
  void Check6851(const CSPElement* element);
  void Check7085(const CSPElement* element);
  void Check7087(const CSPElement* element);
  void Check7079(const CSPElement* element);
  void Check7070(const CSPElement* element);
  void Check7074(const CSPElement* element);
  void Check7081(const CSPElement* element);
  void Check7083(const CSPElement* element);
  void Check7076(const CSPElement* element);
  void Check7078(const CSPElement* element);
  void Check7068(const CSPElement* element);
  void Check7072(const CSPElement* element);
  void CheckCoverTypeZFoldOutput(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckExceptionTypeZFoldOutput(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckInsertTypeZFoldOutput(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckPrintedCoverTypeListed(const CSPElement* element, const std::string& flag, const std::string& macro);
  void Check7915(const CSPElement* element);
  void CheckSC16251(const CSPElement* element);
  void CheckTypeEquals(const CSPElement* element, const std::string& flag, const std::string& keyword);
  void CheckSizeListedOrCustomRange(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckTypeListed(const CSPElement* element, const std::string& flag, const std::string& macro);
  void CheckDuplexTypeListed(const CSPElement* element, const std::string& flag, const std::string& macro);
  void Check8904(const CSPElement* element);
  void Check8905(const CSPElement* element);
  void Check8906(const CSPElement* element);
  void Check8975(const CSPElement* element);
  void Check8980(const CSPElement* element);
  void Check9008(const CSPElement* element);
  void Check9040(const CSPElement* element);
  // After the walk: "True" when a cover or insert of the list is fed from
  // the inserter.
  void Check7645();

  // The rules for one element, in the order of the sequence.
  void CheckElement(const CSPElement* element);

  // The whole vocabulary of flags, in the order the reset writes them.
  static const std::vector<std::string>& FlagNames();
  // The map's macros and the features they are evaluated for, in order.
  struct MacroRow {
    const char* macro;
    const char* feature;
  };
  static const std::vector<MacroRow>& MacroRows();

 private:
  bool IsFalse(std::string_view flag);
  void Raise(const std::string& flag);
  void RaiseSolved(const std::string& flag);
  void OutputSize(const CSPElement& element, const std::string& flag, const std::string& fixed,
                  const std::string& custom);
  // A rule's flags over the six output destinations and the four punch kinds.
  using DestinationFlags = std::array<std::string, 6>;
  using PunchFlags = std::array<std::string, 4>;
  void OutputDestinations(const CSPElement& element, const DestinationFlags& flags, bool by_size);
  void PunchBothEdges(const CSPElement& element, const PunchFlags& flags);
  void Mirror(const std::string& flag, const std::string& mirror);
  void TypeOrZFold(const CSPElement& element, const std::string& flag, const std::string& macro);
  void RaiseAll(const std::vector<const char*>& flags);
  // Every flag read and plain write goes through these.  While CheckAll runs
  // the flags change only through the checker's own writes, so a read is
  // remembered until the flag is written, and every read is forgotten after
  // a solved write (the constraint handler may change any setting).
  struct FlagRead {
    bool read;  // the flag could be read
    std::string value;
  };
  // The answer stays valid until the next read or write.
  const FlagRead& ReadFlag(std::string_view flag);
  void WriteFlag(const std::string& flag, const std::string& value);
  // The macro's list in the map, null for a macro outside it.
  const std::vector<std::string>* List(std::string_view macro) const;

  // The range CheckCustomSizeRange tests against.  While CheckAll runs, the
  // range of a macro without a switch is evaluated once and remembered.
  CustomSizeRange SizeRange(const std::string& macro);

  IDataMgr& data_;
  AllowedValuesMap allowed_;
  // The lists of allowed_ by macro (views of its keys).
  std::unordered_map<std::string_view, const std::vector<std::string>*, KeywordHash, std::equal_to<>> lists_;
  bool remember_reads_ = false;  // inside CheckAll
  std::unordered_map<std::string, FlagRead, KeywordHash, std::equal_to<>> reads_;
  FlagRead unremembered_;  // the last read outside CheckAll
  std::unordered_map<std::string, CustomSizeRange> constant_ranges_;  // inside CheckAll
};

}  // namespace Qvpf
