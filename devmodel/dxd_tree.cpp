#include "devmodel/dxd_tree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/code_page_conversion.h"
#include "devmodel/description_image.h"
#include "platform/layer.h"

namespace Qvpf {
namespace {

constexpr DWORD kNoByte = 0xFFFFFFFFu;

// The parser takes one byte at a time; this reader serves them from a
// buffer so that a description costs one system read per 64 KB instead of
// several calls per byte.
class CBufferedDescriptionFile : public CQvFile {
 public:
  bool Open(const std::u16string& name, DWORD mode) override {
    pos_ = len_ = 0;
    return CQvFile::Open(name, mode);
  }
  void Close() override {
    pos_ = len_ = 0;
    CQvFile::Close();
  }
  DWORD ReadByte() override {
    if (pos_ == len_ && !Fill()) return kNoByte;
    return buffer_[pos_++];
  }
  DWORD IsEof() override { return (pos_ == len_ && !Fill()) ? 1 : 0; }

 private:
  bool Fill() {
    pos_ = 0;
    len_ = IsOpen() ? Read(buffer_, sizeof(buffer_)) : 0;
    return len_ != 0;
  }

  BYTE buffer_[64 * 1024];
  DWORD pos_ = 0;
  DWORD len_ = 0;
};

std::invalid_argument NotFound(const std::u16string& path) {
  return std::invalid_argument(WideToUtf8(path) + " is not found");
}

}  // namespace

// ---------------------------------------------------------------------------
// CParseNode
// ---------------------------------------------------------------------------

CParseNode::~CParseNode() {
  if (parent_ && parent_->first_child_ == this) parent_->first_child_ = nullptr;
  if (prev_) {
    // Not the first of its list: only this node leaves the list.
    if (head_ && head_->list_) {
      CParseNode::ListState& list = *head_->list_;
      if (list.tail == this) list.tail = prev_;
      --list.length;
      if (list.by_key) {
        auto drop = [this](std::vector<CParseNode*>& v) { v.erase(std::remove(v.begin(), v.end(), this), v.end()); };
        drop((*list.by_key)[key_]);
        drop((*list.by_entry)[key_ + '\0' + value_]);
      }
    }
    prev_->next_ = next_;
    if (next_) next_->prev_ = prev_;
    next_ = nullptr;
  }
  // Everything below (and, for a list's first node, after) this node is
  // collected first and then deleted flat, so that deep or long trees never
  // recurse.
  std::vector<CParseNode*> doomed;
  for (CParseNode* n = first_child_; n; n = n->next_) doomed.push_back(n);
  for (CParseNode* n = next_; n; n = n->next_) doomed.push_back(n);
  for (std::size_t i = 0; i < doomed.size(); ++i) {
    for (CParseNode* n = doomed[i]->first_child_; n; n = n->next_) doomed.push_back(n);
  }
  for (CParseNode* n : doomed) {
    n->parent_ = n->first_child_ = n->prev_ = n->next_ = n->head_ = nullptr;
    delete n;
  }
}

// ---------------------------------------------------------------------------
// CDxdTree: files
// ---------------------------------------------------------------------------

CDxdTree::CDxdTree(const std::u16string& path) : root_(std::make_unique<CParseNode>()) {
  BeginList(root_.get());
  current_ = root_.get();
  AddDescriptionFile(path);
}

CDxdTree::~CDxdTree() = default;

void CDxdTree::AddDescriptionFile(const std::u16string& path) {
  current_ = root_.get();
  block_depth_ = 0;
  macros_.clear();
  if (IsBinaryFile(path)) {
    auto image = LoadDescriptionImage(path);
    if (!image->IsEmpty()) ImportImage(*image, 0);
    return;
  }
  Parse(path);
}

bool CDxdTree::IsBinaryFile(const std::u16string& path) {
  if (GetFileSizeByName(path) < kDescriptionHeaderSize + 1) return false;
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead)) throw NotFound(path);
  BYTE head[kDescriptionHeaderSize];
  DWORD n = file.Read(head, sizeof(head));
  return n >= 2 && head[0] == 0 && head[1] == 0;
}

void CDxdTree::OpenFile(const std::u16string& path) {
  held_back_ = -1;
  auto reader = std::make_unique<CBufferedDescriptionFile>();
  if (!reader->Open(path, CQvFile::kModeRead)) throw NotFound(path);
  reader_ = std::move(reader);
}

