// What the page frame keeps in the PDEV for the running job: the job state
// bits, the page counters, the sheet being written (tray, colour, size), the
// paper layout, the layout settings record and the page transform.  The PDEV
// holds one RmPageState; everything in it is zero at PDEV creation.
#pragma once

#include "platform/wintypes.h"

struct RmPDEV;

// Job state bits.
inline constexpr DWORD kRmJobStarted = 0x0001;
inline constexpr DWORD kRmJobStreamOpen = 0x0002;
inline constexpr DWORD kRmJobSheetOpen = 0x0004;
inline constexpr DWORD kRmJobLogicalPageOpen = 0x0008;
inline constexpr DWORD kRmJobBlankPage = 0x0010;
inline constexpr DWORD kRmJobLayoutRefresh = 0x0040;
inline constexpr DWORD kRmJobPageContent = 0x0080;
inline constexpr DWORD kRmJobAborted = 0x8000;

// Page-storing bits (the stored-page replay owns the word; the page frame
// only tests it).
inline constexpr DWORD kRmStoreActive = 0x8000;
inline constexpr DWORD kRmStorePage = 0x0001;
inline constexpr DWORD kRmStoreEntryKind2 = 0x0002;
inline constexpr DWORD kRmStorePageBegin = 0x0004;
inline constexpr DWORD kRmStorePageEnd = 0x0008;
inline constexpr DWORD kRmStoreSheetEnd = 0x0010;
inline constexpr DWORD kRmStoreLayout = 0x0020;

// The tray used when no tray can be determined.
inline constexpr WORD kRmTrayUnknown = 7;
// The PCL XL media size of a custom size ("Q").
inline constexpr BYTE kRmMediaSizeCustom = 81;

// The paper layout of a sheet or a page (0.1 mm).
struct RmPaperLayout {
  WORD paper_code;
  LONG width, height;
  LONG printable_width, printable_height;
  LONG left, top;  // the printable area's offset
  LONG reserved[2];
  LONG margin_left, margin_right, margin_top, margin_bottom;
  DWORD long_edge_feed;
};

// A placement matrix: (x, y) goes to (a x + c y + tx, b x + d y + ty).
struct RmMatrix {
  float a, b, c, d, tx, ty;
};
inline constexpr RmMatrix kRmIdentityMatrix{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// The layout settings record: the sheet's paper layout, then the values the
// job's settings give the layout.
struct RmLayoutSettings {
  RmPaperLayout paper;
  // The custom printable area (0.1 mm), used when custom_margins is set.
  DWORD custom_margins;
  LONG custom_left, custom_width, custom_top, custom_height;
  DWORD orientation;   // 0 portrait, 1 landscape
  RmPaperLayout page;  // the logical page's own paper
  BYTE half_turn;      // 0 to 3
  DWORD duplex;        // 0 simplex, 1 short edge, 2 long edge
  DWORD gutter_side;   // 0 none, 1 left, 2 right, 3 top, 4 bottom
  LONG gutter_front, gutter_back;
  DWORD offset_mode;
  LONG offset_x, offset_y;
  DWORD zoom;
  LONG zoom_percent;
  LONG scale_x, scale_y;  // 1/100 percent
  DWORD setting_1283;
  WORD nup_order;
  WORD pages_per_sheet;
  WORD columns, rows;
  DWORD landscape;
  DWORD rotated_cells;
  DWORD effective_rotation;
  DWORD alignment;
  DWORD poster;
  WORD tiles_x, tiles_y;
  LONG resolution_x, resolution_y;
  // Booklets only.
  DWORD booklet;
  DWORD nup_booklet;
  DWORD binding;  // 1 or 2
  DWORD binding_margin_flag;
  LONG binding_margin;
  DWORD creep_flag;
  DWORD creep_on;
  LONG creep_size;
  LONG creep_margin;
};

// The page transform: the matrix the page stream holds now.
struct RmPageTransform {
  DWORD active;
  DWORD two_layers;
  DWORD valid;
  RmMatrix current;
};

struct RmPageState {
  DWORD job_state;
  DWORD storing;
  // Counters: -1 in physical_page or logical_pages stops counting.
  SHORT physical_page;
  WORD side_index;
  WORD sides;  // 1 simplex, 2 duplex
  WORD sheet_count;
  SHORT logical_pages;
  WORD cell_count;
  WORD page_serial;
  DWORD counting;
  // The sheet.
  WORD tray;
  WORD first_tray;
  WORD last_header_tray;
  DWORD sheet_color_mode;   // 0 automatic, 1 monochrome, 2 colour, 3
  DWORD color_detection;    // 2 once the page's colour is decided
  DWORD escape_color_mode;  // the page colour escape's mode, 0 none
  DWORD escape_color_used;
  DWORD feed_direction;
  DWORD job_feed_direction;
  WORD last_duplex;         // setting 16 as last seen
  RmPaperLayout page_size;  // the sheet's page-size block
  DWORD page_marker;
  DWORD turn_images;
  // Per job facts the settings do not give here.
  DWORD tray_per_page;
  DWORD mixed_sizes;
  DWORD suppress_cell_advance;  // private escape 0x5044
  DWORD page_info_placement;    // the page-information escape places the page
  DWORD orientation_code;       // 2: 180, 3: 90, 4: 270 degrees
  DWORD output_face;
  DWORD drawing_borders;  // set while the N-up borders are drawn
  // A paper offset from the paper-offset escape (0.1 mm): left, right, top, bottom.
  DWORD has_paper_offset;
  LONG paper_offset[4];
  RmLayoutSettings layout;
  RmPageTransform transform;
  // Stored pages: what the page being stored is kept for, the colour value
  // it began with, the colour count and value of the last replayed side,
  // whether the booklet's first sheet is a cover, and the booklet subsets
  // printed so far.
  DWORD store_kind;
  DWORD stored_color_value;
  WORD sheet_color_count;
  DWORD sheet_color_value;
  DWORD booklet_cover;
  WORD booklet_subsets_done;
  DWORD form_macro_defined;  // a replayed booklet page defined "MACRO"
};
