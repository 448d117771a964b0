// Sizes that several displays derive from the finishing settings: the
// trimmable width and height that a trim value leaves (the trimming dialog
// and the favourites tree).
#pragma once

namespace Qvpf {

class IDataMgr;

// W - value, W half the trimmable width: the standard paper's long edge
// while "BookletTrim" is not "Off", else the "TrimWidthLongEdgeSize" stored
// at the last OK; 0 when a setting or the paper cannot be read.
int GetTrimWidthLimit(int value, IDataMgr* data_mgr);
// H - value, H the standard paper's short edge under "ThreeEdgeTrim", else
// "TrimHeightShortEdgeSize"; 0 when a setting or the paper cannot be read.
int GetTrimHeightLimit(int value, IDataMgr* data_mgr);
// The standard paper's long and short edges in tenths of a millimetre
// (rounded); false when "StandardPaperSize", the feature it names or that
// paper cannot be read.
bool GetStandardPaperEdges(IDataMgr* data_mgr, int& long_edge, int& short_edge);

}  // namespace Qvpf
