/*
 * Asks the output-bin rules before each refresh and writes a single answer to the settings,
 * provided Initialize has built the rules object.
 */
#include "ui/controls/static_text_output_bin.h"

#include "constraints/cst_info.h"
#include "settings/data_mgr.h"

namespace Qvpf {

CStaticText_OutputBin::~CStaticText_OutputBin() = default;

bool CStaticText_OutputBin::Initialize(CToolTip* tooltip) {
  if (dspInfo) return true;
  if (!outputBinRules) {
    outputBinRules =
        std::make_unique<CCstHandler_OutputBin>(dataMgr->GetConstraintHandler(), dataMgr->GetDeviceModelMgr());
  }
  return CStaticTextDescription::Initialize(tooltip);
}

// An empty answer writes nothing either. The write precedes the base call, so the refresh there
// already runs on the new option.
LRESULT CStaticText_OutputBin::Update(CMsgInfo& message) {
  if (outputBinRules) {
    CFinalSolutionsInfo solutions;
    outputBinRules->FindSolutions(nullptr, 0, std::string(), std::string(), solutions);
    // Several answers leave the choice open: the setting stays.
    if (solutions.GetSolutions().size() == 1) {
      const auto& [feature, option] = solutions.GetSolutions().front();
      dataMgr->SetCurrentOption(feature, option);
    }
  }
  return CStaticText::Update(message);
}

}  // namespace Qvpf
