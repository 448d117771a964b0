// Constant code tables: rows of a code and the value it stands for, in
// place of switches that only map one to the other.  A lookup takes the
// first row with the code, or the fallback when no row has it.
#pragma once

#include <cstddef>

template <class Code, class Value>
struct RmCodeRow {
  Code code;
  Value value;
};

// The code and fallback take the table's types (a WORD code looks up a table
// of DWORD codes).
template <class T>
struct RmSameType {
  using type = T;
};

template <class Code, class Value, std::size_t N>
constexpr Value RmLookupCode(const RmCodeRow<Code, Value> (&table)[N], typename RmSameType<Code>::type code,
                             typename RmSameType<Value>::type fallback) {
  for (const RmCodeRow<Code, Value>& row : table)
    if (row.code == code) return row.value;
  return fallback;
}

// Whether a row has the code.
template <class Code, class Value, std::size_t N>
constexpr bool RmHasCode(const RmCodeRow<Code, Value> (&table)[N], typename RmSameType<Code>::type code) {
  for (const RmCodeRow<Code, Value>& row : table)
    if (row.code == code) return true;
  return false;
}
