// The text description parser: reads description files (keyword statements
// and nested blocks) into a tree of CParseNode entries, which the image
// builder then compiles (description_image.h).
//
// Grammar, one statement a line:
//   *Key: value [third token]       an entry; a "{" on the same or the next
//   {  ...  }                       line opens its block
//   #DEFINE NAME text               a macro: whole dot-separated components
//                                   NAME of later values become text
//   #INCLUDE name / *INCLUDE: name  reads a file from the including file's folder
//   *% comment, // comment          to the end of the line
// A value may be quoted ("a b", with %" and %% as escapes, over several
// lines); a parenthesised group keeps its parentheses and loses its blanks.
//
// Texts are bytes, kept as read and compared exactly.  Errors throw
// std::invalid_argument with the message naming the failure.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/qv_file.h"
#include "platform/wintypes.h"

namespace Qvpf {

class DescriptionImage;
class CDxdTree;
std::unique_ptr<DescriptionImage> BuildDescriptionImage(const CDxdTree& tree);

// One entry of the tree.  Every sibling list begins with a placeholder node
// (empty key and value) whose parent pointer names the list's owner; the
// root is the placeholder of the top-level list.  The nodes of a tree live
// in the tree's own storage and go with the tree in one step; a block that
// a later one replaces is unlinked from the tree.
class CParseNode {
 public:
  CParseNode() = default;
  CParseNode(const CParseNode&) = delete;
  CParseNode& operator=(const CParseNode&) = delete;
  virtual ~CParseNode();

  virtual CParseNode* GetFirstChild() const { return first_child_; }
  virtual CParseNode* GetNextSibling() const { return next_; }
  virtual const std::string& GetKey() const { return key_->text; }
  virtual const std::string& GetValue() const { return value_->text; }

 private:
  friend class CDxdTree;
  friend std::unique_ptr<DescriptionImage> BuildDescriptionImage(const CDxdTree& tree);

  // A key or value text, kept once per tree however many nodes hold it.
  struct Text {
    std::string text;
    std::uint32_t id = 0;  // rising from 0 in the order the texts were first met
    bool merged = false;   // one of the merged keywords
    bool block = false;    // one of the block keywords
  };
  // What a list keeps about itself, so that appending, leaving a block and
  // the sibling searches do not walk long lists.
  struct ListState;

  // What a node holds until it is given an entry.
  static const Text kEmptyText;

  // The node's list knows its first node and, for a child list, the owner.
  CParseNode* first_child_ = nullptr;
  CParseNode* prev_ = nullptr;
  CParseNode* next_ = nullptr;
  const Text* value_ = &kEmptyText;
  const Text* key_ = &kEmptyText;
  ListState* list_ = nullptr;  // the list the node belongs to
  std::uint32_t order_ = 0;    // place in the list, rising
};

class CDxdTree {
 public:
  // Deepest include chain (the top-level file counts as one).
  static constexpr std::size_t kMaxIncludeDepth = 16;
  // Sibling lists longer than this are searched through an index instead of
  // a walk (the results are the same).  Tests set it to compare both ways.
  static void SetSiblingIndexThreshold(std::size_t length) { sibling_index_threshold_ = length; }
  // Statements of the common forms are read in one pass over the file's
  // buffer instead of byte by byte (the results are the same).  Tests turn
  // that off to compare both ways.
  static void SetOnePassStatements(bool allowed) { one_pass_statements_ = allowed; }
  // The runs of bytes that only extend a token (or are skipped) are found
  // sixteen bytes at a time where the processor can (the results are the
  // same).  Tests turn that off to compare both ways.
  static void SetVectorRuns(bool allowed) { vector_runs_ = allowed; }

  // Reads the first description file (text or binary).
  explicit CDxdTree(const std::u16string& path);
  CDxdTree(const CDxdTree&) = delete;
  CDxdTree& operator=(const CDxdTree&) = delete;
  virtual ~CDxdTree();

  // Merges one more file into the tree.  Macros belong to one top-level file
  // and the files it includes.
  void AddDescriptionFile(const std::u16string& path);

  virtual const CParseNode* GetRoot() const { return root_; }
  // Walks a subtree depth first (the node, then its children one level
  // deeper, then its following siblings), placeholders included.
  virtual void Visit(const CParseNode* node, int depth,
                     const std::function<void(const CParseNode& node, int depth)>& visitor) const;
  virtual void Parse(const std::u16string& path);
  // Merges the run of `image` that begins at node `start` (0: the top level)
  // under the current node.
  virtual void ImportImage(const DescriptionImage& image, DWORD start);
  // Places an entry in the current list by the merge rules.
  virtual void AddEntry(const std::string& key, const std::string& value);
  virtual bool IsBinaryFile(const std::u16string& path);
  virtual int GetDepth() const { return block_depth_; }
  // How many statements the files read so far held (keywords, braces,
  // includes, macros; a binary image counts as one when it reads): a file
  // that leaves it as it was held no description (empty, or damaged).
  std::size_t StatementsRead() const { return statements_; }
  // The error of a file that held no description (an included one, or one
  // of the loader's set).
  static std::invalid_argument NoDescription(const std::u16string& path);

 protected:
  enum class LexState { BetweenTokens, InToken, InParentheses, InQuotes, Done };
  enum class CharClass { Blank, LineEnd, Quote, Percent, OpenParen, CloseParen, OpenBrace, CloseBrace, Other };

