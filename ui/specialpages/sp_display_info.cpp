/*
 * Keeps the list of covers, inserts and exception page ranges, and carries it between the current
 * options, the element list and a binary summary block. SetSummaryBlock fills elements_ from a
 * block, the apply, add and modify methods change it from the options, and BuildSummaryBlock
 * writes it out again. The order of elements_ carries meaning: the front cover is looked for only
 * in the first row and the back cover only in the last, with inserts and exceptions placed between
 * them by page. Edits put the former list in undo_, which holds one step, and Undo moves it back.
 * Undo acts only when last_operation_ names an operation, and no edit here sets that field.
 */
#include "ui/specialpages/sp_display_info.h"

#include <algorithm>
#include <cstdlib>

#include "common/code_page_conversion.h"
#include "common/process_objects.h"
#include "constraints/cst_info.h"
#include "platform/layer.h"
#include "settings/data_mgr.h"
#include "ui/specialpages/sp_constraint_mgr.h"

namespace Qvpf {

namespace {

// One map for the process, used under SpecialPagesLock. The reset callback clears it, which
// destroys the models and ends the life of pointers handed out by GetSPDisplayInfo.
CProcessObject<SPDisplayInfoMap> g_map("special-pages display information", SpecialPagesLock, plat::ResetRank::kCaches,
                                       [](SPDisplayInfoMap& map) { map.clear(); });

// A failed read gives an empty string, so callers see a missing option as a value that matches
// none of the names they compare with.
std::string Option(IDataMgr& data, const std::string& feature) {
  std::string value;
  if (data.GetCurrentOption(feature, value) != S_OK) value.clear();
  return value;
}

// A failed read counts as 0, whatever the call may have left in value.
int Integer(IDataMgr& data, const char* feature) {
  int value = 0;
  if (data.GetCurrentOptionInt(feature, value) != S_OK) value = 0;
  return value;
}

// Inserts and exceptions take their paper from these options, which are the same ones MakeCover
// reads for a front cover.
SPPaper ReadPaper(IDataMgr& data) {
  SPPaper paper;
  paper.size = Option(data, "SPPaperSize");
  paper.color = Option(data, "SPPaperColor");
  paper.type = Option(data, "SPPaperType");
  paper.inserter = Option(data, "SPTray8Inserter");
  paper.units = Option(data, "Units");
  paper.length = Integer(data, "SPCustomPageLength");
  paper.width = Integer(data, "SPCustomPageWidth");
  return paper;
}

// The page maximum of a page-list feature: the first "*MaxValue:" value.
bool PageMaximum(IDataMgr& data, const std::string& feature, long long& maximum) {
  std::vector<std::string> values;
  // strtoll gives 0 for text that does not start with a number and lets a negative number through.
  // Only the top is clamped here, so ReadPageRanges tests for a maximum below 0 itself.
  if (data.GetFeatureAttribute(feature, "*MaxValue:", values) != S_OK || values.empty()) return false;
  // Pages are int32 values.
  maximum = std::min<long long>(std::strtoll(values.front().c_str(), nullptr, 10), INT32_MAX);
  return true;
}

// Each change of inserts or exceptions puts both cover printing options back
// to their defaults.
void ResetCoverPrintingOptions(IDataMgr& data) {
  // A feature that reports no default keeps its current option.
  for (const char* feature : {"CoverPrintingOptions", "BackCoverPrintingOptions"}) {
    std::vector<std::string> values;
    if (data.GetFeatureAttribute(feature, "DefaultOption", values) == S_OK && !values.empty()) {
      data.SetCurrentOption(feature, values.front());
    }
  }
}

// The page ranges of a page-list setting, open ends resolved; false when the
// list cannot be used (no maximum, a maximum below 0, a malformed list, a
// page the summary block's 16-bit page fields cannot hold).
bool ReadPageRanges(IDataMgr& data, const std::string& feature, std::vector<std::pair<long long, long long>>& out) {
  // With a maximum of 100, "3-" becomes {3, 100} and "-4" becomes {1, 4}. Reversed pairs and page
  // 0 are passed on for the callers to deal with. On false, out may already hold the ranges before
  // the bad one.
  long long maximum = 0;
  if (!PageMaximum(data, feature, maximum) || maximum < 0) return false;
  std::vector<SPPageRange> ranges;
  // ParsePageList returns true for a malformed list, not for success.
  if (ParsePageList(Option(data, feature), ranges)) return false;
  for (auto [first, last] : ranges) {
    long long a = first == kSPOpenStart ? 1 : first;
    long long b = last == kSPOpenEnd ? maximum : last;
    if (a > kSPMaxPage || b > kSPMaxPage) return false;
    out.emplace_back(a, b);
  }
  return true;
}

// Clones each element, so later changes to a row in one list do not reach the other.
SPElementList CloneList(const SPElementList& list) {
  SPElementList copy;
  copy.reserve(list.size());
  for (const auto& element : list) copy.push_back(element->Clone());
  return copy;
}

bool IsCoverKind(int kind) { return kind == kSPFrontCover || kind == kSPBackCover; }

}  // namespace

// ---------------------------------------------------------------------------
// Page lists

bool ParsePageList(const std::string& text, std::vector<SPPageRange>& ranges) {
  // Returns true when the text is malformed, and ranges read before the fault then stay in the
  // vector. "1-3, 5, 8-" gives {1, 3}, {5, 5} and {8, kSPOpenEnd}. Reversed pairs such as "7-4"
  // are accepted as they stand, and empty text gives no ranges and no error.
  auto read_number = [](const std::string& word, std::size_t& i, int32_t& value) {
    long long n = 0;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
      n = n * 10 + (word[i] - '0');
      // Testing after each digit stops a long run of digits before n can overflow.
      if (n > INT32_MAX) return false;
      ++i;
    }
    value = static_cast<int32_t>(n);
    return true;
  };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t start = 0;
  // The test is <= so that empty text and the end of a trailing comma still make one pass with an
  // empty piece, which adds nothing.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string piece = text.substr(start, comma - start);
    start = comma + 1;
    // Blanks next to a "-" go; the rest splits into words.
    std::string token;
    // "1 - 3" becomes "1-3", one range, while "1 3" keeps its blank and later gives the two single
    // pages 1 and 3.
    for (std::size_t i = 0; i < piece.size(); ++i) {
      char c = piece[i];
      if (c == ' ') {
        std::size_t next = piece.find_first_not_of(' ', i);
        if (next != std::string::npos && piece[next] == '-') continue;
        if (!token.empty() && token.back() == '-') continue;
      }
      token += c;
    }
    std::size_t w = 0;
    while (w < token.size()) {
      if (token[w] == ' ') {
        ++w;
        continue;
      }
      std::size_t end = token.find(' ', w);
      if (end == std::string::npos) end = token.size();
      std::string word = token.substr(w, end - w);
      w = end;
      std::size_t i = 0;
      // One word can hold more than one range, so the scan goes on from where the last one ended.
      while (i < word.size()) {
        if (is_digit(word[i])) {
          int32_t n = 0;
          if (!read_number(word, i, n)) return true;
          if (i < word.size() && word[i] == '-') {
            ++i;
            if (i < word.size() && is_digit(word[i])) {
              int32_t m = 0;
              if (!read_number(word, i, m)) return true;
              ranges.emplace_back(n, m);
              // A second dash after a closed range, as in "1-2-3", makes the list malformed.
              if (i < word.size() && word[i] == '-') return true;
            } else {
              ranges.emplace_back(n, kSPOpenEnd);
            }
          } else {
            ranges.emplace_back(n, n);
          }
        } else if (word[i] == '-') {
          ++i;
          if (i < word.size() && is_digit(word[i])) {
            int32_t m = 0;
            if (!read_number(word, i, m)) return true;
            ranges.emplace_back(kSPOpenStart, m);
          } else {
            // A dash with no number on either side leaves both ends open, which ReadPageRanges
            // turns into page 1 to the maximum.
            ranges.emplace_back(kSPOpenStart, kSPOpenEnd);
          }
        } else {
          return true;
        }
      }
    }
    if (comma == text.size()) break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The map

SPDisplayInfoMap& GetSPDisplayInfoMap() { return g_map.Get(); }

// Creates the model on first use, since map[key] adds an empty pointer for a new key. The map
// keeps ownership, and the pointer stays good while the entry exists, even when the map grows. The
// lock covers the lookup and creation, not the caller's later use of the model.
CSP_ListViewDisplayInfo* GetSPDisplayInfo(SPDisplayInfoMap& map, const int& key) {
  CCriticalSectionLock hold(SpecialPagesLock());
  auto& model = map[key];
  if (!model) model = std::make_unique<CSP_ListViewDisplayInfo>();
  return model.get();
}

// ---------------------------------------------------------------------------
// Selection and state

void CSP_ListViewDisplayInfo::SaveUndoList() { undo_ = CloneList(elements_); }

int CSP_ListViewDisplayInfo::CountKind(int kind) const {
  return static_cast<int>(
      std::count_if(elements_.begin(), elements_.end(), [kind](const auto& e) { return e->GetKind() == kind; }));
}

bool CSP_ListViewDisplayInfo::HasFrontCover() const {
  return !elements_.empty() && elements_.front()->GetKind() == kSPFrontCover;
}

bool CSP_ListViewDisplayInfo::HasBackCover() const {
  return !elements_.empty() && elements_.back()->GetKind() == kSPBackCover;
}

bool CSP_ListViewDisplayInfo::HasSelection() const {
  return std::any_of(elements_.begin(), elements_.end(), [](const auto& e) { return e->IsSelected(); });
}

// Returns the kind shared by the selected rows, or 5 when nothing is selected or the kinds are
// mixed. Front and back covers count as one kind: selecting both gives kSPFrontCover with a count
// of 2, while a front cover and an insert give 5. count receives the number of selected rows even
// when the result is 5.
int CSP_ListViewDisplayInfo::GetSelectionKind(int& count) const {
  count = 0;
  int result = 5;
  for (const auto& e : elements_) {
    if (!e->IsSelected()) continue;
    int kind = e->GetKind();
    if (count++ == 0) {
      result = kind;
    } else if (IsCoverKind(result)) {
      if (!IsCoverKind(kind)) result = 5;
    } else if (kind != result) {
      result = 5;
    }
  }
  return result;
}

bool CSP_ListViewDisplayInfo::HasUniformSelection() const {
  int count = 0;
  return GetSelectionKind(count) != 5 && count != 0;
}

// A single selected insert or exception is no multi-edit, and neither are two selected covers.
bool CSP_ListViewDisplayInfo::IsMultiEdit() const {
  int count = 0;
  int kind = GetSelectionKind(count);
  return edit_mode_ == 4 && (kind == kSPInsert || kind == kSPException) && count > 1;
}

// Covers made with "Both" are selected as a pair, so selecting one selects the other. This only
// adds to the selection. Call it after a change of selection or of the list's ends.
void CSP_ListViewDisplayInfo::SyncCoverSelection() {
  if (elements_.empty()) return;
  CSPElement& last = *elements_.back();
  CSPElement& first = *elements_.front();
  if (last.GetKind() != kSPBackCover || last.GetCoverOption() != "Both") return;
  if (first.GetKind() != kSPFrontCover) return;
  if (last.IsSelected()) {
    first.SetSelectionState(kSPSelected);
  } else if (first.IsSelected()) {
    last.SetSelectionState(kSPSelected);
  }
}

// Returns whether the value differs from the stored one. A failed read counts as 0 and can
// therefore be a change.
bool CSP_ListViewDisplayInfo::ReloadNumberInSequence(IDataMgr& data) {
  int value = Integer(data, "NumberInSequence");
  bool changed = value != number_in_sequence_;
  number_in_sequence_ = value;
  return changed;
}

// Leaves the text empty for covers and inserts. An exception on pages 5 to 9 gives "5-9", one on
// page 5 alone gives "5".
void CSP_ListViewDisplayInfo::GetPageRangeText(std::u16string& text, const CSPElement& element) const {
  text.clear();
  if (element.GetKind() != kSPException) return;
  text = Utf8ToWide(std::to_string(element.GetStartPage()));
  if (element.GetStartPage() != element.GetEndPage()) text += u"-" + Utf8ToWide(std::to_string(element.GetEndPage()));
}

// ---------------------------------------------------------------------------
// Moving

namespace {

// The first and last selected row (the list has a selection).
std::pair<std::size_t, std::size_t> SelectionBounds(const SPElementList& list) {
  // Without a selection the result would be {size, 0}, which is no range of rows, so both callers
  // test HasSelection first.
  std::size_t first = list.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]->IsSelected()) continue;
    first = std::min(first, i);
    last = i;
  }
  return {first, last};
}

