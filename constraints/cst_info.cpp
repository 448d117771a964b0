/*
 * Collects the answers of the constraint rules in small lists that keep insertion order and are
 * searched linearly by name. Add raises a state and never lowers it, while Merge lets the incoming
 * list win, even with a lower state, as long as that does not cross below kConstraintNotAllow.
 * Conflicts and solutions are kept one per feature with opposite policies: the first conflict
 * stays, the last solution wins.
 */
#include "constraints/cst_info.h"

#include <algorithm>

namespace Qvpf {
namespace {

template <typename Record>
auto FindRecord(std::vector<Record>& records, const std::string& key, std::string Record::*field) {
  return std::find_if(records.begin(), records.end(), [&](const auto& record) { return record.*field == key; });
}

// The merge of two state lists: a listed key takes the other's record unless
// that would bring a state of 6 or more below 6; new keys follow at the end.
template <typename Record>
void MergeRecords(std::vector<Record>& records, const std::vector<Record>& other, std::string Record::*key) {
  std::vector<Record> added;
  auto take = [](Record& existing, const Record& incoming) {
    // With 6 as the limit, 9 meeting 5 stays 9, 9 meeting 6 becomes 6, and 5 meeting 2 becomes 2,
    // so this is not a maximum.
    if (incoming.state < kConstraintNotAllow && existing.state >= kConstraintNotAllow) return;
    existing = incoming;
  };
  for (const Record& incoming : other) {
    if (auto it = FindRecord(records, incoming.*key, key); it != records.end()) {
      take(*it, incoming);
    } else if (auto again = FindRecord(added, incoming.*key, key); again != added.end()) {
      // A key that `other` repeats is merged with its own earlier entry under the same rule, so
      // `added` holds no duplicates.
      take(*again, incoming);
    } else {
      added.push_back(incoming);
    }
  }
  records.insert(records.end(), added.begin(), added.end());
}

}  // namespace

void CCstFeaturesInfo::Add(const std::string& feature, int state) {
  if (auto it = FindRecord(records_, feature, &Record::feature); it != records_.end()) {
    it->state = std::max(it->state, state);
    return;
  }
  records_.push_back({feature, state});
}

void CCstFeaturesInfo::Merge(const CCstFeaturesInfo& other) { MergeRecords(records_, other.GetList(), &Record::feature); }

void CCstOptionsInfo::Add(const std::string& option, int state, const std::string& message) {
  if (auto it = FindRecord(records_, option, &Record::option); it != records_.end()) {
    // The comparison is strict, so on equal states the first message stays: 6 with message A
    // followed by 6 with message B keeps A.
    if (it->state < state) {
      it->state = state;
      it->message = message;
    }
    return;
  }
  records_.push_back({option, state, message});
}

void CCstOptionsInfo::Merge(const CCstOptionsInfo& other) { MergeRecords(records_, other.GetList(), &Record::option); }

void CWhyCstInfo::Clear() {
  conflicts_.clear();
  results_.clear();
  switches_.clear();
  kind_ = kConstraintNone;
  text_.clear();
}

void CWhyCstInfo::AddConflict(const std::string& feature, const std::string& option, int kind) {
  if (FindRecord(conflicts_, feature, &Record::feature) != conflicts_.end()) return;
  conflicts_.push_back({feature, option, kind});
}

bool CFinalSolutionsInfo::Contains(const std::string& feature, const std::string& option) const {
  return std::find(solutions_.begin(), solutions_.end(), Solution(feature, option)) != solutions_.end();
}

void CFinalSolutionsInfo::SetSolution(const std::string& feature, const std::string& option) {
  auto it = std::find_if(solutions_.begin(), solutions_.end(),
                         [&](const Solution& solution) { return solution.first == feature; });
  if (it != solutions_.end()) {
    // Only the option changes; the feature keeps its place in the order.
    it->second = option;
  } else {
    solutions_.emplace_back(feature, option);
  }
}

}  // namespace Qvpf