void CDxdTree::CloseFile() { reader_.reset(); }

std::u16string CDxdTree::GetFolder(const std::u16string& path) const {
  auto slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

void CDxdTree::Parse(const std::u16string& path) {
  // An include of a file that is being read, or a chain of includes deeper
  // than any description needs, would recurse without end.
  for (const auto& open : open_files_) {
    if (plat::EqualsNoCase(open, path)) {
      throw std::invalid_argument(WideToUtf8(path) + " includes itself");
    }
  }
  if (open_files_.size() >= kMaxIncludeDepth) {
    throw std::invalid_argument(WideToUtf8(path) + ": includes nested too deeply");
  }
  OpenFile(path);
  open_files_.push_back(path);
  struct PopOnExit {
    std::vector<std::u16string>& files;
    ~PopOnExit() { files.pop_back(); }
  } pop{open_files_};

  InterpretStatements(path);
  if (block_depth_ > 0) throw std::invalid_argument("lack of close brace");
  CloseFile();
}

void CDxdTree::InterpretStatements(const std::u16string& path) {
  while (ReadStatement()) {
    const std::string& word = tokens_[0];
    if (IsInclude(word)) {
      std::u16string included = GetFolder(path) + Utf8ToWide(tokens_[1]);
      // The including file's reader and its held-back character wait while
      // the included file is read on the same tree.
      auto saved_reader = std::move(reader_);
      int saved_held_back = held_back_;
      Parse(included);
      reader_ = std::move(saved_reader);
      held_back_ = saved_held_back;
    } else if (IsDefine(word)) {
      macros_.emplace(tokens_[1], tokens_[2]);  // a later definition is ignored
    } else if (IsKeyword(word)) {
      AddEntry(word, ExpandMacros(tokens_[1]));
    } else if (IsOpenBrace(word)) {
      Descend();
    } else if (IsCloseBrace(word)) {
      if (!Ascend()) throw std::invalid_argument("too many close braces");
    }
    // Anything else is not understood and ignored.
  }
}

// ---------------------------------------------------------------------------
// CDxdTree: characters and statements
// ---------------------------------------------------------------------------

int CDxdTree::ReadChar() {
  if (held_back_ >= 0) {
    int c = held_back_;
    held_back_ = -1;
    return c;
  }
  if (!reader_) return -1;
  DWORD b = reader_->ReadByte();
  return b == kNoByte ? -1 : static_cast<int>(b);
}

int CDxdTree::UnreadChar(int c) {
  if (held_back_ >= 0) return -1;
  held_back_ = c;
  return c;
}

bool CDxdTree::AtEnd() { return held_back_ < 0 && (!reader_ || reader_->IsEof() != 0); }

CDxdTree::CharClass CDxdTree::GetCharClass(int c) const {
  switch (c) {
    case '\t':
    case ' ':
      return CharClass::Blank;
    case '\r':
    case '\n':
      return CharClass::LineEnd;
    case '"':
      return CharClass::Quote;
    case '%':
      return CharClass::Percent;
    case '(':
      return CharClass::OpenParen;
    case ')':
      return CharClass::CloseParen;
    case '{':
      return CharClass::OpenBrace;
    case '}':
      return CharClass::CloseBrace;
    default:
      return CharClass::Other;
  }
}

void CDxdTree::AppendChar(int c) {
  if (c == 0 || token_index_ >= 3) return;
  tokens_[token_index_].push_back(static_cast<char>(c));
}

int CDxdTree::SkipComment(int c, LexState state) {
  if (state == LexState::InQuotes || (c != '*' && c != '/')) return c;
  int p = ReadChar();
  if ((c == '*' && p == '%') || (c == '/' && p == '/')) {
    // The rest of the line is a comment.  Its line end is given back, so
    // that it ends the statement whatever the file's line ends are.
    for (;;) {
      int d = ReadChar();
      if (d < 0 || GetCharClass(d) == CharClass::LineEnd) return d;
    }
  }
  if (p >= 0) UnreadChar(p);
  return c;
}

bool CDxdTree::ReadStatement() {
  for (auto& token : tokens_) token.clear();
  token_index_ = 0;
  paren_depth_ = 0;
  escape_ = false;
  if (AtEnd()) return false;

  LexState state = LexState::BetweenTokens;
  for (;;) {
    int c = SkipComment(ReadChar(), state);
    if (c < 0) break;  // the input ended inside a comment
    CharClass cls = GetCharClass(c);
    if (cls == CharClass::LineEnd && state != LexState::InQuotes) {
      state = LexState::BetweenTokens;
      break;
    }
    if (token_index_ < 3) {
      switch (state) {
        case LexState::BetweenTokens:
          state = LexBetweenTokens(c);
          break;
        case LexState::InToken:
          state = LexInToken(c);
          break;
        case LexState::InParentheses:
          state = LexInParentheses(c);
          break;
        case LexState::InQuotes:
          state = LexInQuotes(c);
          break;
        case LexState::Done:
          break;
      }
    } else if (state == LexState::InQuotes) {
      // A quoted text beyond the third token is dropped, but its closing
      // quote still ends it, or the rest of the file would be swallowed.
      if (cls == CharClass::Quote && !escape_) state = LexState::BetweenTokens;
      escape_ = (cls == CharClass::Percent) && !escape_;
    }
    if (state == LexState::Done || AtEnd()) break;
  }
  if (state != LexState::BetweenTokens) ++token_index_;
  return true;
}

CDxdTree::LexState CDxdTree::LexBetweenTokens(int c) {
  switch (GetCharClass(c)) {
    case CharClass::Quote:
      return LexState::InQuotes;
    case CharClass::OpenParen:
      AppendChar(c);
      paren_depth_ = 1;
      return LexState::InParentheses;
    case CharClass::OpenBrace:
    case CharClass::CloseBrace:
      // A brace is a statement of its own: what follows it on the line is
      // read as the next statement.
      if (token_index_ == 0)
        AppendChar(c);
      else
        UnreadChar(c);
      return LexState::Done;
    case CharClass::CloseParen:
    case CharClass::Other:
    case CharClass::Percent:
      AppendChar(c);
      return LexState::InToken;
    case CharClass::Blank:
    case CharClass::LineEnd:
      break;
  }
  return LexState::BetweenTokens;
}

CDxdTree::LexState CDxdTree::LexInToken(int c) {
  switch (GetCharClass(c)) {
    case CharClass::Quote:
      ++token_index_;
      paren_depth_ = 0;
      return LexState::InQuotes;
    case CharClass::OpenParen:
      AppendChar(c);
      paren_depth_ = 1;
      return LexState::InParentheses;
    case CharClass::OpenBrace:
    case CharClass::CloseBrace:
      if (token_index_ == 0 && tokens_[0].empty())
        AppendChar(c);
      else
        UnreadChar(c);
      return LexState::Done;
    case CharClass::Blank:
      ++token_index_;
      paren_depth_ = 0;
      return LexState::BetweenTokens;
    case CharClass::CloseParen:
    case CharClass::Other:
    case CharClass::Percent:
      AppendChar(c);
      break;
    case CharClass::LineEnd:
      break;  // line ends never reach a step outside quotes
  }
  return LexState::InToken;
}

CDxdTree::LexState CDxdTree::LexInParentheses(int c) {
  switch (GetCharClass(c)) {
    case CharClass::Blank:
      break;  // blanks inside parentheses are dropped
    case CharClass::OpenParen:
      AppendChar(c);
      ++paren_depth_;
      break;
    case CharClass::CloseParen:
      AppendChar(c);
      if (--paren_depth_ == 0) {
        ++token_index_;
        return LexState::BetweenTokens;
      }
      break;
    default:
      AppendChar(c);
      break;
  }
  return LexState::InParentheses;
}

CDxdTree::LexState CDxdTree::LexInQuotes(int c) {
  switch (GetCharClass(c)) {
    case CharClass::Quote:
      if (!escape_) {
        ++token_index_;
        return LexState::BetweenTokens;
      }
      AppendChar(c);
      escape_ = false;
      break;
    case CharClass::Percent:
      if (escape_) AppendChar(c);
      escape_ = !escape_;
      break;
    default:
      AppendChar(c);
      escape_ = false;
      break;
  }
  return LexState::InQuotes;
}

// ---------------------------------------------------------------------------
// CDxdTree: macros
// ---------------------------------------------------------------------------

std::vector<std::string> CDxdTree::SplitAtDots(const std::string& text) const {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    std::size_t dot = text.find('.', begin);
    if (dot == std::string::npos) {
      parts.push_back(text.substr(begin));
      return parts;
    }
    parts.push_back(text.substr(begin, dot - begin));
    begin = dot + 1;
  }
}