// Whether rows `from` to `to` are all inserts shown at the position of `row`.
bool InsertsAtOnePosition(IDataMgr& data, const SPElementList& list, std::size_t row, std::size_t from,
                          std::size_t to) {
  std::u16string position = list[row]->GetPositionText(data);
  for (std::size_t i = from; i <= to; ++i) {
    if (list[i]->GetKind() != kSPInsert || list[i]->GetPositionText(data) != position) return false;
  }
  return true;
}

}  // namespace

// A move may only reorder inserts shown at one position, which keeps the list in page order. The
// check covers the row above the selection and the gaps inside it: with rows 2 and 4 selected it
// looks at rows 1 to 4. Row 0 is not selected at that point, so first - 1 cannot wrap.
bool CSP_ListViewDisplayInfo::CanMoveUp(IDataMgr& data) const {
  if (!HasSelection() || elements_.front()->IsSelected()) return false;
  auto [first, last] = SelectionBounds(elements_);
  return InsertsAtOnePosition(data, elements_, first, first - 1, last);
}

// Mirror of CanMoveUp: with rows 2 and 4 selected it looks at rows 2 to 5. The last row is not
// selected, so last + 1 is inside the list.
bool CSP_ListViewDisplayInfo::CanMoveDown(IDataMgr& data) const {
  if (!HasSelection() || elements_.back()->IsSelected()) return false;
  auto [first, last] = SelectionBounds(elements_);
  return InsertsAtOnePosition(data, elements_, first, first, last + 1);
}

