// Paper facts of the device description for the render core: the 16-bit
// paper-size id of a paper ("*DdmMap:"), its dimension and imageable area,
// its form name and the margins the user specified.  CCWPaperUtility asks
// the render-side device-model manager; the Oem* functions wrap it for the
// render core.  Lengths are in 1/1000 mm, margins in 0.1 mm.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;
class COemPDEVUni;

inline constexpr WORD kPaperIdCustom = 256;
inline constexpr WORD kPaperIdSameAsPage = 267;
inline constexpr WORD kPaperIdA4 = 9;

// dmPaperSize, paper-size id, left, right, top, bottom.
struct MarginRecord {
  SHORT values[6];
};

class CCWPaperUtility {
 public:
  explicit CCWPaperUtility(IDeviceModelMgr* manager) : manager_(manager) {}
  virtual ~CCWPaperUtility() = default;

  bool IsSpecifyMarginsOn();
  WORD GetPaperSizeId();
  WORD GetOutputPaperSizeId();
  WORD FindPaperSizeIdByDimension(LONG width, LONG height);
  bool GetDefaultPaperSizeId(WORD* id, std::string* keyword);
  std::u16string GetFormName(const std::string& keyword);
  bool FillMarginRecord(SHORT paper_size, WORD id, int row, MarginRecord* record);
  bool GetMarginsForPaper(SHORT paper_size, WORD id, const std::string& keyword, MarginRecord* record);
  bool GetSpecifiedMargins(MarginRecord* record);
  bool GetPaperDimension(const std::string& keyword, LONG* width, LONG* height);
  bool GetImageableArea(const std::string& keyword, LONG* out1, LONG* out2, LONG* out3, LONG* out4);
  bool GetOutputPaperDimension(const std::string& keyword, LONG* width, LONG* height);
  // The paper the job is printed on: a booklet's own output paper when the
  // booklet is fitted to one, else "OutputPaperSize".
  bool ReadOutputPaperOption(std::string& option);

 private:
  // The id of a "PaperSize" option: 256 without "*DdmMap:", 0 when it does
  // not parse.
  WORD IdOfPaperOption(const std::string& option);
  bool ReadDimension(const char* feature, const std::string& keyword, LONG* width, LONG* height);

  IDeviceModelMgr* manager_;
};

// The bridges (the PDEV object's manager; false or the fallback without one).
bool OemGetPaperSizeName(COemPDEVUni* pdev, char* out);
WORD OemGetDefaultPaperSizeId(COemPDEVUni* pdev, char* keyword, DWORD size);
bool OemGetSpecifiedMargins(COemPDEVUni* pdev, MarginRecord* record);
bool OemGetOutputPaperSizeName(COemPDEVUni* pdev, char* out);
bool OemGetFormName(COemPDEVUni* pdev, const char* keyword, WCHAR* out);
bool OemGetPaperDimension(COemPDEVUni* pdev, const char* keyword, LONG* width, LONG* height);
bool OemGetImageableArea(COemPDEVUni* pdev, const char* keyword, LONG* out1, LONG* out2, LONG* out3, LONG* out4);
bool OemGetOutputPaperDimension(COemPDEVUni* pdev, const char* keyword, LONG* width, LONG* height);

}  // namespace Qvpf
