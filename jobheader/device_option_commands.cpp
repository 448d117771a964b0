// Code set, device-option and booklet commands.
#include <vector>

#include "common/code_page_conversion.h"
#include "jobheader/job_text.h"
#include "jobheader/pjl_commands.h"
#include "platform/codepage.h"

namespace Qvpf {

// Names the code set of the job's text: UTF8 when utf8_ is set, otherwise the name for the code
// page in use.
void CPJLCommand_STRINGCODESET::Make(std::string& out) {
  std::string value;
  if (utf8_) {
    value = "UTF8";
  } else {
    UINT code_page = GetSettingsCodePage(manager_);
    // A code page of 0 means that the settings give none, so the system's ANSI code page takes its
    // place.
    if (code_page == 0) code_page = GetACP();
    static const std::pair<UINT, const char*> kNames[] = {
        {874, "CP874"},      {932, "CP932"},      {936, "CP936"},      {949, "CP949"},      {950, "CP950"},
        {1250, "CP1250"},    {1251, "CP1251"},    {1252, "CP1252"},    {1254, "CP1254"},    {1258, "CP1258"},
        {28591, "ISO88591"}, {28592, "ISO88592"}, {28595, "ISO88595"}, {28599, "ISO88599"}, {50222, "JISX02011976"}};
    for (const auto& [page, name] : kNames) {
      if (page == code_page) value = name;
    }
  }
  // A code page outside the table, such as 1253, leaves the value empty, and the line is left out.
  if (!value.empty()) WriteSet(out, "STRINGCODESET", value, false);
}

void CPJLCommand_TABD::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  static const KeywordValue kTable[] = {{"Others", "OFF"}, {"TabStock", "LEFT"}};
  WriteMappedJobAttr(out, "InterposerPaperType", "TABD", kTable);
}

void CPJLCommand_IDFT::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  static const KeywordValue kTable[] = {{"None", "1"}, {"Low", "2"}, {"Medium", "3"}, {"High", "4"}};
  WriteMappedJobAttr(out, "Sharpness", "IDFT", kTable);
}

void CPJLCommand_TPIC::Make(std::string& out) {
  // Form jobs alone are skipped, so fax and PostScript jobs also carry this attribute.
  if (GetJobType() == kJobForm) return;
  static const KeywordValue kTable[] = {{"Device", "DEVICE"}, {"Off", "OFF"}, {"On", "ON"}};
  WriteMappedJobAttr(out, "DeviceSidePreview", "TPIC", kTable);
}

void CPJLCommand_LWAD::Make(std::string& out) {
  if (IsFaxOrForm()) return;
  // The sign is reversed on the way to the printer: the option "2" is written as "-2", and "-1" as
  // "1".
  static const KeywordValue kTable[] = {{"2", "-2"}, {"1", "-1"}, {"Zero", "0"}, {"-1", "1"}, {"-2", "2"}};
  std::string keyword;
  // This first read separates two cases: an option that cannot be read writes nothing, while one
  // that is read but not mapped writes an empty LWAD.
  if (!manager_ || FAILED(manager_->GetOptionString("LineWeightAdjustment", keyword))) return;
  if (!WriteMappedJobAttr(out, "LineWeightAdjustment", "LWAD", kTable)) WriteJobAttr(out, "LWAD", "");
}

void CPJLCommand_MSCF::Make(std::string& out) {
  if (GetJobType() == kJobForm || !IsOption("pfsst_RQ4520", "On")) return;
  std::u16string name;
  // The name is tested just for being present; its text is written by CPJLCommand_SSNA.
  if (manager_ && SUCCEEDED(manager_->GetOptionW("TKRBName", name)) && !name.empty()) {
    WriteJobAttr(out, "MSCF", "ON");
  }
}

