/*
 * Runs short arithmetic texts through a cursor placed at their start and compares the results,
 * including malformed input and extreme nesting.
 */
#include "common/expression_evaluator.h"

#include <gtest/gtest.h>

#include <string>

namespace Qvpf {
namespace {

double Evaluate(const std::string& text) {
  ExpressionCursor cursor;
  cursor.text = text;
  cursor.position = 0;
  return EvaluateExpression(cursor);
}

TEST(Expression, Evaluate) {
  struct Case {
    const char* text;
    double value;
  };
  // Division by zero keeps the left operand, so 10 / 0 gives 10. Equal operators group from the
  // left: 8 / 2 / 2 is 2, not 8.
  const Case cases[] = {
      {"(1 + 2) * 3", 9.0},
      {"10 / 0", 10.0},
      {"2.5*2", 5.0},
      {"abc", 0.0},
      {"-5", -5.0},
      {"1 + 2 * 3", 7.0},
      {"8 / 2 / 2", 2.0},
      {"10 - 3 - 2", 5.0},
      {"\t( 210 - 10 ) / 4 ", 50.0},
      {"((2))*((3+1))", 8.0},
      {"3 * (4", 12.0},  // an unclosed parenthesis ends the text
      {"1.5.5", 1.5},
      {"7 x 2", 7.0},  // anything else ends the expression
      {"", 0.0},
      {"297000 / 25400 * 72", 297000.0 / 25400.0 * 72.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Evaluate(c.text), c.value) << c.text;
}

TEST(Expression, DeepNestingIsBounded) {
  std::string text(100000, '(');
  text += "1";
  // Nesting beyond the limit yields 0 instead of exhausting the stack, while 100 levels still
  // evaluate.
  EXPECT_DOUBLE_EQ(Evaluate(text), 0.0);
  std::string moderate = std::string(100, '(') + "4" + std::string(100, ')') + "*2";
  EXPECT_DOUBLE_EQ(Evaluate(moderate), 8.0);
}

}  // namespace
}  // namespace Qvpf
