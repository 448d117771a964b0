/*
 * Collects option names whose constraint state is hidden or dimmed, then answers whether a special
 * page uses one of them. Update has to run first: it empties the lists, forces the dialog settings
 * on, gathers each feature's options through the data manager and writes the settings back.
 * IsElementRestricted only compares an element's values with those stored lists, so its answers
 * reflect the last Update and do not follow later setting changes.
 */
#include "ui/specialpages/sp_constraint_mgr.h"

#include <algorithm>
#include <array>

#include "common/process_objects.h"
#include "constraints/cst_info.h"
#include "platform/layer.h"
#include "settings/data_mgr.h"
#include "ui/specialpages/sp_element.h"

namespace Qvpf {

namespace {

// A reset empties the lists, so no element tests as restricted until the next Update.
CProcessObject<CSPConstraintMgr> g_manager("CSPConstraintMgr", SpecialPagesLock, plat::ResetRank::kCaches,
                                           [](CSPConstraintMgr& manager) { manager.Clear(); });

// Update saves and restores by index into this array, and its buffer takes its size from here.
constexpr std::array<const char*, 3> kDialogFlags = {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog",
                                                     "IsOpenAddExceptionsDialog"};

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

CSPConstraintMgr* CSPConstraintMgr::GetInstance() { return &g_manager.Get(); }

CSPConstraintMgr::~CSPConstraintMgr() { Clear(); }

void CSPConstraintMgr::Clear() {
  cover_options_.clear();
  printing_options_.clear();
  exception_duplex_.clear();
  paper_sizes_.clear();
  paper_types_.clear();
}

void CSPConstraintMgr::Update(IDataMgr& data) {
  Clear();
  std::array<std::string, kDialogFlags.size()> saved;
  for (std::size_t i = 0; i < kDialogFlags.size(); ++i) {
    // A setting that cannot be read is remembered as empty text, and that is what the final loop
    // writes back.
    if (data.GetCurrentOption(kDialogFlags[i], saved[i]) != S_OK) saved[i].clear();
    data.SetCurrentOption(kDialogFlags[i], "True");
  }
  // All collecting must happen before the restore loop, while the three settings still read
  // "True".
  CollectCoverValues(data);
  CollectInsertValues(data);
  CollectExceptionValues(data);
  CollectPaperValues(data);
  for (std::size_t i = 0; i < kDialogFlags.size(); ++i) data.SetCurrentOption(kDialogFlags[i], saved[i]);
}

void CSPConstraintMgr::CollectCoverValues(IDataMgr& data) {
  CollectConstraintTargets(data, "CoverOptions", cover_options_);
  CollectConstraintTargets(data, "CoverPrintingOptions", printing_options_);
}

// Inserts add no list of their own; they are tested only against the shared paper lists.
void CSPConstraintMgr::CollectInsertValues(IDataMgr&) {}

void CSPConstraintMgr::CollectExceptionValues(IDataMgr& data) {
  CollectConstraintTargets(data, "ExceptionDuplex", exception_duplex_);
}

void CSPConstraintMgr::CollectPaperValues(IDataMgr& data) {
  CollectConstraintTargets(data, "SPPaperSize", paper_sizes_);
  CollectConstraintTargets(data, "SPPaperType", paper_types_);
}

// Appends without clearing or removing duplicates, so Update calls Clear beforehand. With records
// A (hidden), B (dimmed) and C (any other state), the list gains A and B.
void CSPConstraintMgr::CollectConstraintTargets(IDataMgr& data, const std::string& feature,
                                                std::vector<std::string>& list) {
  CCstOptionsInfo info;
  data.GetOptionsInfo(nullptr, 0, feature, info);
  for (const auto& record : info.GetList()) {
    if (record.state == kConstraintHide || record.state == kConstraintDimout) list.push_back(record.option);
  }
}

// One match is enough, and empty lists restrict nothing.
bool CSPConstraintMgr::IsElementRestricted(IDataMgr&, const CSPElement& element) const {
  switch (element.GetKind()) {
    case kSPFrontCover:
    case kSPBackCover:
      return Contains(cover_options_, element.GetCoverOption()) ||
             Contains(printing_options_, element.GetCoverPrintingOption()) ||
             Contains(paper_sizes_, element.GetPaperSize()) || Contains(paper_types_, element.GetPaperType());
    case kSPInsert:
      return Contains(paper_sizes_, element.GetPaperSize()) || Contains(paper_types_, element.GetPaperType());
    case kSPException:
      return Contains(exception_duplex_, element.GetExceptionDuplex()) ||
             Contains(paper_sizes_, element.GetPaperSize()) || Contains(paper_types_, element.GetPaperType());
    default:
      return false;
  }
}

}  // namespace Qvpf
