/*
 * Keeps the common state of a display, owns its deferred constraint messages and reads options for
 * it.
 */
#include "ui/shell/display/dsp_base.h"

#include <stdexcept>

#include "constraints/cst_message.h"
#include "settings/data_mgr.h"

namespace Qvpf {

CDspBase::CDspBase(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : owner_(owner), data_mgr_(data_mgr), name_(std::move(name)), editable_(editable) {}

// Defined here, where CCstMessage is complete, because destroying deferred_ deletes the messages.
CDspBase::~CDspBase() = default;

HPROPSHEETPAGE CDspBase::Create() { throw std::logic_error("CDspBase::Create() is not implemented"); }

// An option that cannot be read comes back empty, which is not "Off", so tips stay on.
bool CDspBase::IsToolTipEnabled() { return ReadOption(data_mgr_, "pfsst_UseToolTip") != "Off"; }

void CDspBase::ClearDeferredMessages() { deferred_.clear(); }

void CDspBase::DeferMessage(std::unique_ptr<CCstMessage> message) {
  if (message) deferred_.push_back(std::move(message));
}

std::string ReadOption(IDataMgr* data_mgr, const std::string& feature) {
  std::string option;
  if (!data_mgr || data_mgr->GetCurrentOption(feature, option) != S_OK) return {};
  return option;
}

}  // namespace Qvpf
