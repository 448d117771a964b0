// The special-pages list model: the job's covers, inserts and exception
// ranges in list order, with the copy of the list before the last change
// (undo), the held summary block and its code tables, and the state that the
// list view, its buttons and the Add dialogs share.  One model per key in a
// process-wide map: key 0 is the document settings being edited, key 1 a
// favourite shown by the favourites editor.
//
// Order rules every operation keeps: a front cover first and a back cover
// last, one of each at most; between them ascending pages (an exception range
// by its first page, an insert by its page, 0 before the first page), an
// exception range before an insert of the same page; inserts before the first
// page only without a front cover; exception ranges never overlap, and ranges
// of the same paper text that touch are one; at most 250 inserts and 250
// exception ranges.
//
// Results of the editing operations: 0 when the list changed, small positive
// codes for refusals (see each).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"
#include "ui/specialpages/sp_element.h"
#include "ui/specialpages/sp_summary_block.h"

namespace Qvpf {

class IDataMgr;

using SPElementList = std::vector<std::unique_ptr<CSPElement>>;

// Last operations (through the list's buttons) and edit modes.
inline constexpr int kSPOpNone = 0;
inline constexpr int kSPOpCovers = 1;
inline constexpr int kSPOpInserts = 2;
inline constexpr int kSPOpExceptions = 3;
inline constexpr int kSPOpModified = 4;
inline constexpr int kSPOpDeleted = 5;
inline constexpr int kSPOpDeletedAll = 6;
inline constexpr int kSPOpUndone = 7;
inline constexpr int kSPOpMoved = 8;
// The cover apply steps' "nothing changed".
inline constexpr int kSPUnchanged = 7;

// A page range of a page list; an open start is the lowest int32, an open
// end the highest.
using SPPageRange = std::pair<int32_t, int32_t>;
inline constexpr int32_t kSPOpenStart = INT32_MIN;
inline constexpr int32_t kSPOpenEnd = INT32_MAX;

// Splits a page list ("3, 5-7, 10-") into ranges, in text order.  True when
// the list is malformed: another character than digits, "-", blanks and
// commas, a number beyond int32, or "n-m-" ("1-3-5").
bool ParsePageList(const std::string& text, std::vector<SPPageRange>& ranges);

// The paper of a new special page as the settings give it.
struct SPPaper {
  std::string size;
  std::string color;
  std::string type;
  std::string inserter;
  std::string units;
  int length = 0;
  int width = 0;
};

class CSP_ListViewDisplayInfo {
 public:
  CSP_ListViewDisplayInfo() = default;
  CSP_ListViewDisplayInfo(const CSP_ListViewDisplayInfo&) = delete;
  CSP_ListViewDisplayInfo& operator=(const CSP_ListViewDisplayInfo&) = delete;
  virtual ~CSP_ListViewDisplayInfo() = default;

