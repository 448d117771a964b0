// The job's paper forms: the page form (the paper the pages lie on, from the
// description's paper keyword, the DEVMODE's form name, paper size or custom
// size, the spooler's forms and the device data's paper records) and the
// output form (the paper that leaves the printer), and the printable area
// that GDIINFO and GetSurfaceSize report.
//
// Units: the device data, spooler forms and specified margins give 0.1 mm,
// the description 1/1000 mm; the forms hold 1/18432 inch.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_pdev.h"

// Conversions between the units.
LONG RmMicronsToForm(LONG value);
LONG RmTenthsToForm(LONG value);
LONG RmFormToTenths(LONG value);

inline constexpr WORD kRmPaperIdCustom = 256;
inline constexpr WORD kRmPaperIdCustomRecord = 262;
inline constexpr WORD kRmOutputPaperSameAsPage = 267;

// The values of a paper record (kind 10), in 0.1 mm.
struct RmPaperValues {
  LONG width, height;          // the first size pair
  LONG max_width, max_height;  // the second size pair (a custom record's largest size)
  LONG left, top, right, bottom;
  LONG min_print_width, min_print_height;
  LONG max_print_width, max_print_height;
  bool custom;  // the custom-size record (marker -1)
};
bool RmReadPaperValues(const RmDataRecord* record, RmPaperValues* values);

// 0 when a paper record has the id (walked by record number; records passed
// over are freed), else the lookup's code.
WORD RmFindPaperRecord(RmDeviceDataFile* a, RmDeviceDataFile* b, WORD id, RmDataRecord** record);
// Frees both forms' paper records.
void RmFreeFormRecords(RmPDEV* pdev);
