// The dialog-specific controls that own a constraint handler.
#pragma once

#include <memory>

#include "settings/data_mgr.h"
#include "ui/controls/dsp_info.h"

namespace Qvpf {

// A control with a constraint handler of its own: made at the first
// binding, given to the display information, deleted after it.
template <class Base, class Handler>
class OwnsHandler : public Base {
 public:
  using Base::Base;
  ~OwnsHandler() override { this->dspInfo.reset(); }

  bool Initialize(CToolTip* tooltip) override {
    if (this->HasDspInfo() || !this->dataMgr) return Base::Initialize(tooltip);
    if (!handler) handler = std::make_unique<Handler>(this->dataMgr->GetConstraintHandler(), this->dataMgr);
    const bool ready = Base::Initialize(tooltip);
    // The base made its display information without a handler: this one
    // asks the control's own.
    if (this->dspInfo && this->dspInfo->GetConstraintHandler() != handler.get()) {
      this->dspInfo = CreateDspInfo(this->dataMgr, this->LayoutFeature(), handler.get());
    }
    return ready;
  }
  Handler* GetOwnHandler() const { return handler.get(); }

 private:
  std::unique_ptr<Handler> handler;
};

}  // namespace Qvpf
