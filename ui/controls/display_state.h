// The display states of features and options: one scale from shown and
// enabled to hidden, read by the controls and applied to their windows.
#pragma once

namespace Qvpf {

using DisplayState = int;

inline constexpr DisplayState kStateNormal = 0;
inline constexpr DisplayState kStateSilentChange = 1;
inline constexpr DisplayState kStateChange = 2;
inline constexpr DisplayState kStateSelectionChange = 3;
inline constexpr DisplayState kStateMarked = 4;
inline constexpr DisplayState kStateNotAllowed = 5;
inline constexpr DisplayState kStateChecked = 6;
inline constexpr DisplayState kStateDimmed = 7;
inline constexpr DisplayState kStateHidden = 8;

}  // namespace Qvpf
