#include "devmodel/dxd_tree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "common/code_page_conversion.h"
#include "devmodel/description_image.h"
#include "platform/layer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qvpf {
namespace {

constexpr DWORD kNoByte = 0xFFFFFFFFu;

constexpr std::string_view kMergedKeywords[] = {
    "*Feature:", "*Option:", "*MinMaxSb:", "*MinMaxDb:", "*MinMaxUnicode:", "*InhibitCharsSb:", "*InhibitCharsDb:"};
constexpr std::string_view kBlockKeywords[] = {
    "*Tab:", "*Dialog:", "*PropSheet:", "*PropPage:", "*Menu:", "*Constraint:", "*MenuSeparator:"};

// Every keyword begins with "*" and ends with ":"; most texts are values.
constexpr bool KeywordShaped(std::string_view key) {
  return key.size() >= 2 && key.front() == '*' && key.back() == ':';
}
template <std::size_t N>
constexpr bool AllKeywordShaped(const std::string_view (&keywords)[N]) {
  for (std::string_view k : keywords) {
    if (!KeywordShaped(k)) return false;
  }
  return true;
}
static_assert(AllKeywordShaped(kMergedKeywords) && AllKeywordShaped(kBlockKeywords));

template <std::size_t N>
bool IsOneOf(std::string_view key, const std::string_view (&keywords)[N]) {
  if (!KeywordShaped(key)) return false;
  for (std::string_view k : keywords) {
    if (key == k) return true;
  }
  return false;
}

// The bytes that a lexer state only appends (or, between tokens, skips),
// whatever the escape flag: taken as a run without the per-byte steps.  "*"
// and "/" may open a comment outside quotes and a NUL is never appended, so
// they take the steps.
struct RunTables {
  bool token[256] = {};    // in an unquoted token
  bool quoted[256] = {};   // in a quoted token
  bool grouped[256] = {};  // in a parenthesised group
  bool blank[256] = {};    // between tokens
};

constexpr RunTables MakeRunTables() {
  RunTables t;
  for (int c = 0; c < 256; ++c) {
    const bool blank = c == '\t' || c == ' ';
    const bool line_end = c == '\r' || c == '\n';
    const bool step = c == 0 || c == '*' || c == '/';
    t.token[c] = !blank && !line_end && !step && c != '"' && c != '(' && c != '{' && c != '}';
    t.quoted[c] = c != 0 && c != '"' && c != '%';
    t.grouped[c] = !blank && !line_end && !step && c != '(' && c != ')';
    t.blank[c] = blank;
  }
  return t;
}
constexpr RunTables kRuns = MakeRunTables();

template <std::size_t N>
const unsigned char* RunEnd(const bool (&table)[N], const unsigned char* p, const unsigned char* end) {
  while (p != end && table[*p]) ++p;
  return p;
}

// The bytes that end the runs of an unquoted and of a quoted token.
constexpr int kTokenStops[] = {0, '\t', '\n', '\r', ' ', '"', '(', '*', '/', '{', '}'};
constexpr int kQuotedStops[] = {0, '"', '%'};

// Whether `table` takes every byte but `stops`.
template <std::size_t K>
constexpr bool TakesAllBut(const bool (&table)[256], const int (&stops)[K]) {
  for (int c = 0; c < 256; ++c) {
    bool stop = false;
    for (int s : stops) stop = stop || c == s;
    if (table[c] == stop) return false;
  }
  return true;
}
static_assert(TakesAllBut(kRuns.token, kTokenStops) && TakesAllBut(kRuns.quoted, kQuotedStops));

// The runs of the lexer's common states found sixteen bytes a step (SSE2,
// which every x86-64 processor has), as RunEnd finds them: the bytes that
// end a run are compared as a set.  Only bytes before `end` are looked at;
// the last few go byte by byte.
#if defined(__SSE2__)
#define QV_DXD_VECTOR_RUNS 1

template <std::size_t K>
inline unsigned StopMask(__m128i bytes, const int (&stops)[K]) {
  __m128i stop = _mm_setzero_si128();
  for (int s : stops) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(s))));
  return static_cast<unsigned>(_mm_movemask_epi8(stop));
}

template <std::size_t N, std::size_t K>
const unsigned char* VectorRunEnd(const bool (&table)[N], const int (&stops)[K], const unsigned char* p,
                                  const unsigned char* end) {
  for (; end - p >= 16; p += 16) {
    const unsigned mask = StopMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), stops);
    if (mask != 0) return p + __builtin_ctz(mask);
  }
  return RunEnd(table, p, end);
}

