// A wrapped constraint handler whose check reports what the test says: the
// action kind, the conflicts and whether a rule fired.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/ui/controls/controls_fakes.h"

namespace qvtest {

class ScriptedCstHandler : public FakeCstHandler {
 public:
  using FakeCstHandler::FakeCstHandler;
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo& why, bool) override {
    why.SetKind(kind);
    for (const auto& [feature, option] : conflicts) why.AddConflict(feature, option, kind);
    return fires;
  }
  int kind = Qvpf::kConstraintSelectionChange;
  std::vector<std::pair<std::string, std::string>> conflicts;
  bool fires = true;
};

}  // namespace qvtest
