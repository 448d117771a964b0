// Help in HTML Help, opened from a worker thread so that the help window does
// not run inside the property sheet's own thread state.  The caller waits at
// most 10000 ms; a worker still running afterwards finishes on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"

namespace Qvpf {

inline constexpr std::uint64_t kHelpWaitMs = 10000;

// The help window, or null when the help did not open in time or at all.
HWND ShowHelpInThread(HWND owner, const std::u16string& path, UINT command, DWORD_PTR data);

// The clock of the wait in milliseconds (a steady clock by default; tests put
// their own, the reset restores the default).
void SetHelpClock(std::function<std::uint64_t()> now_ms);
// The default clock again (part of the controls' reset).
void ResetHelpLauncher();
// Blocks until no help worker is running (for tests).
void WaitForHelpWorkers();

}  // namespace Qvpf
