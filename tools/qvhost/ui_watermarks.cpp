// qvhost ui watermarks [list | show NAME | save NAME | delete NAME]: the
// watermarks of the sample printer as the watermark tab lists them (the
// description's predefined ones, then the user's own), with the count and
// the capacity; show makes a watermark current and prints its record, save
// stores the document's current watermark as a user watermark of that name,
// delete removes a user watermark.
//
// The registry stand-in lives in memory, so the host keeps the user
// watermarks between runs in its drive folder
// (C:\ProgramData\qvhost\watermarks.tsv, registry_file.h).
#include "tools/qvhost/ui_watermarks.h"
#include "tools/qvhost/arguments.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "platform/layer.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/registry_file.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_list.h"
#include "ui/watermark/watermark_user.h"

namespace qvhost {
namespace {

constexpr char16_t kStoreFile[] = u"C:\\ProgramData\\qvhost\\watermarks.tsv";

// A null name yields the number with a question mark, such as "7?", so a value without a name
// still shows up in the record.
std::string OrNumber(const char* name, int32_t value) { return name ? name : std::to_string(value) + "?"; }

// The kind is told from the position alone, which relies on GetNames putting the predefined names
// first: with three of them, 0 to 2 are predefined and 3 onwards are the user's.
void PrintList(Qvpf::CWaterMarkList& list, Qvpf::IDataMgr* data) {
  std::vector<std::u16string> names;
  list.GetNames(names);
  std::printf("Watermarks (%u of at most %u; %u predefined):\n", list.GetCount(), list.GetMaxCount(data),
              list.GetPredefinedCount());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::printf("  %zu  \"%s\"  %s\n", i, Narrow(names[i]).c_str(),
                i < list.GetPredefinedCount() ? "predefined" : "user");
  }
}

// The enumerated fields go through OrNumber, so a record with values that have no name can still
// be printed in full.
void PrintRecord(const Qvpf::WatermarkRecord& r) {
  const LOGFONTW& f = r.font;
  std::printf("  type %s\n", OrNumber(Qvpf::WatermarkTypeName(r.type), r.type).c_str());
  std::printf("  text \"%s\"\n", Narrow(r.text).c_str());
  std::printf("  bitmap \"%s\"\n", Narrow(r.bitmapPath).c_str());
  std::printf("  time format %s\n", OrNumber(Qvpf::WatermarkTimeFormatName(r.timeFormat), r.timeFormat).c_str());
  std::printf("  font \"%s\" height %d weight %d italic %u charset %u pitch and family 0x%02x\n",
              Narrow(f.lfFaceName).c_str(), static_cast<int>(f.lfHeight), static_cast<int>(f.lfWeight), f.lfItalic,
              f.lfCharSet, f.lfPitchAndFamily);
  // A COLORREF keeps red in its lowest byte, so the bytes are taken from the low end up:
  // 0x000080FF prints as #FF8000.
  std::printf("  colour #%02X%02X%02X\n", r.color & 0xFF, (r.color >> 8) & 0xFF, (r.color >> 16) & 0xFF);
  std::printf("  angle %d scale %d density %d\n", r.angle, r.scale, r.density);
  std::printf("  position %s offset %d, %d\n", OrNumber(Qvpf::WatermarkPositionName(r.position), r.position).c_str(),
              r.horizontal, r.vertical);
  std::printf("  border %s repeat %u by display name %u\n",
              OrNumber(Qvpf::WatermarkBorderName(r.border), r.border).c_str(), r.repeatOnWholePage, r.byDisplayName);
}

// Expects the command word in args[0], the verb in args[1] and the name in args[2]. Returns 0 on
// success, 1 when the verb fails and 2 for wrong usage.
int RunVerb(Qvpf::CWaterMarkList& list, Qvpf::CDataMgr& data, Qvpf::IDeviceModelMgr* manager, const Args& args) {
  const std::string verb = args.size() > 1 ? args[1] : "list";
  // Past this check args[2] exists for each verb but list, and the branches below index it without
  // asking again.
  if (verb != "list" && args.size() != 3) {
    std::fprintf(stderr, "usage: qvhost ui watermarks [list | show NAME | save NAME | delete NAME]\n");
    return 2;
  }
  const std::u16string name = args.size() > 2 ? plat::ToUtf16(args[2]) : u"";
  if (verb == "list") {
    PrintList(list, &data);
    return 0;
  }
  if (verb == "show") {
    Qvpf::WatermarkRecord record{};
    // GetRecord is given no name: it reads the watermark that is current, so Select must come
    // first. When Select fails, the record is not read at all.
    if (list.Select(&data, name) != S_OK || !Qvpf::CWatermarkInfo(manager).GetRecord(record)) {
      std::fprintf(stderr, "qvhost ui watermarks: no watermark \"%s\"\n", args[2].c_str());
      return 1;
    }
    std::printf("Watermark \"%s\" (%s):\n", args[2].c_str(), list.IsPredefinedName(name) ? "predefined" : "user");
    PrintRecord(record);
    return 0;
  }
  if (verb == "save") {
    // A name already in use, predefined or the user's own, is refused, so save does not replace an
    // existing watermark. To change one, delete it first.
    if (list.IsPredefinedName(name) || list.IsUserName(name)) {
      std::fprintf(stderr, "qvhost ui watermarks: \"%s\" is already listed\n", args[2].c_str());
      return 1;
    }
    // Reaching the maximum is enough to refuse: with 20 listed of at most 20 there is no room for
    // another.
    if (list.GetCount() >= list.GetMaxCount(&data)) {
      std::fprintf(stderr, "qvhost ui watermarks: the list is full\n");
      return 1;
    }
    // The document's current watermark takes the new name and the id "0" before Add is called with
    // the same two values, so the settings and the new entry agree.
    data.SetCurrentOptionW("wmName", name);
    data.SetCurrentOption("wmID", "0");
    if (list.Add(&data, name, 0) != S_OK) {
      std::fprintf(stderr, "qvhost ui watermarks: \"%s\" cannot be saved\n", args[2].c_str());
      return 1;
    }
    std::printf("Saved \"%s\"\n", args[2].c_str());
    PrintList(list, &data);
    return 0;
  }
  if (verb == "delete") {
    if (list.Remove(&data, name) != S_OK) {
      std::fprintf(stderr, "qvhost ui watermarks: no user watermark \"%s\"\n", args[2].c_str());
      return 1;
    }
    std::printf("Deleted \"%s\"\n", args[2].c_str());
    PrintList(list, &data);
    return 0;
  }
  // RunWatermarks has already turned unknown verbs away; this answers a caller that has not.
  std::fprintf(stderr, "usage: qvhost ui watermarks [list | show NAME | save NAME | delete NAME]\n");
  return 2;
}

}  // namespace

