#include "devmodel/dxd_tree.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "devmodel/description_image.h"
#include "platform/paths.h"
#include "support/description_test_util.h"

namespace {

using qvtest::DumpTree;
using qvtest::WriteWindowsFile;

const std::u16string kMain = u"C:\\drv\\main.dxdt";

std::string ParseText(const std::string& text) {
  WriteWindowsFile(kMain, text);
  Qvpf::CDxdTree tree(kMain);
  return DumpTree(tree);
}

std::string ErrorOf(const std::u16string& path) {
  try {
    Qvpf::CDxdTree tree(path);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(no error)";
}

struct TextCase {
  const char* name;
  const char* text;
  const char* tree;
};

class ParsesTo : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParsesTo, Tree) { EXPECT_EQ(ParseText(GetParam().text), GetParam().tree) << GetParam().text; }

const TextCase kTextCases[] = {
    // Statements and tokens.
    {"Plain", "*ModelID: 0x51\n*Product: QV\n", "*ModelID: 0x51\n*Product: QV\n"},
    {"ParenthesesLoseBlanks", "*Constraint: LIST(A, B)\n", "*Constraint: LIST(A,B)\n"},
    {"NestedParentheses", "*K: f( a, g( b ) )x\n", "*K: f(a,g(b))\n"},
    {"QuotedKeepsBlanksThirdTokenIgnored", "*Name: \"Two words\" ignored\n", "*Name: Two words\n"},
    {"QuotedOverLines", "*Text: \"line one\r\nline two\"\r\n*Next: 1\r\n", "*Text: line one\r\nline two\n*Next: 1\n"},
    {"PercentEscapes", "*Name: \"a %\"b%\" 100%% %x\"\n", "*Name: a \"b\" 100% x\n"},
    {"QuoteAfterTokenStartsQuoted", "*Name:\"glued\"\n", "*Name: glued\n"},
    {"NoKeywordIgnored", "Feature A\n*K: v\nJUNK: x\n", "*K: v\nJUNK: x\n"},
    {"StatementNotEndingInColonIgnored", "*Feature A\n*K: v\n", "*K: v\n"},
    {"ByteOrderMarkStays", "\xEF\xBB\xBF*K: v\n", "\xEF\xBB\xBF*K: v\n"},
    {"BytesKeptAsRead", "*Name: \"Gr\xC3\xBC\xC3\x9F\xFF\"\n", "*Name: Gr\xC3\xBC\xC3\x9F\xFF\n"},
    // Comments.
    {"CommentAfterValueCrLf", "*K: v *% a comment\r\n*L: w\r\n", "*K: v\n*L: w\n"},
    {"CommentAfterValueLf", "*K: v *% a comment\n*L: w\n", "*K: v\n*L: w\n"},
    {"EmptyCommentLf", "*K: v *%\n*L: w\n", "*K: v\n*L: w\n"},
    {"CommentLineOfItsOwn", "*% just a comment\n*K: v\n// another\n*L: w", "*K: v\n*L: w\n"},
    {"CommentInQuotesIsText", "*Name: \"a *%% b // c\"\n", "*Name: a *% b // c\n"},
    {"CommentAtEndOfFile", "*K: v *% the end", "*K: v\n"},
    // Blocks.
    {"BraceOnKeywordLine", "*Feature: A {\n*Option: X\n}\n", "*Feature: A\n{\n  *Option: X\n}\n"},
    {"BraceOnNextLine", "*Feature: A\n{\n  *Option: X\n}\n", "*Feature: A\n{\n  *Option: X\n}\n"},
    {"EmptyBlock", "*Tab: T\n{}\n", "*Tab: T\n{\n}\n"},
    {"HeldBackBraceAtEndOfFile", "*Feature: A\n{\n*Option: X}", "*Feature: A\n{\n  *Option: X\n}\n"},
    {"CloseBraceAfterValue", "*A: 1\n{\n*B: 2}\n*C: 3\n", "*A: 1\n{\n  *B: 2\n}\n*C: 3\n"},
    // A brace ends its statement: the rest of its line is the next one.
    {"OpenBraceThenEntry", "*Feature: F\n{ *Option: X\n}\n", "*Feature: F\n{\n  *Option: X\n}\n"},
    {"CloseBraceThenEntry", "*Feature: F\n{\n*Option: X\n} *K: v\n", "*Feature: F\n{\n  *Option: X\n}\n*K: v\n"},
    {"CloseBraceGluedToEntry", "*Feature: F\n{\n*Option: X\n}*K: v\n", "*Feature: F\n{\n  *Option: X\n}\n*K: v\n"},
    {"BracesOnOneLine", "*Feature: F\n{*Option: X}*K: v\n", "*Feature: F\n{\n  *Option: X\n}\n*K: v\n"},
    // Merge rules.
    {"SameKeywordOverrides", "*K: one\n*K: two\n", "*K: two\n"},
    {"FeaturesMerge", "*Feature: F\n{\n*Name: a\n*Option: X\n}\n*Feature: F\n{\n*Name: b\n*Option: Y\n}\n",
     "*Feature: F\n{\n  *Name: b\n  *Option: X\n  *Option: Y\n}\n"},
    {"OptionsMergeByValue", "*Feature: F\n{\n*Option: X\n*Option: Y\n*Option: X\n}\n",
     "*Feature: F\n{\n  *Option: X\n  *Option: Y\n}\n"},
    {"MergedOptionBlocksAdd",
     "*Feature: F\n{\n*Option: X\n{\n*A: 1\n}\n}\n*Feature: F\n{\n*Option: X\n{\n*B: 2\n}\n}\n",
     "*Feature: F\n{\n  *Option: X\n  {\n    *A: 1\n    *B: 2\n  }\n}\n"},
    {"TabsReplace", "*Tab: T\n{\n*CheckBox: A\n}\n*Tab: T\n{\n*ComboBox: B\n}\n", "*Tab: T\n{\n  *ComboBox: B\n}\n"},
    {"TabsWithOtherValues", "*Tab: T\n{\n*A: 1\n}\n*Tab: U\n{\n*B: 2\n}\n",
     "*Tab: T\n{\n  *A: 1\n}\n*Tab: U\n{\n  *B: 2\n}\n"},
    {"BlockKeywordWithoutBlockNotOverridden", "*Tab: T\n*Tab: U\n", "*Tab: T\n*Tab: U\n"},
    {"OtherBlockRepeatedSameValueStartsAfresh", "*Group: G\n{\n*A: 1\n}\n*Group: G\n{\n*B: 2\n}\n",
     "*Group: G\n{\n  *B: 2\n}\n"},
    {"OtherBlockRepeatedOtherValue", "*Group: G\n{\n*A: 1\n}\n*Group: H\n{\n*B: 2\n}\n",
     "*Group: G\n{\n  *A: 1\n}\n*Group: H\n{\n  *B: 2\n}\n"},
    // Macros.
    {"MacroWholeComponent", "#DEFINE N T\n*K: N.X\n*L: NX\n*M: A.N\n*N: N..N\n",
     "*K: T.X\n*L: NX\n*M: A.T\n*N: T..T\n"},
    {"MacroFirstDefinitionWins", "#DEFINE N T\n#DEFINE N U\n*K: N\n", "*K: T\n"},
    {"MacroResultNotExpandedAgain", "#DEFINE A B\n#DEFINE B C\n*K: A\n", "*K: B\n"},
    {"MacroNotInKeys", "#DEFINE *K: *L:\n*K: v\n", "*K: v\n"},
    {"MacroAfterPlainComponents", "#DEFINE N T\n*K: A.B.N.C\n*L: X.Y.N\n", "*K: A.B.T.C\n*L: X.Y.T\n"},
    {"MacroWithDotsInItsText", "#DEFINE STR RESDLL.StringRes\n*rcNameID: STR.100\n*Name: \"STR.x y\"\n*L: STR\n",
     "*rcNameID: RESDLL.StringRes.100\n*Name: RESDLL.StringRes.x y\n*L: RESDLL.StringRes\n"},
    {"MacroBetweenEdgeDots", "#DEFINE N T\n*K: .N.\n*L: N.\n*M: .\n*O: ..N\n", "*K: .T.\n*L: T.\n*M: .\n*O: ..T\n"},
    {"MacroNamesOfSharedPrefix", "#DEFINE AB 1\n#DEFINE ABC 2\n*K: A.AB.ABC.ABCD\n*L: ABC.AB\n",
     "*K: A.1.2.ABCD\n*L: 2.1\n"},
    {"MacroNamesOfOtherStartsAndLengths", "#DEFINE A 1\n#DEFINE BCD 2\n*K: AB.BCD.BC.A.BCDE.C.D\n",
     "*K: AB.2.BC.1.BCDE.C.D\n"},
    {"MacroOfTheEmptyName", "#DEFINE \"\" E\n*K: A..B\n*L: \"\"\n*M: X\n*N: .\n", "*K: A.E.B\n*L: E\n*M: X\n*N: E.E\n"},
    {"MacrosInManyValues", "#DEFINE N T\n*A: N.1\n*B: 2.N\n*C: 3\n*D: N.N.N\n", "*A: T.1\n*B: 2.T\n*C: 3\n*D: T.T.T\n"},
};

std::string CaseName(const ::testing::TestParamInfo<TextCase>& param) { return param.param.name; }
INSTANTIATE_TEST_SUITE_P(Texts, ParsesTo, ::testing::ValuesIn(kTextCases), CaseName);

TEST(DxdTree, BraceErrors) {
  WriteWindowsFile(kMain, "*K: v\n}\n");
  EXPECT_EQ(ErrorOf(kMain), "C:\\drv\\main.dxdt: too many close braces");
  WriteWindowsFile(kMain, "*Feature: A\n{\n*Option: X\n");
  EXPECT_EQ(ErrorOf(kMain), "C:\\drv\\main.dxdt: lack of close brace");
}

// What a file held, so that the loader can refuse one that held nothing.
TEST(DxdTree, CountsTheStatementsOfEachFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t statements;
  };
  std::string bad_image(60, '\0');
  bad_image[20] = 7;  // node count that matches nothing
  const Case cases[] = {
      {"empty", "", 0},
      {"blanks", " \r\n\t\n", 0},
      {"only a comment", "*% nothing else\n", 0},
      {"zeroed", std::string(4096, '\0'), 0},
      {"an image that does not read", bad_image, 0},
      {"a keyword", "*K: v\n", 1},
      {"a block", "*Feature: A\n{\n*Option: X\n}\n", 4},
      {"a macro and a keyword", "#DEFINE N T\n*K: N\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWindowsFile(kMain, "*First: 1\n");
    WriteWindowsFile(u"C:\\drv\\more.dxdi", c.bytes);
    Qvpf::CDxdTree tree(kMain);
    EXPECT_EQ(tree.StatementsRead(), 1u);
    tree.AddDescriptionFile(u"C:\\drv\\more.dxdi");
    EXPECT_EQ(tree.StatementsRead(), 1u + c.statements);
  }
}

TEST(DxdTree, AnIncludedFileWithoutADescriptionIsAnErrorNamingIt) {
  for (const std::string& bytes : {std::string(), std::string("*% only a comment\n"), std::string(4096, '\0')}) {
    WriteWindowsFile(u"C:\\drv\\part.dxdi", bytes);
    WriteWindowsFile(kMain, "*Before: 0\n#INCLUDE part.dxdi\n*After: 1\n");
    EXPECT_EQ(ErrorOf(kMain), "C:\\drv\\part.dxdi holds no description (it is empty or damaged)");
  }
}

TEST(DxdTree, MissingFileNamesThePath) {
  EXPECT_EQ(ErrorOf(u"C:\\drv\\missing.dxdt"), "C:\\drv\\missing.dxdt is not found");
  EXPECT_EQ(ErrorOf(u""), " is not found");
}

TEST(DxdTree, IncludeReadsFromTheIncludingFolder) {
  WriteWindowsFile(u"C:\\drv\\sub\\part.dxdt", "*Part: 1\n#DEFINE P from_part\n");
  WriteWindowsFile(kMain, "*Before: 0\n#INCLUDE sub\\part.dxdt\n*INCLUDE: sub\\part.dxdt\n*After: P\n");
  Qvpf::CDxdTree tree(kMain);
  // Included files share the includer's macros.
  EXPECT_EQ(DumpTree(tree), "*Before: 0\n*Part: 1\n*After: from_part\n");
}

TEST(DxdTree, IncludeErrors) {
  WriteWindowsFile(u"C:\\drv\\part.dxdt", "*Part: 1\n");
  WriteWindowsFile(kMain, "*Feature: A\n{\n#INCLUDE part.dxdt\n}\n");
  EXPECT_EQ(ErrorOf(kMain), "C:\\drv\\part.dxdt: lack of close brace");

  WriteWindowsFile(kMain, "#INCLUDE nothere.dxdt\n");
  EXPECT_EQ(ErrorOf(kMain), "C:\\drv\\nothere.dxdt is not found");
}

TEST(DxdTree, IncludeCyclesAndDepthFailClearly) {
  WriteWindowsFile(kMain, "*K: v\n#INCLUDE MAIN.DXDT\n");
  EXPECT_EQ(ErrorOf(kMain), "C:\\drv\\MAIN.DXDT includes itself");

  WriteWindowsFile(u"C:\\drv\\a.dxdt", "#INCLUDE b.dxdt\n");
  WriteWindowsFile(u"C:\\drv\\b.dxdt", "#INCLUDE a.dxdt\n");
  EXPECT_EQ(ErrorOf(u"C:\\drv\\a.dxdt"), "C:\\drv\\a.dxdt includes itself");

  // A chain of distinct files deeper than the limit.
  for (int i = 0; i < 40; ++i) {
    WriteWindowsFile(u"C:\\drv\\c" + plat::ToUtf16(std::to_string(i)) + u".dxdt",
                     "*L" + std::to_string(i) + ": x\n#INCLUDE c" + std::to_string(i + 1) + ".dxdt\n");
  }
  std::string error = ErrorOf(u"C:\\drv\\c0.dxdt");
  EXPECT_EQ(error, "C:\\drv\\c16.dxdt: includes nested too deeply");
}

TEST(DxdTree, MacrosBelongToOneTopLevelFile) {
  WriteWindowsFile(kMain, "#DEFINE N T\n*K: N.X\n");
  WriteWindowsFile(u"C:\\drv\\second.dxdt", "*L: N.X\n");
  Qvpf::CDxdTree tree(kMain);
  tree.AddDescriptionFile(u"C:\\drv\\second.dxdt");
  EXPECT_EQ(DumpTree(tree), "*K: T.X\n*L: N.X\n");
}

TEST(DxdTree, LaterFilesMergeIntoTheTopLevel) {
  WriteWindowsFile(kMain, "*Feature: F\n{\n*Option: A\n}\n*K: 1\n");
  WriteWindowsFile(u"C:\\drv\\second.dxdt", "*Feature: F\n{\n*DefaultOption: A\n}\n*K: 2\n");
  Qvpf::CDxdTree tree(kMain);
  tree.AddDescriptionFile(u"C:\\drv\\second.dxdt");
  EXPECT_EQ(DumpTree(tree), "*Feature: F\n{\n  *Option: A\n  *DefaultOption: A\n}\n*K: 2\n");
}

TEST(DxdTree, BinaryDescriptionFileGivesTheSameTree) {
  const std::string text =
      "*RegSubKey: QV\\Sample\n*Feature: F\n{\n*Option: A\n{\n*Name: \"Option A\"\n}\n*Option: B\n}\n"
      "*Tab: T\n{\n}\n*Feature: G\n{\n*Option: X\n}\n";
  WriteWindowsFile(kMain, text);
  Qvpf::CDxdTree from_text(kMain);
  auto image = Qvpf::BuildDescriptionImage(from_text);
  WriteWindowsFile(u"C:\\drv\\main.dxdb", qvtest::ImageBytes(*image));

  Qvpf::CDxdTree from_image(u"C:\\drv\\main.dxdb");
  EXPECT_EQ(DumpTree(from_image), DumpTree(from_text));
  EXPECT_EQ(DumpTree(from_image), qvtest::DumpImage(*image));

  // Merged after text, an image follows the same rules as text statements.
  WriteWindowsFile(u"C:\\drv\\first.dxdt", "*Feature: F\n{\n*Option: C\n}\n*RegSubKey: Old\n");
  Qvpf::CDxdTree merged(u"C:\\drv\\first.dxdt");
  merged.AddDescriptionFile(u"C:\\drv\\main.dxdb");
  EXPECT_EQ(DumpTree(merged),
            "*Feature: F\n{\n  *Option: C\n  *Option: A\n  {\n    *Name: Option A\n  }\n  *Option: B\n}\n"
            "*RegSubKey: QV\\Sample\n*Tab: T\n{\n}\n*Feature: G\n{\n  *Option: X\n}\n");
}

TEST(DxdTree, InvalidBinaryFileAddsNothing) {
  WriteWindowsFile(kMain, "*K: v\n");
  std::string bad(60, '\0');
  bad[20] = 7;  // node count that matches nothing
  WriteWindowsFile(u"C:\\drv\\bad.dxdb", bad);
  Qvpf::CDxdTree tree(kMain);
  tree.AddDescriptionFile(u"C:\\drv\\bad.dxdb");
  EXPECT_EQ(DumpTree(tree), "*K: v\n");
}

TEST(DxdTree, ShortFileWithLeadingZerosIsText) {
  // Fewer than 45 bytes are never taken for an image, whatever they begin with.
  WriteWindowsFile(kMain, std::string("\0\0", 2) + "\n*K: v\n");
  Qvpf::CDxdTree tree(kMain);
  EXPECT_EQ(DumpTree(tree), "*K: v\n");
}

TEST(DxdTree, FilesOfAHeaderAndMoreBeginningWithZerosAreImages) {
  // A file is read once for both: whether it is an image and its text.
  // Beginning with two NULs, 44 bytes are a text and 45 an image (this one
  // inconsistent, so it adds nothing), as IsBinaryFile tells them.
  struct Probe : Qvpf::CDxdTree {
    using CDxdTree::CDxdTree;
    using CDxdTree::IsBinaryFile;
  };
  WriteWindowsFile(kMain, "*K: v\n");
  const std::u16string other = u"C:\\drv\\other.dxdt";
  for (std::size_t size : {44u, 45u, 70000u}) {
    std::string bytes = std::string("\0\0", 2) + "\n*L: w\n";
    bytes.resize(size, ' ');
    WriteWindowsFile(other, bytes);
    Probe tree(kMain);
    tree.AddDescriptionFile(other);
    EXPECT_EQ(tree.IsBinaryFile(other), size > 44) << size;
    EXPECT_EQ(DumpTree(tree), size > 44 ? "*K: v\n" : "*K: v\n*L: w\n") << size;
  }
  // A text beginning with one NUL is parsed from the same read.
  WriteWindowsFile(other, std::string("\0", 1) + "*M: x\n" + std::string(60, ' '));
  Probe tree(kMain);
  tree.AddDescriptionFile(other);
  EXPECT_FALSE(tree.IsBinaryFile(other));
  EXPECT_EQ(DumpTree(tree), "*K: v\n*M: x\n");
}

TEST(DxdTree, IndexedSiblingSearchesMatchTheWalk) {
  // Random statements over few keys and values, so that the merge rules find
  // earlier and later siblings all the time; the same files give the same
  // tree whether long lists are searched by walking or through the index.
  const char* keys[] = {"*Feature:", "*Option:", "*Tab:", "*K:", "*L:", "*Constraint:", "*Name:"};
  const char* values[] = {"A", "B", "C", "D", "\"\""};
  std::mt19937 random(7);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  struct Restore {
    ~Restore() { Qvpf::CDxdTree::SetSiblingIndexThreshold(32); }
  } restore;
  for (int round = 0; round < 60; ++round) {
    std::string files[2];
    for (auto& text : files) {
      text = qvtest::RandomBlocks(
          400, pick, [&] { return std::string(keys[pick(7)]) + " " + values[pick(5)] + "\n"; }, 4);
    }
    WriteWindowsFile(kMain, files[0]);
    WriteWindowsFile(u"C:\\drv\\second.dxdt", files[1]);
    std::string dumps[2];
    for (int way = 0; way < 2; ++way) {
      Qvpf::CDxdTree::SetSiblingIndexThreshold(way == 0 ? 0 : std::numeric_limits<std::size_t>::max());
      Qvpf::CDxdTree tree(kMain);
      tree.AddDescriptionFile(u"C:\\drv\\second.dxdt");
      // And an image of it merged once more.
      WriteWindowsFile(u"C:\\drv\\again.dxdb", qvtest::ImageBytes(*Qvpf::BuildDescriptionImage(tree)));
      tree.AddDescriptionFile(kMain);
      tree.AddDescriptionFile(u"C:\\drv\\again.dxdb");
      dumps[way] = DumpTree(tree);
    }
    ASSERT_EQ(dumps[0], dumps[1]) << "round " << round;
  }
}

// The tree of the description file, or the error it raises, read with the
// one-pass statements allowed or not.
std::string TreeOrError(const std::u16string& path, bool one_pass) {
  Qvpf::CDxdTree::SetOnePassStatements(one_pass);
  std::string result;
  try {
    Qvpf::CDxdTree tree(path);
    result = DumpTree(tree);
  } catch (const std::invalid_argument& e) {
    result = std::string("error: ") + e.what();
  }
  Qvpf::CDxdTree::SetOnePassStatements(true);
  return result;
}

TEST(DxdTree, OnePassStatementsMatchTheSteps) {
  // Statements of the common forms and of all the others side by side:
  // braces before and after tokens, comments in and after them, quoted
  // texts with and without escapes, NULs, a fourth token, empty lines; in
  // texts long enough that statements straddle the reader's 64 KB blocks.
  const char* pieces[] = {"*Feature:",   "*Option:", "*Name:", "*K:",     " ",      "  ",     "\t",          "\n",
                          "\n",          "\r\n",     "\r",     "%",       "%%",     "*%",     "//",          "*",
                          "/",           "(",        ")",      "a",       "b.c",    "STR.7",  "x y",         "#DEFINE",
                          "Q",           "\"q\"",    ":",      "*:",      "\"a\"b", "a\"b\"", "\"x %\" y\"", "\"\"",
                          " { *K: v } ", "\"%%\"",   "\xFF",   "\xC3\xBC"};
  constexpr std::size_t kPieces = sizeof(pieces) / sizeof(pieces[0]);
  std::mt19937 random(11);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  int errors = 0;
  for (int round = 0; round < 40; ++round) {
    // Each text is a random run of pieces, with a NUL now and then in the
    // later rounds; a few texts are long.
    const std::size_t count = round % 8 == 7 ? 60000 : 40 + pick(400);
    std::string text = round % 2 ? "#DEFINE STR RESDLL.StringRes\n#DEFINE Q \"q r\"\n" : "";
    // Braces of their own lines are counted, so that most texts balance
    // them (the texts' other braces may open blocks too).
    int depth = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t choice = pick(kPieces + 2);
      if (choice == kPieces) {
        text += "\n{";
        ++depth;
      } else if (choice == kPieces + 1) {
        if (depth > 0) text += "\n}", --depth;
      } else {
        text += pieces[choice];
      }
      if (round >= 20 && pick(500) == 0) text += '\0';
    }
    while (depth-- > 0) text += "\n}";
    WriteWindowsFile(kMain, text);
    const std::string stepped = TreeOrError(kMain, false);
    ASSERT_EQ(stepped, TreeOrError(kMain, true)) << "round " << round;
    errors += stepped.rfind("error: ", 0) == 0;
  }
  EXPECT_LT(errors, 10);  // most texts give trees to compare
}

