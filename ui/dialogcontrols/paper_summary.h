// The read-only summaries of the Paper/Output tab and its dialogs: the paper
// the job uses (CEditBox_PaperSummary: size, mixed sizes, colour, type,
// input tray with the paper the device reports in it, covers, inserts and
// transparency separators) and its finishing (CEditBox_FinishingSummary:
// stapling, punching, folding, creasing, half-sheet Z-folds and collation).
// Each rebuilds its text at every refresh, one line per part ("\r\n"
// between lines, "label: value"), from the settings of that moment; a
// setting that cannot be read gives no line.  Entering the box opens its
// menu while the button beside it is enabled.
#pragma once

#include <string>

#include "ui/controls/tray_texts.h"
#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

// Strings of the paper summary's labels.
inline constexpr UINT kMixedSizeLabelString = 3038;
inline constexpr UINT kInputTrayLabelString = 3039;
inline constexpr UINT kFrontCoverLabelString = 3040;
inline constexpr UINT kBackCoverLabelString = 3041;
inline constexpr UINT kSeparatorsLabelString = 3042;
inline constexpr UINT kTransparencySeparatorsLabelString = 3043;
inline constexpr UINT kAutoSeparatorTrayString = 3044;

// A summary text box: the text it shows and the texts its lines share.
class CSummaryTextBox : public bases::CEditBox_Summary {
 public:
  using bases::CEditBox_Summary::CEditBox_Summary;
  // The text of the last update.
  const std::u16string& GetSummaryText() const { return summaryText; }

 protected:
  // Shows the text (only when it differs) and the display state.
  void ShowSummary(std::u16string text);
  // Display texts of the description and the string library, through the
  // item's text variant; labels also without accelerator marks.
  std::u16string Varied(const std::u16string& text) { return SelectTextVariant(text); }
  std::u16string Label(const std::u16string& text);
  std::u16string FeatureName(const std::string& feature);
  // The display name of an option of `feature` (empty when it has none).
  std::u16string OptionName(const std::string& feature, const std::string& option);
  // The current option of a setting; false when it cannot be read.
  bool Current(const std::string& feature, std::string& option);
  std::u16string LibraryText(UINT id);

  std::u16string summaryText;
};

class CEditBox_PaperSummary : public CSummaryTextBox {
 public:
  // Bound to "InputBin" from the start: its display information numbers the
  // trays.
  CEditBox_PaperSummary(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);

  LRESULT Update(CMsgInfo& message) override;
  // "MN_SelectPaper" for the Paper/Output tab's box while its button is not
  // disabled; none for the others.
  std::string GetMenuName() override;

  // The text from the current settings.
  virtual std::u16string BuildText();
  virtual bool FeatureLine(const std::string& feature, std::u16string& line);
  virtual bool MixedSizeLine(std::u16string& line);
  virtual bool InputTrayLine(std::u16string& line);
  virtual bool InsertionLine(const std::string& switch_feature, const std::string& tray_feature, UINT label_id,
                             std::u16string& line);
  virtual bool SeparatorsLine(std::u16string& line);
  // The paper the device reports in a tray, while the bidirectional link is
  // on: size, colour and type.  Trays past number 99 have none.
  virtual bool TrayPaperText(const std::string& bin, std::u16string& text);
  virtual bool TraySizeText(const std::string& setting, std::u16string& text);
  virtual bool TrayTypeText(const std::string& setting, std::u16string& text);
  virtual bool TrayColorText(const std::string& setting, std::u16string& text);
  virtual void AppendTabNumber(const std::string& option, std::u16string& text);

  const std::u16string& GetDuplicateSizeNames() const { return duplicateSizeNames; }

 protected:
  // The rules of this summary's tray texts.
  TrayTextRules SummaryRules();
  // "(" text ")" with the description's parentheses texts.
  std::u16string InParentheses(const std::u16string& text);
  // The tray's paper in parentheses, when the device reports one.
  void AppendTrayPaper(const std::string& bin, std::u16string& line);
  // ", " and the current paper type of the manual feed: `ps_feature` under
  // "PS", else "BypassPaperType", with its tab number.
  void AppendBypassType(const std::string& ps_feature, std::u16string& line);

  std::u16string duplicateSizeNames;
};

class CEditBox_FinishingSummary : public CSummaryTextBox {
 public:
  using CSummaryTextBox::CSummaryTextBox;

  LRESULT Update(CMsgInfo& message) override;
  // "MN_SelectFinishing" while the button beside is not disabled.
  std::string GetMenuName() override;

  virtual std::u16string BuildText();
  virtual bool StapleLine(std::u16string& line);
  virtual bool PunchLine(std::u16string& line);
  virtual bool FoldLine(std::u16string& line);
  virtual bool CreaseLine(std::u16string& line);
  virtual bool ZFoldLine(std::u16string& line);
  virtual bool CollateLine(std::u16string& line);
  virtual bool AttributeLine(const std::string& feature, std::u16string& text);

 protected:
  // The name of the current option of a staple or punch feature, with the
  // position of `position_feature` while mixed sizes are off.
  bool PositionLine(const std::string& feature, const std::string& off_option, const std::string& position_feature,
                    std::u16string& line);
};

}  // namespace Qvpf
