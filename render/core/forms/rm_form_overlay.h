// Forms (overlays): a page the printer draws under every page of a job.  A
// form file holds one PCL XL stream (header line, then tags) that a form
// registration job wrote, with comments that give its resolution and colour
// mode.  A job with the overlay on reads the form file, sends it once as the
// user-defined stream "MACRO" (page origins and scales converted to the job's
// resolution) and executes that stream after the begin of every page.
//
// A form file is a user's file: it is read within bounds, token by token,
// and a form that is not entirely valid PCL XL is never sent.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Setting IDs of forms.
inline constexpr WORD kRmIdFormPrintType = 336;   // 1: form registration
inline constexpr WORD kRmIdFormRecordName = 338;  // the registration's form name
inline constexpr WORD kRmIdFormOverlay = 339;     // 1: overlay on
inline constexpr WORD kRmIdFormName = 340;        // the overlay's form name
inline constexpr WORD kRmIdFormFolder = 1829;     // the form folder

// String resources of forms.
inline constexpr UINT kRmStringFormExtension = 26103;
inline constexpr UINT kRmStringFormFolderCaption = 4117;
inline constexpr UINT kRmStringFormFolderFailed = 4118;

inline constexpr DWORD kRmFormPathChars = 260;
inline constexpr DWORD kRmFormFolderChars = 128;

// Reads a form file token by token.  Without a PDEV it only measures: *size
// gets the bytes read and *color_mode the last "ColorMode=" value (0 when
// none).  With a PDEV every token is also copied to the output stream, page
// origins and scales converted from the form's resolution to the target's.
// True only when the whole file was read and every token was valid.
bool RmCopyFormFile(RmPDEV* pdev, const WCHAR* path, DWORD* size, DWORD* color_mode, LONG target_x, LONG target_y);

// Copies exactly `length` bytes of the converted form to the stream: a file
// that ends early or turns invalid is padded with zero bytes (white space)
// to that length.  0, or -1 when the stream refused a byte.
int RmCopyFormMacroData(RmPDEV* pdev, const WCHAR* path, DWORD length, LONG target_x, LONG target_y);

// A path beginning with "\\" or with a drive ("X:\...") is used as it is,
// any other goes into the device's default form folder; "." and the form
// extension are appended.  A new block (RmFree), or null when the result
// would exceed 260 characters, names a device ("\\.\", "\\?\") or the
// extension cannot be read.
WCHAR* RmExpandFormPath(const WCHAR* path, RmPDEV* pdev);
// The overlay's form file: the form folder, the form name, expanded, in its
// short form (the file must exist).  A new block (RmFree) or null.
WCHAR* RmFormFilePath(RmPDEV* pdev);

// Creates one folder (an existing one counts); 0, or the system error.
DWORD RmCreateFolder(HMODULE module, const WCHAR* path);
// Creates every missing folder of the path, level by level ("\", "/" and
// the yen sign separate; a network path's server and share are skipped);
// 0, or the first error.
DWORD RmCreateFolders(HMODULE module, const WCHAR* path);

// The registration form's file becomes the stream's target: 1 when it is,
// 0 when its folder could not be made and the user chose to go on without
// it, -1 on failure.
int RmOpenFormRecording(RmPDEV* pdev);
// The three form comments of a registration page ("FormResoX=",
// "FormResoY=", "ColorMode=") for a page of that colour class.
int RmWriteFormInfo(RmPDEV* pdev, DWORD color_class);

// What a page begin learns of the overlay's form: whether the overlay is on
// and its file could be read whole, its size and its colour mode.
struct RmFormMeasure {
  bool readable;
  DWORD size;
  DWORD color_mode;
};
// Builds the form path and measures the form; a job without the overlay, or
// a missing or invalid form, gives readable false (not an error).
void RmMeasureFormOverlay(RmPDEV* pdev, RmFormMeasure* measure);
// The macro definition on the job's first physical page (page 0) of a job
// that is no booklet: BeginStream "MACRO", ReadStream of the size, the form
// as embedded data, EndStream.  Nothing for other pages or an unreadable
// form; 0, or -1 when the stream refused a byte.
int RmDefineFormMacro(RmPDEV* pdev, const RmFormMeasure* measure, DWORD physical_page);
// The macro defined for a replayed booklet page: RemoveStream "MACRO" first
// when it was `defined` before, then the definition; nothing for an
// unreadable or empty form.
int RmRedefineFormMacro(RmPDEV* pdev, const RmFormMeasure* measure, bool defined);
// The overlay after a page's begin commands: PushGS, ExecStream "MACRO",
// PopGS; nothing on a blank page, in a booklet or for an unreadable form.
int RmExecuteFormMacro(RmPDEV* pdev, const RmFormMeasure* measure, bool blank_page);
