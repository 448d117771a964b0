/*
 * Rewrites text by value: each function works on a copy or builds a new string, so the caller's
 * text stays as it was and no state is shared.
 */
#include "common/text_transform.h"

#include <algorithm>

namespace Qvpf {

// The groups have to go first: the second loop would strip only the mark from "(&P)" and leave
// "(P)" in the label.
std::u16string RemoveAccelerator(const std::u16string& label) {
  std::u16string text = label;
  std::size_t i = text.find(u"(&");
  while (i != std::u16string::npos) {
    if (i + 3 < text.size() && text[i + 3] == u')') {
      text.erase(i, 4);
      i = text.find(u"(&", i);
    } else {
      i = text.find(u"(&", i + 1);
    }
  }
  std::size_t j = text.find(u'&');
  while (j != std::u16string::npos) {
    // Of a pair the second mark is erased and the search goes on behind the first: "A&&B" becomes
    // "A&B".
    if (j + 1 < text.size() && text[j + 1] == u'&') ++j;
    text.erase(j, 1);
    j = text.find(u'&', j);
  }
  return text;
}

std::u16string RemoveNewlines(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\n') result += c;
  return result;
}

std::string ToUpperAscii(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::u16string CutAtPlaceholder(const std::u16string& text) {
  std::u16string result = text;
  std::size_t pos = result.find(u"%s");
  if (pos != std::u16string::npos) result.erase(pos);
  pos = result.find(u'\n');
  if (pos != std::u16string::npos) result.erase(pos);
  pos = result.rfind(u' ');
  // Drops the word after the last blank: "Tray 1%s" is cut to "Tray 1" and then to "Tray ".
  if (pos != std::u16string::npos) result.erase(pos + 1);
  return result;
}

std::u16string LabelBeforePlaceholder(const std::u16string& text) {
  std::u16string label = text.substr(0, text.find(u"%s"));
  // Without a line break find_first_of gives npos, and erase throws for a position beyond the end,
  // so min turns it into the size.
  label.erase(std::min(label.find_first_of(u"\r\n"), label.size()));
  while (!label.empty() && (label.back() == u' ' || label.back() == u'\t')) label.pop_back();
  return label;
}

bool ContainsWeightUnit(const std::u16string& label) {
  // Built on first use (thread-safe) and destroyed at exit.
  static const std::u16string units[] = {u"gsm", u"g/m2", u"g/\u33A1"};
  for (const auto& unit : units)
    if (label.find(unit) != std::u16string::npos) return true;
  return false;
}

std::string UrlEncode(const std::string& text) {
  static constexpr char kUpperHex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size() * 3);
  for (char ch : text) {
    // As a signed char, a byte above 0x7F would give a negative index into kUpperHex; unsigned,
    // 0xE9 becomes "%E9".
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      result += static_cast<char>(c);
    } else if (c == ' ') {
      result += '+';
    } else {
      result += '%';
      result += kUpperHex[c >> 4];
      result += kUpperHex[c & 0xF];
    }
  }
  return result;
}

}  // namespace Qvpf
