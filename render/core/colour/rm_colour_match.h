// Colour matching: every colour the render core writes (text, brushes and
// pens, image pixels) passes through the job's colour-matching context,
// built once per job from the document's colour settings: the adjustment
// matrices and grey adjustments per object class, the colour-temperature
// table, up to two ICC profile tables, the dual-colour grid, and the
// outside colour engine, which sees a whole group of images before any of
// them is converted.
#pragma once

#include "platform/wintypes.h"
#include "render/core/colour/rm_colour_engine.h"
#include "render/core/colour/rm_colour_tables.h"
#include "render/core/colour/rm_dual_colour.h"
#include "render/core/colour/rm_pending_images.h"
#include "render/core/rm_pdev.h"

// Configuration flags.
inline constexpr WORD kRmCmTextMatrix = 0x1;
inline constexpr WORD kRmCmTextGrey = 0x2;
inline constexpr WORD kRmCmGraphicsMatrix = 0x4;
inline constexpr WORD kRmCmGraphicsGrey = 0x8;
inline constexpr WORD kRmCmImageMatrix = 0x10;
inline constexpr WORD kRmCmCommonMatrix = 0x20;
inline constexpr WORD kRmCmCommonGrey = 0x40;
inline constexpr WORD kRmCmTemperature = 0x80;
inline constexpr WORD kRmCmProfileTextGraphics = 0x100;
inline constexpr WORD kRmCmProfileImages = 0x200;
inline constexpr WORD kRmCmEngine = 0x400;
inline constexpr WORD kRmCmDualColour = 0x800;

// Active flags of images (per blit).
inline constexpr WORD kRmImgMatrix = 0x2;
inline constexpr WORD kRmImgTemperature = 0x8;
inline constexpr WORD kRmImgProfile = 0x10;
inline constexpr WORD kRmImgGreyOutput = 0x20;
inline constexpr WORD kRmImgGroup = 0x100;
inline constexpr WORD kRmImgDualColour = 0x200;

// Active flags of text (class 0) and graphics (class 1), per colour.
inline constexpr WORD kRmClsGrey = 0x1;
inline constexpr WORD kRmClsMatrix = 0x2;
inline constexpr WORD kRmClsGreyAdjust = 0x4;
inline constexpr WORD kRmClsTemperature = 0x8;
inline constexpr WORD kRmClsProfile = 0x10;
inline constexpr WORD kRmClsBlackOutput = 0x20;
inline constexpr WORD kRmClsDualColour = 0x40;

// Answers.
inline constexpr int kRmCmBadArguments = -1;
inline constexpr int kRmCmNoMemory = -2;
inline constexpr int kRmCmProfile1Failed = -3;
inline constexpr int kRmCmProfile2Failed = -4;
inline constexpr int kRmCmTooLarge = -5;
inline constexpr int kRmCmEngineRefused = -6;
inline constexpr int kRmCmNoDualMemory = -7;

// Image group decisions.
inline constexpr int kRmGroupStarts = 6;
inline constexpr int kRmGroupGoesOn = 7;
inline constexpr int kRmNoGroup = 8;

struct RmColorMatch {
  WORD config;
  WORD class_flags[2];  // text, graphics
  WORD image_flags;
  // The settings the tables were built from.
  SHORT brightness[3], saturation[3], contrast[3];  // text, graphics, images (or the common values)
  WORD color_mode;                                  // setting 270
  WORD image_profile_shared;                        // setting 1305
  DWORD temperature;                                // kelvin
  DWORD gamma_code;
  // Table slots (null or into the areas below).
  RmProfileTable* temperature_table;
  RmProfileTable* profile1;
  RmProfileTable* profile2;
  RmAdjustMatrix* matrix[3];  // text, graphics, images
  RmGreyAdjust* grey[2];      // text, graphics
  RmDualColourLut* dual;
  // The areas.
  RmProfileTable table_area[2];
  RmAdjustMatrix matrix_area[3];
  RmGreyAdjust grey_area[2];
  RmDualColourLut dual_area;
  // The engine.
  RmVskHandle engine;
  HMODULE engine_module;
  RmVskLoad vsk_load;
  RmVskFree vsk_free;
  RmVskCreateParamBegin vsk_begin;
  RmVskCreateParam vsk_param;
  RmVskCreateParamEnd vsk_end;
  RmVskDeleteParam vsk_delete;
  RmVskColorConvert vsk_convert;
  BYTE engine_mode;  // setting 291
  // The profile names (ANSI code page) for the failure message.
  char profile_name[2][260];
};