bool CDxdTree::IsWholeComponent(const std::string& text, std::size_t begin, std::size_t end) const {
  if (begin > end || end > text.size()) return false;
  return (begin == 0 || text[begin - 1] == '.') && (end == text.size() || text[end] == '.');
}

std::string CDxdTree::ExpandMacros(const std::string& value) const {
  if (macros_.empty()) return value;
  std::string out;
  out.reserve(value.size());
  bool first = true;
  for (const auto& part : SplitAtDots(value)) {
    if (!first) out.push_back('.');
    first = false;
    auto it = macros_.find(part);
    out += (it == macros_.end()) ? part : it->second;
  }
  return out;
}

// ---------------------------------------------------------------------------
// CDxdTree: building the tree
// ---------------------------------------------------------------------------

bool CDxdTree::IsMergedKeyword(const std::string& key) const {
  static const char* const kMerged[] = {
      "*Feature:", "*Option:", "*MinMaxSb:", "*MinMaxDb:", "*MinMaxUnicode:", "*InhibitCharsSb:", "*InhibitCharsDb:"};
  for (const char* k : kMerged) {
    if (key == k) return true;
  }
  return false;
}

bool CDxdTree::IsBlockKeyword(const std::string& key) const {
  static const char* const kBlocks[] = {
      "*Tab:", "*Dialog:", "*PropSheet:", "*PropPage:", "*Menu:", "*Constraint:", "*MenuSeparator:"};
  for (const char* k : kBlocks) {
    if (key == k) return true;
  }
  return false;
}

