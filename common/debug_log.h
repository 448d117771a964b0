// The debug log and the call trace.
//
// A diagnostic log for support cases, off by default.  It is switched on per
// machine, either by a log-enabler file (a folder, a flag word and an expiry
// time, handed over by SetLogSettings) or by the key "Log" of section "Log"
// of a customised driver's pre-configuration file.  Log text goes to plain
// text files in a folder DEBUG_LOG: under the enabler's folder (mode 1), or
// under the root of the Windows drive (mode 2, the pre-configuration switch).
//
// CLog is a std::ostream over one of two process-wide file streams; every
// CLog opens its file for appending and closes it again when it goes, so a
// line costs a file open.  While the log is off a CLog has no buffer and
// every write is dropped.  Nothing here fails visibly: a folder that cannot
// be made or a file that does not open makes the writes no-ops.
//
// The log state has a lock of its own, held by each CLog for its lifetime,
// so that threads that trace at the same time write whole pieces one after
// the other.  A CLog is used and destroyed on the thread that made it.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

// Bits of the flag word that the plug-in shell tests.
inline constexpr LONG kLogDumpPublicDevmode = 0x1;
inline constexpr LONG kLogDumpDevmodeFields = 0x2;
inline constexpr LONG kLogDumpPrivateDevmode = 0x4;
inline constexpr LONG kLogMergedDevmode = 0x1000000;
inline constexpr LONG kLogConvertInputDevmode = 0x2000000;
inline constexpr LONG kLogDocumentPropertyDevmode = 0x4000000;
inline constexpr LONG kLogCallTrace = 0x10000000;

inline constexpr char16_t kDebugLogFileName[] = u"DEBUG_LOG.txt";
inline constexpr char16_t kTraceLogFileName[] = u"DDI_UM_TRACE_LOG.txt";

// The DEVMODE field bits in dump order, with the labels the dumps write.
struct DevmodeFieldBit {
  const char* label;
  DWORD bit;
};
inline constexpr DevmodeFieldBit kDevmodeFieldBits[] = {
    {"dmOrientation", 0x1},
    {"dmPaperSize", 0x2},
    {"dmPaperLength", 0x4},
    {"dmPaperWidth", 0x8},
    {"dmScale", 0x10},
    {"dmPosition", 0x20},
    {"dmNup", 0x40},
    {"dmDisplayOrientation", 0x80},
    {"dmCopies", 0x100},
    {"dmDefaultSource", 0x200},
    {"dmPrintQuality", 0x400},
    {"dmColor", 0x800},
    {"dmDuplex", 0x1000},
    {"dmYResolution", 0x2000},
    {"dmTTOption", 0x4000},
    {"dmCollate", 0x8000},
    {"dmFormName", 0x10000},
    {"dmLogPixels", 0x20000},
    {"dmBitsPerPel", 0x40000},
    {"dmPelsWidth", 0x80000},
    {"dmPelsheight", 0x100000},
    {"dmDisplayFlags", 0x200000},
    {"dmDisplayFrequen", 0x400000},
    {"dmICMMetHod", 0x800000},
    {"dmICMintent", 0x1000000},
    {"dmMediaType", 0x2000000},
    {"dmDitherType", 0x4000000},
    {"dmPanningWidth", 0x8000000},
    {"dmPanningHeight", 0x10000000},
    {"dmDisplayFixedOutPut", 0x20000000},
};

// Directions of a trace line.
inline constexpr int kTraceIn = 0;
inline constexpr int kTraceOut = 1;

// Where the log goes: nowhere, the enabler's folder, the drive root.
inline constexpr DWORD kLogModeOff = 0;
inline constexpr DWORD kLogModeEnablerFolder = 1;
inline constexpr DWORD kLogModeDriveRoot = 2;

// The four values of the log enabler (the private-devmode handler passes
// them once per process): its destination folder, flag word, expiry (seconds
// since 1970; honoured while the time is below it) and the enabler file.
void SetLogSettings(const std::u16string& folder, LONG flags, LONG expiry, const std::u16string& enabler_path);
// The customised driver's pre-configuration file, from which the log reads
// its switch; stored only while no path is.
void SetLogPreConfigFile(const std::u16string& path);
std::u16string GetLogPreConfigFile();
// The flag word in force (the enabler's, or the pre-configuration file's once
// read) and the mode that the last CLog chose.
LONG GetLogFlags();
DWORD GetLogMode();

