// Fills the inserts of a resource or description text without treating it
// as a printf format: "%s" and "%d" take the inserts in order, "%1" to "%9"
// the insert of that number; a placeholder without an insert, and any other
// "%", is copied as it stands.  The texts come from outside the program, so
// nothing in them can read beyond the list.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

// One insert: a text, or a number written in decimal.
struct TextInsert {
  TextInsert(std::u16string value) : text(std::move(value)) {}      // NOLINT: implicit by design
  TextInsert(const char16_t* value) : text(value ? value : u"") {}  // NOLINT
  TextInsert(int value);                                            // NOLINT
  std::u16string text;
};

// Which placeholders a text may hold besides "%s" and "%d" (in order).
enum class InsertCodes {
  kNumbered,       // "%1" to "%9" take the insert of that number
  kPercentEscape,  // "%%" stands for one "%"; numbers are plain text
};

std::u16string FillTextInserts(const std::u16string& text, const std::vector<TextInsert>& inserts,
                               InsertCodes codes = InsertCodes::kNumbered);

}  // namespace Qvpf
