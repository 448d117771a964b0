// Job control, fax and identity commands.
#include <cctype>
#include <cstdlib>
#include <vector>

#include "jobheader/job_text.h"
#include "jobheader/pjl_commands.h"
#include "jobheader/text_checks.h"

namespace Qvpf {

namespace {

// A fax job-control line (without its line end) that the header may carry:
// a PJL command ("@PJL", then a space or nothing) without control bytes, and
// not the language switch.  Anything else leaves PJL at that line (a line
// end or the universal exit inside it, a line that is no PJL command, an
// ENTER), so that it and the header's lines after it would reach the printer
// as page data: the fax text comes from outside (the fax library, or the
// one-time fax file a DEVMODE setting names).
bool IsFaxCommandLine(const std::string& line) {
  // The prefix must match in upper case and stand at the very start; a line shorter than four
  // characters fails the comparison too.
  if (!IsSafeLineValue(line, false) || line.compare(0, 4, "@PJL") != 0) return false;
  // "@PJL" alone and "@PJL SET" pass, "@PJLX" does not, because the prefix has to end as a word.
  if (line.size() > 4 && line[4] != ' ') return false;
  // The command's name: the first word after the prefix.
  std::size_t at = 4;
  while (at < line.size() && line[at] == ' ') ++at;
  // The name is raised to upper case and ends at a space or "=", so "@PJL  enter language=PCLXL"
  // yields "ENTER" and is refused. The cast to unsigned char is needed because toupper is
  // undefined for negative values.
  std::string name;
  for (; at < line.size() && line[at] != ' ' && line[at] != '='; ++at)
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(line[at])));
  return name != "ENTER";
}

}  // namespace

void CPJLCommand_UEL::Make(std::string& out) {
  // The exit sequence is appended directly and not through WriteRaw, since it is no command line
  // of its own.
  if (dialect_ != kDialectNone) out += "\x1B%-12345X";
}

void CPJLCommand_EOJ::Make(std::string& out) {
  if (dialect_ == kDialectShort) {
    WriteRaw(out, "@EOJO");
  } else if (dialect_ == kDialectSet || dialect_ == kDialectJobAttr) {
    WriteRaw(out, "@PJL EOJ");
  }
}

void CPJLCommand_JobMode::Make(std::string& out) {
  if (dialect_ == kDialectShort) {
    WriteRaw(out, "@JOMO=PRINTER");
  } else if (dialect_ == kDialectSet) {
    WriteRaw(out, "@PJL SET JOBMODE=PRINTER");
  } else if (dialect_ == kDialectJobAttr) {
    // Only this dialect tells a fax from a print job; the two others name the printer mode for
    // both.
    WriteRaw(out, GetJobType() == kJobFax ? "@PJL JOB MODE=DIRECTFAX" : "@PJL JOB MODE=PRINTER");
  }
}

void CPJLCommand_EnterLanguage::Make(std::string& out) {
  static const char* const kShort[] = {"@PL>PostScript", "@PL>PCLXL", "@PL>PLW"};
  static const char* const kLong[] = {"@PJL ENTER LANGUAGE=POSTSCRIPT", "@PJL ENTER LANGUAGE=PCLXL",
                                      "@PJL ENTER LANGUAGE=PLW"};
  // The kind is used as the index into both arrays, so they must stay in the order of the
  // enumeration, and a kind outside the range must leave here.
  if (pdl_kind_ < kPdlPostScript || pdl_kind_ > kPdlPlw) return;
  if (dialect_ == kDialectShort) {
    WriteRaw(out, kShort[pdl_kind_]);
  } else if (dialect_ == kDialectSet || dialect_ == kDialectJobAttr) {
    WriteRaw(out, kLong[pdl_kind_]);
  }
}

void CPJLCommand_JCID::Make(std::string& out) {
  // The JobID setting comes first; the id in the job information is used only if that setting is
  // unreadable or empty.
  if (!MakeFromJobId(out)) MakeFromJobInfo(out);
}

bool CPJLCommand_JCID::MakeFromJobId(std::string& out) {
  bool ok = false;
  std::string value;
  ok = ReadOption("JobID", value);
  if (!ok || value.empty()) return false;
  return WriteClientId(out, value);
}

bool CPJLCommand_JCID::MakeFromJobInfo(std::string& out) {
  std::string value = job_info_ ? job_info_->GetString(kJoiJobClientId) : std::string();
  if (value.empty()) return false;
  return WriteClientId(out, value);
}