// A file stream of the log: appends to one file, opened without following a
// symbolic link and shared for reading and writing.  Text is written at each
// flush and when the stream closes.  Writes while closed are dropped.
class CLogFileBuf : public std::streambuf {
 public:
  CLogFileBuf() = default;
  CLogFileBuf(const CLogFileBuf&) = delete;
  CLogFileBuf& operator=(const CLogFileBuf&) = delete;
  ~CLogFileBuf() override { Close(); }

  // False when the file cannot be opened or created.  A stream that is open
  // already stays as it is (true).
  bool Open(const std::u16string& path);
  bool IsOpen() const { return file_ != nullptr; }
  void Close();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  HANDLE file_ = nullptr;
  std::string pending_;
};

class CLog : public std::ostream {
 public:
  // A log on "DEBUG_LOG.txt".
  CLog();
  // The trace form: a log on `file_name` that starts its line with "IN <<"
  // (kTraceIn; the IN time is taken when none is) or "OUT>>" (kTraceOut; the
  // OUT time is always taken).  The caller continues the line.
  CLog(const std::u16string& file_name, int direction);
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;
  // Flushes and closes both file streams.
  ~CLog() override;

 private:
  void Attach(const std::u16string& file_name);
};

// Microseconds between the IN and the OUT time of the trace; 0 when the
// counter frequency is unknown or either time is not taken.  Both times are
// cleared.
float TakeElapsedTime();

// The dumps: one line per field, the name padded with blanks to 25
// characters, "=  ", the value (numbers in decimal, texts in UTF-8), a line
// feed and a flush.  A null devmode writes nothing.
void DumpPublicDevmode(std::ostream& log, const DEVMODEW* devmode);
void DumpDevmodeFields(std::ostream& log, const DEVMODEW* devmode);
// A DEVMODE in the forms the switch bits kLogDumpPublicDevmode and
// kLogDumpDevmodeFields choose; "lpDevmode = NULL" for none.
void TraceDevmode(std::ostream& log, const DEVMODEW* devmode);
// The current options of "OutputBin", "OutputMethod", "OutputColor" and
// "BypassPaperType" (left out when the "DefaultOption" of "PDLKind" is
// "PS"); a line "Failed to get the setting of <feature>" for one that cannot
// be read.  Over any model or manager with GetOption and GetFeatureAttribute
// (devmodel/private_devmode_dump.h has it for the device models and the
// manager).
template <class Model>
void DumpPrivateDevmodeOf(std::ostream& log, Model& model);

// The steps of a CLog, for the tests.  InitLogOutput examines the enabler
// and the pre-configuration switch, chooses the mode and opens the mode's
// stream; GetLogFolder is the folder of a log file with its last backslash
// (made when missing; empty when it cannot be made or the log is off);
// GetWindowsDriveRoot the Windows folder up to its first backslash ("C:\").
void InitLogOutput(const std::u16string& file_name);
void OpenLogFile(LONG flags, const std::u16string& default_name, const std::u16string& file_name, CLogFileBuf& stream);
std::u16string GetLogFolder(const std::u16string& file_name);
std::u16string GetWindowsDriveRoot();

// The load steps of the process-wide log objects: its three strings and its
// two file streams (made on first use where no load ran).
void MakeLogStrings();
void MakeLogStreams();

// ---------------------------------------------------------------------------
namespace log_detail {
void WriteDumpLine(std::ostream& log, const char* name, const std::string& value);
void WriteDumpText(std::ostream& log, const std::string& text);
// The text of an attribute answer: up to its NUL, within its size.
std::string AttributeText(const BYTE* data, DWORD size);
}  // namespace log_detail

template <class Model>
void DumpPrivateDevmodeOf(std::ostream& log, Model& model) {
  log_detail::WriteDumpText(log, "<PrivateDevmode>\n");
  bool postscript = false;
  {
    DWORD type = 0, size = 0;
    const BYTE* data = nullptr;
    if (SUCCEEDED(model.GetFeatureAttribute("PDLKind", "DefaultOption", &type, &data, &size)) && data)
      postscript = log_detail::AttributeText(data, size) == "PS";
  }
  for (const char* feature : {"OutputBin", "OutputMethod", "OutputColor", "BypassPaperType"}) {
    if (postscript && std::string(feature) == "BypassPaperType") continue;
    const char* option = nullptr;
    if (SUCCEEDED(model.GetOption(feature, &option)) && option)
      log_detail::WriteDumpLine(log, feature, option);
    else
      log_detail::WriteDumpText(log, std::string("Failed to get the setting of ") + feature + "\n");
  }
}

}  // namespace Qvpf
