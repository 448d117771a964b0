// Hands the settings escape (ddm/app_settings_services.h) this folder's
// device configuration and font substitution table: its configuration from
// an address and community runs CADCInfomationControl::RunForAddress, and
// its font table is a CFontSubstitute.  The plug-in calls it once; calling it
// again changes nothing.
#pragma once

namespace Qvpf {

void InstallDeviceConfigServices();

}  // namespace Qvpf
