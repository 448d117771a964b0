// The checker's protocol tables against the protocol's own tables (the two
// files in data/): every enumeration, media size, attribute type, range
// check, operator and code is read from the files here and compared, so a
// slip in the transcription fails.
#include "support/pclxl/pclxl_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest::pclxl::protocol {
namespace {

// A file that does not open gives an empty string and no error here; TheDataFilesAreThere is the
// test that names that cause plainly.
std::string ReadData(const std::string& name) {
  // Binary mode keeps line ends as they are in the file. Section looks for a bare line feed right
  // after the heading, so the data files must not use CR LF.
  std::ifstream in(std::string(QV_PCLXL_DATA_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text from a "## heading" line to the next "## " heading.
std::string Section(const std::string& text, const std::string& heading) {
  // The line feeds on both sides make this match a whole line: "Operators" does not find "##
  // Operators: attributes". A heading on the very first line of the text has no line feed before
  // it and is not found.
  const std::size_t start = text.find("\n## " + heading + "\n");
  if (start == std::string::npos) return {};
  // The match begins at the line feed before the heading, so the search for the heading's own end
  // starts one character later.
  const std::size_t body = text.find('\n', start + 1) + 1;
  // The space after ## matters: a "### " line does not end the section.
  const std::size_t end = text.find("\n## ", body);
  return text.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives at least one part, so an empty text yields one empty string. The separator must not be
// empty, or the search would stay at the same place for ever.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The cells of a table's data rows ("| a | b |"), without its heading and rule.
std::vector<std::vector<std::string>> Rows(const std::string& section) {
  std::vector<std::vector<std::string>> rows;
  // True until the rule line of the current table has gone by. Any line outside a table sets it
  // again, so a section may hold several tables, each with its own heading.
  bool heading = true;
  for (const std::string& line : Lines(section)) {
    // The length test also keeps the substr below from starting past the end of the line.
    if (line.size() < 2 || line.front() != '|') {
      heading = true;
      continue;
    }
    if (heading || line.rfind("|---", 0) == 0) {
      // A heading row leaves the flag set, and the "|---" rule clears it, so data begins on the
      // line after the rule.
      heading = line.rfind("|---", 0) != 0;
      continue;
    }
    // Cuts the "| " in front and the " |" behind: "| a | b |" has 9 characters, so 5 are taken
    // from position 2, "a | b", which splits into "a" and "b".
    std::vector<std::string> cells = Split(line.substr(2, line.size() - 4), " | ");
    rows.push_back(cells);
  }
  return rows;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// GoogleTest builds a new fixture for each test, so both files are read again every time and no
// test can affect another's text.
class PclXlProtocolTablesTest : public ::testing::Test {
 protected:
  const std::string protocol_ = ReadData("pclxl-protocol.md");
  const std::string codes_ = ReadData("pclxl-codes.md");
};

TEST_F(PclXlProtocolTablesTest, TheDataFilesAreThere) {
  EXPECT_NE(protocol_.find("# PCL XL protocol tables"), std::string::npos);
  EXPECT_NE(codes_.find("# PCL XL codes"), std::string::npos);
}

TEST_F(PclXlProtocolTablesTest, EnumerationsMatch) {
  // Both sides become lines of text in the file's wording. As vectors they are compared in order,
  // so a table entry in the wrong place fails just as a wrong value does.
  std::vector<std::string> file, table;
  for (const std::string& line : Lines(Section(protocol_, "Enumerations")))
    if (line.rfind("- ", 0) == 0) file.push_back(line.substr(2));
  for (const Enumeration& e : Enumerations()) {
    // Builds "Name: first 0, second 1": a space before the first value, a comma and a space before
    // the later ones.
    std::string line = std::string(e.name) + ":";
    for (std::size_t i = 0; i < e.values.size(); ++i)
      line += (i ? ", " : " ") + std::string(e.values[i].first) + " " + std::to_string(e.values[i].second);
    table.push_back(line);
  }
  EXPECT_EQ(table, file);
  EXPECT_STREQ(EnumValueName("MediaSize", 9), "eDLEnvelope");
  EXPECT_EQ(EnumValueName("MediaSize", 70), nullptr);
}

TEST_F(PclXlProtocolTablesTest, MediaSizesMatch) {
  std::vector<std::string> file, table;
  for (const auto& row : Rows(Section(protocol_, "Media sizes (MediaSize, ubyte)")))
    file.push_back(row.at(0) + " | " + row.at(1) + " | " + row.at(2));
  for (const MediaSize& m : MediaSizes())
    table.push_back(std::to_string(m.value) + " (" + m.enum_name + ") | \"" + m.name + "\" | " +
                    std::to_string(m.width) + " x " + std::to_string(m.height));
  EXPECT_EQ(table, file);
  // Each size's name is the MediaSize enumeration's name of its value.
  for (const MediaSize& m : MediaSizes()) EXPECT_STREQ(EnumValueName("MediaSize", m.value), m.enum_name) << m.name;
}

// "scalar of ubyte/real32", "enum < 3 (ColorDepth)", "0 (ubyte)", ... as the
// table's text, from an attribute's entry.
std::string TakesText(const AttributeType& type) {
  // The branches go from the narrowest case to the widest: a fixed zero, then an enumeration with
  // a limit, then forms and element types.
  std::string text;
  if (type.zero_only) {
    text = "0 (ubyte)";
  } else if (type.enum_limit != kNoLimit) {
    text = "enum < " + (type.enum_limit == kUnknownLimit ? std::string("?") : std::to_string(type.enum_limit)) + " (" +
           type.enumeration + ")";
  } else {
    // The order of these two lists is the order of the words in the result, so it has to follow
    // the order the file uses, whatever the bit values are.
    const std::pair<std::uint8_t, const char*> forms[] = {
        {kScalar, "scalar"}, {kXy, "xy"}, {kBox, "box"}, {kArray, "array"}};
    const std::pair<std::uint8_t, const char*> elements[] = {{kUByte, "ubyte"},   {kUInt16, "uint16"},
                                                             {kUInt32, "uint32"}, {kSInt16, "sint16"},
                                                             {kSInt32, "sint32"}, {kReal32, "real32"}};
    // The joined types are repeated after each form: scalar and array with ubyte give "scalar of
    // ubyte or array of ubyte".
    std::string types;
    for (const auto& [bit, name] : elements)
      if (type.elements & bit) types += (types.empty() ? "" : "/") + std::string(name);
    for (const auto& [bit, name] : forms)
      if (type.forms & bit) text += (text.empty() ? "" : " or ") + std::string(name) + " of " + types;
  }
  // An attribute without a check has an empty string here; the pointer is read without a test, so
  // it must not be null.
  if (*type.check) text += std::string(", checked: ") + type.check;
  return text;
}

// The file's text in the same form: "scalar ubyte" is "scalar of ubyte",
// notes in brackets after a form go, a limit that is no number is "?".
std::string NormalTakes(std::string text) {
  // Two passes are needed, since the first is tied to the start of the text and the second wants a
  // space in front, as after " or ". Text that already has "of" matches neither.
  text = std::regex_replace(text, std::regex("^(scalar|xy|box|array) (ubyte)"), "$1 of $2");
  text = std::regex_replace(text, std::regex(" (scalar|xy|box|array) (ubyte)"), " $1 of $2");
  text = std::regex_replace(text, std::regex(" \\((an enumerated value|a name)\\)"), "");
  // Only letters and underscores match, so a numeric limit such as "enum < 3 (ColorDepth)" stays
  // and is compared as a number.
  text = std::regex_replace(text, std::regex("^enum < [A-Za-z_]+ "), "enum < ? ");
  return text;
}

TEST_F(PclXlProtocolTablesTest, AttributeTypesMatch) {
  std::vector<std::string> file, table;
  const std::string section = Section(protocol_, "Attributes: data type and range");
  for (const auto& row : Rows(section)) file.push_back(row.at(0) + " " + row.at(1) + ": " + NormalTakes(row.at(2)));
  for (const AttributeType& type : AttributeTypes())
    table.push_back(std::to_string(type.id) + " " + type.name + ": " + TakesText(type));
  EXPECT_EQ(table, file);
  // An enumeration an attribute names is the file's, where the file lists it.
  for (const AttributeType& type : AttributeTypes())
    if (const Enumeration* e = FindEnumeration(type.enumeration); e && type.enum_limit >= 0) {
      // The limit is exclusive, so it must lie above the highest listed value: with 2 as the
      // highest, 3 passes and 2 fails.
      int highest = 0;
      for (const auto& value : e->values) highest = std::max(highest, value.second);
      EXPECT_GT(type.enum_limit, highest) << type.name;
    }
}

TEST_F(PclXlProtocolTablesTest, RangeChecksMatch) {
  std::vector<std::string> file, table;
  const std::string section = Section(protocol_, "Attributes: data type and range");
  // Cuts off what stands before the checks, so that list lines there are not taken for rules. If
  // the marker is absent, substr throws std::out_of_range and the test fails.
  const std::string checks = section.substr(section.find("Range checks:"));
  for (const std::string& line : Lines(checks))
    if (line.rfind("- ", 0) == 0) file.push_back(line.substr(2));
  for (const RangeCheck& check : RangeChecks()) {
    table.push_back(std::string(check.name) + ": " + check.rule);
    // The rule's text is compared as words only; for the code behind it, this test asks no more
    // than that it exists.
    EXPECT_NE(check.holds, nullptr) << check.name;
  }
  EXPECT_EQ(table, file);
  // The checks the attributes name; the file names three it gives no rule for.
  std::set<std::string> without_rule;
  for (const AttributeType& type : AttributeTypes())
    if (*type.check && !FindRangeCheck(type.check)) without_rule.insert(type.check);
  // An exact set, so the test also fails when one of these three gains a rule.
  EXPECT_EQ(without_rule, (std::set<std::string>{"CharShear", "PageAngle", "SourceWidth"}));
}

// Keeps the order of the identifiers and writes "-" for an empty list, as the file's cells do.
std::string Names(const std::vector<std::uint16_t>& ids) {
  std::string text;
  for (std::uint16_t id : ids) text += (text.empty() ? "" : ", ") + AttributeName(id);
  return text.empty() ? "-" : text;
}

TEST_F(PclXlProtocolTablesTest, OperatorAttributesMatch) {
  std::vector<std::string> file, table;
  for (const auto& row : Rows(Section(protocol_, "Operators: attributes")))
    file.push_back(row.at(0) + " | " + row.at(1) + " | " + row.at(2));
  for (const OperatorAttributes& spec : Operators())
    table.push_back(std::string(spec.name) + " | " + Names(spec.required) + " | " + Names(spec.optional));
  EXPECT_EQ(table, file);
}

TEST_F(PclXlProtocolTablesTest, CrossAttributeRulesMatch) {
  std::vector<std::string> file, table;
  for (const std::string& line : Lines(Section(protocol_, "Rules across attributes")))
    if (line.rfind("- ", 0) == 0) file.push_back(line.substr(2));
  for (const CrossRule& rule : CrossRules()) table.push_back(rule.text);
  EXPECT_EQ(table, file);
}

TEST_F(PclXlProtocolTablesTest, OperatorCodesMatch) {
  std::map<std::string, int> file;  // by name in lower case: the code list spells "PassThrough"
  for (const auto& row : Rows(Section(codes_, "Operators"))) file[Lower(row.at(0))] = std::stoi(row.at(1), nullptr, 16);
  // Maps make the order of the operators irrelevant here. Entries with code 0 are left out, as
  // they have no code to compare.
  std::map<std::string, int> table;
  for (const OperatorAttributes& spec : Operators())
    if (spec.code != 0) table[Lower(spec.name)] = spec.code;
  EXPECT_EQ(table, file);
  // The reader's names of the codes are the code list's.
  for (const auto& row : Rows(Section(codes_, "Operators")))
    EXPECT_EQ(OperatorName(static_cast<std::uint8_t>(std::stoi(row.at(1), nullptr, 16))), row.at(0));
}

TEST_F(PclXlProtocolTablesTest, AttributeIdentifiersMatch) {
  std::map<int, std::string> file;
  for (const auto& row : Rows(Section(codes_, "Attribute identifiers"))) {
    // stoi stops at the first character that is no digit, so "40 (0x28)" gives 40.
    const int id = std::stoi(row.at(1));
    file[id] = row.at(0);
    EXPECT_EQ(AttributeName(static_cast<std::uint16_t>(id)), row.at(0));
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", id);
    // Building the cell again from the decimal number proves that the file's decimal and
    // hexadecimal forms agree.
    EXPECT_EQ(row.at(1), std::to_string(id) + " (" + hex + ")");
  }
  // For an identifier the file lacks, operator[] adds an empty name, which then differs from the
  // table's name and is reported.
  for (const AttributeType& type : AttributeTypes()) EXPECT_EQ(file[type.id], type.name);
}

TEST_F(PclXlProtocolTablesTest, DataTypeTagsMatch) {
  int values = 0;
  for (const auto& row : Rows(Section(codes_, "Data-type tags"))) {
    const int code = std::stoi(row.at(1), nullptr, 16);
    if (code >= 0xC0 && code <= 0xE5) {
      EXPECT_EQ(TagName(static_cast<std::uint8_t>(code)), row.at(0));
      ++values;
    }
  }
  // Six element types in four forms. Without this count, a section that was not found would pass
  // with no row compared.
  EXPECT_EQ(values, 24);
  const std::map<std::string, int> markers = {{"attr_ubyte", kAttrUByte},
                                              {"attr_uint16", kAttrUInt16},
                                              {"dataLength", kDataLength},
                                              {"dataLengthByte", kDataLengthByte}};
  for (const auto& row : Rows(Section(codes_, "Data-type tags")))
    if (markers.count(row.at(0))) {
      EXPECT_EQ(markers.at(row.at(0)), std::stoi(row.at(1), nullptr, 16)) << row.at(0);
    }
}

}  // namespace
}  // namespace qvtest::pclxl::protocol
