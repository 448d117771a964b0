// libFuzzer target of the PJL job header built from outside texts: the
// sample printer's device model (one per PDL kind, with the settings of the
// sample's header tests) and a job-owner block whose texts come from the
// input (document and user names, host, printer and port, job owner and
// password, secure-print and mail-box pieces, fax lines, the override texts
// of the accounting tool and the account record's fields).
//
// Input: parts separated by "\n=====\n"; the first holds the choices (PDL
// kind, job type, flags: bit 0 UTF-8 texts, bit 1 an account record; the
// dialect; the override flags), each further part one text, in the order of
// kTexts and then the account fields.
//
// Oracle: the header read line by line: it starts with the universal exit,
// every line ends with the PDL kind's line end and holds no other control
// byte, and each line is a command of its own: "@PJL COMMENT" with free text,
// "@PJL SET NAME=value" (a JOBATTR value quoted whole, with no other quote;
// any other value quoted whole or not at all), "@PJL JOB",
// "@PJL ENTER LANGUAGE=", or in the short dialect "@CODE=value" and
// "@PL>language", the switch as the last line; a fax job-control line is
// any PJL command but the switch.  So no value adds a line, splits one or
// starts a command of its own, and no text leaves PJL before the header ends.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/dxd_tree.h"
#include "fuzz_util.h"
#include "jobheader/job_owner_info.h"
#include "jobheader/pjl_command.h"
#include "jobheader/pjl_maker.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"

namespace {

using namespace Qvpf;

std::u16string SampleFile(const char* name) {
  return plat::UnmapPath(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/" + name);
}

// The sample's device model with the settings of one of its header tests.
struct SampleModel {
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description;
  IPrintCoreHelperUni* uni = nullptr;
  CDeviceModelMgr manager;
};

using Settings = std::vector<std::pair<const char*, const char*>>;

const Settings kSettings[] = {
    {{"PDLKind", "PS"},
     {"OutputColor", "Gray"},
     {"Duplex", "DuplexLongEdge"},
     {"MultipleUp", "2Up"},
     {"StapleInMenu", "Staple2"},
     {"PunchHoleInMenu", "CoilPunch"},
     {"PaperType", "Thick1"},
     {"InputBin", "Tray2"}},
    {{"PDLKind", "PCL"},
     {"pfsst_ImagerType", "Kestor"},
     {"ImageType", "Photo"},
     {"PaperType", "Recycled"},
     {"OutputBin", "SideOutputTray"},
     {"StapleInMenu", "Staple1"},
     {"Finisher", "Installed"},
     {"SeparatorOptions", "Printed"},
     {"PaperColor", "Blue"}},
    {{"PDLKind", "PLW"},
     {"pfsst_ImagerType", "ZERO"},
     {"OutputColor", "Auto"},
     {"InputBin", "Bypass"},
     {"PageLayout", "Booklet"},
     {"BookletFinishing", "Staple"},
     {"SkipBlankPages", "On"},
     {"TonerSave", "On"}},
};

std::vector<std::unique_ptr<SampleModel>>& Models() {
  static std::vector<std::unique_ptr<SampleModel>> models;
  return models;
}

// The texts of the job-owner block the input gives, in its order.
constexpr DWORD kTexts[] = {
    kJoiDocumentName,
    kJoiUserName,
    kJoiHostName,
    kJoiPrinterName,
    kJoiHostAddress,
    kJoiPortName,
    kJoiFormName,
    kJoiJobOwnerName,
    kJoiJobOwnerPassword,
    kJoiJobOwnerVjcl,
    kJoiHostAddressAttr,
    kJoiSecureUserId,
    kJoiSecurePasscode,
    kJoiMailAddress,
    kJoiFaxLines,
    kJoiFaxLine1,
    kJoiFaxLine2,
    kJoiOutputMethod,
    kJoiOverrideJobOwner,
    kJoiOverrideJobOwnerPassword,
    kJoiOverrideAccountId,
    kJoiOverrideAccountPassword,
    kJoiOverrideDomainId,
    kJoiOverrideUserName,
    kJoiOverrideDocumentName,
};
constexpr AccountField kAccountFields[] = {kAccJobOwnerName,     kAccAccountId, kAccDomainId,
                                           kAccJobOwnerPassword, kAccBillingId, kAccBillingPassword};
constexpr const char* kJobTypes[] = {"NormalPrint", "SecurePrint",   "SamplePrint", "DelayedPrint",
                                     "Fax",         "SaveToMailBox", "Form"};

[[noreturn]] void Refuse(const std::string& header, const std::string& line, const char* rule) {
  std::fprintf(stderr, "pjl_header: %s:\n%s\nin the header:\n%s\n", rule, line.c_str(), header.c_str());
  std::abort();
}

bool IsName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return true;
}

// A language name ("PostScript", "PCLXL").
bool IsLanguage(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// "NAME=value" with its value quoted whole or not at all.
bool IsAssignment(std::string_view text, bool jobattr) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || !IsName(text.substr(0, equals))) return false;
  const std::string_view value = text.substr(equals + 1);
  const std::size_t quotes = std::count(value.begin(), value.end(), '"');
  // A JOBATTR value is quoted whole: the attribute texts the job-owner
  // helper library answers go in as they are.
  if (jobattr) return quotes == 2 && value.size() >= 2 && value.front() == '"' && value.back() == '"';
  return quotes == 0 || (quotes == 2 && value.size() >= 2 && value.front() == '"' && value.back() == '"');
}

