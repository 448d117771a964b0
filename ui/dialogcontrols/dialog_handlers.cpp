#include "ui/dialogcontrols/dialog_handlers.h"

namespace Qvpf {
namespace {

std::atomic<int> g_live{0};

}  // namespace

CCstHandler_Dialog::CCstHandler_Dialog(ICstHandler* handler, IDataMgr* data_mgr)
    : CCstHandler_Override(handler), dataMgr(data_mgr) {
  ++g_live;
}

CCstHandler_Dialog::~CCstHandler_Dialog() { --g_live; }

int CCstHandler_Dialog::LiveCount() { return g_live.load(); }

}  // namespace Qvpf