// Does not ask CanMoveUp itself; the caller has to do so first, or rows can leave their page
// order.
bool CSP_ListViewDisplayInfo::MoveSelectedUp() {
  SaveUndoList();
  // Going from top to bottom moves each selected row up by one place at most and keeps their
  // order: with B and C selected, A B C becomes B A C and then B C A.
  for (std::size_t i = 1; i < elements_.size(); ++i) {
    if (elements_[i]->IsSelected() && !elements_[i - 1]->IsSelected()) std::swap(elements_[i], elements_[i - 1]);
  }
  list_changed_ = true;
  return true;
}

bool CSP_ListViewDisplayInfo::MoveSelectedDown() {
  SaveUndoList();
  // Runs from the bottom up, since a downward pass would meet the row it has just moved and carry
  // it to the end of the list.
  for (std::size_t i = elements_.size(); i-- > 1;) {
    if (elements_[i - 1]->IsSelected() && !elements_[i]->IsSelected()) std::swap(elements_[i], elements_[i - 1]);
  }
  list_changed_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// Deleting and undo

bool CSP_ListViewDisplayInfo::DeleteSelected() {
  // Deletes the selected rows and selects one remaining row, so that the view does not lose its
  // selection. Returns false, with the undo copy untouched, when there is nothing to delete.
  if (elements_.empty() || !HasSelection()) return false;
  SaveUndoList();
  int focus = focused_row_;
  bool selected_one = false;
  // The rows to delete are those selected now, not the one selected below.
  std::vector<bool> doomed;
  for (const auto& e : elements_) doomed.push_back(e->IsSelected());
  SPElementList kept;
  for (std::size_t pos = 0; pos < elements_.size(); ++pos) {
    if (!doomed[pos]) kept.push_back(std::move(elements_[pos]));
    // Looks for the first row after the focus that stays. With rows 1 and 2 of 0 to 4 selected and
    // the focus on 1, the focus steps to 2 and row 3 is selected. Row pos + 1 has not been moved
    // to kept yet, so it can still be reached through elements_.
    if (static_cast<int>(pos) == focus && !selected_one && pos + 1 < elements_.size()) {
      if (doomed[pos + 1]) {
        ++focus;
      } else {
        elements_[pos + 1]->SetSelectionState(kSPSelected);
        selected_one = true;
      }
    }
  }
  elements_ = std::move(kept);
  // No row that stays was found after the focus, so the last remaining row is selected.
  if (!selected_one && !elements_.empty()) elements_.back()->SetSelectionState(kSPSelected);
  list_changed_ = true;
  return true;
}

bool CSP_ListViewDisplayInfo::DeleteAll() {
  if (elements_.empty()) return false;
  // The whole list goes, so it is moved into undo_ instead of being cloned, and clear() then puts
  // elements_ in a defined empty state.
  undo_ = std::move(elements_);
  elements_.clear();
  list_changed_ = true;
  return true;
}

// The options and the selection are brought in line even when nothing was deleted. The row that
// DeleteSelected picks may be one of a "Both" pair, so SyncCoverSelection has to come after it.
bool CSP_ListViewDisplayInfo::DeleteSelectedAndSync(IDataMgr& data) {
  bool deleted = DeleteSelected();
  SyncCoverOptions(data);
  SyncCoverSelection();
  return deleted;
}

bool CSP_ListViewDisplayInfo::DeleteAllAndSync(IDataMgr& data) {
  // Without a held block the list has not been read yet; loading it first gives Undo the real rows
  // to bring back.
  if (!holds_block_) LoadFromSummary(data);
  bool deleted = DeleteAll();
  SyncCoverOptions(data);
  return deleted;
}

// Clearing holds_block_ makes the next SetSummaryBlock parse its block even if the bytes equal the
// former ones.
void CSP_ListViewDisplayInfo::Reset() {
  holds_block_ = false;
  block_.clear();
  elements_.clear();
  undo_.clear();
  last_operation_ = kSPOpNone;
  edit_mode_ = 0;
  list_changed_ = false;
}

// Puts back the saved list and writes its cover option to the data. undo_ is empty afterwards and
// last_operation_ is left as it was, so the caller has to change that field before another call.
bool CSP_ListViewDisplayInfo::Undo(IDataMgr& data) {
  if (last_operation_ == kSPOpNone || last_operation_ == kSPOpUndone) return false;
  if (last_operation_ == kSPOpCovers || last_operation_ == kSPOpInserts || last_operation_ == kSPOpExceptions) {
    // After an add, one row is chosen for selection below. After other operations the saved rows
    // return with the selection they had when they were copied.
    for (auto& e : undo_) e->SetSelectionState(0);
    auto equal_in_undo = [this](const CSPElement& element) -> CSPElement* {
      for (auto& u : undo_) {
        if (!u->IsDifferent(&element)) return u.get();
      }
      return nullptr;
    };
    // Finds the first current row with no equal in the saved list and selects the saved row that
    // matches the one before it. If undo_ holds A, C and the list is A, B, C, then B is new and A
    // gets selected. When the new row is first, or no row is new, the first saved row is taken.
    CSPElement* to_select = undo_.empty() ? nullptr : undo_.front().get();
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      if (equal_in_undo(*elements_[i]) != nullptr) continue;
      if (i > 0) {
        if (CSPElement* before = equal_in_undo(*elements_[i - 1])) to_select = before;
      }
      break;
    }
    if (to_select != nullptr) to_select->SetSelectionState(kSPSelected);
  }
  elements_ = std::move(undo_);
  undo_.clear();
  SyncCoverSelection();
  list_changed_ = true;
  SyncCoverOptions(data);
  return true;
}

