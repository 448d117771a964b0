// The render core's record of one device context (RmPDEV), marked with a
// signature in its first and last field.  Every render-core entry checks both
// (RmIsValidPdev) before it uses the record.
#pragma once

#include "platform/wintypes.h"
#include "records/header_footer_record.h"
#include "render/core/rm_devdata.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_gstate_cache.h"
#include "render/core/job/rm_job_attributes.h"
#include "render/core/page/rm_page_state.h"
#include "render/core/text/rm_text_state.h"

class IRmPluginPdev;
struct RmProfile;
struct RmDeviceDataFile;
struct RmOutputStream;
struct RmJobInfo;
struct RmDataRecord;
struct RmDeviceFontBlock;
struct RmDeviceFontItem;
struct RmDeviceFontNameRow;
struct RmRunCheckCache;
struct RmSubstCache;
struct RmImageContext;
struct RmColorMatch;

inline constexpr DWORD kRmPdevSignature = 0x56504C44;  // "DLPV" in memory

// PDEV flags.
inline constexpr DWORD kRmPdevDocumentOpen = 0x4;
inline constexpr DWORD kRmPdevOutputStopped = 0x8;
inline constexpr DWORD kRmPdevCacheFilled = 0x1000;
inline constexpr DWORD kRmPdevPageStarted = 0x4000;
inline constexpr DWORD kRmPdevInPage = 0x8000;

// Colour-device kinds ("*RMColorDevice:").
inline constexpr BYTE kRmColorDeviceBw = 1;
inline constexpr BYTE kRmColorDeviceColor = 2;
inline constexpr BYTE kRmColorDeviceColorOnly = 18;

// One entry of the settings cache: the entry with ID 0 ends the list.
struct RmDdmCacheEntry {
  DWORD valid;
  WORD id;
  WORD type;
  DWORD value;
};
inline constexpr int kRmDdmCacheEntries = 13;

// A paper form: the edges of the imageable area measured from the left and
// the top of the paper, and the paper size, in 1/18432 inch.
struct RmForm {
  WCHAR form_name[32];
  char paper_keyword[32];
  LONG left, top, right, bottom;
  LONG width, height;
  DWORD landscape;
  DWORD created;
  RmDataRecord* paper_record;  // the paper record (kind 10), owned by the form
};

// Margins asked for by the settings, in 0.1 mm.
struct RmMargins {
  LONG left, right, top, bottom;
};

// What the page frame and the layout record of the running job for its job
// frame and job information: counters, the sheet and page being written and
// the layout values the summary reports.
struct RmJobProgress {
  DWORD sheet_count;
  DWORD logical_pages;
  DWORD counts_logical_pages;  // the job counts logical pages
  DWORD page_counter;
  DWORD orientation;  // 1-4 as the job layout stores it
  WORD pages_per_sheet;
  WORD nup_order;
  WORD layout_duplex;  // 1 tumble, 2 duplex, other simplex
  WORD binding;
  LONG page_short_side;  // 0.1 mm
  LONG page_long_side;
  DWORD sheet_color_class;
  DWORD page_color_kind;
  DWORD sheet_tray;
  DWORD fax_mode;
  DWORD fax_one_job;
  DWORD fax_delayed;
  DWORD fax_cover;
};

inline constexpr DWORD kRmDocumentNameChars = 260;

// The job-owner block of the private escapes (850 bytes): presence bits,
// then the owner, the encoded owner password, the billing identifier, the
// encoded billing password, the account identifier, the login name and the
// document name, each zero-terminated in its field.
inline constexpr DWORD kRmJobOwnerBlockSize = 850;
inline constexpr DWORD kRmJobOwnerOffsetOwner = 2;
inline constexpr DWORD kRmJobOwnerOffsetOwnerPassword = 67;
inline constexpr DWORD kRmJobOwnerOffsetBillingId = 132;
inline constexpr DWORD kRmJobOwnerOffsetBillingPassword = 197;
inline constexpr DWORD kRmJobOwnerOffsetAccountId = 262;
inline constexpr DWORD kRmJobOwnerOffsetLoginName = 327;
inline constexpr DWORD kRmJobOwnerOffsetDocName = 588;

// Slots of the escape overrides (-1 when empty).
inline constexpr int kRmOverridePagesPerSheet = 0;
inline constexpr int kRmOverrideImageOrder = 1;
inline constexpr int kRmOverrideNupOrientation = 2;
inline constexpr int kRmOverrideComposeType = 3;
inline constexpr int kRmOverridePosterSize = 4;
inline constexpr int kRmOverrideDuplex = 5;

// The settings noted when the overrides are applied: 16, 295, 264, 294, 321,
// 296 and 270.
inline constexpr int kRmNotedSettings = 7;

// The private escapes' state: enabled flags, the interface version (the
// device's page-language version), setting 4103, the colour-device flag,
// seven 16-bit slots (the five N-up overrides and the duplex override, -1
// when empty), the page colour control word and a trailing flag; then the
// page colour mode, the settings noted at job start, the direct-blit
// transfer, the hidden-watermark interaction block and the job-owner block.
struct RmPrivateEscapeState {
  DWORD enabled;
  DWORD version;
  DWORD setting_4103;
  DWORD color;
  SHORT slots[7];
  DWORD word;  // page colour control: 1 on
  DWORD trailing;
  WORD page_color_mode;
  WORD applied;
  SHORT noted[kRmNotedSettings];
  WORD blt_current;
  WORD blt_counter;
  DWORD blt_total;
  DWORD blt_received;
  // The direct blit's image in the page stream: open from its ReadImage to
  // its EndImage, the data bytes written and the image's rotation.
  DWORD blt_open;
  DWORD blt_written;
  WORD blt_rotation;
  DWORD hvb_size;
  BYTE* hvb_block;          // the PDEV's private heap
  DWORD owner_locked;       // the job settings lock the job-owner data
  DWORD disable_form_file;  // a form registration job writes no form file
  DWORD job_owner_set;      // the block below was received
  WORD header_footer_page;  // the header/footer page number
  WORD override_mask;       // bit n: slot n was set by an escape
  BYTE job_owner[kRmJobOwnerBlockSize];
};