const unsigned char* VectorBlankRunEnd(const bool (&table)[256], const unsigned char* p, const unsigned char* end) {
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
    const unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
    if (mask != 0) return p + __builtin_ctz(mask);
  }
  return RunEnd(table, p, end);
}
#endif

const unsigned char* TokenRunEnd(const unsigned char* p, const unsigned char* end, bool vector) {
#ifdef QV_DXD_VECTOR_RUNS
  if (vector) return VectorRunEnd(kRuns.token, kTokenStops, p, end);
#endif
  return RunEnd(kRuns.token, p, end);
}

const unsigned char* QuotedRunEnd(const unsigned char* p, const unsigned char* end, bool vector) {
#ifdef QV_DXD_VECTOR_RUNS
  if (vector) return VectorRunEnd(kRuns.quoted, kQuotedStops, p, end);
#endif
  return RunEnd(kRuns.quoted, p, end);
}

const unsigned char* BlankRunEnd(const unsigned char* p, const unsigned char* end, bool vector) {
#ifdef QV_DXD_VECTOR_RUNS
  if (vector) return VectorBlankRunEnd(kRuns.blank, p, end);
#endif
  return RunEnd(kRuns.blank, p, end);
}

// The hash of the text table: eight bytes a step.
std::uint64_t HashText(std::string_view text) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  if (n) {
    // The last bytes without a copy of variable length: the last eight
    // bytes of a longer text (again some of the ones above), else two
    // overlapping halves or, below four, the first, middle and last byte.
    // The size is already in the hash, so texts that give the same word
    // differ there.
    std::uint64_t word;
    if (text.size() >= 8) {
      std::memcpy(&word, text.data() + text.size() - 8, 8);
    } else if (n >= 4) {
      std::uint32_t first, last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      word = (std::uint64_t{last} << 32) | first;
    } else {
      const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
      word = (byte(0) << 16) | (byte(n / 2) << 8) | byte(n - 1);
    }
    h = (h ^ word) * 0xC4CEB9FE1A85EC53ull;
  }
  // Every bit reaches the low ones, which pick the slot.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 33);
}

std::invalid_argument NotFound(const std::u16string& path) {
  return std::invalid_argument(WideToUtf8(path) + " is not found");
}

// Objects made in chunks and freed with their pool, each made when it is
// asked for.  With `kDestroy` false the pool frees the storage without
// calling the objects' destructors, which must then do nothing: dropping a
// tree does not read every node once more.
template <class T, std::size_t kChunk, bool kDestroy = true>
class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    if constexpr (kDestroy) {
      for (std::size_t c = 0; c < chunks_.size(); ++c) {
        const std::size_t count = c + 1 == chunks_.size() ? used_ : kChunk;
        for (std::size_t i = 0; i < count; ++i) std::destroy_at(std::launder(reinterpret_cast<T*>(&chunks_[c][i])));
      }
    }
  }
  T* New() {
    if (chunks_.empty() || used_ == kChunk) {
      chunks_.push_back(std::make_unique_for_overwrite<Slot[]>(kChunk));
      used_ = 0;
    }
    ++made_;
    return ::new (static_cast<void*>(&chunks_.back()[used_++])) T;
  }
  std::size_t Made() const { return made_; }

 private:
  struct alignas(T) Slot {
    std::byte bytes[sizeof(T)];
  };
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::size_t used_ = 0;
  std::size_t made_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// The tree's storage
// ---------------------------------------------------------------------------

struct CParseNode::ListState {
  CParseNode* owner = nullptr;  // the node whose block the list is; null at the top and once unlinked
  CParseNode* head = nullptr;
  CParseNode* tail = nullptr;
  std::size_t length = 1;
  // The list's nodes by key and by key and value (text numbers), each in
  // list order; made once the list is long.
  struct Index {
    std::unordered_map<std::uint32_t, std::vector<CParseNode*>> by_key;
    std::unordered_map<std::uint64_t, std::vector<CParseNode*>> by_entry;
  };
  std::unique_ptr<Index> index;
};

struct CDxdTree::Storage {
  Storage() : empty(Intern("")) {}

