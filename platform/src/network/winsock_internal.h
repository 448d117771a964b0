// What the socket calls of the Windows Sockets stand-in share with its name
// services.
#pragma once

namespace plat::winsock_internal {

// True while WSAStartup calls outnumber WSACleanup calls.
bool Started();

}  // namespace plat::winsock_internal