// Builds the job's context into *slot: 0; -1 bad arguments, -2 no memory,
// -3 or -4 a profile that cannot be read (after the user chose Cancel in
// the message; OK goes on without it), -7 no memory for the dual-colour
// grid.  On failure *slot is null.
int RmColorMatchCreate(RmColorMatch** slot, RmPDEV* pdev, const void* settings, HMODULE resource_module,
                       const WCHAR* printer_name);
// Frees everything and clears the slot.
void RmColorMatchDestroy(RmColorMatch** slot);
// Reads the colour settings into the configuration flags (none when one of
// 270, 1314, 273, 286, 1326, 1327, 291 cannot be read).
void RmColorMatchReadSettings(RmColorMatch* context, RmPDEV* pdev);
// Builds the tables of the configuration flags; 0 or a failure code.
int RmColorMatchBind(RmColorMatch* context, RmPDEV* pdev);
// The message for a profile that cannot be used: 0 when the user goes on
// (OK), else `failure`.
int RmProfileErrorPrompt(HMODULE resource_module, const char* profile_name, int failure);

// Text (class 0) and graphics (class 1) colours: 1 colour pixels written
// (3 bytes each), 2 grey bytes written, -1 bad arguments or class, -5 a
// side above 65535.
int RmColorConvertBitmap(RmColorMatch* context, DWORD classification, RmPDEV* pdev, const void* settings,
                         const BYTE* source, BYTE* destination, DWORD width, DWORD height, int object_class,
                         int grey_test);
// The class flags of one colour or bitmap.
WORD RmBitmapColorFlags(RmColorMatch* context, RmPDEV* pdev, DWORD classification, const BYTE* pixels, DWORD width,
                        DWORD height, int object_class, int grey_test, bool* grey_detection);

// Sets the image flags of one blit; -1 when a flush it started failed,
// else 0.
int RmSelectBltColorMode(RmColorMatch* context, RmImageGroup* group, RmPDEV* pdev, DWORD destination_width,
                         DWORD destination_height, DWORD bits_per_pixel, DWORD source_kind, DWORD rop);
// 6 a new group starts, 7 the open group goes on, 8 no group.
int RmImageGroupCheck(RmImageGroup* group, DWORD destination_width, DWORD destination_height, DWORD bits_per_pixel,
                      DWORD source_kind, DWORD rop);
// Direct 24-bit images (colour type 4) or the palette of indexed images
// (11; 1, 4 or 8 bits, the indexes copied): 1 colour, 2 grey (one byte a
// pixel or palette entry), -1 bad type, -5 a side above 65535.  `output`
// may be `pixels` (converted in place).
int RmColorConvertImageRows(RmPDEV* pdev, RmColorMatch* context, const BYTE* pixels, BYTE* output, DWORD width,
                            DWORD height, const BYTE* palette, BYTE* palette_output, DWORD palette_entries,
                            BYTE color_type, DWORD bits_per_pixel, int black_white_palette);
// The pending images of a group at a flush (kind 0 ends the grouping):
// shown to the engine, then converted one by one.  0, -1 bad list or node,
// -2 no memory, -6 the engine refused.
int RmColorConvertImage(RmColorMatch* context, RmPendingImageList* list, RmPDEV* pdev, int flush_kind);