TEST(DxdTree, OnePassStatementsOfTheSampleMatchTheSteps) {
  // Every description file of the sample printer, and the lines of the
  // forms it uses cut at every place of a 64 KB block.
  for (const char* name : {"qvsample.dxd", "qvsample_layout.dxdt", "qvsample_rules.dxds", "qvsample_job.dxdi"}) {
    const std::u16string path = plat::UnmapPath(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/" + name);
    EXPECT_EQ(TreeOrError(path, false), TreeOrError(path, true)) << name;
  }
  const std::string line = "  *rcNameID: \"a b\" *% c\r\n{ *K: v}\n";
  for (std::size_t shift = 0; shift < line.size(); ++shift) {
    std::string text(shift, ' ');
    while (text.size() < 70000) text += line;
    WriteWindowsFile(kMain, "*Feature: F\n{\n" + text + "}\n}\n");
    ASSERT_EQ(TreeOrError(kMain, false), TreeOrError(kMain, true)) << "shift " << shift;
  }
}

TEST(DxdTree, VectorRunsMatchTheByteByByteRuns) {
  // Blanks, tokens and quoted texts of every length around sixteen bytes and
  // its multiples, ended by each byte that ends a run (or by the file's or a
  // block's end), read with the runs found sixteen bytes at a time and byte
  // by byte, in one pass and by the steps.
  const std::string stops = std::string("\0\t\n\r \"(*/{}%)", 13);
  const std::string others = "aZ09.,-_!#$&'+:;<=>?@[]^`|~\x7F\x80\xC3\xFF";
  std::mt19937 random(13);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  auto run_of = [&](std::size_t length) {
    std::string run;
    for (std::size_t i = 0; i < length; ++i) run += others[pick(others.size())];
    return run;
  };
  struct Restore {
    ~Restore() {
      Qvpf::CDxdTree::SetVectorRuns(true);
      Qvpf::CDxdTree::SetOnePassStatements(true);
    }
  } restore;
  for (int round = 0; round < 30; ++round) {
    std::string text;
    const std::size_t statements = round % 10 == 9 ? 6000 : 50 + pick(300);
    for (std::size_t i = 0; i < statements; ++i) {
      text += std::string(pick(3) == 0 ? pick(40) : pick(4), pick(2) ? ' ' : '\t');
      text += "*K" + run_of(pick(3) == 0 ? pick(40) : pick(8)) + ":";
      text += std::string(1 + pick(20), ' ');
      if (pick(3) == 0) {
        text += '"' + run_of(pick(48)) + (pick(4) == 0 ? "%\"" : "") + run_of(pick(20)) + '"';
      } else {
        text += run_of(pick(3) == 0 ? pick(48) : pick(12));
      }
      if (pick(4) == 0) text += stops[pick(stops.size())] + run_of(pick(20));
      text += pick(2) ? "\r\n" : "\n";
    }
    WriteWindowsFile(kMain, text);
    std::string trees[2][2];
    for (int vector = 0; vector < 2; ++vector) {
      Qvpf::CDxdTree::SetVectorRuns(vector == 1);
      for (int one_pass = 0; one_pass < 2; ++one_pass) trees[vector][one_pass] = TreeOrError(kMain, one_pass == 1);
    }
    ASSERT_EQ(trees[1][1], trees[0][1]) << "round " << round;
    ASSERT_EQ(trees[1][0], trees[0][0]) << "round " << round;
    ASSERT_EQ(trees[0][1], trees[0][0]) << "round " << round;
  }
}

TEST(DxdTree, OnePassStatementsReadAsWorkedOut) {
  // Trees worked out by hand for the forms the one pass reads itself.
  const std::pair<const char*, const char*> cases[] = {
      {"  *K:  v  \r\n\r\n\n*L:\tw\n", "*K: v\n*L: w\n"},
      {"*K: v third fourth\n*L: \"a b\" \"c\" \"d\"\n", "*K: v\n*L: a b\n"},
      {"*K: a*b/c *% comment\n*L: x// comment\r\n", "*K: a*b/c\n*L: x\n"},
      {"*Feature: F{*Option: X}\n", "*Feature: F\n{\n  *Option: X\n}\n"},
      {"*Feature: F {\n*Option: \"two\nlines\"}\n", "*Feature: F\n{\n  *Option: two\nlines\n}\n"},
      {"*K:\"glued\"x\n", "*K: glued\n"},
      {"*% only a comment\n// another\n*K: v", "*K: v\n"},
  };
  for (const auto& [text, tree] : cases) {
    WriteWindowsFile(kMain, text);
    EXPECT_EQ(TreeOrError(kMain, true), tree) << text;
    EXPECT_EQ(TreeOrError(kMain, false), tree) << text;
  }
}

TEST(DxdTree, DeepNestingNeverRecurses) {
  // Blocks nested far deeper than any description: parsing, compiling,
  // importing and freeing all work without recursion.
  constexpr int kDepth = 20000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "*Group: g\n{\n";
  text += "*Leaf: x\n";
  for (int i = 0; i < kDepth; ++i) text += "}\n";
  WriteWindowsFile(kMain, text);
  Qvpf::CDxdTree tree(kMain);
  EXPECT_EQ(tree.GetDepth(), 0);
  auto image = Qvpf::BuildDescriptionImage(tree);
  EXPECT_EQ(image->NodeCount(), 2u * kDepth + 3);
  WriteWindowsFile(u"C:\\drv\\deep.dxdb", qvtest::ImageBytes(*image));
  auto loaded = Qvpf::LoadDescriptionImage(u"C:\\drv\\deep.dxdb");
  ASSERT_FALSE(loaded->IsEmpty());
  Qvpf::CDxdTree imported(u"C:\\drv\\deep.dxdb");
  int entries = 0;
  imported.Visit(imported.GetRoot(), 0, [&](const Qvpf::CParseNode& n, int) { entries += !n.GetKey().empty(); });
  EXPECT_EQ(entries, kDepth + 1);
}

}  // namespace
