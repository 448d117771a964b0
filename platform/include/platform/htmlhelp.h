// HTML Help (HtmlHelpW, also export 15 of "hhctrl.ocx"): recorded, and
// answered as the test says; nothing is shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_FINDER 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_DISPLAY_SEARCH 0x0003
#define HH_HELP_CONTEXT 0x000F
#define HH_CLOSE_ALL 0x0012
#define HH_INITIALIZE 0x001C
#define HH_UNINITIALIZE 0x001D

extern "C" {
// A help window (a hidden top-level window of class "HH Parent") for the
// display commands, NULL when the test says the help cannot open; NULL for
// HH_CLOSE_ALL, which closes the help windows.
HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
}

namespace plat {
struct HtmlHelpRecord {
  HWND caller = nullptr;
  std::u16string file;
  UINT command = 0;
  DWORD_PTR data = 0;
  std::u16string topic;  // HH_DISPLAY_TOPIC's data as a text
  DWORD thread = 0;      // the calling thread
  HWND answer = nullptr;
};
std::vector<HtmlHelpRecord> HtmlHelpCalls();
// Whether display commands open a help window (true after a reset).
void SetHtmlHelpOpens(bool opens);
// While held, every call waits (a help system that does not answer) until
// released or reset.
void HoldHtmlHelp(bool hold);
}  // namespace plat