  const Text* Find(std::string_view text, std::uint64_t hash) const {
    if (slots.empty()) return nullptr;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots[i];
      if (!slot.text) return nullptr;
      if (slot.hash == hash && slot.text->text == text) return slot.text;
    }
  }

  const Text* Intern(std::string_view text) {
    const std::uint64_t hash = HashText(text);
    if (const Text* found = Find(text, hash)) return found;
    if (2 * (count + 1) > slots.size()) Grow();
    Text* t = texts.New();
    t->text.assign(text);
    t->id = static_cast<std::uint32_t>(count++);
    t->merged = IsOneOf(text, kMergedKeywords);
    t->block = IsOneOf(text, kBlockKeywords);
    Place({hash, t});
    return t;
  }

  static constexpr std::size_t kFirstSlots = 8192;
  struct Slot {
    std::uint64_t hash = 0;
    Text* text = nullptr;  // null: free
  };

  void Grow() {
    std::vector<Slot> old = std::move(slots);
    // A printer's description holds a few thousand texts: room for them from
    // the start.
    slots.assign(old.empty() ? kFirstSlots : 2 * old.size(), Slot{});
    for (const Slot& slot : old) {
      if (slot.text) Place(slot);
    }
  }

  void Place(const Slot& slot) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots[i].text) i = (i + 1) & mask;
    slots[i] = slot;
  }

  Pool<CParseNode, 1024, false> nodes;  // CParseNode's destructor does nothing
  Pool<CParseNode::ListState, 256> lists;
  Pool<Text, 256> texts;
  std::vector<Slot> slots;  // open addressing, a power of two long, at most half full
  std::size_t count = 0;
  const Text* empty;  // placeholders and fresh nodes hold it
};

// The parser takes its bytes from a buffer, so that a description costs one
// system read per 64 KB.  The lexer reads the buffer directly; ReadByte
// serves the same bytes one at a time.
class CDxdTree::CDescriptionReader : public CQvFile {
 public:
  // The buffer is left as it is: only the bytes a read put there are used.
  CDescriptionReader() {}  // NOLINT(modernize-use-equals-default): `= default` would zero 64 KB
  bool Open(const std::u16string& name, DWORD mode) override {
    pos = end = buffer_;
    return CQvFile::Open(name, mode);
  }
  void Close() override {
    pos = end = buffer_;
    CQvFile::Close();
  }
  DWORD ReadByte() override {
    if (pos == end && !Fill()) return kNoByte;
    return *pos++;
  }
  DWORD IsEof() override { return (pos == end && !Fill()) ? 1 : 0; }

  // Reads the next block; false at the end of the file.
  bool Fill() {
    const DWORD n = IsOpen() ? Read(buffer_, sizeof(buffer_)) : 0;
    pos = buffer_;
    end = buffer_ + n;
    return n != 0;
  }

  const unsigned char* pos = buffer_;  // the next byte
  const unsigned char* end = buffer_;  // after the last byte read

 private:
  alignas(kReadBufferAlignment) unsigned char buffer_[64 * 1024];
};

// ---------------------------------------------------------------------------
// CParseNode
// ---------------------------------------------------------------------------

CParseNode::~CParseNode() = default;

const CParseNode::Text CParseNode::kEmptyText;

// ---------------------------------------------------------------------------
// CDxdTree: files
// ---------------------------------------------------------------------------

CDxdTree::CDxdTree(const std::u16string& path) : storage_(std::make_unique<Storage>()) {
  root_ = storage_->nodes.New();
  BeginList(root_);
  current_ = root_;
  AddDescriptionFile(path);
}

CDxdTree::~CDxdTree() = default;

void CDxdTree::AddDescriptionFile(const std::u16string& path) {
  current_ = root_;
  block_depth_ = 0;
  macros_.clear();
  macro_name_starts_.fill(false);
  longest_macro_name_ = 0;
  // The file is opened once: its first block tells an image from a text as
  // IsBinaryFile tells them (more than a header's bytes, beginning with two
  // NULs), and a text is parsed from it.  No file is being read here, so
  // Parse's include checks have nothing to find.
  OpenFile(path);
  if (reader_->Fill() && static_cast<std::size_t>(reader_->end - reader_->pos) > kDescriptionHeaderSize &&
      reader_->pos[0] == 0 && reader_->pos[1] == 0) {
    CloseFile();
    auto image = LoadDescriptionImage(path);
    if (!image->IsEmpty()) {
      ImportImage(*image, 0);
      ++statements_;
    }
    return;
  }
  ParseOpenFile(path);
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
  auto reader = std::make_unique<CDescriptionReader>();
  if (!reader->Open(path, CQvFile::kModeRead)) throw NotFound(path);
  reader_ = std::move(reader);
}

