// A recursive-descent evaluator: an expression is terms joined by "+" and
// "-", a term factors joined by "*" and "/", a factor a number or a
// parenthesised expression.
#include "common/expression_evaluator.h"

#include <cstdlib>

#include "common/number_text.h"

namespace Qvpf {
namespace {

enum class CharClass { End, Blank, Open, Close, Plus, Minus, Point, Other };

// Deeper nesting than this is not read (the factor counts 0), so that a
// hostile text cannot exhaust the stack.
constexpr int kMaxNesting = 200;

// After a read, `current` is the character just before `position`. At the end of the text it
// becomes 0 and stays 0, which stops the loops.
void NextChar(ExpressionCursor& c) {
  if (c.position < c.text.size()) {
    c.current = c.text[static_cast<std::size_t>(c.position)];
    ++c.position;
  } else {
    c.current = 0;
  }
}

CharClass ClassifyChar(char ch) {
  switch (ch) {
    case 0:
      return CharClass::End;
    case '\t':
    case ' ':
      return CharClass::Blank;
    case '(':
      return CharClass::Open;
    case ')':
      return CharClass::Close;
    case '+':
      return CharClass::Plus;
    case '-':
      return CharClass::Minus;
    case '.':
      return CharClass::Point;
    default:
      return CharClass::Other;
  }
}

void SkipBlanks(ExpressionCursor& c) {
  while (ClassifyChar(c.current) == CharClass::Blank) NextChar(c);
}

// Starts with `current` on a digit and stops on the first non-blank character after the number:
// "12.5 *" gives 12.5 and leaves the "*". A second point ends the number.
double ReadNumber(ExpressionCursor& c) {
  std::string number;
  while (IsDecimalDigit(c.current)) {
    number += c.current;
    NextChar(c);
  }
  if (ClassifyChar(c.current) == CharClass::Point) {
    number += c.current;
    NextChar(c);
    while (IsDecimalDigit(c.current)) {
      number += c.current;
      NextChar(c);
    }
  }
  double value = std::atof(number.c_str());
  SkipBlanks(c);
  return value;
}

// Steps first, because on entry `current` is still the operator or "(" before the factor, or the
// unread start. A sign is no part of a factor: in "-5" the factor counts 0, and EvaluateExpression
// then subtracts 5.
double EvaluateFactor(ExpressionCursor& c) {
  do {
    NextChar(c);
  } while (ClassifyChar(c.current) == CharClass::Blank);
  if (IsDecimalDigit(c.current)) return ReadNumber(c);
  if (ClassifyChar(c.current) == CharClass::Open && c.depth < kMaxNesting) {
    // Raised only around the recursion, so it counts open levels, not parentheses side by side.
    ++c.depth;
    double value = EvaluateExpression(c);
    --c.depth;
    if (ClassifyChar(c.current) == CharClass::Close) {
      NextChar(c);
      SkipBlanks(c);
    }
    return value;
  }
  return 0.0;
}

double EvaluateTerm(ExpressionCursor& c) {
  double value = EvaluateFactor(c);
  // Works from left to right: 8/4*2 becomes 2*2, so 4.
  while (c.current == '*' || c.current == '/') {
    char op = c.current;
    double factor = EvaluateFactor(c);
    if (op == '*')
      value *= factor;
    else if (factor != 0.0)
      value /= factor;
  }
  return value;
}

}  // namespace

// Ends at the first character that is no operator, such as the ")" that the calling factor then
// takes; "3 4" gives 3.
double EvaluateExpression(ExpressionCursor& cursor) {
  double value = EvaluateTerm(cursor);
  while (true) {
    CharClass cls = ClassifyChar(cursor.current);
    if (cls == CharClass::Plus)
      value += EvaluateTerm(cursor);
    else if (cls == CharClass::Minus)
      value -= EvaluateTerm(cursor);
    else
      break;
  }
  return value;
}

}  // namespace Qvpf
