// The render core's diagnostic trace.  It is off unless the driver's ".cfg"
// dependent file switches it on in its section "LOG" (key "Log": a decimal
// or "0x" number; "LOGOUT.DDMID=" entries name settings to dump).  Traced
// entry points write "IN <<" and "OUT>>" lines and the call time; dump points
// write the values of function-ID settings and the DEVMODE field mask.  Lines
// go to "DDI_UM_TRACE_LOG.txt" in "DEBUG_LOG\WIN2000" at the root of the
// Windows drive, or to the debugger output while the switch word is negative.
//
// All trace state is process-wide and guarded by one lock.  Formats are
// printf formats of UTF-8 text; lines reach the file in the ANSI code page.
#pragma once

#include <vector>

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Bits of the switch word.
inline constexpr LONG kRmTraceLogOn = 0x1;
inline constexpr LONG kRmTraceCalls = 0x2;
inline constexpr LONG kRmTraceDumpAllIds = 0x4;
inline constexpr LONG kRmTraceDumpDevmode = 0x8;
inline constexpr LONG kRmTraceDumpPublicIds = 0x10;
inline constexpr LONG kRmTraceDumpPrivateIds = 0x20;
// Dump points (where masks).
inline constexpr DWORD kRmTraceAtEnablePdev = 0x10000;
inline constexpr DWORD kRmTraceAtResetPdev = 0x20000;
inline constexpr DWORD kRmTraceAtStartDoc = 0x80000;
inline constexpr DWORD kRmTraceAtStartPage = 0x100000;

inline constexpr char16_t kRmTraceFileName[] = u"DDI_UM_TRACE_LOG.txt";

// Finds the printer's ".cfg" dependent file and reads the switches; 1.
int RmInitTrace(const WCHAR* printer_name);
// The ".cfg" path directly (what RmInitTrace finds), then the switches.
void RmSetTraceConfigPath(const WCHAR* path);
bool RmReadLogSwitches();
bool RmReadLogIdList();

bool RmIsLogOn();
bool RmIsCallTraceOn();

int RmTraceIn(const char* format, ...) __attribute__((format(printf, 1, 2)));
int RmTraceOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
int RmTraceTime(const char* entry_name);
int RmTracePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
int RmTraceWrite(const WCHAR* line);
int RmTraceOpen();
int RmTraceClose();

// One settings dump at a dump point; 1.
int RmTraceSettings(DWORD where, const char* title, RmPDEV* pdev);
int RmTraceSettingId(WORD id, RmPDEV* pdev);
int RmTraceDevmode(RmPDEV* pdev);

// For the tests: the switch word, the ID list and the trace file's path.
LONG RmGetTraceFlags();
std::vector<WORD> RmGetTraceIdList();
