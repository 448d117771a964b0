// qvhost ui poster-check [--set F=O]...: the poster check of the sample
// printer's settings.  Each --set writes one setting first; the check then
// runs for the last of them as the change just made (for none, as the
// opening of the document properties does).  Prints the watched settings,
// the poster grid, the printable sizes of the paper and the output paper,
// the poster's margins X and Y, the change kind and the message that
// NotifyChanges shows (none for kinds 1 and 2).

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/setting_check.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/display/poster_checker.h"

namespace qvhost {
namespace {

const char* KindText(int kind) {
  switch (kind) {
    case Qvpf::kPosterFits:
      return "the poster holds the document";
    case Qvpf::kPosterUnknown:
      return "grid or paper unknown";
    case Qvpf::kPosterCutOff:
      return "the document is larger than the poster";
    case Qvpf::kPosterTooManySheets:
      return "fewer sheets would do";
    default:
      return "?";
  }
}

void PrintSize(Qvpf::CCstPosterChecker& checker, const char* label, const std::string& paper) {
  LONG width = 0;
  LONG height = 0;
  if (checker.GetPrintableSize(paper, width, height)) {
    std::printf("  %s %s: printable %ld x %ld\n", label, paper.c_str(), static_cast<long>(width),
                static_cast<long>(height));
  } else {
    std::printf("  %s %s: unknown\n", label, paper.c_str());
  }
}

int Check(Qvpf::CDataMgr& data, const std::vector<std::pair<std::string, std::string>>& settings) {
  for (const auto& [feature, option] : settings) {
    if (FAILED(data.SetCurrentOption(feature, option))) {
      std::fprintf(stderr, "qvhost: cannot set %s to %s\n", feature.c_str(), option.c_str());
      return 1;
    }
    std::printf("Set %s=%s\n", feature.c_str(), option.c_str());
  }
  std::string feature = Qvpf::kPosterOpeningFeature;
  std::string option = Qvpf::kPosterOpeningOption;
  if (!settings.empty()) {
    feature = settings.back().first;
    option = settings.back().second;
  }
  std::printf("Poster check of the change %s=%s (PDLKind %s)\n", feature.c_str(), option.c_str(),
              Qvpf::ReadOption(&data, "PDLKind").c_str());
  Qvpf::CCstPosterChecker checker(&data, nullptr);
  if (!checker.SaveState(feature, option)) {
    std::printf("  a watched setting cannot be read: no check\n");
    return 0;
  }
  for (const auto& [name, value] : checker.GetEntries()) std::printf("  %s=%s\n", name.c_str(), value.c_str());
  if (!checker.GetEntries().empty()) {
    std::vector<std::string> map;
    const std::string mode = checker.GetSavedValue("PosterMode");
    if (data.GetOptionAttribute("PosterMode", mode, "*DdmMap:", map) == S_OK && !map.empty()) {
      const DWORD grid = Qvpf::StringToUInt(map.front());
      std::printf("  Grid: %d across x %d down (%s)\n", Qvpf::PosterAcross(grid), Qvpf::PosterDown(grid),
                  map.front().c_str());
    } else {
      std::printf("  Grid: unknown\n");
    }
    const std::string paper = checker.GetSavedValue("PaperSize");
    std::string output = checker.GetSavedValue("OutputPaperSize");
    if (output == "SameAsPaperSize") output = paper;
    PrintSize(checker, "Paper", paper);
    PrintSize(checker, "Output", output);
  }
  plat::ClearMessageBoxes();
  const int kind = checker.GetChangeKind();
  std::printf("  X: %lld\n  Y: %lld\n  Kind: %d (%s)\n", checker.GetLastX(), checker.GetLastY(), kind, KindText(kind));
  checker.NotifyChanges(feature, option);
  const auto boxes = plat::MessageBoxes();
  if (boxes.empty()) std::printf("  Message: none\n");
  for (const auto& box : boxes) {
    std::printf("  Message \"%s\"%s: \"%s\"\n", Narrow(box.caption).c_str(), box.owner ? "" : " (no parent)",
                Narrow(box.text).c_str());
  }
  return 0;
}

}  // namespace

int RunUiPosterCheck(const Args& args) {
  static const CommandSpec kSpec = {"ui poster-check", "", "runs the poster layout's checks over the settings given",
                                    {SetOption()}};
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  SettingList settings;
  if (int status = SettingsOf(kSpec, parsed, &settings); status != kRun) return status;
  return RunOnSampleData([&](Qvpf::CDataMgr& data) {
    // Each setting the printer would not take stops the command first.
    if (std::string problem = CheckSettings(data, settings); !problem.empty()) {
      std::fprintf(stderr, "qvhost ui poster-check: %s\n", problem.c_str());
      return 1;
    }
    return Check(data, settings);
  });
}

}  // namespace qvhost
