// The PJL header commands.  Each writes at most a few lines about one aspect
// of the job; the maker (pjl_maker.h) runs them in its fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jobheader/image_rules.h"
#include "jobheader/pjl_command.h"
#include "settings/paper_helpers.h"

namespace Qvpf {

#define QV_PJL_COMMAND(name)                      \
  class CPJLCommand_##name : public CPJLCommand { \
   public:                                        \
    using CPJLCommand::CPJLCommand;               \
    void Make(std::string& out) override;         \
  };

// Job control, fax and identity.
QV_PJL_COMMAND(UEL)
QV_PJL_COMMAND(EOJ)
QV_PJL_COMMAND(JobMode)
QV_PJL_COMMAND(EnterLanguage)
QV_PJL_COMMAND(BANR)
QV_PJL_COMMAND(JCRQ)
QV_PJL_COMMAND(TABS)
QV_PJL_COMMAND(FARE)
QV_PJL_COMMAND(LUNA)
QV_PJL_COMMAND(HostAddressAttr)
QV_PJL_COMMAND(NLPP)
QV_PJL_COMMAND(CNAM)

class CPJLCommand_JCID : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  virtual bool MakeFromJobInfo(std::string& out);
  virtual bool MakeFromJobId(std::string& out);
  virtual bool WriteClientId(std::string& out, const std::string& value);
};

// Accounting, held jobs and user names.
class CPJLCommand_ACID : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  bool WriteAccountIdOverride(std::string& out);
  bool WriteAccountPasswordOverride(std::string& out);
};

class CPJLCommand_JOAU : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  bool WriteOverride(std::string& out);
  void WriteFromAccount(std::string& out);
  void WriteJobOwner(std::string& out, std::u16string text, bool login_name);
};

class CPJLCommand_JOEP : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  bool WriteOverride(std::string& out);
  void WriteFromAccount(std::string& out);
};

class CPJLCommand_DAID : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  bool WriteOverride(std::string& out);
};

class CPJLCommand_HOLD : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  void WriteSecurePrint(std::string& out);
  void WriteDelayedPrint(std::string& out);
  void WriteMailbox(std::string& out);
};

class CPJLCommand_USERNAME : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  void WriteUserName(std::string& out);
};

QV_PJL_COMMAND(JOAD)

// Document names.
class CPJLCommand_ACNA : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
};
QV_PJL_COMMAND(JOBNAME)
QV_PJL_COMMAND(MDOC)

// Comments of PCL jobs.
QV_PJL_COMMAND(CommentDateTime)
QV_PJL_COMMAND(CommentDocName)

// Paper type and colour.

// The printer's code of a paper type: the job's paper type (and a book
// cover's) when `bypass` is false, the bypass tray's when true; null for a
// keyword the printer does not know.
const char* PaperTypeCode(const std::string& keyword, bool bypass);
// The printer's code of a paper colour; "Auto" is "UNSPECIFIED" for a book
// cover.  Null for a keyword the printer does not know.
const char* PaperColorCode(const std::string& keyword, bool cover);

QV_PJL_COMMAND(APSP)
QV_PJL_COMMAND(MSIP)
QV_PJL_COMMAND(MEDIACOLOR)

// Paper feed, separator sheets and image.
QV_PJL_COMMAND(TRCH)
QV_PJL_COMMAND(PAPERDIRECTION)
QV_PJL_COMMAND(SBKP)
QV_PJL_COMMAND(IEXT)
QV_PJL_COMMAND(ECONOMODE)
QV_PJL_COMMAND(AJCH)

class CPJLCommand_SLIPSHEET : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  void WriteFeeder(std::string& out);
};

// Offset, duplex, staple and punch.
QV_PJL_COMMAND(DUPLEX)
QV_PJL_COMMAND(STLL)
QV_PJL_COMMAND(PUNCH)
QV_PJL_COMMAND(PNHN)

class CPJLCommand_OCSN : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  // Whether the paper, the finishing and the output tray allow offsetting.
  bool CanOffset() const;
};

// Booklets, trim and fold.
QV_PJL_COMMAND(BKLT)
QV_PJL_COMMAND(BKDN)
QV_PJL_COMMAND(BKSG)
QV_PJL_COMMAND(SQFD)
QV_PJL_COMMAND(FEEDDIRECTION)

class CPJLCommand_TRMR : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  // The folded booklet's width after the fore-edge trim and its height after
  // the head and foot trim, in hundredths of the "PaperDimension" unit (the
  // unit of "TrimWidth" and "TrimHeight"); 0 when a setting cannot be read.
  std::int32_t GetTrimmedWidth() const;
  std::int32_t GetTrimmedHeight() const;
  // The first "*MaxValue:" / "*MinValue:" of a feature, 0 without one.
  std::int32_t GetMaxValue(const char* feature) const;
  std::int32_t GetMinValue(const char* feature) const;

 private:
  // The sides of the booklet's paper size ("PaperDimension" of the size the
  // feature named by "StandardPaperSize" holds).
  bool GetBookletSides(long& longer, long& shorter) const;
  bool ReadBound(const char* feature, const char* attribute, std::int32_t& value) const;
};

class CPJLCommand_FOLD : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  // The fold and crease keys ("BiFoldSingle,PrintInside,Off,") and their
  // printer words.
  static const std::vector<std::pair<std::string, std::string>>& KeyTable();
};

