// The job's settings condensed once at document start (and again when the
// job layout is set up at the first page): the job frame, the page frame,
// the layout and the job information consult this record instead of asking
// the settings again.  A setting with a value the render core does not know
// fails the whole build, and with it the document start.
#pragma once

#include "platform/wintypes.h"

struct RmPDEV;

inline constexpr DWORD kRmPdlVersionMin = 0x2000000;
inline constexpr DWORD kRmPdlVersionMax = 0x2010000;

// Job types from the job-owner text.
inline constexpr DWORD kRmJobTypeNormal = 0;
inline constexpr DWORD kRmJobTypeSecure = 1;
inline constexpr DWORD kRmJobTypeSample = 2;
inline constexpr DWORD kRmJobTypeMailbox = 3;
inline constexpr DWORD kRmJobTypeFax = 4;
inline constexpr DWORD kRmJobTypeDelayed = 5;

struct JobAttributes {
  DWORD pdl_version;
  WORD os_major, os_minor;
  DWORD color_mode;  // 0 automatic, 1 monochrome, 2 colour
  DWORD setting_1289;
  DWORD reserved_colour[3];
  WORD duplex;  // 1 simplex, 2 duplex
  DWORD per_sheet_duplex;
  WORD pages_per_sheet;
  DWORD deferred_job_start;
  DWORD setting_1334;
  DWORD poster;
  WORD poster_columns, poster_rows;
  DWORD poster_1285;
  DWORD booklet;
  DWORD booklet_divide;
  DWORD booklet_threshold;
  DWORD reserved_booklet[2];
  DWORD cover_tray_flag;
  DWORD booklet_finishing;
  DWORD stamp_kind[2];
  DWORD stamp_values[2];
  DWORD output_size_267;
  DWORD single_page_layout;
  DWORD reserved_layout;
  DWORD sheet_flag_1293;
  DWORD sheet_flag_1294;
  DWORD form_registration;
  DWORD form_overlay;
  DWORD interposer_mode;
  DWORD header_footer_override;
  DWORD booklet_header_footer_switch;
  SHORT header_footer_values[6];
  DWORD constant_one;
  WORD staple_edge;
  WORD punch_edge;
  DWORD setting_383;
  DWORD setting_387;
  WORD copies;
  DWORD keep_pages;
  DWORD driver_collation;
  DWORD reverse_order;
  DWORD hidden_watermark;
  WORD cover_tray;
  DWORD setting_5149;
  DWORD job_info_enabled;
  DWORD collate;
  DWORD toner_save;
  DWORD job_type;
  DWORD slip_sheet;  // 0 none, 1 empty, 2 copy
  DWORD interposer_override_a;
  DWORD interposer_override_b;
  WORD interposer_value_a;
  WORD interposer_value_b;
  WORD interposer_trays[20];
  DWORD new_section_command;
  DWORD emphasis;
  DWORD setting_29253;
  DWORD dual_color;
  DWORD dual_color_saturation;
  DWORD dual_color_on;
  DWORD transparency_method;
  DWORD staple_in_menu;
  DWORD punch_in_menu;
  DWORD bi_fold;
  WORD staple_code;  // the extended staple code
  BYTE punch_holes;
  WORD punch_code;  // the extended punch edge
  DWORD mixed_size_fit;
  DWORD job_info_extension;
};

// What the build reads of the job's document beside the settings: whether
// the hidden-watermark information of the job is present.
int RmBuildJobAttributes(JobAttributes* attributes, RmPDEV* pdev, DWORD pdl_version, const DEVMODEW* devmode,
                         const BYTE* private_devmode);