  // The steps of the parser one by one.  The parser itself runs the same
  // steps on its buffer of the file (ReadStatement, AddEntry), taking runs of
  // bytes that only extend a token in one go.
  virtual bool Ascend();
  virtual void Descend();
  virtual void AppendSibling();
  virtual void SetEntry(const std::string& key, const std::string& value);
  virtual void SetValue(const std::string& value);
  virtual bool FindSibling(const std::string& key, const std::string& value);
  virtual bool FindSiblingByKey(const std::string& key);
  virtual bool IsMergedKeyword(const std::string& key) const;
  virtual bool IsBlockKeyword(const std::string& key) const;
  virtual bool IsOpenBrace(const std::string& token) const { return token == std::string_view("{"); }
  virtual bool IsCloseBrace(const std::string& token) const { return token == std::string_view("}"); }
  virtual bool IsKeyword(const std::string& token) const { return !token.empty() && token.back() == ':'; }
  virtual bool ReadStatement();
  virtual int SkipComment(int c, LexState state);
  virtual bool IsInclude(const std::string& token) const {
    return token == std::string_view("*INCLUDE:") || token == std::string_view("#INCLUDE");
  }
  virtual bool IsDefine(const std::string& token) const { return token == std::string_view("#DEFINE"); }
  virtual std::string ExpandMacros(const std::string& value) const;
  // The span [begin, end) of `text` is bounded by "." or the text's ends.
  virtual bool IsWholeComponent(const std::string& text, std::size_t begin, std::size_t end) const;
  virtual std::vector<std::string> SplitAtDots(const std::string& text) const;
  virtual void OpenFile(const std::u16string& path);
  virtual void CloseFile();
  virtual int ReadChar();
  virtual int UnreadChar(int c);
  virtual bool AtEnd();
  virtual std::u16string GetFolder(const std::u16string& path) const;
  virtual LexState LexInToken(int c);
  virtual LexState LexBetweenTokens(int c);
  virtual LexState LexInQuotes(int c);
  virtual LexState LexInParentheses(int c);
  virtual CharClass GetCharClass(int c) const;
  virtual void AppendChar(int c);

 private:
  friend std::unique_ptr<DescriptionImage> BuildDescriptionImage(const CDxdTree& tree);
  using Text = CParseNode::Text;
  using ListState = CParseNode::ListState;
  // The file being read, served from a buffer of 64 KB.
  class CDescriptionReader;
  // The tree's nodes, lists and texts.
  struct Storage;

  // Parses the file OpenFile opened.
  void ParseOpenFile(const std::u16string& path);
  void InterpretStatements(const std::u16string& path);
  // ExpandMacros without copies: `value` itself when no component of it
  // names a macro, else the expansion, written into `expanded`.
  std::string_view Expand(std::string_view value, std::string& expanded) const;
  // What the macros' names begin with and how long they are, so that most
  // components are passed over without a look-up.  A component that may
  // name a macro is looked up.
  void NoteMacroName(std::string_view name);
  bool MayNameMacro(std::string_view part) const;
  // The text held once for `text`, made on first sight; null for `Find`
  // when there is none.
  const Text* Intern(std::string_view text);
  const Text* Find(std::string_view text) const;
  std::size_t TextCount() const;
  // How many nodes the tree has made (those of replaced blocks included).
  std::size_t NodeCount() const;
  // The merge rules and list operations on held texts.
  void Add(const Text* key, const Text* value);
  bool FindEntry(const Text* key, const Text* value);
  bool FindKey(const Text* key);
  void Append();
  // Appends a node holding the entry (as Append, then Set).
  void Append(const Text* key, const Text* value);
  void Set(const Text* key, const Text* value);
  // Unlinks the current node's block: the node is left without children.
  void DropChildren();
  // Starts a list at `first` (the root or a block's placeholder).
  void BeginList(CParseNode* first);
  // The index of the current list, made when the list is long; null for a short one.
  CParseNode::ListState* IndexedList();
  // Where a search from the current node lands among matches in list order.
  bool PickMatch(const std::vector<CParseNode*>* matches);
  static void IndexAdd(CParseNode::ListState& list, CParseNode* node);
  static void IndexRemove(CParseNode::ListState& list, CParseNode* node);
  // The lexer's steps without dispatch.
  static const std::array<CharClass, 256> kCharClasses;
  static CharClass ClassOf(int c) { return kCharClasses[c & 0xFF]; }
  void Append(int c);
  int NextChar();
  bool NoMoreInput();
  int FilterComment(int c, LexState state);
  LexState Step(LexState state, int c);
  void TakeRun(LexState state);
  bool ReadStatementInOnePass();

  static inline std::size_t sibling_index_threshold_ = 32;
  static inline bool one_pass_statements_ = true;
  static inline bool vector_runs_ = true;

  std::string tokens_[3];
  int token_index_ = 0;
  int paren_depth_ = 0;
  int held_back_ = -1;
  std::unique_ptr<CDescriptionReader> reader_;
  std::map<std::string, std::string, std::less<>> macros_;  // found by string_view
  std::array<bool, 256> macro_name_starts_{};               // by first byte; the empty name at 0
  std::size_t longest_macro_name_ = 0;
  std::string expanded_;  // the value of the statement being added, when a macro changed it
  std::unique_ptr<Storage> storage_;
  CParseNode* root_ = nullptr;
  int block_depth_ = 0;
  std::size_t statements_ = 0;  // StatementsRead
  CParseNode* current_ = nullptr;
  bool escape_ = false;
  // The files being read, outermost first (for the include checks).
  std::vector<std::u16string> open_files_;
};

}  // namespace Qvpf