void CDxdTree::AddEntry(const std::string& key, const std::string& value) {
  if (IsMergedKeyword(key)) {
    // The same feature or option again: later entries add to its block.
    if (FindSibling(key, value)) return;
  } else if (FindSiblingByKey(key)) {
    CParseNode* found = current_;
    if (!found->first_child_ && !IsBlockKeyword(key)) {
      SetValue(value);  // a later statement overrides an earlier one
      return;
    }
    if (FindSibling(key, value)) {
      delete current_->first_child_;  // a block that follows replaces the earlier one
      return;
    }
  }
  AppendSibling();
  SetEntry(key, value);
}

void CDxdTree::BeginList(CParseNode* first) {
  first->head_ = first;
  first->order_ = 0;
  first->list_ = std::make_unique<CParseNode::ListState>();
  first->list_->tail = first;
}

namespace {
std::string EntryKey(const std::string& key, const std::string& value) { return key + '\0' + value; }
}  // namespace

void CDxdTree::IndexAdd(CParseNode::ListState& list, CParseNode* node) {
  auto add = [node](std::vector<CParseNode*>& v) {
    // Nodes are appended at the end of the list, so this is almost always a push.
    auto at = std::upper_bound(v.begin(), v.end(), node->order_,
                               [](std::uint64_t order, const CParseNode* n) { return order < n->order_; });
    v.insert(at, node);
  };
  add((*list.by_key)[node->key_]);
  add((*list.by_entry)[EntryKey(node->key_, node->value_)]);
}

void CDxdTree::IndexRemove(CParseNode::ListState& list, CParseNode* node) {
  auto remove = [node](std::unordered_map<std::string, std::vector<CParseNode*>>& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), node), v.end());
    if (v.empty()) map.erase(it);
  };
  remove(*list.by_key, node->key_);
  remove(*list.by_entry, EntryKey(node->key_, node->value_));
}

CParseNode::ListState* CDxdTree::IndexedList() {
  CParseNode::ListState& list = *current_->head_->list_;
  if (!list.by_key) {
    if (list.length <= sibling_index_threshold_) return nullptr;
    list.by_key = std::make_unique<std::unordered_map<std::string, std::vector<CParseNode*>>>();
    list.by_entry = std::make_unique<std::unordered_map<std::string, std::vector<CParseNode*>>>();
    for (CParseNode* n = current_->head_; n; n = n->next_) IndexAdd(list, n);
  }
  return &list;
}

