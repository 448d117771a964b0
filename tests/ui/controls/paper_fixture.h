// The fixture of the paper and tray tests: the paper fakes and a plain
// dialog of template 100.
#pragma once

#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/controls/paper_fakes.h"

namespace qvtest {

class PaperTest : public ControlsTestOf<PaperDataMgr> {};

}  // namespace qvtest