void CDxdTree::CloseFile() { reader_.reset(); }

std::u16string CDxdTree::GetFolder(const std::u16string& path) const {
  auto slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::invalid_argument CDxdTree::NoDescription(const std::u16string& path) {
  return std::invalid_argument(WideToUtf8(path) + " holds no description (it is empty or damaged)");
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
  ParseOpenFile(path);
}

void CDxdTree::ParseOpenFile(const std::u16string& path) {
  open_files_.push_back(path);
  struct PopOnExit {
    std::vector<std::u16string>& files;
    ~PopOnExit() { files.pop_back(); }
  } pop{open_files_};

  InterpretStatements(path);
  if (block_depth_ > 0) throw std::invalid_argument(WideToUtf8(path) + ": lack of close brace");
  CloseFile();
}

void CDxdTree::InterpretStatements(const std::u16string& path) {
  // The steps are called as this class has them (as Step calls the lexer's),
  // so that the compiler can put them in place.
  while (CDxdTree::ReadStatement()) {
    const std::string& word = tokens_[0];
    ++statements_;
    if (CDxdTree::IsInclude(word)) {
      std::u16string included = GetFolder(path) + Utf8ToWide(tokens_[1]);
      // The including file's reader and its held-back character wait while
      // the included file is read on the same tree.
      auto saved_reader = std::move(reader_);
      int saved_held_back = held_back_;
      const std::size_t before = statements_;
      Parse(included);
      if (statements_ == before) throw NoDescription(included);
      reader_ = std::move(saved_reader);
      held_back_ = saved_held_back;
    } else if (CDxdTree::IsDefine(word)) {
      macros_.emplace(tokens_[1], tokens_[2]);  // a later definition is ignored
      NoteMacroName(tokens_[1]);
    } else if (CDxdTree::IsKeyword(word)) {
      Add(Intern(word), Intern(Expand(tokens_[1], expanded_)));
    } else if (CDxdTree::IsOpenBrace(word)) {
      CDxdTree::Descend();
    } else if (CDxdTree::IsCloseBrace(word)) {
      if (!CDxdTree::Ascend()) throw std::invalid_argument(WideToUtf8(path) + ": too many close braces");
    } else {
      --statements_;  // not understood and ignored
    }
  }
}

// ---------------------------------------------------------------------------
// CDxdTree: characters and statements
// ---------------------------------------------------------------------------

inline int CDxdTree::NextChar() {
  if (held_back_ >= 0) {
    const int c = held_back_;
    held_back_ = -1;
    return c;
  }
  if (!reader_ || (reader_->pos == reader_->end && !reader_->Fill())) return -1;
  return *reader_->pos++;
}

inline bool CDxdTree::NoMoreInput() {
  return held_back_ < 0 && (!reader_ || (reader_->pos == reader_->end && !reader_->Fill()));
}

int CDxdTree::ReadChar() { return NextChar(); }

int CDxdTree::UnreadChar(int c) {
  if (held_back_ >= 0) return -1;
  held_back_ = c;
  return c;
}

bool CDxdTree::AtEnd() { return NoMoreInput(); }

const std::array<CDxdTree::CharClass, 256> CDxdTree::kCharClasses = [] {
  std::array<CharClass, 256> t{};
  t.fill(CharClass::Other);
  t['\t'] = t[' '] = CharClass::Blank;
  t['\r'] = t['\n'] = CharClass::LineEnd;
  t['"'] = CharClass::Quote;
  t['%'] = CharClass::Percent;
  t['('] = CharClass::OpenParen;
  t[')'] = CharClass::CloseParen;
  t['{'] = CharClass::OpenBrace;
  t['}'] = CharClass::CloseBrace;
  return t;
}();

CDxdTree::CharClass CDxdTree::GetCharClass(int c) const { return ClassOf(c); }

void CDxdTree::Append(int c) {
  if (c == 0 || token_index_ >= 3) return;
  tokens_[token_index_].push_back(static_cast<char>(c));
}

void CDxdTree::AppendChar(int c) { Append(c); }

int CDxdTree::FilterComment(int c, LexState state) {
  if (state == LexState::InQuotes || (c != '*' && c != '/')) return c;
  auto opens = [c](int p) { return (c == '*' && p == '%') || (c == '/' && p == '/'); };
  int p;
  if (held_back_ < 0 && reader_ && reader_->pos != reader_->end) {
    // The next byte is in the buffer: looked at there, and left there when
    // it opens no comment (as if read and held back).
    if (!opens(*reader_->pos)) return c;
    p = *reader_->pos++;
  } else {
    p = NextChar();
  }
  if (opens(p)) {
    // The rest of the line is a comment.  Its line end is given back, so
    // that it ends the statement whatever the file's line ends are.
    for (;;) {
      int d = NextChar();
      if (d < 0 || ClassOf(d) == CharClass::LineEnd) return d;
    }
  }
  if (p >= 0) UnreadChar(p);
  return c;
}

int CDxdTree::SkipComment(int c, LexState state) { return FilterComment(c, state); }

void CDxdTree::TakeRun(LexState state) {
  const unsigned char* p = reader_->pos;
  const unsigned char* end = reader_->end;
  const unsigned char* stop = p;
  switch (state) {
    case LexState::BetweenTokens:
      stop = BlankRunEnd(p, end, vector_runs_);
      break;
    case LexState::InToken:
      stop = TokenRunEnd(p, end, vector_runs_);
      tokens_[token_index_].append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(stop - p));
      break;
    case LexState::InParentheses:
      stop = RunEnd(kRuns.grouped, p, end);
      tokens_[token_index_].append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(stop - p));
      break;
    case LexState::InQuotes:
      stop = QuotedRunEnd(p, end, vector_runs_);
      tokens_[token_index_].append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(stop - p));
      if (stop != p) escape_ = false;  // every byte appended in quotes clears the flag
      break;
    case LexState::Done:
      break;
  }
  reader_->pos = stop;
}

