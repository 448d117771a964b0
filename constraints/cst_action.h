// The action that carries out one requested option change by the kind the
// rules give it.  Only the base stands so far: CCstHandler::CreateAction
// checks the change and makes no action yet.
#pragma once

#include "constraints/cst_info.h"

namespace Qvpf {

class CConstraintAction {
 public:
  explicit CConstraintAction(int kind) : kind_(kind) {}
  CConstraintAction(const CConstraintAction&) = delete;
  CConstraintAction& operator=(const CConstraintAction&) = delete;
  virtual ~CConstraintAction() = default;

  int GetKind() const { return kind_; }

 private:
  int kind_;
};

}  // namespace Qvpf