// Undo does not test for disabled elements itself, so callers ask here first.
bool CSP_ListViewDisplayInfo::CanUndo(IDataMgr& data) const {
  return last_operation_ != kSPOpNone && last_operation_ != kSPOpUndone && !HasDisabledElement(data);
}

// Examines the saved rows, not the current ones, because those are what Undo would bring back. One
// row whose kind is dimmed out, or which is restricted itself, is enough for true.
bool CSP_ListViewDisplayInfo::HasDisabledElement(IDataMgr& data) const {
  const CSPConstraintMgr* manager = CSPConstraintMgr::GetInstance();
  for (const auto& e : undo_) {
    int kind = e->GetKind();
    if (IsCoverKind(kind) && data.GetConstraintKind("OpenAddCovers") == kConstraintDimout) return true;
    if (kind == kSPInsert && data.GetConstraintKind("OpenAddInserts") == kConstraintDimout) return true;
    if (kind == kSPException && data.GetConstraintKind("OpenAddExceptions") == kConstraintDimout) return true;
    if (manager->IsElementRestricted(data, *e)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Covers

std::unique_ptr<CSPElement> CSP_ListViewDisplayInfo::MakeCover(IDataMgr& data, bool back,
                                                               const std::string& cover_option) const {
  // The back cover has its own set of options, for instance "SPPaperSize2nd" where the front reads
  // "SPPaperSize". Only "Units" is read for both.
  std::string suffix = back ? "2nd" : "";
  return std::make_unique<CSP_CoverElement>(
      cover_option, Option(data, "SPPaperSize" + suffix), Option(data, "SPPaperColor" + suffix),
      Option(data, "SPPaperType" + suffix), Option(data, back ? "BackCoverPrintingOptions" : "CoverPrintingOptions"),
      Option(data, "SPTray8Inserter" + suffix), Option(data, "Units"),
      Integer(data, ("SPCustomPageLength" + suffix).c_str()), Integer(data, ("SPCustomPageWidth" + suffix).c_str()),
      back ? kSPBackCover : kSPFrontCover, 0);
}

// Returns 0 whatever the chosen method reports; list_changed_ shows whether a method changed the
// list. An option other than the three named here goes to ApplyBothCovers, which ignores values it
// does not know.
int CSP_ListViewDisplayInfo::ApplyCovers(IDataMgr& data) {
  std::string option = Option(data, "CoverOptions");
  if (option == "None") {
    RemoveCovers();
  } else if (option == "FrontOnly") {
    ApplyFrontOnly(data);
  } else if (option == "BackOnly") {
    ApplyBackOnly(data);
  } else {
    ApplyBothCovers(data);
  }
  return 0;
}

// Leaves the front cover as the only cover, and returns kSPUnchanged when the option is another
// one or the same cover is already there.
int CSP_ListViewDisplayInfo::ApplyFrontOnly(IDataMgr& data) {
  std::string option = Option(data, "CoverOptions");
  if (option != "FrontOnly") return kSPUnchanged;
  auto front = MakeCover(data, false, option);
  if (elements_.empty()) {
    SaveUndoList();
    elements_.push_back(std::move(front));
  } else if (HasFrontCover() && !HasBackCover()) {
    // The comparison comes before SaveUndoList, so applying the same cover again does not
    // overwrite the earlier undo copy.
    if (!front->IsDifferent(elements_.front().get())) return kSPUnchanged;
    SaveUndoList();
    elements_.front() = std::move(front);
  } else {
    SaveUndoList();
    bool had_front = HasFrontCover();
    if (HasBackCover()) elements_.pop_back();
    if (had_front) elements_.erase(elements_.begin());
    // A front cover and inserts before the first page exclude each other, so a newly added cover
    // drops them. InsertBeforeFirstPage keeps the same rule from the other side.
    if (!had_front) RemoveBeforeInserts();
    elements_.insert(elements_.begin(), std::move(front));
  }
  list_changed_ = true;
  return 0;
}

// Works as ApplyFrontOnly does, but inserts before the first page stay, since no front cover is
// added.
int CSP_ListViewDisplayInfo::ApplyBackOnly(IDataMgr& data) {
  std::string option = Option(data, "CoverOptions");
  if (option != "BackOnly") return kSPUnchanged;
  auto back = MakeCover(data, true, option);
  if (elements_.empty()) {
    SaveUndoList();
    elements_.push_back(std::move(back));
  } else if (HasBackCover() && !HasFrontCover()) {
    if (!back->IsDifferent(elements_.back().get())) return kSPUnchanged;
    SaveUndoList();
    elements_.back() = std::move(back);
  } else {
    SaveUndoList();
    if (HasBackCover()) elements_.pop_back();
    if (HasFrontCover()) elements_.erase(elements_.begin());
    elements_.push_back(std::move(back));
  }
  list_changed_ = true;
  return 0;
}

// Handles both "Both" and "BothDifferent". If one of two existing covers differs, both are
// replaced, so that they carry the same cover option.
int CSP_ListViewDisplayInfo::ApplyBothCovers(IDataMgr& data) {
  std::string option = Option(data, "CoverOptions");
  if (option != "Both" && option != "BothDifferent") return kSPUnchanged;
  auto front = MakeCover(data, false, option);
  auto back = MakeCover(data, true, option);
  bool had_front = HasFrontCover();
  bool had_back = HasBackCover();
  if (had_front && had_back) {
    if (!front->IsDifferent(elements_.front().get()) && !back->IsDifferent(elements_.back().get())) {
      return kSPUnchanged;
    }
    SaveUndoList();
    elements_.front() = std::move(front);
    elements_.back() = std::move(back);
  } else {
    SaveUndoList();
    // Has to run before the new front cover goes in, because RemoveBeforeInserts stops at the
    // first row that is not such an insert.
    if (!had_front) RemoveBeforeInserts();
    if (had_front) elements_.erase(elements_.begin());
    if (had_back) elements_.pop_back();
    elements_.insert(elements_.begin(), std::move(front));
    elements_.push_back(std::move(back));
  }
  list_changed_ = true;
  return 0;
}

bool CSP_ListViewDisplayInfo::RemoveCovers() {
  if (elements_.empty() || (!HasFrontCover() && !HasBackCover())) return false;
  SaveUndoList();
  if (HasFrontCover()) elements_.erase(elements_.begin());
  // HasBackCover is asked again after the erase and copes with a list that has just become empty.
  if (HasBackCover()) elements_.pop_back();
  list_changed_ = true;
  return true;
}

void CSP_ListViewDisplayInfo::RemoveBeforeInserts() {
  // Inserts before the first page carry page 0 and stand at the top of the list. This saves no
  // undo copy; the callers have done so.
  auto it = elements_.begin();
  while (it != elements_.end() && (*it)->GetKind() == kSPInsert && (*it)->GetInsertPage() == 0) ++it;
  elements_.erase(elements_.begin(), it);
}

// Neither saves an undo copy nor sets list_changed_, so a caller that needs them does both.
bool CSP_ListViewDisplayInfo::RemoveFrontOnlyCover() {
  if (!HasFrontCover() || elements_.front()->GetCoverOption() != "FrontOnly") return false;
  elements_.erase(elements_.begin());
  return true;
}

// Carries the list's state to the option, the opposite direction to ApplyCovers. The front cover
// decides when there is one, and "None" is written when there are no covers.
void CSP_ListViewDisplayInfo::SyncCoverOptions(IDataMgr& data) {
  std::string option = "None";
  if (HasFrontCover()) {
    option = elements_.front()->GetCoverOption();
  } else if (HasBackCover()) {
    option = elements_.back()->GetCoverOption();
  }
  data.SetCurrentOption("CoverOptions", option);
}

// ---------------------------------------------------------------------------
// The summary block

void CSP_ListViewDisplayInfo::LoadOptionCodes(IDataMgr& data) {
  // Starts from empty tables so that no codes of an earlier load remain. The tables must be loaded
  // before a block is built or parsed, as both directions translate through them.
  tables_ = SPCodeTables{};
  LoadSPOptionCodes(data, tables_);
}

// The returned pointer refers to block_, which stays owned here and is replaced by the next build,
// a newly set block or Reset. Since the result counts as the held block, passing the same bytes to
// SetSummaryBlock later keeps the list, selection and undo copy.
const BYTE* CSP_ListViewDisplayInfo::BuildSummaryBlock(uint32_t& size) {
  block_.assign(kSPSummaryBlockSize, 0);
  holds_block_ = true;
  std::vector<const CSPElement*> elements;
  elements.reserve(elements_.size());
  for (const auto& e : elements_) elements.push_back(e.get());
  WriteSPSummaryBlock(block_.data(), elements, tables_);
  size = kSPSummaryBlockSize;
  return block_.data();
}

bool CSP_ListViewDisplayInfo::WriteCoverRecord(BYTE* out, const CSPElement& element) const {
  WriteSPCoverRecord(out, element, tables_);
  return true;
}

bool CSP_ListViewDisplayInfo::WriteInsertRecord(BYTE* out, const CSPElement& element) const {
  WriteSPInsertRecord(out, element, tables_);
  return true;
}

bool CSP_ListViewDisplayInfo::WriteExceptionRecord(BYTE* out, const CSPElement& element) const {
  WriteSPExceptionRecord(out, element, tables_);
  return true;
}

// Returns false and touches nothing when the block equals the held one. The block is first brought
// to exactly size bytes, with zeros added to a short one, so a short block and its padded form
// compare equal.
bool CSP_ListViewDisplayInfo::SetSummaryBlock(IDataMgr& data, std::vector<BYTE> block, uint32_t size) {
  if (block.size() < size) block.resize(size, 0);
  block.resize(size);
  if (holds_block_ && block_ == block) return false;
  block_ = std::move(block);
  holds_block_ = true;
  // The tables come first because MakeSPElement needs them for each entry. The undo copy is
  // dropped since it belongs to the former block.
  LoadOptionCodes(data);
  undo_.clear();
  elements_.clear();
  // A block no larger than the header has no room for records.
  if (size > kSPSummaryHeaderSize) {
    ParseSPSummaryBlock(entries_, block_.data(), size);
  } else {
    entries_ = SPSummaryEntryList{};
  }
  // A block that breaks the order rules is dropped as a damaged one is.
  if (entries_.count > 0 && !SPEntriesInOrder(entries_)) entries_ = SPSummaryEntryList{};
  if (entries_.count > 0) {
    // Each reader either moves the cursor on or returns false, so the loop ends. An unknown type
    // or a refused entry stops it, and the elements read so far stay.
    while (entries_.cursor < entries_.entries.size()) {
      uint8_t type = entries_.entries[entries_.cursor].type;
      bool read = false;
      if (type == kSPRecordFrontCover || type == kSPRecordBackCover) {
        read = ReadCoverEntry();
      } else if (type == kSPRecordInsert) {
        read = ReadInsertEntry();
      } else if (type == kSPRecordException) {
        read = ReadExceptionEntry();
      }
      if (!read) break;
    }
  }
  return true;
}

// Appends the entry at the cursor if its type lies within the two bounds, both included. The
// cursor moves on even when the entry is refused.
bool CSP_ListViewDisplayInfo::ReadEntry(uint8_t first_type, uint8_t last_type) {
  if (entries_.cursor >= entries_.entries.size()) return false;
  const SPSummaryEntry& entry = entries_.entries[entries_.cursor++];
  if (entry.type < first_type || entry.type > last_type) return false;
  auto element = MakeSPElement(entry, tables_);
  if (!element) return false;
  elements_.push_back(std::move(element));
  return true;
}

bool CSP_ListViewDisplayInfo::ReadCoverEntry() { return ReadEntry(kSPRecordFrontCover, kSPRecordBackCover); }
bool CSP_ListViewDisplayInfo::ReadInsertEntry() { return ReadEntry(kSPRecordInsert, kSPRecordInsert); }
bool CSP_ListViewDisplayInfo::ReadExceptionEntry() { return ReadEntry(kSPRecordException, kSPRecordException); }

// The result is true on each path, including a failed read and an unchanged block; list_changed_
// is set only when a new block was taken in.
bool CSP_ListViewDisplayInfo::LoadFromSummary(IDataMgr& data) {
  std::vector<BYTE> buffer(kSPSummaryBlockSize, 0);
  DWORD size = kSPSummaryBlockSize;
  if (data.GetCurrentValue("SpecialPagesSummary", buffer.data(), &size) != S_OK) {
    // A failed read may leave part of a value in the buffer, so it is blanked before use.
    std::fill(buffer.begin(), buffer.end(), BYTE{0});
  }
  if (!SetSummaryBlock(data, std::move(buffer), kSPSummaryBlockSize)) return true;
  if (entries_.count >= 1 && !elements_.empty()) {
    elements_.front()->SetSelectionState(kSPSelected);
    SyncCoverOptions(data);
    SyncCoverSelection();
    number_in_sequence_ = Integer(data, "NumberInSequence");
  }
  list_changed_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// Inserts

void CSP_ListViewDisplayInfo::InsertAfterPage(int sheets, int page, const SPPaper& paper) {
  auto insert = std::make_unique<CSP_InsertElement>("After", paper.size, paper.color, paper.type, paper.inserter,
                                                    paper.units, sheets, page, paper.length, paper.width, 0);
  // Finds the first row that belongs behind the new insert. The comparisons are strict, so an
  // insert after page 3 goes behind earlier inserts at page 3 and behind an exception starting on
  // page 3, but ahead of an exception starting on page 4. The front cover and "Before" inserts are
  // passed over, and the back cover stays last.
  auto it = std::find_if(elements_.begin(), elements_.end(), [page](const auto& e) {
    switch (e->GetKind()) {
      case kSPInsert:
        return e->GetInsertOption() == "After" && e->GetInsertPage() > page;
      case kSPException:
        return e->GetStartPage() > page;
      case kSPBackCover:
        return true;
      default:
        return false;
    }
  });
  elements_.insert(it, std::move(insert));
}

void CSP_ListViewDisplayInfo::InsertBeforeFirstPage(int sheets, const SPPaper& paper) {
  auto insert = std::make_unique<CSP_InsertElement>("Before", paper.size, paper.color, paper.type, paper.inserter,
                                                    paper.units, sheets, 0, paper.length, paper.width, 0);
  if (elements_.empty()) {
    elements_.push_back(std::move(insert));
    return;
  }
  int first = elements_.front()->GetKind();
  // Nothing can stand before the first page when there is a front cover, so the request is dropped
  // without an error.
  if (first == kSPFrontCover) return;
  auto it = elements_.begin();
  // A new insert goes behind the "Before" inserts already there; if the list starts with another
  // kind it becomes the first row.
  if (first == kSPInsert) {
    it = std::find_if(elements_.begin(), elements_.end(),
                      [](const auto& e) { return e->GetKind() != kSPInsert || e->GetInsertOption() != "Before"; });
  }
  elements_.insert(it, std::move(insert));
}

// Returns 1 when the page list cannot be used or would give too many inserts. Both tests come
// before SaveUndoList, so on failure the list and the undo copy are as they were. With "Before",
// the page list is not read.
int CSP_ListViewDisplayInfo::AddInserts(IDataMgr& data) {
  int sheets = Integer(data, "InsertQuantity");
  SPPaper paper = ReadPaper(data);
  ResetCoverPrintingOptions(data);
  if (Option(data, "InsertOptions") == "Before") {
    SaveUndoList();
    InsertBeforeFirstPage(sheets, paper);
    list_changed_ = true;
    return 0;
  }
  std::vector<std::pair<long long, long long>> ranges;
  if (!ReadPageRanges(data, "InsertPages", ranges)) return 1;
  // Counts rows, not sheets: three existing inserts and the pages "2-4,7" give 3 + 3 + 1 = 7.
  // Reversed pairs add nothing.
  long long total = CountKind(kSPInsert);
  for (auto [first, last] : ranges) {
    if (last >= first) total += last - first + 1;
    if (total > kSPMaxInserts) return 1;
  }
  SaveUndoList();
  for (auto [first, last] : ranges) {
    // Page 0 means before the first page. "0-2" adds inserts after pages 1 and 2 here, and the
    // loop below adds the one before page 1.
    for (long long page = std::max(first, 1LL); page <= last; ++page) {
      InsertAfterPage(sheets, static_cast<int>(page), paper);
    }
  }
  for (auto [first, last] : ranges) {
    if (first == 0) InsertBeforeFirstPage(sheets, paper);
  }
  list_changed_ = true;
  return 0;
}

// Only a single page equal to the element's own counts as unchanged. A list such as "3,5" or a
// range such as "3-5" counts as changed, because it can turn one insert into several.
bool CSP_ListViewDisplayInfo::IsInsertPageChanged(IDataMgr& data, const CSPElement& element) const {
  std::vector<SPPageRange> ranges;
  ParsePageList(Option(data, "InsertPages"), ranges);
  if (ranges.size() == 1 && ranges.front().first == ranges.front().second) {
    return ranges.front().first != element.GetInsertPage();
  }
  return true;
}

// Returns 5 unless the selection consists of inserts only, and otherwise 0 or the error of
// AddInserts.
int CSP_ListViewDisplayInfo::ModifyInserts(IDataMgr& data) {
  SPPaper paper = ReadPaper(data);
  int sheets = Integer(data, "InsertQuantity");
  // Only an explicit "Off" lets the paper be overwritten, so a failed read keeps each row's own
  // value.
  bool keep_size = Option(data, "SPPaperSizeNoChange") != "Off";
  bool keep_color = Option(data, "SPPaperColorNoChange") != "Off";
  bool keep_type = Option(data, "SPPaperTypeNoChange") != "Off";
  ResetCoverPrintingOptions(data);
  int count = 0;
  if (GetSelectionKind(count) != kSPInsert) return 5;
  if (count == 1) {
    auto it = std::find_if(elements_.begin(), elements_.end(), [](const auto& e) { return e->IsSelected(); });
    if (IsInsertPageChanged(data, **it)) {
      // A new page means a new place in the list, so the row is removed and added again.
      // AddInserts would save a list that already lacks the row; that copy is replaced by this
      // one, taken before the erase. On failure the list is put back, and the older undo copy has
      // not been touched.
      SPElementList before = CloneList(elements_);
      elements_.erase(it);
      int result = AddInserts(data);
      if (result != 0) {
        elements_ = std::move(before);
        return result;
      }
      undo_ = std::move(before);
      list_changed_ = true;
      return 0;
    }
  }
  // The pages stay as they are on this path, so the rows can be changed in place without breaking
  // the order.
  SaveUndoList();
  for (auto& e : elements_) {
    if (!e->IsSelected()) continue;
    if (!keep_size) e->SetPaperSize(paper.size);
    if (!keep_color) e->SetPaperColor(paper.color);
    if (!keep_type) e->SetPaperType(paper.type);
    e->SetSheetCount(sheets);
    e->SetTray8Inserter(paper.inserter);
    e->SetCustomLength(paper.length);
    e->SetCustomWidth(paper.width);
  }
  list_changed_ = true;
  return 0;
}

// ---------------------------------------------------------------------------
// Exception ranges

int CSP_ListViewDisplayInfo::NormaliseExceptionRanges(IDataMgr& data, SPElementList& ranges) const {
  // Sorts the ranges and joins those that overlap or touch: 4-6, 9-9 and 1-3 become 1-6 and 9-9.
  // Returns 2, with the list unchanged, if an element is no exception or shows a paper other than
  // the first one's.
  if (ranges.empty()) return 0;
  std::u16string paper = ranges.front()->GetPaperText(data);
  for (const auto& r : ranges) {
    if (r->GetKind() != kSPException || r->GetPaperText(data) != paper) return 2;
  }
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const auto& a, const auto& b) { return CSPElement::LessByStartPage(a.get(), b.get()); });
  SPElementList merged;
  for (auto& r : ranges) {
    if (!merged.empty()) {
      CSPElement& p = *merged.back();
      // The range lies inside the one before it and is dropped.
      if (r->GetEndPage() <= p.GetEndPage()) continue;
      // The + 1 joins neighbours such as 1-3 and 4-6, and is done in long long so that it cannot
      // overflow. The row that starts first survives with its own settings; only its end page
      // grows.
      if (static_cast<long long>(r->GetStartPage()) <= static_cast<long long>(p.GetEndPage()) + 1) {
        p.SetEndPage(r->GetEndPage());
        continue;
      }
    }
    merged.push_back(std::move(r));
  }
  ranges = std::move(merged);
  return 0;
}

// Puts others into news, where the ranges already in news keep their pages and the others are cut
// around them. news must be sorted and free of overlaps, as NormaliseExceptionRanges leaves it,
// and it stays sorted. In the cases below, a-b is the range being placed and c-d the one it is
// compared with.
void CSP_ListViewDisplayInfo::ResolveExceptionOverlaps(SPElementList& others, SPElementList& news) const {
  for (auto& taken : others) {
    std::unique_ptr<CSPElement> x = std::move(taken);
    std::size_t i = 0;
    while (x) {
      if (i == news.size()) {
        news.push_back(std::move(x));
        break;
      }
      const CSPElement& n = *news[i];
      long long a = x->GetStartPage(), b = x->GetEndPage();
      long long c = n.GetStartPage(), d = n.GetEndPage();
      if (a >= c && b <= d) {
        x.reset();
      } else if (a < c && b > d) {
        auto rest = x->Clone();
        rest->SetStartPage(static_cast<int>(d + 1));
        x->SetEndPage(static_cast<int>(c - 1));
        news.insert(news.begin() + static_cast<std::ptrdiff_t>(i), std::move(x));
        i += 2;
        x = std::move(rest);
      } else if (a >= c && a <= d) {
        x->SetStartPage(static_cast<int>(d + 1));
        ++i;
      } else if (a < c && b >= c) {
        x->SetEndPage(static_cast<int>(c - 1));
        news.insert(news.begin() + static_cast<std::ptrdiff_t>(i), std::move(x));
      } else if (d < a) {
        ++i;
      } else {
        news.insert(news.begin() + static_cast<std::ptrdiff_t>(i), std::move(x));
      }
    }
  }
  others.clear();
}

// Places sorted ranges among the covers and inserts and leaves ranges empty. pos only moves
// forward, so an unsorted range would land too late. Both callers have taken the exceptions out of
// elements_ before this call.
void CSP_ListViewDisplayInfo::MergeExceptionsIntoList(SPElementList& ranges) {
  if (elements_.empty()) {
    elements_ = std::move(ranges);
    ranges.clear();
    return;
  }
  std::size_t pos = 0;
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    std::unique_ptr<CSPElement>& x = ranges[r];
    while (x) {
      if (pos == elements_.size()) {
        // No rows are left to compare with, so the current range and those after it are appended
        // in order.
        for (; r < ranges.size(); ++r) elements_.push_back(std::move(ranges[r]));
        ranges.clear();
        return;
      }
      const CSPElement& e = *elements_[pos];
      switch (e.GetKind()) {
        case kSPFrontCover:
          ++pos;
          break;
        case kSPInsert:
          // An insert after page 3 stays ahead of a range starting on page 4 but goes behind one
          // starting on page 3, the same order that InsertAfterPage gives.
          if (e.GetInsertPage() < x->GetStartPage()) {
            ++pos;
          } else {
            elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(x));
            ++pos;  // still on the same element
          }
          break;
        case kSPException:
          if (pos + 1 == elements_.size() || elements_[pos + 1]->GetKind() == kSPBackCover) {
            elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(pos + 1), std::move(x));
          } else {
            ++pos;
          }
          break;
        default:  // the back cover
          elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(x));
          ++pos;
          break;
      }
    }
  }
  ranges.clear();
}

