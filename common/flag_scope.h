// A guard that sets a flag for its lifetime: true from its making, false
// again when it goes (a feature marks that it is building its option list,
// so that a call back into it during the build answers without rebuilding).
#pragma once

namespace Qvpf {

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
  ~FlagScope() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace Qvpf