CDxdTree::LexState CDxdTree::Step(LexState state, int c) {
  switch (state) {
    case LexState::BetweenTokens:
      return CDxdTree::LexBetweenTokens(c);
    case LexState::InToken:
      return CDxdTree::LexInToken(c);
    case LexState::InParentheses:
      return CDxdTree::LexInParentheses(c);
    case LexState::InQuotes:
      return CDxdTree::LexInQuotes(c);
    case LexState::Done:
      break;
  }
  return state;
}

// The statement at the reader's position, when it lies in the buffer and
// holds at most three tokens, each unquoted or quoted without escapes, with
// no parentheses or NULs: read as the steps would read it, in one pass.  The
// empty lines before it are passed over (as statements they do nothing).
// False, with nothing taken and the tokens empty, for any other statement.
bool CDxdTree::ReadStatementInOnePass() {
  const unsigned char* p = reader_->pos;
  const unsigned char* const end = reader_->end;
  LexState state = LexState::BetweenTokens;
  int index = 0;
  auto give_up = [this] {
    for (auto& token : tokens_) token.clear();
    return false;
  };
  auto append = [this, &index](const unsigned char* from, const unsigned char* to) {
    tokens_[index].append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
  };
  while (p != end) {
    if (state == LexState::InQuotes) {
      const unsigned char* stop = QuotedRunEnd(p, end, vector_runs_);
      append(p, stop);
      if (stop == end || *stop != '"') return give_up();  // an escape, a NUL or the buffer's end
      p = stop + 1;
      ++index;
      state = LexState::BetweenTokens;
      continue;
    }
    unsigned char c = *p;
    if ((c == '*' || c == '/') && p + 1 != end && p[1] == (c == '*' ? '%' : '/')) {
      // A comment: the rest of the line.  Its line end ends the statement.
      p += 2;
      while (p != end && ClassOf(*p) != CharClass::LineEnd) ++p;
      if (p == end) return give_up();
      c = *p;
    } else if ((c == '*' || c == '/') && p + 1 == end) {
      return give_up();  // whether it opens a comment is in the next block
    }
    switch (ClassOf(c)) {
      case CharClass::LineEnd:
        ++p;
        if (state == LexState::BetweenTokens && index == 0) continue;  // an empty line
        if (state == LexState::InToken) ++index;
        reader_->pos = p;
        token_index_ = index;
        return true;
      case CharClass::Blank:
        p = BlankRunEnd(p, end, vector_runs_);
        if (state == LexState::InToken) ++index;
        state = LexState::BetweenTokens;
        continue;
      case CharClass::Quote:
        if (state == LexState::InToken) ++index;
        if (index >= 3) return give_up();
        state = LexState::InQuotes;
        ++p;
        continue;
      case CharClass::OpenBrace:
      case CharClass::CloseBrace:
        // A brace opening the statement is the statement; one after a token
        // ends it and opens the next.
        if (state == LexState::BetweenTokens && index == 0) {
          append(p, p + 1);
          ++p;
        } else if (index >= 3) {
          return give_up();
        }
        reader_->pos = p;
        token_index_ = index + 1;
        return true;
      case CharClass::OpenParen:
        return give_up();
      case CharClass::CloseParen:
      case CharClass::Percent:
      case CharClass::Other: {
        if (c == 0) return give_up();
        if (state == LexState::BetweenTokens && index >= 3) return give_up();
        state = LexState::InToken;
        // The byte itself (it may be a "*" or "/" that opens no comment), then
        // the run of bytes that only extend the token.
        const unsigned char* stop = TokenRunEnd(p + 1, end, vector_runs_);
        append(p, stop);
        p = stop;
        continue;
      }
    }
  }
  return give_up();
}