// Adds the pages in "ExceptionPages" as ranges with the current paper and duplex. Returns 1 for an
// unusable page list and 3 when the result has too many ranges; in both cases the list and the
// earlier undo copy are put back.
int CSP_ListViewDisplayInfo::AddExceptions(IDataMgr& data) {
  SPElementList previous_undo = std::move(undo_);
  SaveUndoList();
  SPPaper paper = ReadPaper(data);
  std::string duplex = Option(data, "ExceptionDuplex");
  ResetCoverPrintingOptions(data);
  CSP_ExceptionElement model(paper.size, paper.color, paper.type, paper.units, paper.length, paper.width, duplex);
  std::vector<std::pair<long long, long long>> pages;
  if (!ReadPageRanges(data, "ExceptionPages", pages)) {
    undo_ = std::move(previous_undo);
    return 1;
  }
  std::u16string paper_text = model.GetPaperText(data);
  SPElementList same;
  SPElementList others;
  SPElementList rest;
  // Ranges with the new paper are joined with the new pages, while ranges with another paper give
  // up the pages that the new ones take.
  for (auto& e : elements_) {
    if (e->GetKind() != kSPException) {
      rest.push_back(std::move(e));
    } else if (e->GetPaperText(data) == paper_text) {
      same.push_back(std::move(e));
    } else {
      others.push_back(std::move(e));
    }
  }
  elements_ = std::move(rest);
  for (auto [first, last] : pages) {
    if (last < first) continue;  // a reversed pair names no pages
    auto range = model.Clone();
    range->SetStartPage(static_cast<int>(first));
    range->SetEndPage(static_cast<int>(last));
    same.push_back(std::move(range));
  }
  // This has to come first, because ResolveExceptionOverlaps relies on sorted ranges without
  // overlaps.
  NormaliseExceptionRanges(data, same);
  ResolveExceptionOverlaps(others, same);
  // The limit can be tested only now, as joining lowers the number of ranges and cutting raises
  // it: putting 4-6 into 1-10 of another paper makes three out of one.
  if (same.size() <= static_cast<std::size_t>(kSPMaxExceptions)) {
    MergeExceptionsIntoList(same);
    list_changed_ = true;
    return 0;
  }
  elements_ = std::move(undo_);
  undo_ = std::move(previous_undo);
  return 3;
}