// Checks the words before it opens the printer, then loads the user watermarks from the store
// file, runs the verb and writes them back. Once the printer is open, the normal paths and a
// description that does not load both end in ClosePrinter.
int RunWatermarks(const Args& given) {
  static const CommandSpec kSpec = {"ui watermarks", "[list | show NAME | save NAME | delete NAME]",
                                    "lists, shows, saves and deletes the watermarks (default list)", {}};
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(given.begin() + 1, given.end()), &parsed); status != kRun) return status;
  const std::vector<std::string> words = parsed.Operands();
  const std::vector<std::string> verbs = {"list", "show", "save", "delete"};
  if (!words.empty() && std::find(verbs.begin(), verbs.end(), words[0]) == verbs.end())
    return UsageError(kSpec, "unknown verb \"" + words[0] + "\"" + DidYouMean(words[0], verbs));
  // The list verb must stand alone and the others need exactly one name, so both "list X" and a
  // bare "show" are refused.
  if (!words.empty() && words.size() != (words[0] == "list" ? 1u : 2u))
    return UsageError(kSpec, words[0] + (words[0] == "list" ? " takes no NAME" : " wants one NAME"));
  // Puts the command word back in front of the operands, the layout RunVerb indexes: "watermarks",
  // "show", "NAME".
  Args args = {given[0]};
  args.insert(args.end(), words.begin(), words.end());
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  // Starts as failure, so the branches that only print a message, and the caught exception, need
  // not set it.
  int status = 1;
  try {
    // Lives inside the try block, so the settings built on the printer handle are gone before
    // ClosePrinter, also when an exception leaves the block.
    SampleDataMgr settings(printer);
    if (!settings.Ready()) {
      std::fprintf(stderr, "qvhost: the device-model manager does not initialise\n");
    } else {
      Qvpf::CDataMgr& data = settings.Data();
      const std::u16string key = Qvpf::GetUserWatermarkStore(&data)->KeyPath();
      std::string error;
      // When the restore fails, the save below is skipped as well. Otherwise a key that was not
      // loaded would overwrite the stored watermarks.
      if (!RestoreUserKey(kStoreFile, key, &error)) {
        std::fprintf(stderr, "qvhost: %s\n", error.c_str());
      } else {
        // The list is fetched only after the restore, so that it can take in the user watermarks
        // just loaded.
        status = RunVerb(*Qvpf::CWaterMarkList::GetInstance(&data), data, data.GetDeviceModelMgr(), args);
        // Runs after each verb, also after one that failed or only read. A failed save turns the
        // result into 1 even if the verb itself succeeded.
        if (!SaveUserKey(kStoreFile, key, &error)) {
          std::fprintf(stderr, "qvhost: the watermarks are not stored: %s\n", error.c_str());
          status = 1;
        }
      }
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
  }
  ClosePrinter(printer);
  return status;
}

}  // namespace qvhost