bool CDxdTree::ReadStatement() {
  for (auto& token : tokens_) token.clear();
  token_index_ = 0;
  paren_depth_ = 0;
  escape_ = false;
  if (NoMoreInput()) return false;
  if (one_pass_statements_ && held_back_ < 0 && ReadStatementInOnePass()) return true;

  LexState state = LexState::BetweenTokens;
  for (;;) {
    // The bytes that only extend the token (or are skipped) in one go: what
    // the steps would do with them, byte by byte.
    if (held_back_ < 0 && token_index_ < 3 && reader_ && reader_->pos != reader_->end) {
      TakeRun(state);
      if (NoMoreInput()) break;
    }
    int c = FilterComment(NextChar(), state);
    if (c < 0) break;  // the input ended inside a comment
    CharClass cls = ClassOf(c);
    if (cls == CharClass::LineEnd && state != LexState::InQuotes) {
      state = LexState::BetweenTokens;
      break;
    }
    if (token_index_ < 3) {
      state = Step(state, c);
    } else if (state == LexState::InQuotes) {
      // A quoted text beyond the third token is dropped, but its closing
      // quote still ends it, or the rest of the file would be swallowed.
      if (cls == CharClass::Quote && !escape_) state = LexState::BetweenTokens;
      escape_ = (cls == CharClass::Percent) && !escape_;
    }
    if (state == LexState::Done || NoMoreInput()) break;
  }
  if (state != LexState::BetweenTokens) ++token_index_;
  return true;
}

CDxdTree::LexState CDxdTree::LexBetweenTokens(int c) {
  switch (ClassOf(c)) {
    case CharClass::Quote:
      return LexState::InQuotes;
    case CharClass::OpenParen:
      Append(c);
      paren_depth_ = 1;
      return LexState::InParentheses;
    case CharClass::OpenBrace:
    case CharClass::CloseBrace:
      // A brace is a statement of its own: what follows it on the line is
      // read as the next statement.
      if (token_index_ == 0)
        Append(c);
      else
        UnreadChar(c);
      return LexState::Done;
    case CharClass::CloseParen:
    case CharClass::Other:
    case CharClass::Percent:
      Append(c);
      return LexState::InToken;
    case CharClass::Blank:
    case CharClass::LineEnd:
      break;
  }
  return LexState::BetweenTokens;
}

CDxdTree::LexState CDxdTree::LexInToken(int c) {
  switch (ClassOf(c)) {
    case CharClass::Quote:
      ++token_index_;
      paren_depth_ = 0;
      return LexState::InQuotes;
    case CharClass::OpenParen:
      Append(c);
      paren_depth_ = 1;
      return LexState::InParentheses;
    case CharClass::OpenBrace:
    case CharClass::CloseBrace:
      if (token_index_ == 0 && tokens_[0].empty())
        Append(c);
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
      Append(c);
      break;
    case CharClass::LineEnd:
      break;  // line ends never reach a step outside quotes
  }
  return LexState::InToken;
}

CDxdTree::LexState CDxdTree::LexInParentheses(int c) {
  switch (ClassOf(c)) {
    case CharClass::Blank:
      break;  // blanks inside parentheses are dropped
    case CharClass::OpenParen:
      Append(c);
      ++paren_depth_;
      break;
    case CharClass::CloseParen:
      Append(c);
      if (--paren_depth_ == 0) {
        ++token_index_;
        return LexState::BetweenTokens;
      }
      break;
    default:
      Append(c);
      break;
  }
  return LexState::InParentheses;
}

