// The tabs of the document and device property sheets.  Their display
// classes go into the display factory by layout name (InstallSheetTabs),
// which happens when the plug-in loads this layer; a test that links the
// layer calls it.  It also puts the job-type checks behind the displays'
// ValidateJobTypeSettings (a reset takes them away again: tests install
// them anew).
#pragma once

namespace Qvpf {

void InstallSheetTabs();

}  // namespace Qvpf
