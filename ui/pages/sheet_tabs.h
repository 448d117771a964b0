// The tabs of the document and device property sheets.  Their display
// classes go into the display factory by layout name (InstallSheetTabs,
// after the services of the layers below: InstallFeatureDialogs); every
// program that links the layer calls it once at start.  It also puts the job-type checks behind the displays'
// ValidateJobTypeSettings (a reset takes them away again: tests install
// them anew).
#pragma once

namespace Qvpf {

void InstallSheetTabs();

}  // namespace Qvpf