CDxdTree::LexState CDxdTree::LexInQuotes(int c) {
  switch (ClassOf(c)) {
    case CharClass::Quote:
      if (!escape_) {
        ++token_index_;
        return LexState::BetweenTokens;
      }
      Append(c);
      escape_ = false;
      break;
    case CharClass::Percent:
      if (escape_) Append(c);
      escape_ = !escape_;
      break;
    default:
      Append(c);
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
  std::string expanded;
  return std::string(Expand(value, expanded));
}

void CDxdTree::NoteMacroName(std::string_view name) {
  macro_name_starts_[name.empty() ? 0 : static_cast<unsigned char>(name.front())] = true;
  longest_macro_name_ = std::max(longest_macro_name_, name.size());
}

bool CDxdTree::MayNameMacro(std::string_view part) const {
  // The empty name is noted at byte 0 (no name begins with a NUL: tokens never hold one).
  return part.size() <= longest_macro_name_ &&
         macro_name_starts_[part.empty() ? 0 : static_cast<unsigned char>(part.front())];
}

std::string_view CDxdTree::Expand(std::string_view value, std::string& expanded) const {
  if (macros_.empty()) return value;
  // The components are looked up where they stand in `value`; the expansion
  // is written only from the first one that names a macro.
  bool replaced = false;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t dot = value.find('.', begin);
    const std::size_t end = dot == std::string_view::npos ? value.size() : dot;
    const std::string_view part = value.substr(begin, end - begin);
    auto it = MayNameMacro(part) ? macros_.find(part) : macros_.end();
    if (it != macros_.end()) {
      if (!replaced) {
        expanded.assign(value.substr(0, begin));
        replaced = true;
      }
      expanded += it->second;
    } else if (replaced) {
      expanded += part;
    }
    if (dot == std::string_view::npos) break;
    if (replaced) expanded += '.';
    begin = dot + 1;
  }
  return replaced ? std::string_view(expanded) : value;
}

// ---------------------------------------------------------------------------
// CDxdTree: building the tree
// ---------------------------------------------------------------------------

const CDxdTree::Text* CDxdTree::Intern(std::string_view text) { return storage_->Intern(text); }

const CDxdTree::Text* CDxdTree::Find(std::string_view text) const { return storage_->Find(text, HashText(text)); }

std::size_t CDxdTree::TextCount() const { return storage_->count; }

std::size_t CDxdTree::NodeCount() const { return storage_->nodes.Made(); }

bool CDxdTree::IsMergedKeyword(const std::string& key) const { return IsOneOf(key, kMergedKeywords); }

bool CDxdTree::IsBlockKeyword(const std::string& key) const { return IsOneOf(key, kBlockKeywords); }

void CDxdTree::AddEntry(const std::string& key, const std::string& value) { Add(Intern(key), Intern(value)); }

void CDxdTree::Add(const Text* key, const Text* value) {
  if (key->merged) {
    // The same feature or option again: later entries add to its block.
    if (FindEntry(key, value)) return;
  } else if (FindKey(key)) {
    if (!current_->first_child_ && !key->block) {
      Set(key, value);  // a later statement overrides an earlier one
      return;
    }
    if (FindEntry(key, value)) {
      DropChildren();  // a block that follows replaces the earlier one
      return;
    }
  }
  Append(key, value);
}

void CDxdTree::BeginList(CParseNode* first) {
  CParseNode::ListState* list = storage_->lists.New();
  list->head = list->tail = first;
  first->list_ = list;
  first->order_ = 0;
  first->key_ = first->value_ = storage_->empty;
}

namespace {
std::uint64_t EntryNumber(std::uint32_t key, std::uint32_t value) { return (std::uint64_t{key} << 32) | value; }
}  // namespace

CParseNode::ListState* CDxdTree::IndexedList() {
  ListState& list = *current_->list_;
  if (!list.index) {
    if (list.length <= sibling_index_threshold_) return nullptr;
    list.index = std::make_unique<ListState::Index>();
    for (CParseNode* n = list.head; n; n = n->next_) {
      list.index->by_key[n->key_->id].push_back(n);
      list.index->by_entry[EntryNumber(n->key_->id, n->value_->id)].push_back(n);
    }
  }
  return &list;
}

void CDxdTree::IndexAdd(ListState& list, CParseNode* node) {
  // The matches stay in list order.  Nodes are appended at the end of their
  // list, so this is almost always a push.
  auto add = [node](std::vector<CParseNode*>& v) {
    auto at = std::upper_bound(v.begin(), v.end(), node->order_,
                               [](std::uint32_t order, const CParseNode* n) { return order < n->order_; });
    v.insert(at, node);
  };
  add(list.index->by_key[node->key_->id]);
  add(list.index->by_entry[EntryNumber(node->key_->id, node->value_->id)]);
}