// "@PJL" alone or with a command after spaces, the command not ENTER.
bool IsFaxCommand(std::string_view line) {
  if (line.substr(0, 4) != "@PJL") return false;
  line.remove_prefix(4);
  if (line.empty()) return true;
  if (line[0] != ' ') return false;
  const std::size_t word = line.find_first_not_of(' ');
  if (word == std::string_view::npos) return true;
  std::string name(line.substr(word, line.find_first_of(" =", word) - word));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name != "ENTER";
}

// `library_texts`: the job-owner helper library's answers (entries 14 and
// 15, the owner and host address in its job-control form), which the header
// writes as whole attributes as they are; a line that is one of them is the
// library's, not a value that made a line.  `fax_lines`: the fax library's
// job-control lines (entry 22), which the header writes as lines when they
// are PJL commands: such a line may be any command but the language switch
// (the switch ends the header: it is its last line).
void CheckHeader(const std::string& header, int pdl, const std::vector<std::string>& library_texts,
                 const std::vector<std::string>& fax_lines) {
  static constexpr std::string_view kExit = "\x1B%-12345X";
  if (header.empty()) return;
  if (header.compare(0, kExit.size(), kExit) != 0) Refuse(header, header.substr(0, 40), "no universal exit first");
  const std::string_view end = pdl == kPdlPostScript ? "\r\n" : "\n";
  std::string_view rest(header);
  rest.remove_prefix(kExit.size());
  while (!rest.empty()) {
    const std::size_t at = rest.find(end);
    if (at == std::string_view::npos) Refuse(header, std::string(rest), "a line without its line end");
    const std::string line(rest.substr(0, at));
    rest.remove_prefix(at + end.size());
    for (unsigned char c : line)
      if (c < 0x20 || c == 0x7F) Refuse(header, line, "a control byte inside a line");
    std::string_view text(line);
    if (std::find(library_texts.begin(), library_texts.end(), line) != library_texts.end()) continue;
    if (std::find(fax_lines.begin(), fax_lines.end(), line) != fax_lines.end() && IsFaxCommand(line)) continue;
    if (text.substr(0, 5) != "@PJL ") {
      // The short dialect's "@CODE=value" and its language switch "@PL>NAME",
      // which ends the header.
      if (text.substr(0, 4) == "@PL>" && IsLanguage(text.substr(4))) {
        if (!rest.empty()) Refuse(header, line, "a line after the switch");
        continue;
      }
      // Its value runs to the line end: a quote in it (a decoded passcode may
      // hold one) is a byte of the value, as the dialect writes it.
      const std::size_t equals = text.find('=');
      if (text.empty() || text[0] != '@' || equals == std::string_view::npos || !IsName(text.substr(1, equals - 1)))
        Refuse(header, line, "a line that is no command");
      continue;
    }
    text.remove_prefix(5);
    if (text.substr(0, 8) == "COMMENT ") continue;  // free text
    if (text.substr(0, 4) == "SET ") {
      text.remove_prefix(4);
      if (!IsAssignment(text, text.substr(0, 8) == "JOBATTR="))
        Refuse(header, line, "a SET line that is not one assignment");
      continue;
    }
    // The language switch ends the header: a line after it would be page data.
    if (text.substr(0, 15) == "ENTER LANGUAGE=" && !rest.empty()) Refuse(header, line, "a line after the switch");
    if (text.substr(0, 4) == "JOB " || text == "JOB" || text.substr(0, 15) == "ENTER LANGUAGE=") {
      if (std::count(text.begin(), text.end(), '"') % 2) Refuse(header, line, "an open quote");
      continue;
    }
    Refuse(header, line, "a command the header does not write");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HANDLE printer = qvfuzz::InstallSamplePrinter();
  for (const Settings& settings : kSettings) {
    auto model = std::make_unique<SampleModel>();
    model->manager.SetPrinterHandle(printer);
    CDxdTree tree(SampleFile("qvsample.dxd"));
    tree.AddDescriptionFile(SampleFile("qvsample_layout.dxdt"));
    tree.AddDescriptionFile(SampleFile("qvsample_rules.dxds"));
    model->description = std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDescriptionImage(tree));
    model->description->SetSourceFolder(SampleFile("qvsample.dxd"));
    std::string error;
    model->uni = plat::CreateUniCoreHelper(SampleFile("qvsample_unidrv.json"), &error);
    if (!model->uni) std::abort();
    model->manager.SetUniCoreHelper(model->uni);
    model->manager.SetDescription(model->description.get());
    if (model->manager.Initialize(true) != S_OK) std::abort();
    for (const auto& [feature, option] : settings) model->manager.SetOptionString(feature, option);
    Models().push_back(std::move(model));
  }
  // The models and their core helpers go before the drive does.
  std::atexit([] {
    for (auto& model : Models()) model->uni->Release();
    Models().clear();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 15) return 0;
  const std::size_t texts = std::size(kTexts), fields = std::size(kAccountFields);
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 1 + texts + fields);
  std::string choices = parts[0];
  choices.resize(6, '\0');
  const int pdl = static_cast<unsigned char>(choices[0]) % 3;
  SampleModel& model = *Models()[pdl];
  CJobOwnerInfo info;
  info.SetDeviceModel(&model.manager);
  info.SetUtf8Mode(choices[2] & 1);
  if (!info.HasBuffer()) info.InitBuffer();
  info.SetString(kJoiJobType, kJobTypes[static_cast<unsigned char>(choices[1]) % std::size(kJobTypes)]);
  const WORD override_flags = static_cast<WORD>(static_cast<unsigned char>(choices[4]) | (choices[5] & 0x7F) << 8);
  info.SetBytes(kJoiOverrideFlags, &override_flags, sizeof(override_flags));
  for (std::size_t i = 0; i < texts; ++i)
    if (!parts[1 + i].empty()) info.SetString(kTexts[i], parts[1 + i].c_str());
  if (choices[2] & 2) {
    std::vector<BYTE> record(kAccountRecordSize);
    SetAccountFlags(record.data(), static_cast<DWORD>(static_cast<unsigned char>(choices[3])) >> 2 |
                                       (choices[2] & 4 ? kAccFlagOutsideTool : 0));
    for (std::size_t i = 0; i < fields; ++i) {
      const std::string& text = parts[1 + texts + i];
      std::u16string wide;
      for (std::size_t at = 0; at + 1 < text.size(); at += 2)
        wide +=
            static_cast<char16_t>(static_cast<unsigned char>(text[at]) | static_cast<unsigned char>(text[at + 1]) << 8);
      SetAccountText(record.data(), kAccountFields[i], wide);
    }
    info.SetBytes(kJoiAccountRecord, record.data(), record.size());
  }
  CPJLMaker maker(&model.manager, &info);
  maker.ReadPDLKind();
  maker.set_dialect(1 + static_cast<unsigned char>(choices[3]) % 3);
  std::string header;
  if (!maker.MakeHeader(header)) return 0;
  // The lines the header takes as they are: the job-owner helper's attribute
  // texts; and the fax library's job-control lines (entry 22, each piece an
  // LF ends, without a CR before it, an empty one too).
  std::vector<std::string> library_texts;
  for (DWORD id : {kJoiJobOwnerVjcl, kJoiHostAddressAttr})
    if (!info.GetString(id).empty()) library_texts.push_back(info.GetString(id));
  std::vector<std::string> fax_pieces;
  const std::string fax_lines = info.GetString(kJoiFaxLines);
  for (std::size_t start = 0, lf = fax_lines.find('\n'); lf != std::string::npos;
       start = lf + 1, lf = fax_lines.find('\n', start)) {
    std::string piece = fax_lines.substr(start, lf - start);
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    fax_pieces.push_back(piece);
  }
  CheckHeader(header, maker.pdl_kind(), library_texts, fax_pieces);
  return 0;
}