bool CPJLCommand_JCID::WriteClientId(std::string& out, const std::string& value) {
  if (dialect_ == kDialectSet) {
    // An id that would break the line is left out, yet the result is still true, so the caller
    // does not try the second source.
    if (IsSafeLineValue(value, false)) WriteRaw(out, "@PJL JOBINFO JOBCLIENTID=" + value);
  } else {
    WriteJobAttr(out, "JCID", value);
  }
  return true;
}

void CPJLCommand_BANR::Make(std::string& out) {
  const int type = GetJobType();
  // Secure, delayed and mailbox jobs get no banner whatever the user chose, so this comes before
  // the setting is read.
  if (type == kJobSecure || type == kJobDelayed || type == kJobMailbox) {
    WriteJobAttr(out, "BANR", "OFF");
    return;
  }
  if (type == kJobFax || type == kJobForm) return;
  bool ok = false;
  std::string value;
  ok = ReadOption("BannerSheet", value);
  if (!ok) return;
  if (value == "Printer") {
    WriteJobAttr(out, "BANR", "DEVICE");
  } else if (value == "StartPage") {
    WriteJobAttr(out, "BANR", "START");
  } else if (value == "None") {
    WriteJobAttr(out, "BANR", "OFF");
  }
}

void CPJLCommand_JCRQ::Make(std::string& out) {
  std::string address = job_info_ ? job_info_->GetString(kJoiMailAddress) : std::string();
  if (!address.empty()) WriteJobAttr(out, "JCRQ", address);
}

void CPJLCommand_TABS::Make(std::string& out) {
  const int type = GetJobType();
  if (type == kJobFax || type == kJobForm) return;
  bool ok = false;
  std::string shift;
  ok = ReadOption("TabMarginShift", shift);
  if (!ok) return;
  if (shift == "NoShift") {
    WriteJobAttr(out, "TABS", "OFF");
    return;
  }
  std::string value;
  ok = ReadOption("TabMarginShiftValue", value);
  if (!ok) return;
  // The number is normalised through atoi: "05" is sent as "5", and a text that does not begin
  // with a number as "0".
  WriteJobAttr(out, "TABS", std::to_string(std::atoi(value.c_str())));
}

void CPJLCommand_FARE::Make(std::string& out) {
  if (GetJobType() != kJobFax) return;
  bool ok = false;
  std::string resolution;
  ok = ReadOption("FaxResolution", resolution);
  struct Resolution {
    const char* keyword;
    const char* dpi;
    const char* fare;
  };
  // "Standard" and "Fine" share 200 dpi, so RESOLUTION alone cannot tell them apart and FARE
  // carries the difference. "Superfine600dpi" gives RESOLUTION 600 and FARE ULTRAFINE.
  static const Resolution kResolutions[] = {{"Standard", "200", "NORMAL"},
                                            {"Fine", "200", "FINE"},
                                            {"Superfine400dpi", "400", "SUPERFINE"},
                                            {"Superfine600dpi", "600", "ULTRAFINE"}};
  // An unreadable or unlisted resolution skips both lines, but the report, the marker and the
  // library's lines are still handled.
  if (ok) {
    for (const auto& r : kResolutions) {
      if (resolution == r.keyword) {
        WriteSet(out, "RESOLUTION", r.dpi, false);
        WriteJobAttr(out, "FARE", r.fare);
      }
    }
  }
  std::string report;
  ok = ReadOption("FaxPrintReport", report);
  if (ok && report == "Always") WriteJobAttr(out, "TRRE", "ON");
  if (ok && report == "OnError") WriteJobAttr(out, "TRRE", "ONERROR");
  if (ok && report == "NoReport") WriteJobAttr(out, "TRRE", "OFF");
  std::string marker;
  ok = ReadOption("FaxSendMarker", marker);
  if (ok && marker == "On") WriteJobAttr(out, "TXHE", "ON");
  if (ok && marker == "Off") WriteJobAttr(out, "TXHE", "OFF");

  // The fax library's job-control lines: every piece an LF ends, without one
  // CR right before its LF, with the command's line end; a piece that is no
  // PJL command line the header may carry (IsFaxCommandLine) is left out.
  std::string lines = job_info_ ? job_info_->GetString(kJoiFaxLines) : std::string();
  std::string work;
  std::size_t start = 0;
  for (std::size_t lf = lines.find('\n'); lf != std::string::npos; lf = lines.find('\n', start)) {
    // The piece runs up to the LF without it, and start moves past the LF before the checks, so a
    // refused piece cannot be found again. Text after the last LF is not sent.
    std::string piece = lines.substr(start, lf - start);
    start = lf + 1;
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    if (!IsFaxCommandLine(piece)) continue;
    work += piece;
    work += line_end_;
  }
  out += work;
}

