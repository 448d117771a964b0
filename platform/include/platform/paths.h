// The path mapper: every Windows path the system uses goes through here on its
// way to the POSIX file system.
//
//   C:\a\b      -> <drive root>/a/b   (the drive root is configurable)
//   Z:\a\b      -> /a/b               (the whole POSIX tree, as Z:)
//   \\srv\sh\x  -> <drive root>/UNC/srv/sh/x
//   \a\b        -> <drive root>/a/b   (rooted on the current drive, C:)
//   /a/b        -> /a/b               (a POSIX path is taken as it is)
//   a\b         -> a/b                (relative to the working directory)
//
// Both separators are accepted, "\\?\" is dropped, "." and ".." are folded
// without ever leaving the drive, and every component that exists is matched
// without regard to ASCII case, as Windows does.  Other drive letters map to
// nothing (an empty result: the calls fail with ERROR_PATH_NOT_FOUND).
#pragma once

#include <string>
#include <string_view>

#include "platform/wintypes.h"

struct stat;

namespace plat {

// The folder that holds drive C:.  By default $QV_DRIVE_ROOT, else a fresh
// folder under /tmp made for this process and removed at exit.  A reset
// empties the layer's own default folder and returns to it.
void SetDriveRoot(const std::string& posix_folder);
std::string DriveRoot();

// The Windows folder, "C:\Windows" by default; the system folder is its
// "System32" subfolder.
void SetWindowsFolder(std::u16string_view windows_path);
std::u16string WindowsFolder();
std::u16string SystemFolder();

std::string MapPath(std::u16string_view windows_path);
std::string MapPath(std::string_view windows_path_utf8);
// MapPath, and stat(2) of the result: true, with `*st` filled, when the path
// names an existing entry (links followed).  The look-up the mapping makes
// answers for the caller's own whenever the path exists as written.
bool MapPathAndStat(std::u16string_view windows_path, std::string* posix, struct stat* st);
// Whether MapPath gives a POSIX path for the text at all (not empty, on drive
// C: or Z: when it names a drive), without looking at any file.
bool MapsToPosix(std::string_view windows_path_utf8);
bool MapsToPosix(std::u16string_view windows_path);

// The Windows form of a POSIX path: "C:\..." inside the drive root, else "Z:\...".
std::u16string UnmapPath(const std::string& posix_path);

// Creates a POSIX folder and its parents (mode 0777 & ~umask unless given).
bool MakeDirectories(const std::string& posix_folder, unsigned mode = 0777);

}  // namespace plat