// Returns 5 unless the selection consists of exceptions only. A single row is removed and added
// again with its new pages; several rows keep their pages and get new settings.
int CSP_ListViewDisplayInfo::ModifyExceptions(IDataMgr& data) {
  SPPaper paper = ReadPaper(data);
  std::string duplex = Option(data, "ExceptionDuplex");
  bool keep_size = Option(data, "SPPaperSizeNoChange") != "Off";
  bool keep_color = Option(data, "SPPaperColorNoChange") != "Off";
  bool keep_type = Option(data, "SPPaperTypeNoChange") != "Off";
  bool keep_duplex = Option(data, "ExceptionDuplexNoChange") != "Off";
  ResetCoverPrintingOptions(data);
  int count = 0;
  if (GetSelectionKind(count) != kSPException) return 5;
  if (count == 1) {
    SaveUndoList();
    SPElementList before = CloneList(elements_);
    auto it = std::find_if(elements_.begin(), elements_.end(), [](const auto& e) { return e->IsSelected(); });
    elements_.erase(it);
    int result = AddExceptions(data);
    if (result != 0) {
      elements_ = std::move(before);
    } else {
      // AddExceptions saved a list without the erased row, so the full copy taken before the erase
      // replaces it.
      undo_ = std::move(before);
      list_changed_ = true;
    }
    return result;
  }
  SPElementList previous_undo = std::move(undo_);
  SaveUndoList();
  SPElementList changed;
  SPElementList others;
  SPElementList rest;
  // The rows are moved out of elements_, so undo_ now holds the only complete list and serves to
  // restore it if the limit is exceeded.
  for (auto& e : elements_) {
    if (e->GetKind() != kSPException) {
      rest.push_back(std::move(e));
      continue;
    }
    if (!e->IsSelected()) {
      others.push_back(std::move(e));
      continue;
    }
    if (!keep_size) e->SetPaperSize(paper.size);
    if (!keep_color) e->SetPaperColor(paper.color);
    if (!keep_type) e->SetPaperType(paper.type);
    if (!keep_duplex) e->SetExceptionDuplex(duplex);
    e->SetTray8Inserter(paper.inserter);
    e->SetCustomLength(paper.length);
    e->SetCustomWidth(paper.width);
    changed.push_back(std::move(e));
  }
  elements_ = std::move(rest);
  // Takes the changed ranges one at a time, each winning its pages from those handled before. It
  // is joined with ranges that show the same paper, and the remaining ones are cut around the
  // result. If 4-6 changes paper while 1-10 holds another, others ends as 1-3, 4-6 and 7-10,
  // sorted as MergeExceptionsIntoList needs.
  for (auto& x : changed) {
    std::u16string text = x->GetPaperText(data);
    SPElementList group;
    SPElementList remaining;
    for (auto& o : others) {
      if (o->GetPaperText(data) == text) {
        group.push_back(std::move(o));
      } else {
        remaining.push_back(std::move(o));
      }
    }
    group.push_back(std::move(x));
    NormaliseExceptionRanges(data, group);
    ResolveExceptionOverlaps(remaining, group);
    others = std::move(group);
  }
  // Cutting ranges apart can make more than the block holds.
  if (others.size() > static_cast<std::size_t>(kSPMaxExceptions)) {
    elements_ = std::move(undo_);
    undo_ = std::move(previous_undo);
    return 3;
  }
  MergeExceptionsIntoList(others);
  list_changed_ = true;
  return 0;
}

}  // namespace Qvpf