  virtual int GetLastOperation() const { return last_operation_; }
  virtual void SetLastOperation(const int& operation) { last_operation_ = operation; }
  virtual int GetEditMode() const { return edit_mode_; }
  virtual void SetEditMode(const int& mode) { edit_mode_ = mode; }
  virtual bool DeleteSelectedAndSync(IDataMgr& data);
  virtual bool DeleteAllAndSync(IDataMgr& data);
  virtual bool Undo(IDataMgr& data);
  virtual bool MoveSelectedUp();
  virtual bool MoveSelectedDown();
  virtual bool HasUniformSelection() const;
  virtual bool CanMoveUp(IDataMgr& data) const;
  virtual bool CanMoveDown(IDataMgr& data) const;
  virtual bool CanUndo(IDataMgr& data) const;
  virtual bool HasSelection() const;
  virtual bool HasElements() const { return !elements_.empty(); }
  virtual bool CanAddInsert() const { return CountKind(kSPInsert) < kSPMaxInserts; }
  virtual bool CanAddException() const { return CountKind(kSPException) < kSPMaxExceptions; }
  // The kind the selected elements share (covers of both kinds count as the
  // first one's), 5 when they differ or none is selected.
  virtual int GetSelectionKind(int& count) const;
  virtual int ApplyCovers(IDataMgr& data);
  virtual bool RemoveFrontOnlyCover();
  // 0 done; 1 no page maximum, a maximum below 0, a malformed page list, a
  // page above 65535 (the summary block's limit) or more than 250 inserts.
  virtual int AddInserts(IDataMgr& data);
  // 0 done; 5 the selection is not inserts only; else AddInserts' result.
  virtual int ModifyInserts(IDataMgr& data);
  // 0 done; 1 no page maximum, below 0, a malformed page list or a page
  // above 65535; 3 more than 250 exception ranges (both lists as before).
  virtual int AddExceptions(IDataMgr& data);
  // 0 done; 5 the selection is not exception ranges only; 3 more than 250
  // ranges; else AddExceptions' result.
  virtual int ModifyExceptions(IDataMgr& data);
  virtual void SyncCoverSelection();
  virtual bool IsListChanged() const { return list_changed_; }
  virtual bool ReloadNumberInSequence(IDataMgr& data);
  virtual void SetListChanged(bool changed) { list_changed_ = changed; }
  virtual bool HasListChanged() const { return list_changed_; }
  // Writes the held block (made when none is held) from the element list;
  // the model keeps it.
  virtual const BYTE* BuildSummaryBlock(uint32_t& size);
  virtual bool LoadFromSummary(IDataMgr& data);
  // Takes the block; when it differs from the held one (or has another
  // size), rebuilds the element list from it.  True when it changed.
  virtual bool SetSummaryBlock(IDataMgr& data, std::vector<BYTE> block, uint32_t size);
  virtual void GetPageRangeText(std::u16string& text, const CSPElement& element) const;
  virtual void Reset();
  virtual bool DeleteSelected();
  virtual bool DeleteAll();
  virtual void SyncCoverOptions(IDataMgr& data);
  virtual bool ReadCoverEntry();
  virtual bool ReadInsertEntry();
  virtual bool ReadExceptionEntry();
  virtual bool WriteCoverRecord(BYTE* out, const CSPElement& element) const;
  virtual bool WriteInsertRecord(BYTE* out, const CSPElement& element) const;
  virtual bool WriteExceptionRecord(BYTE* out, const CSPElement& element) const;
  virtual bool HasDisabledElement(IDataMgr& data) const;
  virtual bool IsInsertPageChanged(IDataMgr& data, const CSPElement& element) const;

  bool IsMultiEdit() const;
  void LoadOptionCodes(IDataMgr& data);

  const SPElementList& Elements() const { return elements_; }
  SPElementList& Elements() { return elements_; }
  const SPElementList& UndoElements() const { return undo_; }
  const SPSummaryEntryList& Entries() const { return entries_; }
  const SPCodeTables& CodeTables() const { return tables_; }
  bool HoldsBlock() const { return holds_block_; }
  int GetFocusedRow() const { return focused_row_; }
  void SetFocusedRow(int row) { focused_row_ = row; }
  int GetNumberInSequence() const { return number_in_sequence_; }

 private:
  void SaveUndoList();
  int CountKind(int kind) const;
  bool HasFrontCover() const;
  bool HasBackCover() const;
  std::unique_ptr<CSPElement> MakeCover(IDataMgr& data, bool back, const std::string& cover_option) const;
  int ApplyFrontOnly(IDataMgr& data);
  int ApplyBackOnly(IDataMgr& data);
  int ApplyBothCovers(IDataMgr& data);
  bool RemoveCovers();
  void RemoveBeforeInserts();
  bool ReadEntry(uint8_t first_type, uint8_t last_type);

  void InsertAfterPage(int sheets, int page, const SPPaper& paper);
  void InsertBeforeFirstPage(int sheets, const SPPaper& paper);
  int NormaliseExceptionRanges(IDataMgr& data, SPElementList& ranges) const;
  void ResolveExceptionOverlaps(SPElementList& others, SPElementList& news) const;
  void MergeExceptionsIntoList(SPElementList& ranges);

  int last_operation_ = kSPOpNone;
  int edit_mode_ = 0;
  bool list_changed_ = false;
  SPElementList elements_;
  SPElementList undo_;
  bool holds_block_ = false;
  std::vector<BYTE> block_;
  SPSummaryEntryList entries_;
  int number_in_sequence_ = 1;
  SPCodeTables tables_;
  int focused_row_ = -1;
};

using SPDisplayInfoMap = std::map<int, std::unique_ptr<CSP_ListViewDisplayInfo>>;

// The process-wide map, made on the first call.
SPDisplayInfoMap& GetSPDisplayInfoMap();
// The model of the key, made on the first request.
CSP_ListViewDisplayInfo* GetSPDisplayInfo(SPDisplayInfoMap& map, const int& key);

}  // namespace Qvpf
