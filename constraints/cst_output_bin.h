// The output-bin handler: the output bin ("OutputBin") is not chosen by a
// rule of the description but computed from the finisher, the output method,
// the job type and the finishing settings.  Asked for solutions (the
// requested feature and option are ignored), it proposes at most one change,
// "OutputBin" to the computed bin, which the caller applies.  Every other
// operation goes to the wrapped handler.
#pragma once

#include <string>

#include "constraints/cst_handler_override.h"
#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// An "OutputMethod" that cannot be read or is none of the table's: it takes
// the row of any other method.
inline constexpr BYTE kOutputMethodOther = 0xFF;

// The settings that decide the bin, read from the current options.
struct OutputBinContext {
  BYTE finisher_kind = 0;                   // "Finisher": None 0, Light 1, ... any other 15
  BYTE stacker = 0;                         // "Stacker" is not "False"
  BYTE output_method = kOutputMethodOther;  // None 0, LargeStack 1, FaceUp 2, MailBin1-10 3-12, ...
  DWORD offset_catch_tray = 0;              // "OffsetCatchTray" is "True"
  BYTE offset_stacking = 0;                 // "OffsetStacking" is not "None"
  BYTE staple_code = 0;                     // EvaluateStapleRule
  BYTE page_layout = 0;                     // "PageLayout": None 0, Poster 1, other 2
  DWORD booklet_fold_and_staple = 0;        // "BookletFinishing" is "FoldAndStaple"
  BYTE punch_code = 0;                      // EvaluatePunchRule
  BYTE fold_code = 0;                       // EvaluateFoldRule
  BYTE crease_code = 0;                     // EvaluateCreaseRule
  DWORD inner_output_tray = 0;              // "InnerOutputTray" is "True"
  DWORD interposer_in_use = 0;              // a cover, separator or setting takes the interposer
  DWORD punch_kind = 0;                     // "PunchHoleInMenu" is a coil punch
  DWORD perfect_binding = 0;                // "EnablePerfectBinding" is "True"
};

class CCstHandler_OutputBin : public CCstHandler_Override {
 public:
  // Over the handler whose macros it evaluates and the device model whose
  // settings it reads (neither owned).
  CCstHandler_OutputBin(ICstHandler* handler, IDeviceModelMgr* manager)
      : CCstHandler_Override(handler), manager_(manager) {}

  // Records ("OutputBin", the chosen bin) when that differs from the current
  // bin; nothing when the current bin cannot be read (there is no bin to
  // set).  Always true.
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

  // Fills the context from the current options (fields start zeroed, the
  // output method as kOutputMethodOther).
  virtual void ReadOutputBinContext(OutputBinContext& context);
  // The bin for the context and the settings of the job type, the paper and
  // the side tray.
  virtual std::string ChooseOutputBin(const OutputBinContext& context);

 private:
  std::string Read(const char* feature);
  bool Is(const char* feature, const char* value) { return Read(feature) == value; }
  std::string Global(const char* keyword);
  // The feature's current option is among what the macro gives for it;
  // `evaluated` tells whether the macro could be evaluated.
  bool IsCurrentAmongMacro(const std::string& macro, const std::string& feature, bool* evaluated = nullptr);
  // The paper-size feature of the side-tray checks (empty for none).
  std::string PaperFeature();
  std::string ByFinisher(const OutputBinContext& context);

  IDeviceModelMgr* manager_;
};

}  // namespace Qvpf
