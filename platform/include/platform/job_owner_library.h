// The job-owner library: a stand-in of the maker's library that turns the
// job owner's name and the host address into the job-control texts the
// printer reads.  The stand-in module "qvdh.dll" (platform/modules/qvdh, in
// the build's library folder) exports the five DH* entry points and forwards
// them here; the state lives in the platform library, so it outlives loads
// and unloads of the module.
//
// The texts are job attributes ("@CODE=value", the form a PJL JOBATTR line
// carries):
// - the entered job owner: "@JOAU=" and the name in UTF-8;
// - the login user: "@JOAU=" and the user name (GetUserNameW), a backslash
//   and the computer name (GetComputerNameW), in UTF-8;
// - the host address: "@HOAD=" and the host's IPv4 address (the address set
//   with SetHostAddress, else the first IPv4 address of an adapter of the
//   network host that is up, not loopback and not link-local).
// A job owner is 1 to 32 UTF-16 units, not only blanks, without control
// characters, double quotes or backslashes.  Every output entry takes
// (buffer, pointer to its size, pointer to a further out value): the size
// holds the buffer's capacity on the way in; on success the text and its
// NUL are written, the size becomes the text's length, the further value 0
// and the answer 1.  A refused call answers 0, writes an empty text when
// the buffer has room, and sets the size to the length the text needs
// with its NUL (0 when nothing can be made).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace plat::jobowner {

// The code and kind the job-owner entries take (any other is refused).
inline constexpr WORD kCode = 5;
inline constexpr WORD kKind = 1;
// The longest job owner, in UTF-16 units.
inline constexpr int kMaxOwnerUnits = 32;

int IsValidJobOwnerStringCodeAndLength(const WCHAR* text, int length);
int GetJobOwnerFromInput(WORD code, const WCHAR* name, WORD kind, void* reserved, char* buffer, WORD* size,
                         WORD* extra);
int GetJobOwnerFromUserHostName(WORD code, WORD kind, void* reserved, char* buffer, WORD* size, WORD* extra);
int GetHostAddress(char* buffer, WORD* size, WORD* extra);
// N-up texts are not made by this stand-in: always 0.
int GetNup(char* buffer, WORD* size, WORD* extra);

// The host address the library reports from now on; nullopt goes back to
// the network host's, "" makes the library refuse.
void SetHostAddress(std::optional<std::string> address);

// Every entry call since the last reset, one line each:
// "IsValid(5)", "FromInput(5,alice,1)", "FromUserHostName(5,1)",
// "HostAddress", "Nup"; then " -> " and the text made or "refused".
const std::vector<std::string>& Calls();

}  // namespace plat::jobowner
