// The path mapper's look-ups for the layer's own file calls, beside
// MapPathAndStat (paths.h): each maps a path and answers with the look-ups
// the mapping made anyway, so that a call does not look the same entry up
// again.
#pragma once

#include <string>
#include <string_view>

struct stat;

namespace plat {

// MapPathAndStat; besides, when the path is missing and the folder it would
// be made in was looked up on the way, `*folder` describes that folder and
// `*folder_found` is true (false when the caller must look it up itself).
bool MapPathForCreate(std::u16string_view windows_path, std::string* posix, struct stat* st, struct stat* folder,
                      bool* folder_found);

// MapPathAndStat without following a link in the last component: `*st`
// describes the link itself, as lstat(2) does.
bool MapPathAndLstat(std::u16string_view windows_path, std::string* posix, struct stat* st);

}  // namespace plat
