// Running the qvhost program as a user types its command lines, for the
// tests of tests/tools, and reading the PJL lines of the job it spools.
#pragma once

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ghostscript_util.h"

namespace qvtest {

// Whether this build runs under AddressSanitizer, whose host takes many times
// longer a job: the tests that run qvhost hundreds of times run fewer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

// The text in single quotes for the shell.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The shell line that runs one qvhost command line (as typed) on the drive
// folder.
inline std::string HostLine(const std::string& drive, const std::string& command) {
  return "QV_DRIVE_ROOT=" + Quote(drive) + " " + Quote(QV_QVHOST) + " " + command;
}

// Runs a shell script with its standard error joined to its output, which is
// appended to *output; false when the script failed.
inline bool RunScript(const std::string& script, std::string* output) {
  FILE* pipe = popen(("( " + script + " ) 2>&1").c_str(), "r");
  if (!pipe) return false;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output->append(buffer.data(), n);
  return pclose(pipe) == 0;
}

// Runs one qvhost command line through the shell (as typed) on the drive
// folder; its output, and false when it failed.
inline bool RunHost(const std::string& drive, const std::string& command, std::string* output) {
  return RunScript(HostLine(drive, command), output);
}

// Renders the first page of the PCL XL job in `job` with the interpreter
// that plays the printer (QV_GPCL6, which the tools tests are built with),
// at `dpi`, into *page; false when no page was rendered.  The interpreter's
// messages are appended to *log.  A substituted font ends the interpreter
// with a warning status, the page rendered all the same, so its status is
// not what tells.
inline bool RenderFirstPage(const std::string& job, int dpi, Ppm* page, std::string* log) {
  const std::string raster = job + ".ppm";
  RunScript(Quote(QV_GPCL6) + " -dNOPAUSE -dBATCH -dFirstPage=1 -dLastPage=1 -sDEVICE=ppmraw -r" +
                std::to_string(dpi) + " -sOutputFile=" + Quote(raster) + " " + Quote(job),
            log);
  return ReadPpm(raster, *page);
}

// The PJL lines of a job's header, each from its "@PJL" on, without line ends.
inline std::vector<std::string> PjlLines(const std::string& pjl) {
  std::vector<std::string> lines;
  std::istringstream in(pjl);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t at = line.find("@PJL");
    if (at != std::string::npos) lines.push_back(line.substr(at));
  }
  return lines;
}

// A copy of a table row with one field set, for rows written as a chain of
// the facts they set.
template <typename Row, typename T>
Row WithField(const Row& row, T Row::*field, T value) {
  Row copy = row;
  copy.*field = std::move(value);
  return copy;
}

}  // namespace qvtest
