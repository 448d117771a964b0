// Arithmetic expressions: "+ - * /", parentheses, decimal numbers, blanks.
#pragma once

#include <cstdint>
#include <string>

namespace Qvpf {

struct ExpressionCursor {
  std::uint64_t position = 0;  // read position in text
  char current = 0;            // current character, 0 at the end
  std::string text;
  int depth = 0;  // parenthesis nesting of the evaluation
};

// Evaluates the expression in cursor.text from cursor.position (set it to 0
// first).  Division by 0 leaves the dividend; what cannot be read counts 0.
double EvaluateExpression(ExpressionCursor& cursor);

}  // namespace Qvpf
