// libFuzzer target of the render core's device-data pair: the input is the
// ".ddd" file and the ".cdd" file, separated by a part line.  The pair is
// opened and every record of every kind is read, with and without its
// payload, with the values and items of each, the header texts and numbers,
// the settings' data values and the font substitution table built from the
// font records.  No read may leave the images.
//
// An input that begins with "{" is instead a readable description, as the
// build tool qvddwrite reads it (samples/devdata): the pair the tool makes
// of it is read as above.  A description the tool refuses throws.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "render/core/rm_base.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_profile.h"
#include "support/description_test_util.h"
#include "support/devdata_description.h"

namespace {

// Reads a wide text to its end.
std::size_t Touch(const WCHAR* text) {
  std::size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}
void Touch(const RmText& text) { Touch(text.text); }

void ReadEverything(RmDeviceDataFile* a, RmDeviceDataFile* b) {
  for (int kind : rm_devdata::kRmDirectoryKinds) {
    for (WORD position = 1; position <= 24; ++position) {
      for (bool payload : {true, false}) {
        RmDataRecord* record = nullptr;
        const WORD code = RmFindDataRecord(payload, a, b, kind, position, &record);
        if (code == kRmDataNotFound) break;
        if (code) continue;
        for (WORD item = 0; item <= 3; ++item) {
          WORD size = 0, type = 0;
          const void* data = nullptr;
          RmGetRecordItem(record, item, &size, &type, &data);
          if (data && type == rm_devdata::kValueText) Touch(static_cast<const WCHAR*>(data));
        }
        if (kind == 11) {
          auto* font = static_cast<RmFontRecord*>(record);
          for (WORD i = 0; i < font->face_count; ++i) Touch(font->faces[i]);
        }
        const WORD* first = nullptr;
        const WORD* second = nullptr;
        RmGetPaperRecordSizes(record, &first, &second);
        RmFreeDataRecord(&record, -1);
      }
    }
  }
  for (int field = 0; field < rm_devdata::kHeaderFieldCount; ++field) {
    RmGetHeaderNumber(a, field, 2, 0);
    RmFree(RmGetHeaderText(a, field, 0));
  }
  for (WORD id : {1, 13, 259, 276, 280, 4097, 4129, 4364, 0x8001, 0x8002, 0x8003, 0x800B}) {
    const DWORD value = 1;
    int kind = 0;
    void* handle = nullptr;
    for (const void* pointer : {static_cast<const void*>(&value), static_cast<const void*>(nullptr)}) {
      if (RmGetDataValue(false, a, b, id, pointer, &kind, &handle) != 0) continue;
      if (id == 1 || id == 259)
        RmFree(handle);
      else
        RmFreeDataRecord(reinterpret_cast<RmDataRecord**>(&handle), -1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  RmCreateLocks();
  std::vector<std::string> parts;
  if (size > 0 && data[0] == '{') {
    try {
      const auto [ddd, cdd] =
          qvtest::devdata::PairFromDescriptionText(std::string(reinterpret_cast<const char*>(data), size)).Build();
      parts = {ddd, cdd};
    } catch (const std::exception&) {
      return 0;
    }
  } else {
    parts = qvfuzz::SplitParts(data, size, 2);
  }
  qvtest::WriteWindowsFile(u"C:\\drv\\fuzz.ddd", parts[0]);
  qvtest::WriteWindowsFile(u"C:\\drv\\fuzz.cdd", parts[1]);
  RmProfile profile{};
  if (RmOpenDeviceData(u"C:\\drv\\fuzz.ddd", 0, &profile.a, &profile.b) != 0) return 0;
  ReadEverything(&profile.a, &profile.b);
  WCHAR* table = RmBuildDefaultFontSubst(&profile);
  if (table) {
    RmFindKeyValue(table, u"Arial");
    RmFree(table);
  }
  RmCloseDeviceDataFile(&profile.b);
  RmCloseDeviceDataFile(&profile.a);
  return 0;
}
