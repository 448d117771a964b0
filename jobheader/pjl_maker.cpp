/*
 * Assembles the PJL text around a job by running a list of small command objects one after another
 * and joining what they return. The printer-language kind, read from the settings on construction,
 * selects the list and its order. The dialect is handed to each command, and kDialectNone makes
 * both header and trailer succeed without touching the output. Each command object lives just long
 * enough to build its own text, so its members are gone before the next one runs.
 */
#include "jobheader/pjl_maker.h"

#include <memory>

#include "jobheader/pjl_commands.h"

namespace Qvpf {

bool CJclMakerBase::MakeHeader(std::string&) { return true; }
bool CJclMakerBase::MakeTrailer(std::string&) { return true; }

namespace {

using CommandFactory = std::unique_ptr<CPJLCommand> (*)(IDeviceModelMgr*, CJobOwnerInfo*);

// The name is the macro argument as text, so it equals the class name without its CPJLCommand_
// prefix. MakeHeader relies on this spelling to find BKTP.
struct CommandEntry {
  const char* name;
  CommandFactory make;
};

// A constructor has no address to put in a table, so each instantiation supplies a plain function
// with the signature of CommandFactory.
template <typename T>
std::unique_ptr<CPJLCommand> MakeCommand(IDeviceModelMgr* manager, CJobOwnerInfo* job_info) {
  return std::make_unique<T>(manager, job_info);
}

#define QV_ENTRY(name) CommandEntry{#name, &MakeCommand<CPJLCommand_##name>}

// The header's commands for a PDL kind, in order.
std::vector<CommandEntry> HeaderCommands(int pdl_kind) {
  std::vector<CommandEntry> list = {QV_ENTRY(UEL), QV_ENTRY(STRINGCODESET)};
  if (pdl_kind == kPdlPcl) {
    list.push_back(QV_ENTRY(CommentDateTime));
    list.push_back(QV_ENTRY(CommentDocName));
  }
  list.push_back(QV_ENTRY(JobMode));
  if (pdl_kind == kPdlPostScript) {
    list.insert(list.end(),
                {QV_ENTRY(JCID), QV_ENTRY(HostAddressAttr), QV_ENTRY(CNAM), QV_ENTRY(NLPP), QV_ENTRY(JOAU),
                 QV_ENTRY(JOEP), QV_ENTRY(JOAD), QV_ENTRY(DAID), QV_ENTRY(ACID), QV_ENTRY(ACNA), QV_ENTRY(HOLD),
                 QV_ENTRY(USERNAME), QV_ENTRY(JOBNAME), QV_ENTRY(RENDERMODE), QV_ENTRY(BANR), QV_ENTRY(JCRQ),
                 QV_ENTRY(TABS), QV_ENTRY(FARE), QV_ENTRY(LUNA), QV_ENTRY(OCSN), QV_ENTRY(MDOC), QV_ENTRY(TRMR),
                 QV_ENTRY(SQFD), QV_ENTRY(MSDA), QV_ENTRY(FACE), QV_ENTRY(QvJobInfo)});
  } else {
    // Any kind other than PostScript lands here, so PCL and PLW share this order and differ after
    // it just by the PLW additions below.
    list.insert(list.end(),
                {QV_ENTRY(LUNA),      QV_ENTRY(TRCH),       QV_ENTRY(DUPLEX),   QV_ENTRY(SPSE),
                 QV_ENTRY(MSIP),      QV_ENTRY(APSP),       QV_ENTRY(HOLD),     QV_ENTRY(USERNAME),
                 QV_ENTRY(JOBNAME),   QV_ENTRY(RENDERMODE), QV_ENTRY(ECONOMODE), QV_ENTRY(RET),
                 QV_ENTRY(AJCH),      QV_ENTRY(IREC),       QV_ENTRY(TRAP),     QV_ENTRY(IEXT),
                 QV_ENTRY(JCID),      QV_ENTRY(JOEP),       QV_ENTRY(JOAD),     QV_ENTRY(DAID),
                 QV_ENTRY(ACID),      QV_ENTRY(ACNA),       QV_ENTRY(DSHP),     QV_ENTRY(TGRT),
                 QV_ENTRY(GGRT),      QV_ENTRY(SBKP),       QV_ENTRY(BANR),     QV_ENTRY(JCRQ),
                 QV_ENTRY(BKTP),      QV_ENTRY(NLPP),       QV_ENTRY(HostAddressAttr), QV_ENTRY(FARE),
                 QV_ENTRY(JOAU),      QV_ENTRY(CNAM),       QV_ENTRY(SPRT),     QV_ENTRY(AOTB),
                 QV_ENTRY(PODR),      QV_ENTRY(FINISH),     QV_ENTRY(STLL),     QV_ENTRY(PUNCH),
                 QV_ENTRY(PNHN),      QV_ENTRY(FOLD),       QV_ENTRY(FEEDDIRECTION), QV_ENTRY(COPIES),
                 QV_ENTRY(BKSG),      QV_ENTRY(BKLT),       QV_ENTRY(BKDN),     QV_ENTRY(TRMR),
                 QV_ENTRY(SQFD),      QV_ENTRY(OCSN),       QV_ENTRY(INPT),     QV_ENTRY(SLIPSHEET),
                 QV_ENTRY(PAPERDIRECTION), QV_ENTRY(DRDM)});
    // Inserted at this point rather than at the end, so that for PLW the two run between DRDM and
    // TSCR.
    if (pdl_kind == kPdlPlw) list.insert(list.end(), {QV_ENTRY(PBLK), QV_ENTRY(EMOD)});
    list.insert(list.end(), {QV_ENTRY(TSCR), QV_ENTRY(TCPR), QV_ENTRY(GRGU), QV_ENTRY(TABS), QV_ENTRY(MDOC),
                             QV_ENTRY(FSCM), QV_ENTRY(GREN), QV_ENTRY(MEDIACOLOR), QV_ENTRY(MSDA), QV_ENTRY(FACE),
                             QV_ENTRY(TABD), QV_ENTRY(IDFT)});
    if (pdl_kind == kPdlPlw) list.insert(list.end(), {QV_ENTRY(MSCF), QV_ENTRY(SFNA), QV_ENTRY(SSNA)});
  }
  // EnterLanguage stays last for each kind: in PJL, ENTER LANGUAGE hands the stream to the page
  // language, so a line after it would not be read as PJL.
  list.insert(list.end(), {QV_ENTRY(PBRE), QV_ENTRY(TPIC), QV_ENTRY(DIND), QV_ENTRY(LWAD), QV_ENTRY(EnterLanguage)});
  return list;
}

#undef QV_ENTRY

}  // namespace

// The pointers are kept but not owned, so what they point to must outlive the maker.
CPJLMaker::CPJLMaker(IDeviceModelMgr* manager, CJobOwnerInfo* job_info, std::int32_t* booklet_count)
    : manager_(manager), job_info_(job_info), booklet_count_(booklet_count) {
  ReadPDLKind();
}

// A null manager, a failed read or an unlisted word leaves the kind as it was, which on a new
// maker is PostScript. The comparison is exact: "pcl" would not select PCL.
void CPJLMaker::ReadPDLKind() {
  std::string value;
  if (!manager_ || FAILED(manager_->GetOptionString("PDLKind", value))) return;
  if (value == "PS") {
    pdl_kind_ = kPdlPostScript;
  } else if (value == "PCL") {
    pdl_kind_ = kPdlPcl;
  } else if (value == "PLW") {
    pdl_kind_ = kPdlPlw;
  }
}

std::vector<std::string> CPJLMaker::HeaderCommandNames(int pdl_kind) {
  std::vector<std::string> names;
  for (const auto& entry : HeaderCommands(pdl_kind)) names.emplace_back(entry.name);
  return names;
}

bool CPJLMaker::MakeHeader(std::string& out) {
  if (dialect_ == kDialectNone) return true;
  // Runs once before the loop, so that the commands build from the settings as the check leaves
  // them.
  if (manager_) manager_->CheckConstraints();
  for (const auto& entry : HeaderCommands(pdl_kind_)) {
    std::unique_ptr<CPJLCommand> command = entry.make(manager_, job_info_);
    // Just this command receives the caller's counter; the others get null.
    const bool booklet = std::string(entry.name) == "BKTP";
    out += command->Build(dialect_, pdl_kind_, booklet ? booklet_count_ : nullptr);
  }
  return true;
}

// UEL comes before EOJ because the universal exit sequence brings the printer back from the page
// language to PJL, where the next line can be read.
bool CPJLMaker::MakeTrailer(std::string& out) {
  if (dialect_ == kDialectNone) return true;
  out += CPJLCommand_UEL(manager_, job_info_).Build(dialect_, pdl_kind_);
  out += CPJLCommand_EOJ(manager_, job_info_).Build(dialect_, pdl_kind_);
  return true;
}

}  // namespace Qvpf