bool CDxdTree::PickMatch(const std::vector<CParseNode*>* matches) {
  if (!matches || matches->empty()) return false;
  // The walk goes backwards from the current node first (it included), then
  // forwards: the last match at or before it, else the first after it.
  auto after = std::upper_bound(matches->begin(), matches->end(), current_->order_,
                                [](std::uint64_t order, const CParseNode* n) { return order < n->order_; });
  current_ = after != matches->begin() ? *(after - 1) : matches->front();
  return true;
}

bool CDxdTree::FindSibling(const std::string& key, const std::string& value) {
  if (CParseNode::ListState* list = IndexedList()) {
    auto it = list->by_entry->find(EntryKey(key, value));
    return PickMatch(it == list->by_entry->end() ? nullptr : &it->second);
  }
  for (CParseNode* n = current_; n; n = n->prev_) {
    if (n->key_ == key && n->value_ == value) return current_ = n, true;
  }
  for (CParseNode* n = current_->next_; n; n = n->next_) {
    if (n->key_ == key && n->value_ == value) return current_ = n, true;
  }
  return false;
}

bool CDxdTree::FindSiblingByKey(const std::string& key) {
  if (CParseNode::ListState* list = IndexedList()) {
    auto it = list->by_key->find(key);
    return PickMatch(it == list->by_key->end() ? nullptr : &it->second);
  }
  for (CParseNode* n = current_; n; n = n->prev_) {
    if (n->key_ == key) return current_ = n, true;
  }
  for (CParseNode* n = current_->next_; n; n = n->next_) {
    if (n->key_ == key) return current_ = n, true;
  }
  return false;
}

void CDxdTree::AppendSibling() {
  CParseNode* head = current_->head_;
  CParseNode::ListState& list = *head->list_;
  CParseNode* last = list.tail;
  auto* node = new CParseNode;
  node->prev_ = last;
  node->head_ = head;
  node->order_ = last->order_ + 1;
  last->next_ = node;
  list.tail = node;
  ++list.length;
  if (list.by_key) IndexAdd(list, node);
  current_ = node;
}

void CDxdTree::SetEntry(const std::string& key, const std::string& value) {
  CParseNode::ListState& list = *current_->head_->list_;
  if (list.by_key) IndexRemove(list, current_);
  current_->key_ = key;
  current_->value_ = value;
  if (list.by_key) IndexAdd(list, current_);
}

void CDxdTree::SetValue(const std::string& value) { SetEntry(current_->key_, value); }

void CDxdTree::Descend() {
  if (CParseNode* child = current_->first_child_) {
    current_ = child->list_->tail;
  } else {
    auto* placeholder = new CParseNode;
    placeholder->parent_ = current_;
    BeginList(placeholder);
    current_->first_child_ = placeholder;
    current_ = placeholder;
  }
  ++block_depth_;
}

bool CDxdTree::Ascend() {
  if (block_depth_ < 1) return false;
  current_ = current_->head_->parent_;
  --block_depth_;
  return true;
}

void CDxdTree::ImportImage(const DescriptionImage& image, DWORD start) {
  if (start == 0) {
    const DescriptionNode* top = image.Node(1);
    if (!top || top->key == 0) return;
    start = 1;
  }
  // The runs are walked with a stack of positions instead of recursion: an
  // image given as a description file may nest as deep as it has nodes.
  std::vector<DWORD> positions{start};
  while (!positions.empty()) {
    const DescriptionNode* node = image.Node(positions.back());
    if (!node || node->key == 0) {  // the run's terminator
      positions.pop_back();
      if (positions.empty()) break;
      Ascend();
      ++positions.back();
      continue;
    }
    const char* key = image.String(node->key);
    const char* value = image.String(node->value);
    AddEntry(key ? key : "", value ? value : "");
    if (node->first_child != 0) {
      Descend();
      positions.push_back(node->first_child);
    } else {
      ++positions.back();
    }
  }
}

void CDxdTree::Visit(const CParseNode* node, int depth,
                     const std::function<void(const CParseNode& node, int depth)>& visitor) const {
  std::vector<std::pair<const CParseNode*, int>> stack;
  if (node) stack.emplace_back(node, depth);
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    if (visitor) visitor(*n, d);
    if (n->GetNextSibling()) stack.emplace_back(n->GetNextSibling(), d);
    if (n->GetFirstChild()) stack.emplace_back(n->GetFirstChild(), d + 1);
  }
}

}  // namespace Qvpf