void CDxdTree::IndexRemove(ListState& list, CParseNode* node) {
  auto remove = [node](auto& map, auto number) {
    auto it = map.find(number);
    if (it == map.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), node), v.end());
    if (v.empty()) map.erase(it);
  };
  remove(list.index->by_key, node->key_->id);
  remove(list.index->by_entry, EntryNumber(node->key_->id, node->value_->id));
}

bool CDxdTree::PickMatch(const std::vector<CParseNode*>* matches) {
  if (!matches || matches->empty()) return false;
  // The walk goes backwards from the current node first (it included), then
  // forwards: the last match at or before it, else the first after it.
  auto after = std::upper_bound(matches->begin(), matches->end(), current_->order_,
                                [](std::uint32_t order, const CParseNode* n) { return order < n->order_; });
  current_ = after != matches->begin() ? *(after - 1) : matches->front();
  return true;
}

bool CDxdTree::FindEntry(const Text* key, const Text* value) {
  if (ListState* list = IndexedList()) {
    auto it = list->index->by_entry.find(EntryNumber(key->id, value->id));
    return PickMatch(it == list->index->by_entry.end() ? nullptr : &it->second);
  }
  for (CParseNode* n = current_; n; n = n->prev_) {
    if (n->key_ == key && n->value_ == value) return current_ = n, true;
  }
  for (CParseNode* n = current_->next_; n; n = n->next_) {
    if (n->key_ == key && n->value_ == value) return current_ = n, true;
  }
  return false;
}

bool CDxdTree::FindKey(const Text* key) {
  if (ListState* list = IndexedList()) {
    auto it = list->index->by_key.find(key->id);
    return PickMatch(it == list->index->by_key.end() ? nullptr : &it->second);
  }
  for (CParseNode* n = current_; n; n = n->prev_) {
    if (n->key_ == key) return current_ = n, true;
  }
  for (CParseNode* n = current_->next_; n; n = n->next_) {
    if (n->key_ == key) return current_ = n, true;
  }
  return false;
}

bool CDxdTree::FindSibling(const std::string& key, const std::string& value) {
  // A text the tree has never held is on no node.
  const Text* k = Find(key);
  const Text* v = Find(value);
  return k && v && FindEntry(k, v);
}

bool CDxdTree::FindSiblingByKey(const std::string& key) {
  const Text* k = Find(key);
  return k && FindKey(k);
}

void CDxdTree::Append() { Append(storage_->empty, storage_->empty); }

void CDxdTree::Append(const Text* key, const Text* value) {
  ListState& list = *current_->list_;
  CParseNode* last = list.tail;
  CParseNode* node = storage_->nodes.New();
  node->key_ = key;
  node->value_ = value;
  node->prev_ = last;
  node->list_ = &list;
  node->order_ = last->order_ + 1;
  last->next_ = node;
  list.tail = node;
  ++list.length;
  if (list.index) IndexAdd(list, node);
  current_ = node;
}

void CDxdTree::AppendSibling() { Append(); }

void CDxdTree::Set(const Text* key, const Text* value) {
  ListState& list = *current_->list_;
  CParseNode* node = current_;
  if (list.index) IndexRemove(list, node);
  node->key_ = key;
  node->value_ = value;
  if (list.index) IndexAdd(list, node);
}

void CDxdTree::SetEntry(const std::string& key, const std::string& value) { Set(Intern(key), Intern(value)); }

void CDxdTree::SetValue(const std::string& value) { Set(current_->key_, Intern(value)); }

void CDxdTree::DropChildren() {
  if (CParseNode* placeholder = current_->first_child_) {
    placeholder->list_->owner = nullptr;
    current_->first_child_ = nullptr;
  }
}

void CDxdTree::Descend() {
  if (CParseNode* child = current_->first_child_) {
    current_ = child->list_->tail;
  } else {
    CParseNode* placeholder = storage_->nodes.New();
    BeginList(placeholder);
    placeholder->list_->owner = current_;
    current_->first_child_ = placeholder;
    current_ = placeholder;
  }
  ++block_depth_;
}

bool CDxdTree::Ascend() {
  if (block_depth_ < 1) return false;
  current_ = current_->list_->owner;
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
    Add(Intern(key ? key : ""), Intern(value ? value : ""));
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