class IRmHvbLibrary;

// A hidden-watermark job: the temporary job file the stream was switched
// to, the outputs the user-interface plug-in announced, its settings block
// and interaction data (the document's, not owned) and the library's side
// (installed by the plug-in entry; none makes the job output fail).
struct RmHvbJob {
  WCHAR job_file[260];
  DWORD expected_outputs;
  const BYTE* settings;
  DWORD settings_size;
  IRmHvbLibrary* library;
  const BYTE* interaction;
  DWORD interaction_size;
};

// The header/footer items the user-interface plug-in sends (the record of
// PLWESC_SETHEADERFOOTER): a text, the user name, the document name and two
// value items, each with a presence flag.
struct RmHeaderFooterData {
  DWORD stored;  // a record was received
  DWORD present[5];
  BYTE item1[128];
  BYTE item2[66];
  BYTE item3[522];
  BYTE item4[22];
  BYTE item5[12];
};
inline constexpr DWORD kRmHeaderFooterRecordSize = sizeof(Qvpf::HeaderFooterRecord);

inline constexpr DWORD kRmPdevHandedOver = 0x80000000;
inline constexpr DWORD kRmPdevCarried = 0x100000;
inline constexpr SIZE_T kRmWorkBufferSize = 6148;

// The paper record of the last paper code a page header looked up, and the
// media source of the last tray (the device data does not change while the
// PDEV lives).  Both are read again for another code or tray.  The record is
// a copy without its name, so that nothing here is owned.
struct RmSheetRecords {
  RmPaperRecord paper;  // valid while paper_kept is 1; its name is empty
  BYTE paper_kept;
  WORD tray;
  BYTE tray_kept;   // 1 once `tray` has been looked up
  BYTE tray_found;  // 1 when the device data has the tray (a size-kind record)
  BYTE media_source;
};

struct RmPDEV {
  DWORD signature;
  DWORD job_id;
  HANDLE heap;
  HANDLE printer;
  HANDLE engine;
  DWORD flags;
  RmProfile* profile;
  RmDeviceDataFile* data_a;  // the profile's two device-data files
  RmDeviceDataFile* data_b;
  WCHAR* font_subst;      // font substitution table (GlobalAlloc)
  IRmPluginPdev* plugin;  // the plug-in's PDEV object
  RmDdmCacheEntry cache[kRmDdmCacheEntries];
  BYTE color_kind;
  BYTE* work_buffer;  // kRmWorkBufferSize bytes of the private heap
  LONG logical_resolution;
  DWORD copies;
  void* palette;  // the default palette (HPALETTE)
  RmForm form;
  RmForm output_form;
  RmMargins margins;
  DWORD margins_specified;
  DWORD output_color_preconfigured;
  DWORD fax_device;
  // The job's fax destination table (RmAlloc; render/core/job/rm_text_page_block.h).
  BYTE* fax_destinations;
  DWORD fax_destinations_size;
  DWORD job_info_carried;
  WORD resident_fonts;
  // The job's output: its stream, the cached graphics state of the page
  // stream, the condensed settings, the job-information collector, the
  // timing base of the time stamps and the booklet sheet count.
  RmOutputStream* stream;
  RmGraphicsStateCache gstate;
  RmDrawState draw;  // the page's drawing state: flags, colour detection, render clip, stamp
  JobAttributes job_attributes;
  RmJobInfo* job_info;
  DWORD tick_base;
  WORD booklet_sheet_count;
  WCHAR document_name[kRmDocumentNameChars + 1];
  RmJobProgress progress;
  // Device fonts (private heap): one block per resident font offered to the
  // engine, and the device-font list with the record numbers it came from.
  RmDeviceFontBlock** font_blocks;
  WORD device_font_count;
  WORD* device_font_ids;
  RmDeviceFontItem* device_fonts;
  const RmDeviceFontNameRow* font_names;
  RmRunCheckCache* run_check;  // what the run check keeps (render/core/text/rm_devfont.h)
  RmSubstCache* subst_cache;   // what the substitution keeps (render/core/text/rm_font_subst.h)
  RmPrivateEscapeState private_escapes;
  RmHvbJob hvb;
  RmHeaderFooterData header_footer;
  // The page frame: sheets, pages, their layout and the page transform.
  RmPageState page;
  // Images: the job's image context (its JPEG work file and compression mode,
  // the pending images), made at the job start; with the no-compression
  // flag set the document's images go out uncompressed whatever setting 330
  // says.
  RmImageContext* image;
  DWORD no_image_compression;
  // The job's colour-matching context (none: colours pass unchanged).
  RmColorMatch* color_match;
  // Text: the character attributes the page stream holds and the fonts
  // downloaded on this page.
  RmTextStateCache text;
  RmDownloadedFontList fonts;
  // What every page header reads of the device data, kept from the first
  // read (render/core/page/rm_page_frame.cpp).
  RmSheetRecords sheet_records;
  DWORD signature_end;
};

// Writes both signatures.
inline void RmSignPdev(RmPDEV* pdev) {
  pdev->signature = kRmPdevSignature;
  pdev->signature_end = kRmPdevSignature;
}
inline bool RmIsValidPdev(const RmPDEV* pdev) {
  return pdev && pdev->signature == kRmPdevSignature && pdev->signature_end == kRmPdevSignature;
}