// Screens, colour processing and resolution.
class CPJLCommand_TSCR : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  void WriteScreens(std::string& out, const ScreenRule* rules, std::size_t count, const ScreenKey& key) const;
};

class CPJLCommand_TCPR : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  void WriteProcessing(std::string& out, const CprRule* rules, std::size_t count, const CprKey& key) const;
};

class CPJLCommand_DRDM : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  void WriteRaster(std::string& out, const ResolutionRule* rules, std::size_t count, const ResolutionKey& key) const;
};

// Image-quality switches.
QV_PJL_COMMAND(RENDERMODE)
QV_PJL_COMMAND(GRGU)
QV_PJL_COMMAND(GREN)
QV_PJL_COMMAND(TGRT)
QV_PJL_COMMAND(GGRT)
QV_PJL_COMMAND(IREC)
QV_PJL_COMMAND(RET)
QV_PJL_COMMAND(TRAP)
QV_PJL_COMMAND(DSHP)
QV_PJL_COMMAND(PBLK)
QV_PJL_COMMAND(FSCM)
QV_PJL_COMMAND(EMOD)
QV_PJL_COMMAND(AOTB)

// Paper source, output and finishing.
QV_PJL_COMMAND(SPSE)
QV_PJL_COMMAND(SPRT)
QV_PJL_COMMAND(INPT)
QV_PJL_COMMAND(PODR)
QV_PJL_COMMAND(FINISH)
QV_PJL_COMMAND(COPIES)
QV_PJL_COMMAND(MSDA)
QV_PJL_COMMAND(BKTP)

class CPJLCommand_FACE : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  // The face of an automatic output option: up when coil punching meets a
  // paper type or size that the device limits.
  void WriteCoilPunchFace(std::string& out);
  bool IsPaperTypeLimited() const;
  bool IsPaperSizeLimited() const;
};

// The job-information comment block of PostScript jobs.
class CPJLCommand_QvJobInfo : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  // One "@PJL COMMENT QVJOBINFO name=value" line.
  void WriteComment(std::string& out, const char* name, const std::string& value) const;

  void WritePdlType(std::string& out) const;
  // True for a fax or form job.
  bool WriteJobType(std::string& out) const;
  void WriteCopies(std::string& out) const;
  void WriteDuplexType(std::string& out) const;
  void WriteColorMode(std::string& out) const;
  void WriteNup(std::string& out) const;
  void WriteBookletType(std::string& out) const;
  void WriteStaple(std::string& out) const;
  void WritePunch(std::string& out) const;
  void WriteNupEx(std::string& out) const;
  void WriteStapleEx(std::string& out) const;
  void WriteSaddleStaple(std::string& out) const;
  void WritePunchEx(std::string& out) const;
  void WriteOrientation(std::string& out) const;
  void WriteMixedSizeType(std::string& out) const;
  void WriteBindMargin(std::string& out) const;

  // The orientation words of the printed sheet; each leaves `value` as it
  // is when it finds none.
  void GetBookletOrientation(std::string& value) const;
  void GetNupOrientation(std::string& value) const;
  void GetPageOrientation(std::string& value) const;
  // "Portrait" or "Landscape": the sheet that the page orientation and the
  // N-up layout give.
  HRESULT GetSheetOrientation(std::string& orientation) const;
  // 0 layout unread, 1 a layout that keeps the page orientation, 2 one that
  // turns the sheet.
  int GetNupSheetKind() const;
  bool IsImageRotated() const;
};

// Perfect binding.
class CPJLCommand_PBRE : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  void Make(std::string& out) override;
  // The kinds, sizes, cut method and binding position; false when one
  // cannot be had.
  bool LoadPaperSettings();
  // "FORMALSIZE" when the feature's size is one the macro lists, else
  // "CUSTOM"; false when the feature or the macro cannot be read.
  bool GetPaperSizeKind(const char* feature, const char* macro, std::string& kind) const;
  void WriteBookAttributes(std::string& out) const;
  void WriteCoverAttributes(std::string& out) const;
  void WriteAdjustments(std::string& out) const;
  void WriteCoverPrintSides(std::string& out) const;
  void WriteCoverTray(std::string& out) const;
  void WriteFinishingSizeShift(std::string& out) const;
  void WriteTrimAngleShift(std::string& out) const;
  void WriteTrimPositionShift(std::string& out) const;
  void WriteCoverPositionShift(std::string& out) const;
  // The image shift along both axes (x, -x, y, y); false when an enabled
  // shift cannot be read.
  bool GetImageShift(std::int32_t& x, std::int32_t& minus_x, std::int32_t& y, std::int32_t& y_again) const;

 private:
  std::string finishing_kind_;
  std::string cover_kind_;
  std::string body_kind_;
  // Short side, long side.
  PaperSizePair finishing_size_;
  PaperSizePair cover_size_;
  PaperSizePair body_size_;
  std::string cut_method_;
  std::string binding_position_;
};

// Code set, device options and booklets.
QV_PJL_COMMAND(STRINGCODESET)
QV_PJL_COMMAND(TABD)
QV_PJL_COMMAND(IDFT)
QV_PJL_COMMAND(TPIC)
QV_PJL_COMMAND(LWAD)
QV_PJL_COMMAND(MSCF)
QV_PJL_COMMAND(DIND)
QV_PJL_COMMAND(SFNA)
QV_PJL_COMMAND(SSNA)

#undef QV_PJL_COMMAND

}  // namespace Qvpf
