// The render core's printer escapes (DrvEscape): the support query, the
// standard escapes, the private escapes of applications that know this
// printer (page colour mode, duplex and N-up overrides, the hidden-watermark
// interaction block, the job-owner texts) and the escapes of the
// user-interface plug-in.  The private-escape handlers only store what they
// receive in the PDEV's private-escape state; the job layout set-up applies
// the overrides to the settings once, at job start.
//
// Handler results: 1 done; 0 when the private escapes are not enabled or the
// escape is not usable for the device; -3 unknown sub-code; -4 wrong size or
// missing output; -5 value not allowed; -6 not allowed at this moment; -1
// other failures.  With the query flag a handler answers 1 when the private
// escapes are enabled, else 0, and does nothing else.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

struct SURFOBJ;

// Escape codes.
inline constexpr DWORD kRmEscQuerySupport = 8;
inline constexpr DWORD kRmEscSetCopyCount = 0x11;
inline constexpr DWORD kRmEscPassThrough = 0x13;
inline constexpr DWORD kRmEscGetTechnology = 0x14;
inline constexpr DWORD kRmEscPrivateGate = 0x1071;
inline constexpr DWORD kRmEscDirectBlt = 0x1072;
inline constexpr DWORD kRmEscSetPageColorMode = 0x1073;
inline constexpr DWORD kRmEscLayout = 0x1074;
inline constexpr DWORD kRmEscHvbInteraction = 0x1078;
inline constexpr DWORD kRmEscJobOwner = 0x1080;
inline constexpr DWORD kRmEscAccountId = 0x1081;
inline constexpr DWORD kRmEscJobOwnerPassword = 0x1082;
inline constexpr DWORD kRmEscBillingId = 0x1083;
inline constexpr DWORD kRmEscBillingPassword = 0x1084;
inline constexpr DWORD kRmEscLoginName = 0x1085;
inline constexpr DWORD kRmEscDocName = 0x1086;
inline constexpr DWORD kRmEscGetPageInfo = 0x5001;
inline constexpr DWORD kRmEscStampMode = 0x5003;
inline constexpr DWORD kRmEscPaperOffset = 0x5004;
inline constexpr DWORD kRmEscGetHeaderFooter = 0x5006;
inline constexpr DWORD kRmEscSetHeaderFooter = 0x5007;
inline constexpr DWORD kRmEscHeaderMode = 0x5008;
inline constexpr DWORD kRmEscHeaderFooterPageNum = 0x500D;
inline constexpr DWORD kRmEscGetPescStatus = 0x5028;
inline constexpr DWORD kRmEscSetPescStatus = 0x5029;
inline constexpr DWORD kRmEscDisableFormFile = 0x502B;
inline constexpr DWORD kRmEscGetHvbData = 0x502E;
inline constexpr DWORD kRmEscSetJobOwnerInfo = 0x5033;
inline constexpr DWORD kRmEscGetJobOwnerInfo = 0x5034;
inline constexpr DWORD kRmEscGetJobId = 0x5043;
inline constexpr DWORD kRmEscCallStartPage = 0x5044;

// The largest hidden-watermark interaction block.
inline constexpr DWORD kRmHvbMaxSize = 0xFFFC;

// DrvEscape: the PDEV of the surface (may be none), the escape code (its low
// 16 bits count), the input and the output.  1 for success unless a handler
// says otherwise, 0 for "not supported", -1 for a bad call.
LONG RmEscape(SURFOBJ* surface, ULONG escape, ULONG input_size, void* input, ULONG output_size, void* output);
// The same on a PDEV (null when the surface has none).
LONG RmEscapePdev(RmPDEV* pdev, ULONG escape, ULONG input_size, const void* input, ULONG output_size, void* output);

// The handlers of the private escapes (pdev, input size, input, output
// size, output, query flag).
int RmSetPageColorModeEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                             int query);
int RmLayoutEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output, int query);
int RmHvbInteractionEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                           int query);
int RmSetJobOwnerEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                        int query);
int RmSetAccountIdEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                         int query);
int RmSetJobOwnerPasswordEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                                int query);
int RmSetBillingIdEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                         int query);
int RmSetBillingPasswordEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                               int query);
int RmSetLoginNameEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                         int query);
int RmSetDocNameEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output,
                       int query);
// SETCOPYCOUNT: the copy count within the "Copies" maximum (0 becomes 1).
int RmSetCopyCountEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output);

// The text (at most `input_size` bytes, up to its terminator) into `field`,
// cut to `limit` - 1 bytes without leaving a lead byte at the end; 1 when
// copied, 0 otherwise.
int RmCopyEscapeText(DWORD input_size, const char* text, DWORD limit, char* field);
// 1 when the private escapes are off or the feature of setting 264, 294 or
// 295 may be changed ("*CustomizeFlag:" other than "NotChange"); 1 for other
// settings.
int RmIsLayoutChangeable(RmPDEV* pdev, WORD setting);
// The page colour mode of the job's dual colour: 4 to 9, else 0.
int RmDefaultPageColorMode(RmPDEV* pdev);
// The name the trace gives an escape code; null for a code the core does not
// answer.
const char* RmEscapeName(WORD code);
// Notes settings 16, 295, 264, 294, 321, 296 and 270 in the state and writes
// each override that is set into its setting of `settings_pdev`; 0, or -1
// for a missing argument.
int RmApplyEscapeOverrides(RmPDEV* pdev, RmPDEV* settings_pdev, RmPrivateEscapeState* state);

// A chunk of the direct-blit escape: the image's total length, the chunk's
// offset and length, and its transfer id.
struct RmDirectBltChunk {
  DWORD total;
  DWORD offset;
  DWORD size;
  WORD id;
};
// The transfer id while the transfer is in order and when it completes; 0
// for a chunk that does not fit.
WORD RmSequenceDirectBltChunk(RmPDEV* pdev, const RmDirectBltChunk* chunk);

// What a document starts with: no overrides, no page colour, no job-owner
// texts and no hidden-watermark block (the enabled flag, the version and the
// device flags stay).
void RmResetEscapeJobState(RmPDEV* pdev);
// Frees the hidden-watermark interaction block.
void RmFreeEscapeData(RmPDEV* pdev);
