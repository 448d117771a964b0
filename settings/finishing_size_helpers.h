// Sizes that several displays derive from the finishing settings: the
// trimmable width and height that a trim value leaves.
#pragma once

namespace Qvpf {

class IDataMgr;

// The trimming width shown for a stored trim value: half the trimmable width
// less the value.  The trimmable width is the long side of the standard
// paper ("StandardPaperSize") while "BookletTrim" is not "Off", else
// "TrimWidthLongEdgeSize".  0 when a setting or the paper cannot be read.
int GetTrimWidthLimit(int value, IDataMgr* data_mgr);
// The trimming height shown for a stored trim value: the trimmable height
// less the value; the short side of the standard paper while "BookletTrim"
// is "ThreeEdgeTrim", else "TrimHeightShortEdgeSize".  0 on failure.
int GetTrimHeightLimit(int value, IDataMgr* data_mgr);

}  // namespace Qvpf