// Writes the three booklet attributes DIND, DIBB and DIBK together. For another layout all three
// are set to OFF, and if the layout cannot be read none is written.
void CPJLCommand_DIND::Make(std::string& out) {
  if (GetJobType() == kJobForm) return;
  std::string layout;
  if (!manager_ || FAILED(manager_->GetOptionString("PageLayout", layout))) return;
  if (layout != "Booklet") {
    WriteJobAttr(out, "DIND", "OFF");
    WriteJobAttr(out, "DIBB", "OFF");
    WriteJobAttr(out, "DIBK", "OFF");
    return;
  }
  // The orientation comes from a different option for PostScript, and that table has no "Auto"
  // entry.
  if (pdl_kind_ != kPdlPostScript) {
    static const KeywordValue kNup[] = {{"Auto", "AUTO"}, {"Portrait", "PORTRAIT"}, {"Landscape", "LANDSCAPE"}};
    WriteMappedJobAttr(out, "NupOrientation", "DIND", kNup);
  } else {
    static const KeywordValue kOrientation[] = {{"Portrait", "PORTRAIT"}, {"Landscape", "LANDSCAPE"}};
    WriteMappedJobAttr(out, "Orientation", "DIND", kOrientation);
  }
  static const KeywordValue kEdge[] = {{"LeftTop", "LEFT"}, {"RightBottom", "RIGHT"}};
  WriteMappedJobAttr(out, "BindEdge", "DIBB", kEdge);
  static const KeywordValue kDivide[] = {
      {"NoSubsets", "NONEDIVIDE"}, {"AutoSubsets", "AUTODIVIDE"}, {"CustomSubsets", "MANUALDIVIDE"}};
  WriteMappedJobAttr(out, "Divide", "DIBK", kDivide);
}

namespace {

// The two name texts: `feature`'s text under `code`, cut to its
// "*MaxLength:".
void WriteNameText(CPJLCommand& command, IDeviceModelMgr* manager, std::string& out, const char* feature,
                   const char* code) {
  // Both texts share the conditions that CPJLCommand_MSCF::Make sets for MSCF, including a filled
  // TKRBName, and need a readable length limit besides.
  if (command.GetJobType() == kJobForm || !command.IsOption("pfsst_RQ4520", "On") || !manager) return;
  std::u16string tkrb;
  // TKRBName must be filled even when another feature's text is written, so MLWSName alone never
  // produces SFNA.
  if (FAILED(manager->GetOptionW("TKRBName", tkrb)) || tkrb.empty()) return;
  std::u16string text = tkrb;
  // For TKRBName itself the text just read is reused instead of being asked for again.
  if (std::string(feature) != "TKRBName") {
    text.clear();
    if (FAILED(manager->GetOptionW(feature, text)) || text.empty()) return;
  }
  std::vector<std::string> values;
  if (FAILED(manager->GetFeatureAttributeValues(feature, "*MaxLength:", values)) || values.empty()) return;
  const int limit = FirstValueAsInt(values);
  if (command.utf8()) {
    // In UTF-8 jobs the limit counts characters, and a limit of 0 or less leaves the text uncut.
    if (limit > 0) TruncateToCharCount(text, static_cast<std::size_t>(limit), true);
    command.WriteJobAttrWide(out, code, text);
    return;
  }
  std::string ansi = WideToAnsi(text);
  // Here the limit counts bytes of the converted text. With a limit of 10, a text of 10 bytes goes
  // out whole and one of 12 is cut. Unlike the UTF-8 branch, a limit of 0 does cut; a negative one
  // does not.
  if (limit >= 0 && ansi.size() > static_cast<std::size_t>(limit)) {
    std::vector<char> cut(ansi.begin(), ansi.end());
    // The cut works in place on a zero-terminated buffer, so the text is copied into a writable
    // array and closed with a zero first.
    cut.push_back(0);
    TruncateMultiByteString(static_cast<WORD>(limit), cut.data());
    command.WriteJobAttr(out, code, cut.data());
    return;
  }
  command.WriteJobAttrWide(out, code, text);
}

}  // namespace

void CPJLCommand_SFNA::Make(std::string& out) { WriteNameText(*this, manager_, out, "MLWSName", "SFNA"); }

void CPJLCommand_SSNA::Make(std::string& out) { WriteNameText(*this, manager_, out, "TKRBName", "SSNA"); }

}  // namespace Qvpf
