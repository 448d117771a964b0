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

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/qv_file.h"
#include "platform/wintypes.h"

namespace Qvpf {

class DescriptionImage;

// One entry of the tree.  Every sibling list begins with a placeholder node
// (empty key and value) whose parent pointer names the list's owner; the
// root is the placeholder of the top-level list.
class CParseNode {
 public:
  CParseNode() = default;
  CParseNode(const CParseNode&) = delete;
  CParseNode& operator=(const CParseNode&) = delete;
  // Deletes the node's child list and, for the first node of a list, every
  // sibling after it; a placeholder clears its owner's first-child pointer.
  virtual ~CParseNode();

  virtual CParseNode* GetFirstChild() const { return first_child_; }
  virtual CParseNode* GetNextSibling() const { return next_; }
  virtual const std::string& GetKey() const { return key_; }
  virtual const std::string& GetValue() const { return value_; }

 private:
  friend class CDxdTree;
  // What the first node of a list keeps about its list, so that appending,
  // leaving a block and the sibling searches do not walk long lists.
  struct ListState {
    CParseNode* tail = nullptr;
    std::size_t length = 1;
    // The list's nodes by key and by key and value, each in list order;
    // made once the list is long.
    std::unique_ptr<std::unordered_map<std::string, std::vector<CParseNode*>>> by_key;
    std::unique_ptr<std::unordered_map<std::string, std::vector<CParseNode*>>> by_entry;
  };

  CParseNode* parent_ = nullptr;  // set on the placeholder of a child list only
  CParseNode* first_child_ = nullptr;
  CParseNode* prev_ = nullptr;
  CParseNode* next_ = nullptr;
  std::string value_;
  std::string key_;
  CParseNode* head_ = nullptr;       // the first node of this node's list
  std::uint64_t order_ = 0;          // place in the list, rising
  std::unique_ptr<ListState> list_;  // on the first node of a list only
};

class CDxdTree {
 public:
  // Deepest include chain (the top-level file counts as one).
  static constexpr std::size_t kMaxIncludeDepth = 16;
  // Sibling lists longer than this are searched through an index instead of
  // a walk (the results are the same).  Tests set it to compare both ways.
  static void SetSiblingIndexThreshold(std::size_t length) { sibling_index_threshold_ = length; }

  // Reads the first description file (text or binary).
  explicit CDxdTree(const std::u16string& path);
  CDxdTree(const CDxdTree&) = delete;
  CDxdTree& operator=(const CDxdTree&) = delete;
  virtual ~CDxdTree();

  // Merges one more file into the tree.  Macros belong to one top-level file
  // and the files it includes.
  void AddDescriptionFile(const std::u16string& path);

  virtual const CParseNode* GetRoot() const { return root_.get(); }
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

 protected:
  enum class LexState { BetweenTokens, InToken, InParentheses, InQuotes, Done };
  enum class CharClass { Blank, LineEnd, Quote, Percent, OpenParen, CloseParen, OpenBrace, CloseBrace, Other };

  virtual bool Ascend();
  virtual void Descend();
  virtual void AppendSibling();
  virtual void SetEntry(const std::string& key, const std::string& value);
  virtual void SetValue(const std::string& value);
  virtual bool FindSibling(const std::string& key, const std::string& value);
  virtual bool FindSiblingByKey(const std::string& key);
  virtual bool IsMergedKeyword(const std::string& key) const;
  virtual bool IsBlockKeyword(const std::string& key) const;
  virtual bool IsOpenBrace(const std::string& token) const { return token == "{"; }
  virtual bool IsCloseBrace(const std::string& token) const { return token == "}"; }
  virtual bool IsKeyword(const std::string& token) const { return !token.empty() && token.back() == ':'; }
  virtual bool ReadStatement();
  virtual int SkipComment(int c, LexState state);
  virtual bool IsInclude(const std::string& token) const { return token == "*INCLUDE:" || token == "#INCLUDE"; }
  virtual bool IsDefine(const std::string& token) const { return token == "#DEFINE"; }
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
  void InterpretStatements(const std::u16string& path);
  // Starts a list at `first` (the root or a block's placeholder).
  static void BeginList(CParseNode* first);
  // The index of the current list, made when the list is long; null for a short one.
  CParseNode::ListState* IndexedList();
  // Where a search from the current node lands among matches in list order.
  bool PickMatch(const std::vector<CParseNode*>* matches);
  static void IndexAdd(CParseNode::ListState& list, CParseNode* node);
  static void IndexRemove(CParseNode::ListState& list, CParseNode* node);

  static inline std::size_t sibling_index_threshold_ = 32;

  std::string tokens_[3];
  int token_index_ = 0;
  int paren_depth_ = 0;
  int held_back_ = -1;
  std::unique_ptr<CQvFile> reader_;
  std::map<std::string, std::string> macros_;
  std::unique_ptr<CParseNode> root_;
  int block_depth_ = 0;
  CParseNode* current_ = nullptr;
  bool escape_ = false;
  // The files being read, outermost first (for the include checks).
  std::vector<std::u16string> open_files_;
};

}  // namespace Qvpf
