/*
 * Evaluates the target expressions of constraint rules, which describe sets of options by names,
 * comparisons or macros. CreateTarget picks the class from the text, and Initialize then takes the
 * set operator, the class sign, a negation and an outer pair of parentheses off it. After that a
 * target answers Matches for one option or changes a list through ApplyToList. Logic and macro
 * targets build further targets from their terms or from what a macro returns, so evaluation is
 * recursive; a counter per thread, entered through NestingGuard, bounds its depth.
 */
#include "constraints/cst_target.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_text.h"
#include "constraints/cst_dmm.h"

namespace Qvpf {
namespace {

constexpr char kSameAsPaperSize[] = "SameAsPaperSize";
constexpr char kPaperSize[] = "PaperSize";
constexpr char kDimension[] = "PaperDimension";
constexpr char kBlanks[] = " \t";

// Nested macro, logic and case evaluations on this thread, and how often an
// evaluation went past the limit.  A guard enters one level and leaves it
// again; past the limit it refuses.
thread_local int t_nesting = 0;
// The count is never reset, so a caller learns whether an evaluation was cut short by comparing
// NestingRefusals before and after it.
thread_local unsigned t_refusals = 0;

// The constructor raises the depth even when it refuses, and the destructor lowers it in either
// case, so both stay balanced on every way out of a function. A copy would lower the depth twice
// for one entry, hence the deleted copy operations.
class NestingGuard {
 public:
  NestingGuard() : allowed_(++t_nesting <= kMaxTargetNesting) {
    if (!allowed_) ++t_refusals;
  }
  ~NestingGuard() { --t_nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  explicit operator bool() const { return allowed_; }

 private:
  bool allowed_;
};

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool Holds(const OptionList& list, const std::string& option) {
  return std::find(list.begin(), list.end(), option) != list.end();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of the text (an optional sign, digits, an
// optional fraction); 0 when there is none.
double ReadDecimal(const std::string& text, std::size_t start = 0) {
  // Reading begins exactly at start and stops at the first character that does not fit: "12.5mm"
  // gives 12.5, while a leading blank or a word such as "None" gives 0.
  std::size_t p = start;
  bool negative = false;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
  double value = 0;
  for (; p < text.size() && IsDigit(text[p]); ++p) value = value * 10 + (text[p] - '0');
  if (p < text.size() && text[p] == '.') {
    double scale = 0.1;
    for (++p; p < text.size() && IsDigit(text[p]); ++p, scale /= 10) value += (text[p] - '0') * scale;
  }
  return negative ? -value : value;
}

// The position after the leading comparison characters.
std::size_t AfterComparison(const std::string& text) {
  const std::size_t p = text.find_first_not_of("><=");
  return p == std::string::npos ? text.size() : p;
}

// a > b, a >= b, a < b and a <= b for the relations 0 to 3.
bool Compare(int relation, double a, double b) {
  switch (relation) {
    case 0:
      return a > b;
    case 1:
      return a >= b;
    case 2:
      return a < b;
    case 3:
      return a <= b;
    default:
      return false;
  }
}

// Cut down to a multiple of 100.
double Hundreds(double value) { return std::trunc(value / 100.0) * 100.0; }

// long / short by floating-point rules, without dividing by zero.
double Ratio(double long_edge, double short_edge) {
  if (short_edge != 0) return long_edge / short_edge;
  // Every relation in Compare is false for NaN, so a size of 0 by 0 satisfies no ratio test.
  if (long_edge == 0) return std::numeric_limits<double>::quiet_NaN();
  return long_edge > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
}

// The feature whose "PaperDimension" a pair-value target of the feature reads.
const char* DimensionFeature(const std::string& feature) {
  static constexpr const char* kOwn[] = {"OutputPaperSize", "FinishingSize", "BodyPaperSize",
                                         "CoverPaperSize",  "SPPaperSize",   "SPPaperSize2nd"};
  for (const char* own : kOwn) {
    if (feature == own) return own;
  }
  return kPaperSize;
}

// The separators at which a logic expression splits: "+-", else "*", else
// none.
const char* TermSeparators(const std::string& expression) {
  // Trying "+-" first makes it bind more loosely than "*": "A*B+C" is cut into "A*B" and "+C", and
  // "A*B" is cut in turn by its own target.
  if (IsFoundAtTopLevel(expression, FindTopLevel(expression, 0, "+-"))) return "+-";
  if (IsFoundAtTopLevel(expression, FindTopLevel(expression, 0, "*"))) return "*";
  return nullptr;
}

// Whether the expression (without '?') has a '-', '+' or '*' after its first
// character that is not the sign of a number.
bool HasLogicSign(const std::string& expression) {
  // "A-B" has a logic sign, "A-4" has none because a digit follows. The search starts after the
  // first visible character, so a leading set operator does not count.
  const std::size_t first = expression.find_first_not_of(kBlanks);
  if (first == std::string::npos) return false;
  for (std::size_t p = expression.find_first_of("-+*", first + 1); p != std::string::npos;
       p = expression.find_first_of("-+*", p + 1)) {
    if (p + 1 >= expression.size() || !IsDigit(expression[p + 1])) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------

std::size_t FindTopLevel(const std::string& text, std::size_t start, const char* separators) {
  // The last character is never examined. Its position is the answer for "nothing found", which is
  // why IsFoundAtTopLevel asks for a smaller one.
  const std::size_t last = text.empty() ? 0 : text.size() - 1;
  std::size_t next = text.find_first_of(separators, start);
  std::size_t openings = 0;
  std::size_t closings = 0;
  std::size_t p = start;
  for (; p < last; ++p) {
    if (text[p] == '(') ++openings;
    if (text[p] == ')') ++closings;
    if (p == next) {
      // Equal counts mean that the separator stands outside all parentheses opened since start. In
      // "(A+B)-C" the '+' at 2 has one opening and no closing before it, so the search moves on to
      // the '-' at 5. A ')' is counted before this test, so as a separator it is found where it
      // balances the first '('.
      if (openings <= closings) return p;
      next = text.find_first_of(separators, p + 1);
    }
  }
  return p;
}

bool IsFoundAtTopLevel(const std::string& text, std::size_t position) {
  return !text.empty() && position < text.size() - 1;
}

// Only a pair that spans the whole text goes. In "(A)-(B)" the first '(' is already balanced at
// position 2, so nothing is removed; "((A))" loses one pair.
void StripOuterParentheses(std::string& text) {
  if (text.empty() || text[0] != '(' || FindTopLevel(text, 0, ")") != text.size() - 1) return;
  text = text.size() < 2 ? std::string() : text.substr(1, text.size() - 2);
}

// Starting at 1 keeps the first character from passing for a separator.
// "^<=LENGTH?(2*SHORTEDGE(PaperSize))" is no logic expression here, since its '*' stands inside
// parentheses, whereas HasLogicSign would count it.
bool IsLogicExpression(const std::string& expression) {
  std::string copy = expression;
  if (!copy.empty() && std::string_view("+-*!").find(copy[0]) != std::string_view::npos) copy.erase(0, 1);
  StripOuterParentheses(copy);
  return IsFoundAtTopLevel(copy, FindTopLevel(copy, 1, "+-")) || IsFoundAtTopLevel(copy, FindTopLevel(copy, 1, "*"));
}

// An item must be ended by ',' or ')': "LIST(A,B)" gives A and B, "LIST(A,B" only A. Blanks are
// kept, and empty items are returned as empty text.
std::vector<std::string> ListItems(const std::string& text) {
  std::vector<std::string> items;
  const std::size_t list = text.find("LIST");
  if (list == std::string::npos) return items;
  std::size_t start = text.find('(', list);
  if (start == std::string::npos) return items;
  ++start;
  for (std::size_t end = text.find_first_of(",)", start); end != std::string::npos;
       end = text.find_first_of(",)", start)) {
    items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

unsigned NestingRefusals() { return t_refusals; }

bool ReadFactoryDefault(CCstDMM& model, const std::string& feature, std::string& value) {
  std::vector<std::string> values;
  if (FAILED(model.GetFeatureAttributeValues(feature, "*FactoryDefault:", values)) || values.empty()) return false;
  value = values.front();
  return true;
}

// ---------------------------------------------------------------------------
// CTarget
// ---------------------------------------------------------------------------

std::unique_ptr<CTarget> CTarget::MakeTarget(const std::string& feature, const std::string& expression) const {
  return CreateTarget(feature, expression, access_, model_);
}

// With a list of A, B, C and matching options B, D, adding gives A, B, C, D, removing gives A, C
// and intersecting gives B. An empty set of matching options leaves the list alone when adding or
// removing, but empties it when intersecting.
void CTarget::ApplyToList(OptionList& list) {
  OptionList matching;
  GetMatchingOptions(matching);
  switch (set_operator_) {
    case kSetRemove:
      for (const std::string& option : matching) {
        if (auto it = std::find(list.begin(), list.end(), option); it != list.end()) list.erase(it);
      }
      break;
    case kSetIntersect:
      std::erase_if(list, [&](const std::string& option) { return !Holds(matching, option); });
      break;
    default:
      for (const std::string& option : matching) {
        if (!Holds(list, option)) list.push_back(option);
      }
      break;
  }
}

// SameAsPaperSize stands for the current paper size, so it joins the list just when that size is
// already in it.
void CTarget::AddSameAsPaperSize(OptionList& list) {
  if (feature_ != "OutputPaperSize" || Holds(list, kSameAsPaperSize)) return;
  std::string paper;
  if (SUCCEEDED(model_->GetOption(kPaperSize, paper)) && Holds(list, paper)) list.emplace_back(kSameAsPaperSize);
}

// Each step looks at the first character, so this is also the order in which the signs must be
// written: "-#!(>5)" becomes the remove operator, a negation and the text ">5".
void CTarget::Initialize() {
  ParseSetOperator();
  StripOperator();
  ParseNegation();
  StripOuterParentheses(expression_);
}

void CTarget::ParseSetOperator() {
  set_operator_ = kSetAdd;
  if (expression_.empty()) return;
  switch (expression_[0]) {
    case '*':
      set_operator_ = kSetIntersect;
      break;
    case '+':
      break;
    case '-':
      set_operator_ = kSetRemove;
      break;
    default:
      return;
  }
  expression_.erase(0, 1);
}

// The class has been chosen by now. Removing its sign puts a comparison such as ">=" at the start,
// where the GetCompareOperator methods look for it. '@' is not in the set; FindMacro drops it
// itself.
void CTarget::StripOperator() {
  if (!expression_.empty() && std::string_view(".#^$:&").find(expression_[0]) != std::string_view::npos) {
    expression_.erase(0, 1);
  }
}

void CTarget::ParseNegation() {
  if (!expression_.empty() && expression_[0] == '!') {
    expression_.erase(0, 1);
    negated_ = true;
  }
}

// GetOptions of the option, pair-value, macro and logic targets takes no account of negated_; it
// is applied here. "!A" on a feature with A, B and C gives B and C, which needs all option names
// from the model.
void CTarget::GetMatchingOptions(OptionList& list) {
  if (!negated_) {
    GetOptions(list);
    return;
  }
  model_->GetOptionNames(feature_, list, 0);
  OptionList named;
  GetOptions(named);
  std::erase_if(list, [&](const std::string& option) { return Holds(named, option); });
}

// ---------------------------------------------------------------------------
// CTarget_Option and CTarget_PreOption
// ---------------------------------------------------------------------------

bool CTarget_Option::Matches(const std::string& option) {
  OptionList options;
  GetOptions(options);
  return Holds(options, option) != negated_;
}

// Without LIST the whole expression is one term. Duplicates may enter here; ApplyToList filters
// them when it adds.
bool CTarget_Option::GetOptions(OptionList& list) {
  if (Contains(expression_, "LIST")) {
    for (const std::string& item : ListItems(expression_)) {
      if (!item.empty()) ResolveOptionTerm(item, list);
    }
  } else {
    ResolveOptionTerm(expression_, list);
  }
  AddSameAsPaperSize(list);
  return true;
}

// A keyword whose value cannot be read adds nothing. The CURRENT keywords take the committed
// option, whereas AddSameAsPaperSize asks GetOption. Other text is added as an option name without
// a check that the feature has it.
void CTarget_Option::ResolveOptionTerm(const std::string& term, OptionList& list) {
  std::string option;
  if (term == "DEFAULT") {
    if (ReadFactoryDefault(Model(), feature_, option)) list.push_back(option);
  } else if (term == "CURRENT") {
    if (SUCCEEDED(Model().GetCommittedOption(feature_, option))) list.push_back(option);
  } else if (term == "DEFAULT_PAPERSIZE") {
    if (ReadFactoryDefault(Model(), kPaperSize, option)) list.push_back(option);
  } else if (term == "CURRENT_PAPERSIZE") {
    if (SUCCEEDED(Model().GetCommittedOption(kPaperSize, option))) list.push_back(option);
  } else if (term == "CURRENT_OUTPUTPAPERSIZE") {
    if (SUCCEEDED(Model().GetCommittedOption("OutputPaperSize", option))) list.push_back(option);
  } else if (term == "USER_PAPERSIZE") {
    OptionList user;
    if (SUCCEEDED(Model().GetOptionNames(kPaperSize, user, 28))) list.insert(list.end(), user.begin(), user.end());
  } else if (term == "ENDOPENING_PAPERSIZE") {
    CollectPaperSizesByOpening(1, list);
  } else if (term == "SIDEOPENING_PAPERSIZE") {
    CollectPaperSizesByOpening(2, list);
  } else {
    list.push_back(term);
  }
}

void CTarget_Option::CollectPaperSizesByOpening(DWORD opening, OptionList& list) {
  OptionList sizes;
  Model().GetOptionNames(kPaperSize, sizes, 10);
  for (const std::string& size : sizes) {
    std::vector<std::string> values;
    if (SUCCEEDED(Model().GetOptionAttributeValues(kPaperSize, size, "FormPaperType", values)) && !values.empty() &&
        StringToUInt(values.front()) == opening) {
      list.push_back(size);
    }
  }
  constexpr char kSpecifySize[] = "SpecifySize";
  std::string paper;
  // SpecifySize is kept while it is the current paper size itself, and also when the current size
  // cannot be read. The search covers entries that earlier terms put into the list.
  if (auto it = std::find(list.begin(), list.end(), kSpecifySize);
      it != list.end() && SUCCEEDED(Model().GetOption(kPaperSize, paper)) && paper != kSpecifySize) {
    list.erase(it);
  }
}

// The option passed in is ignored: what counts is whether the committed option is in the set. When
// that cannot be read, empty text is tested.
bool CTarget_PreOption::Matches(const std::string&) {
  std::string committed;
  if (FAILED(Model().GetCommittedOption(feature_, committed))) committed.clear();
  return CTarget_Option::Matches(committed);
}

// ---------------------------------------------------------------------------
// CTarget_String
// ---------------------------------------------------------------------------

int CTarget_String::GetCompareOperator() const {
  // The two-character operators must come first, since ">=5" also starts with ">". The codes start
  // at 1 and differ from those of CTarget_Value.
  if (expression_.starts_with(">=")) return 2;
  if (expression_.starts_with(">")) return 1;
  if (expression_.starts_with("<=")) return 4;
  if (expression_.starts_with("<")) return 3;
  return 5;
}

void CTarget_String::ParseComparison() {
  operator_ = GetCompareOperator();
  if (operator_ == 5) return;
  std::uint64_t number = 0;
  for (std::size_t p = AfterComparison(expression_); p < expression_.size() && IsDigit(expression_[p]); ++p) {
    // Capping after each digit keeps number * 10 far below the 64-bit limit however many digits
    // follow, and the later cast to DWORD loses nothing.
    number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(expression_[p] - '0'), 0xFFFFFFFFu);
  }
  number_ = static_cast<DWORD>(number);
}

// The length in UTF-16 units is compared: ">8" holds for nine units or more. Without a comparison
// in the expression any text matches.
bool CTarget_String::MatchesText(const std::u16string& text) {
  ParseComparison();
  // The codes 1 to 4 are the relations 0 to 3.
  return operator_ == 5 || Compare(operator_ - 1, static_cast<double>(text.size()), number_);
}

// ---------------------------------------------------------------------------
// CTarget_Value
// ---------------------------------------------------------------------------

int CTarget_Value::GetCompareOperator() const {
  if (expression_.starts_with(">=")) return 1;
  if (expression_.starts_with(">")) return 0;
  if (expression_.starts_with("<=")) return 3;
  if (expression_.starts_with("<")) return 2;
  return Contains(expression_, "RANGE") ? 4 : 5;
}

void CTarget_Value::ParseComparison() {
  // Code 5 means both "no comparison" and "not parsed yet", so a comparison is parsed at its first
  // use and kept for later calls.
  if (operator_ != 5) return;
  operator_ = GetCompareOperator();
  if (operator_ < 4) value_ = ReadDecimal(expression_, AfterComparison(expression_));
  if (operator_ == 4) ParseRange();
}

// "RANGE(10,20)" sets 10 and 20, and both belong to the range. Without '(' both limits are 0,
// without ',' the upper one is.
void CTarget_Value::ParseRange() {
  value_ = high_ = 0;
  const std::size_t open = expression_.find('(');
  if (open == std::string::npos) return;
  const std::size_t comma = expression_.find(',', open + 1);
  value_ = ReadDecimal(expression_.substr(open + 1, comma == std::string::npos ? std::string::npos : comma - open - 1));
  if (comma == std::string::npos) return;
  const std::size_t close = expression_.find(')', comma + 1);
  high_ = ReadDecimal(expression_.substr(comma + 1, close == std::string::npos ? std::string::npos : close - comma - 1));
}

bool CTarget_Value::Matches(const std::string& option) {
  ParseComparison();
  // An option that is no number counts as 0, so "None" satisfies "<5".
  const double x = ReadDecimal(option);
  bool result = false;
  if (operator_ < 4) result = Compare(operator_, x, value_);
  if (operator_ == 4) result = value_ <= x && x <= high_;
  return result != negated_;
}

// ---------------------------------------------------------------------------
// CTarget_PairValue
// ---------------------------------------------------------------------------

int CTarget_PairValue::GetCompareOperator() {
  const std::string& text = expression_;
  rounding_ = Contains(text, "RANGE?") || Contains(text, "WIDTH?") || Contains(text, "LENGTH?") ||
              Contains(text, "RATIO?");
  if (text.empty() || (text[0] != '>' && text[0] != '<')) return Contains(text, "RANGE") ? 12 : 17;
  const bool inclusive = text.size() > 1 && text[1] == '=';
  // The base is Compare's relation, and the keyword adds the start of its block: ">=LENGTH(4200)"
  // gives 8 + 1 = 9, and Satisfies takes the 8 off again. Code 12 is a range and 17 no comparison.
  const int base = text[0] == '>' ? (inclusive ? 1 : 0) : (inclusive ? 3 : 2);
  if (Contains(text, "WIDTH")) return 4 + base;
  if (Contains(text, "LENGTH")) return 8 + base;
  if (Contains(text, "RATIO")) return 13 + base;
  return base;
}

// Taking the last ')' keeps nested calls such as LONGEDGE(PaperSize) whole.
std::string CTarget_PairValue::Arguments() const {
  const std::size_t open = expression_.find('(');
  const std::size_t close = expression_.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  return expression_.substr(open + 1, close - open - 1);
}

double CTarget_PairValue::ParseOneValue() { return ParseNumber(Arguments()); }

// Yields exactly count pieces. Surplus commas stay in the last one: with count 2, "100,200,300"
// gives "100" and "200,300", of which ReadDecimal reads 200. Missing pieces are empty text.
std::vector<std::string> CTarget_PairValue::SplitArguments(std::size_t count) const {
  const std::string arguments = Arguments();
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t comma = arguments.find(','); comma != std::string::npos && pieces.size() + 1 < count;
       comma = arguments.find(',', start)) {
    pieces.push_back(arguments.substr(start, comma - start));
    start = comma + 1;
  }
  pieces.push_back(arguments.substr(start));
  pieces.resize(count);
  return pieces;
}

void CTarget_PairValue::ParseTwoValues(double& first, double& second) {
  const std::vector<std::string> pieces = SplitArguments(2);
  first = ParseNumber(pieces[0]);
  second = ParseNumber(pieces[1]);
}

void CTarget_PairValue::ParseFourValues(double& first, double& second, double& third, double& fourth) {
  const std::vector<std::string> pieces = SplitArguments(4);
  first = ParseNumber(pieces[0]);
  second = ParseNumber(pieces[1]);
  third = ParseNumber(pieces[2]);
  fourth = ParseNumber(pieces[3]);
}

double CTarget_PairValue::ParseNumber(std::string argument) {
  if (!rounding_) return ReadDecimal(argument);
  ReplaceEdgeFunctions(argument);
  cursor_ = ExpressionCursor();
  cursor_.text = std::move(argument);
  return EvaluateExpression(cursor_);
}

void CTarget_PairValue::ReplaceEdgeFunctions(std::string& argument) {
  // operator_ must be set before the arguments are parsed, because the cut to hundreds depends on
  // it. Satisfies cuts the option's edges for the same codes, so both sides of the comparison are
  // equally coarse.
  const bool hundreds = operator_ >= 4 && operator_ <= 12;
  for (const std::string word : {"LONGEDGE", "SHORTEDGE"}) {
    for (std::size_t at = argument.find(word); at != std::string::npos; at = argument.find(word)) {
      std::size_t start = at + word.size();
      while (start < argument.size() && (argument[start] == ' ' || argument[start] == '\t' || argument[start] == '(')) {
        ++start;
      }
      const std::size_t close = argument.find(')', start);
      if (close == std::string::npos) break;
      const std::string feature = argument.substr(start, close - start);
      std::string option;
      std::vector<std::string> values;
      LONG a = 0;
      LONG b = 0;
      // When a dimension cannot be read, the text stays in place and the search for this word
      // ends; going on would find the same place again without end.
      if (FAILED(Model().GetOption(feature, option)) ||
          FAILED(Model().GetOptionAttributeValues(feature, option, kDimension, values)) || values.size() < 2 ||
          !ParseSignedDecimal(values[0], &a) || !ParseSignedDecimal(values[1], &b)) {
        break;
      }
      LONG edge = word == "LONGEDGE" ? std::max(a, b) : std::min(a, b);
      if (hundreds) edge = edge / 100 * 100;
      argument.replace(at, close - at + 1, std::to_string(edge));
    }
  }
}

void CTarget_PairValue::ParseComparison() {
  // Once a comparison is parsed, its numbers stay, those from edge functions included. A later
  // change of the paper size is not seen by the same target.
  if (operator_ != 17) return;
  operator_ = GetCompareOperator();
  if (operator_ <= 3) {
    ParseTwoValues(s1_, l1_);
  } else if (operator_ <= 7) {
    s1_ = ParseOneValue();
  } else if (operator_ <= 11) {
    l1_ = ParseOneValue();
  } else if (operator_ == 12) {
    // RANGE(1000,1480,2100,2970) accepts short edges from 1000 to 2100 together with long edges
    // from 1480 to 2970.
    ParseFourValues(s1_, l1_, s2_, l2_);
  } else if (operator_ <= 16) {
    r_ = ParseOneValue();
  }
}

bool CTarget_PairValue::Satisfies(const std::string& option, bool& readable) {
  std::vector<std::string> values;
  readable = SUCCEEDED(Model().GetOptionAttributeValues(DimensionFeature(feature_), option, kDimension, values)) &&
             values.size() >= 2;
  if (!readable) return false;
  const double a = ReadDecimal(values[0]);
  const double b = ReadDecimal(values[1]);
  double short_edge = std::min(a, b);
  double long_edge = std::max(a, b);
  ParseComparison();
  if (rounding_) {
    short_edge = std::trunc(short_edge);
    long_edge = std::trunc(long_edge);
    // Only width, length and range tests are cut to hundreds, so 2159 becomes 2100; edge pairs and
    // ratios keep whole numbers.
    if (operator_ >= 4 && operator_ <= 12) {
      short_edge = Hundreds(short_edge);
      long_edge = Hundreds(long_edge);
    }
  }
  // Both edges have to pass, so ">" is not the opposite of "<=": for (2100,2970) a sheet of 2000
  // by 3000 fails either one.
  if (operator_ <= 3) return Compare(operator_, short_edge, s1_) && Compare(operator_, long_edge, l1_);
  if (operator_ <= 7) return Compare(operator_ - 4, short_edge, s1_);
  if (operator_ <= 11) return Compare(operator_ - 8, long_edge, l1_);
  if (operator_ == 12) return s1_ <= short_edge && short_edge <= s2_ && l1_ <= long_edge && long_edge <= l2_;
  if (operator_ <= 16) return Compare(operator_ - 13, Ratio(long_edge, short_edge), r_);
  return false;
}

// A size without a readable dimension matches neither the expression nor its negation.
bool CTarget_PairValue::Matches(const std::string& option) {
  bool readable = false;
  const bool result = Satisfies(option, readable);
  return readable && result != negated_;
}

// The candidates come from PaperSize whatever the feature, while Satisfies looks the dimension up
// under DimensionFeature; sizes not readable there are left out.
bool CTarget_PairValue::GetOptions(OptionList& list) {
  ParseComparison();
  OptionList sizes;
  if (FAILED(Model().GetOptionNames(kPaperSize, sizes, 0))) return false;
  for (const std::string& size : sizes) {
    bool readable = false;
    if (Satisfies(size, readable)) list.push_back(size);
  }
  AddSameAsPaperSize(list);
  return true;
}

// ---------------------------------------------------------------------------
// CTarget_Macro
// ---------------------------------------------------------------------------

bool CTarget_Macro::FindMacro(NodeHandle& entry) {
  // The name follows the '@', which Initialize leaves in place. A *ConstraintMacro: entry hides a
  // *Macro: entry of the same name.
  if (!access_) return false;
  const std::string name = expression_.empty() ? std::string() : expression_.substr(1);
  return access_->FindEntry(nullptr, "*ConstraintMacro:", name, &entry) ||
         access_->FindEntry(nullptr, "*Macro:", name, &entry);
}

bool CTarget_Macro::ReadSwitchValue(const NodeHandle& switch_entry, std::string& feature, std::string& value) {
  if (!access_ || !access_->GetValueString(&switch_entry, feature)) feature.clear();
  if (SUCCEEDED(Model().GetOption(feature, value))) return true;
  if (!feature.empty() && feature[0] == '$') {
    return SUCCEEDED(Model().GetGlobalAttributeString("*" + feature.substr(1) + ":", value));
  }
  // An unreadable feature still gets a value, which lets a *Case: with the text E_FAIL handle it.
  // Only an unreadable '$' attribute makes the method return false.
  value = "E_FAIL";
  return true;
}

// The first case that matches wins. Its text is a full target expression applied to an empty list,
// so "A+B" covers both options, whereas a case that starts with '-' cannot match.
bool CTarget_Macro::FindMatchingCase(const NodeHandle& switch_entry, NodeHandle& case_entry) {
  if (!access_) return false;
  std::string feature;
  std::string value;
  if (!ReadSwitchValue(switch_entry, feature, value)) return false;
  std::vector<NodeHandle> cases;
  access_->GetChildNodes(&switch_entry, "*Case:", cases);
  for (const NodeHandle& candidate : cases) {
    std::string text;
    if (!access_->GetValueString(&candidate, text)) continue;
    std::unique_ptr<CTarget> target = MakeTarget(feature, text);
    if (!target) continue;
    OptionList options;
    target->ApplyToList(options);
    if (Holds(options, value)) {
      case_entry = candidate;
      return true;
    }
  }
  return false;
}

// Goes through the switches in order and descends into the matching case. A *Return: reached there
// ends the search; if there is none, the next switch is tried, and the entry's own *Return: is the
// fallback after the last. A refused level counts as no result, so the level above still uses its
// fallback.
bool CTarget_Macro::EvaluateSwitches(const NodeHandle& entry, NodeHandle& result) {
  NestingGuard guard;
  if (!guard || !access_) return false;
  CMacroSwitchMap* log = Model().GetMacroSwitchMap();
  NodeHandle switch_entry;
  for (DWORD i = 0; access_->HasEntry(&entry, "*Switch:", i, &switch_entry); ++i) {
    if (log) {
      std::string feature;
      std::string value;
      ReadSwitchValue(switch_entry, feature, value);
      log->Set(feature, value);
    }
    NodeHandle case_entry;
    if (FindMatchingCase(switch_entry, case_entry) && EvaluateSwitches(case_entry, result)) return true;
  }
  return access_->HasEntry(&entry, "*Return:", 0, &result);
}

// The returned text is an expression of its own and may call another macro, even the same one; the
// guards in Matches and GetOptions bound that.
std::unique_ptr<CTarget> CTarget_Macro::Evaluate() {
  NodeHandle macro;
  NodeHandle result;
  std::string text;
  if (!FindMacro(macro) || !EvaluateSwitches(macro, result) || !access_->GetValueString(&result, text)) return nullptr;
  return MakeTarget(feature_, text);
}

bool CTarget_Macro::Matches(const std::string& option) {
  NestingGuard guard;
  if (!guard) return false;
  std::unique_ptr<CTarget> target = Evaluate();
  return target && target->Matches(option) != negated_;
}

bool CTarget_Macro::GetOptions(OptionList& list) {
  NestingGuard guard;
  if (!guard) return false;
  std::unique_ptr<CTarget> target = Evaluate();
  if (!target) return false;
  target->ApplyToList(list);
  AddSameAsPaperSize(list);
  return true;
}

bool CTarget_Macro::GetFirstSwitch(std::string& feature, std::string& value) {
  NodeHandle macro;
  NodeHandle switch_entry;
  return FindMacro(macro) && access_->HasEntry(&macro, "*Switch:", 0, &switch_entry) &&
         ReadSwitchValue(switch_entry, feature, value);
}

// ---------------------------------------------------------------------------
// CTarget_Logic
// ---------------------------------------------------------------------------

void CTarget_Logic::ParseNegation() {
  // The '!' negates the whole only when one pair of parentheses encloses everything after it, as
  // in "!(A+B)". In "!A+B" it stays in the text and belongs to the term A.
  if (expression_.empty() || expression_[0] != '!') return;
  const std::size_t open = expression_.find_first_not_of(kBlanks, 1);
  if (open == std::string::npos || expression_[open] != '(' ||
      FindTopLevel(expression_, open, ")") != expression_.size() - 1) {
    return;
  }
  expression_.erase(0, 1);
  negated_ = true;
}

bool CTarget_Logic::HasSeveralTerms() const { return TermSeparators(expression_) != nullptr; }

// A term keeps the separator it was cut at, because its own Initialize reads that sign as the set
// operator: "A+B-C" becomes "A", "+B" and "-C".
std::vector<std::unique_ptr<CTarget>> CTarget_Logic::SplitTerms() {
  std::vector<std::unique_ptr<CTarget>> terms;
  auto add = [&](std::size_t from, std::size_t to) {
    if (std::unique_ptr<CTarget> term = MakeTarget(feature_, expression_.substr(from, to - from))) {
      terms.push_back(std::move(term));
    }
  };
  const char* separators = TermSeparators(expression_);
  std::size_t start = 0;
  if (separators) {
    for (std::size_t at = FindTopLevel(expression_, 0, separators); IsFoundAtTopLevel(expression_, at);
         at = FindTopLevel(expression_, at + 1, separators)) {
      add(start, at);
      start = at;
    }
  }
  add(start, expression_.size());
  return terms;
}

// Plays the terms through for one option, as GetOptions does for a list, so later terms override
// earlier ones: with "A+B-A" the option A is accepted first and rejected at the end. Past the
// nesting limit the answer is false even when negated.
bool CTarget_Logic::Matches(const std::string& option) {
  NestingGuard guard;
  if (!guard) return false;
  bool result = false;
  for (const std::unique_ptr<CTarget>& term : SplitTerms()) {
    const bool matches = term->Matches(option);
    switch (term->GetSetOperator()) {
      case kSetRemove:
        if (matches) result = false;
        break;
      case kSetIntersect:
        result = result && matches;
        break;
      default:
        if (matches) result = true;
        break;
    }
  }
  return result != negated_;
}

// The terms change the list in turn, so it should start empty, as it does in ApplyToList;
// otherwise a '*' term would also cut entries that were there before. A refused level returns true
// with the list untouched and shows only in NestingRefusals.
bool CTarget_Logic::GetOptions(OptionList& list) {
  NestingGuard guard;
  if (!guard) return true;
  for (const std::unique_ptr<CTarget>& term : SplitTerms()) term->ApplyToList(list);
  AddSameAsPaperSize(list);
  return true;
}

bool CTarget_Logic::GetFirstSwitch(std::string& feature, std::string& value) {
  NestingGuard guard;
  if (!guard) return false;
  for (const std::unique_ptr<CTarget>& term : SplitTerms()) {
    if (term->GetFirstSwitch(feature, value)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// CreateTarget
// ---------------------------------------------------------------------------

std::unique_ptr<CTarget> CreateTarget(const std::string& feature, const std::string& expression, CDXDAccess* access,
                                      CCstDMM* model) {
  if (!model) return nullptr;
  auto initialised = [](std::unique_ptr<CTarget> target) {
    target->Initialize();
    return target;
  };
  // Nothing but signs and blanks: nothing decides a class, and nothing matches.
  const std::size_t decisive = expression.find_first_not_of("-+* ");
  // Past this check expression[decisive] exists, which the switch at the end relies on.
  if (decisive == std::string::npos) {
    return initialised(std::make_unique<CTarget_Nothing>(feature, expression, kTargetOption, access, model));
  }
  const bool logic = Contains(expression, "?") ? IsLogicExpression(expression) : HasLogicSign(expression);
  if (logic) {
    auto target = initialised(std::make_unique<CTarget_Logic>(feature, expression, kTargetOption, access, model));
    // "A-" fails this test: its '-' counts as a logic sign, but in the last place it separates
    // nothing. The test must follow Initialize, since "(A+B)" shows its terms only once the
    // parentheses are gone.
    if (static_cast<CTarget_Logic*>(target.get())->HasSeveralTerms()) return target;
    // It would split into itself again: a plain option term.
    return initialised(std::make_unique<CTarget_Option>(feature, expression, kTargetOption, access, model));
  }
  // Logic is tested before macros, so "@One+@Two" is split instead of being taken for one macro
  // name.
  if (Contains(expression, "@")) {
    return initialised(std::make_unique<CTarget_Macro>(feature, expression, kTargetOption, access, model));
  }
  // The first character that is neither a set sign nor a blank decides, so "-#>5" is a value
  // target with the remove operator.
  switch (expression[decisive]) {
    case '#':
      return initialised(std::make_unique<CTarget_Value>(feature, expression, kTargetValue, access, model));
    case '^':
      return initialised(std::make_unique<CTarget_PairValue>(feature, expression, kTargetPairValue, access, model));
    case '$':
      return initialised(std::make_unique<CTarget_String>(feature, expression, kTargetString, access, model));
    case ':':
      return initialised(std::make_unique<CTarget_Option>(feature, expression, kTargetEvent, access, model));
    case '&':
      return initialised(std::make_unique<CTarget_PreOption>(feature, expression, kTargetPreOption, access, model));
    default:
      return initialised(std::make_unique<CTarget_Option>(feature, expression, kTargetOption, access, model));
  }
}

}  // namespace Qvpf
