// What the page tests' PDEV is made of (the stored-page fuzz target uses it
// too, without the tests' framework): the settings by function ID, a
// plug-in PDEV that builds a job header, and the device-data pair's papers,
// trays and paper type.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "render/core/rm_paper_forms.h"
#include "render/core/rm_pdev.h"
#include "rm_test_util.h"
#include "support/devdata_writer.h"

namespace qvtest {

// Trays of the device data: tray 1 feeds from media source 4, tray 2 from
// source 5 and cannot carry the paper type; the cover tray 3 from source 6.
inline constexpr WORD kTrayOne = 1;
inline constexpr WORD kTrayTwo = 2;
inline constexpr WORD kTrayCover = 3;

// The settings of a page test's job: portrait A4 from tray 1 at 600 dpi,
// one copy, fixed colour, one page per sheet.
inline std::map<WORD, int> PageSettings() {
  return {
      {7, 1},    {12, 1},   {13, kTrayOne},
      {16, 1},   {18, 0},   {20, 600},
      {21, 600}, {262, 9},  {263, 100},
      {264, 0},  {266, 0},  {267, 0},
      {270, 1},  {294, 0},  {295, 1},
      {321, 0},  {332, 0},  {336, 0},
      {339, 0},  {382, 0},  {383, 0},
      {387, 0},  {437, 0},  {457, 0},
      {459, 0},  {1281, 0}, {1283, 0},
      {1312, 0}, {1334, 0}, {1336, 0},
      {1337, 0}, {1358, 0}, {8205, static_cast<int>(0x2010000)},
  };
}

// The PJL block of a job header.
inline constexpr char kPageJobHeader[] = "\x1B%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=PCLXL\n";

// A plug-in PDEV that builds that job header.
class JobPlugin : public FakePluginPdev {
 public:
  bool BuildJobHeader(int header, std::int32_t*, BYTE** block, DWORD* size) override {
    if (!header) return false;
    const std::size_t n = std::strlen(kPageJobHeader);
    *block = static_cast<BYTE*>(std::malloc(n));
    std::memcpy(*block, kPageJobHeader, n);
    *size = static_cast<DWORD>(n);
    return true;
  }
};

// A tray or paper-type record (kinds 5 and 6): its media source and its
// paper-type switch.
inline devdata::Fields PageTray(const devdata::Pair& pair, const std::string& name, WORD source, BYTE permits) {
  devdata::Fields f;
  f.Text(name).U16(6).U16(source).List515({}).List515({});
  if (pair.format >= rm_devdata::kFormat512) f.U8(permits);
  if (pair.format >= rm_devdata::kFormat1024) f.Text("");
  return f;
}

// Adds the papers A4 (id 9, media 2, margins 42), Letter (id 1, media 0)
// and a custom-size-capable A4 (id 70, "Q", 1000 x 1480 to 3000 x 4320),
// the trays as above and paper type 5, which may not be printed on.
inline void AddPagePapers(devdata::Pair& pair) {
  pair.Add(17, 1, pair.SizePair(2100, 2970, 2100, 2970));
  pair.Add(17, 2, pair.SizePair(42, 42, 42, 42));
  pair.Add(17, 3, pair.SizePair(2016, 2886, 2016, 2886));
  pair.Add(10, 9, pair.Paper("A4", 2, 1, 2, 3));
  pair.Add(17, 4, pair.SizePair(2159, 2794, 2159, 2794));
  pair.Add(10, 1, pair.Paper("Letter", 0, 4, 2, 3));
  pair.Add(17, 5, pair.SizePair(1000, 1480, 3000, 4320));
  pair.Add(10, 70, pair.Paper("CustomA4", 'Q', 5, 2, 3));
  pair.Add(17, 6, pair.SizePair(0, 0, 0, 0));
  pair.Add(5, kTrayOne, PageTray(pair, "Tray1", 4, 1));
  pair.Add(5, kTrayTwo, PageTray(pair, "Tray2", 5, 0));
  pair.Add(5, kTrayCover, PageTray(pair, "Cover", 6, 1));
  pair.Add(6, 5, PageTray(pair, "Type5", 0, 0));
}

// The page form: a paper of the pair's record `id`, its size (0.1 mm) and
// even margins; false without the record.
inline bool SetPageForm(RmPDEV* pdev, RmDeviceDataFile* a, RmDeviceDataFile* b, LONG width, LONG height, LONG margin,
                        WORD id) {
  RmForm& form = pdev->form;
  form.width = RmTenthsToForm(width);
  form.height = RmTenthsToForm(height);
  form.left = RmTenthsToForm(margin);
  form.top = RmTenthsToForm(margin);
  form.right = RmTenthsToForm(width - margin);
  form.bottom = RmTenthsToForm(height - margin);
  form.landscape = 0;
  RmDataRecord* record = nullptr;
  if (RmFindPaperRecord(a, b, id, &record) != 0) return false;
  form.paper_record = record;
  return true;
}

}  // namespace qvtest