void CPJLCommand_LUNA::Make(std::string& out) {
  if (!job_info_) return;
  std::u16string name;
  // Both sizes are bytes: 522 bytes hold 261 UTF-16 units, that is 260 and the NUL. The override
  // name set by the caller wins over the login name, which is read only if no override is present.
  if (job_info_->GetValueSize(kJoiOverrideUserName) <= 522 &&
      job_info_->GetOverrideString(kJoiOverrideUserName, name, 522)) {
    WriteJobAttrWide(out, "LUNA", name);
    return;
  }
  std::string user = job_info_->GetString(kJoiUserName);
  if (user.empty()) return;
  // A blank name would leave the job without a usable user, so the same placeholder stands in that
  // the job information uses.
  WriteJobAttr(out, "LUNA", IsBlankAnsi(user, 0) ? std::string("UnknownUser") : user);
}

void CPJLCommand_HostAddressAttr::Make(std::string& out) {
  // The entry holds the finished attribute text that CJobOwnerInfo::FillJobOwnerName got from the
  // helper library, so it is written as it is.
  std::string text = job_info_ ? job_info_->GetString(kJoiHostAddressAttr) : std::string();
  if (!text.empty()) WriteJobAttrText(out, text);
}

void CPJLCommand_NLPP::Make(std::string& out) {
  if (GetJobType() == kJobForm) {
    WriteJobAttr(out, "NLPP", "1");
    return;
  }
  // A poster describes sheets per page instead of pages per sheet, so it returns without looking
  // at the N-up count. "1x4" and "2x2" both need four sheets and share P4.
  if (pdl_kind_ != kPdlPostScript && IsOption("PageLayout", "Poster")) {
    bool ok = false;
    std::string mode;
    ok = ReadOption("PosterMode", mode);
    static const std::pair<const char*, const char*> kPoster[] = {{"1x2", "P2"}, {"1x3", "P3"}, {"1x4", "P4"},
                                                                  {"2x2", "P4"}, {"3x3", "P9"}, {"4x4", "P16"}};
    if (ok) {
      for (const auto& [keyword, value] : kPoster) {
        if (mode == keyword) WriteJobAttr(out, "NLPP", value);
      }
    }
    return;
  }
  WORD count = 0;
  // The count comes from CJobOwnerInfo::FillJobEnvironment. Without job information or with
  // another entry type it stays 0 and ends as "1"; a count of 4 gives "N4".
  if (job_info_ && job_info_->GetType(kJoiNupCount) == kJoiTypeWord) count = job_info_->GetWord(kJoiNupCount);
  WriteJobAttr(out, "NLPP", count < 2 ? std::string("1") : "N" + std::to_string(count));
}

void CPJLCommand_CNAM::Make(std::string& out) {
  std::u16string host;
  // 32 bytes are 16 UTF-16 units, room for a 15-character computer name and its NUL. If the name
  // does not fit, host stays empty.
  if (job_info_) job_info_->GetValueAsWide(kJoiHostName, host, 32);
  std::vector<std::string> values;
  if (!manager_ || FAILED(manager_->GetOptionAttributeValues("PJLInfo", "CNAM", "*MaxLength:", values)) ||
      values.empty()) {
    return;
  }
  // The device's own maximum length has to be set before CheckTextField runs, as that check works
  // with the field's limit. Without a readable limit no CNAM is written at all.
  if (!SetTextFieldLimit(kFieldHostName, static_cast<WORD>(FirstValueAsInt(values)))) return;
  int code = 0;
  if (!CheckTextField(kFieldHostName, host, code)) {
    WriteJobAttr(out, "CNAM", "UnknownHost");
    return;
  }
  CCheckStringCode rules(manager_, "PJLInfo", "CNAM");
  // The name must also pass the character rules the device model gives for this attribute; one
  // that fails is replaced by the placeholder, not repaired.
  if (rules.CheckText(host, 0)) {
    WriteJobAttrWide(out, "CNAM", host);
  } else {
    WriteJobAttr(out, "CNAM", "UnknownHost");
  }
}

}  // namespace Qvpf
