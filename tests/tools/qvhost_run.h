// Running the qvhost program as a user types its command lines, for the
// tests of tests/tools.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace qvtest {

// The text in single quotes for the shell.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command line; its output, and false when it failed.
inline bool RunShell(const std::string& line, std::string* output) {
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return false;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output->append(buffer.data(), n);
  return pclose(pipe) == 0;
}

// Runs one qvhost command line through the shell (as typed) on the drive
// folder; its output, and false when it failed.
inline bool RunHost(const std::string& drive, const std::string& command, std::string* output) {
  return RunShell("QV_DRIVE_ROOT=" + Quote(drive) + " " + Quote(QV_QVHOST) + " " + command + " 2>&1", output);
}

}  // namespace qvtest
