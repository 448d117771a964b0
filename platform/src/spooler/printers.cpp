// Printers and drivers: opening, information levels, settings, enumeration,
// and the test API that installs them.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/codepage.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "spooler_internal.h"

namespace plat::spooler {
namespace {

using namespace detail;

// Opens and closes printer handles, reports printer and driver information, applies settings, and
// installs the printers and drivers the other calls look up. Queries resolve the handle under the
// State mutex, pick a structure by level and character type, and hand PackInto a fill routine that
// writes the fixed part and its strings. Settings are checked before they are stored, and a
// control command runs after them. Driver files are copied to disk first and the driver is
// registered last, so a listed driver already has the files that were found. Handles and jobs
// share ownership of a Printer, which can therefore outlive its removal from the list.
constexpr char16_t kDefaultEnvironment[] = u"Windows x64";

bool IsKnownEnvironment(std::u16string_view environment) {
  static constexpr const char16_t* kEnvironments[] = {u"Windows x64", u"Windows NT x86", u"Windows IA64",
                                                      u"Windows ARM64", u"Windows 4.0"};
  for (const char16_t* known : kEnvironments)
    if (EqualsNoCase(environment, known)) return true;
  return false;
}

// Turns the requested rights into specific ones. Zero becomes plain use of the printer, or
// enumeration for the server; generic bits add their specific sets and are then cleared. Nothing
// is refused here: OpenPrinterW judges the result.
ACCESS_MASK MapPrinterAccess(ACCESS_MASK desired, bool server, bool admin_allowed) {
  ACCESS_MASK a = desired;
  if (a == 0) a = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  const ACCESS_MASK read = server ? SERVER_READ : PRINTER_READ;
  const ACCESS_MASK write = server ? SERVER_WRITE : PRINTER_WRITE;
  const ACCESS_MASK all = server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  if (a & GENERIC_READ) a |= read;
  if (a & GENERIC_WRITE) a |= write;
  if (a & GENERIC_EXECUTE) a |= read;
  if (a & GENERIC_ALL) a |= all;
  a &= ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  // Asking for the maximum gives full rights or read rights depending on admin_allowed, so it
  // alone does not lead to a refusal.
  if (a & MAXIMUM_ALLOWED) {
    a &= ~static_cast<ACCESS_MASK>(MAXIMUM_ALLOWED);
    a |= admin_allowed ? all : read;
  }
  return a;
}

// The devmode a level-2 query shows: the current user's own, else the global one.
const std::vector<BYTE>& EffectiveDevmode(const Printer& p) {
  // Entries are stored under the folded user name, so every lookup must fold it too. The result
  // refers to the printer's own storage and is valid only under the lock.
  auto it = p.user_devmodes.find(Fold(CurrentUser()));
  return it != p.user_devmodes.end() ? it->second : p.spec.devmode;
}

// Gives null instead of falling back to the global devmode, so level 9 can show that the user has
// none.
const std::vector<BYTE>* UserDevmodeOf(const Printer& p) {
  auto it = p.user_devmodes.find(Fold(CurrentUser()));
  return it != p.user_devmodes.end() ? &it->second : nullptr;
}

// String packing by the character type of the structure's fields.
template <typename Char>
Char* PackStr(Packer& packer, std::u16string_view text) {
  if constexpr (std::is_same_v<Char, char>)
    return packer.StrA(text);
  else
    return packer.Str(text);
}
template <typename Char>
Char* PackStrOrNull(Packer& packer, std::u16string_view text) {
  // For fields where an absent value is reported as a null pointer; PackStr would give a pointer
  // to an empty string.
  return text.empty() ? nullptr : PackStr<Char>(packer, text);
}
template <typename Char>
BYTE* PackDevmode(Packer& packer, const std::vector<BYTE>& devmode) {
  // The size differs between the two character types, so the conversion has to take part in the
  // measuring pass as well.
  if (devmode.empty()) return nullptr;
  if constexpr (std::is_same_v<Char, char>)
    return packer.Bytes(DevmodeToAnsi(devmode), 8);
  else
    return packer.Bytes(devmode, 8);
}

template <typename Info1>
void FillLevel1(const Printer& p, Packer& packer, std::size_t offset) {
  using Char = std::remove_pointer_t<decltype(Info1::pName)>;
  Info1 info{};
  info.Flags = PRINTER_ENUM_ICON8;
  // Name, driver and location joined by commas, as in "Office,Basic,Room 2". An empty location
  // leaves a trailing comma.
  info.pDescription = PackStr<Char>(packer, p.spec.name + u"," + p.spec.driver + u"," + p.spec.location);
  info.pName = PackStr<Char>(packer, p.spec.name);
  info.pComment = PackStr<Char>(packer, p.spec.comment);
  PutStruct(packer, offset, info);
}

template <typename Info2>
void FillLevel2(const Printer& p, Packer& packer, std::size_t offset) {
  using Char = std::remove_pointer_t<decltype(Info2::pPrinterName)>;
  // Text fields without a value get an empty string instead of null, so callers can read them
  // without a test; the server name and security descriptor are null.
  Info2 info{};
  info.pServerName = nullptr;
  info.pPrinterName = PackStr<Char>(packer, p.spec.name);
  info.pShareName = PackStr<Char>(packer, p.spec.share_name);
  info.pPortName = PackStr<Char>(packer, p.spec.port);
  info.pDriverName = PackStr<Char>(packer, p.spec.driver);
  info.pComment = PackStr<Char>(packer, p.spec.comment);
  info.pLocation = PackStr<Char>(packer, p.spec.location);
  // Shows the current user's devmode if there is one, so two users can get different answers for
  // one printer. Level 8 shows the global one.
  info.pDevMode = reinterpret_cast<decltype(info.pDevMode)>(PackDevmode<Char>(packer, EffectiveDevmode(p)));
  info.pSepFile = PackStr<Char>(packer, u"");
  info.pPrintProcessor = PackStr<Char>(packer, u"winprint");
  info.pDatatype = PackStr<Char>(packer, u"RAW");
  info.pParameters = PackStr<Char>(packer, u"");
  info.pSecurityDescriptor = nullptr;
  info.Attributes = p.spec.attributes;
  info.Priority = p.spec.priority;
  info.DefaultPriority = p.default_priority;
  info.StartTime = p.start_time;
  info.UntilTime = p.until_time;
  info.Status = p.spec.status;
  // Counts every queued id, including finished jobs, which stay queued until they are removed.
  info.cJobs = static_cast<DWORD>(p.queue.size());
  info.AveragePPM = 0;
  PutStruct(packer, offset, info);
}

template <typename Info4>
void FillLevel4(const Printer& p, Packer& packer, std::size_t offset) {
  using Char = std::remove_pointer_t<decltype(Info4::pPrinterName)>;
  // A short form taken from the stored settings: no devmode is packed and no other record is
  // looked up.
  Info4 info{};
  info.pPrinterName = PackStr<Char>(packer, p.spec.name);
  info.pServerName = nullptr;
  info.Attributes = p.spec.attributes;
  PutStruct(packer, offset, info);
}

template <typename Info5>
void FillLevel5(const Printer& p, Packer& packer, std::size_t offset) {
  using Char = std::remove_pointer_t<decltype(Info5::pPrinterName)>;
  Info5 info{};
  info.pPrinterName = PackStr<Char>(packer, p.spec.name);
  info.pPortName = PackStr<Char>(packer, p.spec.port);
  info.Attributes = p.spec.attributes;
  // Both timeouts are fixed figures, the same for every printer.
  info.DeviceNotSelectedTimeout = 15000;
  info.TransmissionRetryTimeout = 45000;
  PutStruct(packer, offset, info);
}

template <typename Char>
void FillDevmodeLevel(const std::vector<BYTE>* devmode, Packer& packer, std::size_t offset) {
  // Levels 8 and 9 both consist of one devmode pointer, so this structure serves both levels and
  // both character types.
  PRINTER_INFO_8W info{};
  info.pDevMode = reinterpret_cast<LPDEVMODEW>(devmode ? PackDevmode<Char>(packer, *devmode) : nullptr);
  PutStruct(packer, offset, info);
}

// Size of one entry of the level, 0 for a level not served.
template <typename Char>
std::size_t EntrySize(DWORD level) {
  constexpr bool ansi = std::is_same_v<Char, char>;
  // The levels here must match those in FillPrinter: a level with a size but no fill case would
  // return an unfilled entry.
  switch (level) {
    case 1:
      return ansi ? sizeof(PRINTER_INFO_1A) : sizeof(PRINTER_INFO_1W);
    case 2:
      return ansi ? sizeof(PRINTER_INFO_2A) : sizeof(PRINTER_INFO_2W);
    case 4:
      return ansi ? sizeof(PRINTER_INFO_4A) : sizeof(PRINTER_INFO_4W);
    case 5:
      return ansi ? sizeof(PRINTER_INFO_5A) : sizeof(PRINTER_INFO_5W);
    case 8:
      return sizeof(PRINTER_INFO_8W);
    case 9:
      return sizeof(PRINTER_INFO_9W);
    default:
      return 0;
  }
}

template <typename Char>
void FillPrinter(const Printer& p, DWORD level, Packer& packer, std::size_t offset) {
  // The character type is settled at compile time and the level at run time, which is why each
  // case picks its structure with if constexpr.
  constexpr bool ansi = std::is_same_v<Char, char>;
  switch (level) {
    case 1:
      if constexpr (ansi)
        FillLevel1<PRINTER_INFO_1A>(p, packer, offset);
      else
        FillLevel1<PRINTER_INFO_1W>(p, packer, offset);
      break;
    case 2:
      if constexpr (ansi)
        FillLevel2<PRINTER_INFO_2A>(p, packer, offset);
      else
        FillLevel2<PRINTER_INFO_2W>(p, packer, offset);
      break;
    case 4:
      if constexpr (ansi)
        FillLevel4<PRINTER_INFO_4A>(p, packer, offset);
      else
        FillLevel4<PRINTER_INFO_4W>(p, packer, offset);
      break;
    case 5:
      if constexpr (ansi)
        FillLevel5<PRINTER_INFO_5A>(p, packer, offset);
      else
        FillLevel5<PRINTER_INFO_5W>(p, packer, offset);
      break;
    case 8:
      // An empty global devmode is reported as a null pointer.
      FillDevmodeLevel<Char>(p.spec.devmode.empty() ? nullptr : &p.spec.devmode, packer, offset);
      break;
    case 9:
      FillDevmodeLevel<Char>(UserDevmodeOf(p), packer, offset);
      break;
    default:
      break;
  }
}

template <typename Char>
BOOL GetPrinterImpl(HANDLE printer, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  HandleRecord* h = FindPrinterHandle(printer, &error);
  if (!h) return Fail(error);
  // A handle error comes before a level error, and a size of 0 is what marks an unknown level.
  std::size_t entry = EntrySize<Char>(level);
  if (!entry) return Fail(ERROR_INVALID_LEVEL);
  const Printer& p = *h->printer;
  return PackInto(
      entry, [&](Packer& packer) { FillPrinter<Char>(p, level, packer, 0); }, buffer, buffer_size, needed);
}

// A driver's file as its information gives it: with the driver folder in
// front (a file not named stays empty).  The wide forms are packed from the
// two parts, without a string for each path.
std::u16string InFolder(const std::u16string& folder, const std::u16string& file) {
  std::u16string path;
  if (file.empty()) return path;
  // Room for both parts and the separator, so the path is built with one allocation.
  path.reserve(folder.size() + 1 + file.size());
  path += folder;
  path += u'\\';
  path += file;
  return path;
}

template <typename Char>
Char* PackFileOrNull(Packer& packer, const std::u16string& folder, const std::u16string& file) {
  // Tested first, because joining an empty name would otherwise report the folder itself as a
  // file.
  if (file.empty()) return nullptr;
  if constexpr (std::is_same_v<Char, char>)
    return packer.StrA(InFolder(folder, file));
  else
    return packer.StrInFolder(folder, file);
}

template <typename Char>
Char* PackFiles(Packer& packer, const std::u16string& folder, const std::vector<std::u16string>& files) {
  // The char form needs whole paths to convert, so it builds them; the wide form passes the two
  // parts on unjoined.
  if constexpr (std::is_same_v<Char, char>) {
    std::vector<std::u16string> paths;
    paths.reserve(files.size());
    for (const auto& file : files) paths.push_back(InFolder(folder, file));
    return packer.MultiA(paths);
  } else {
    return packer.MultiInFolder(folder, files);
  }
}

// `folder` is the driver's (DriverFolderFor, made once per call for both
// passes of the packing); level 1 takes none.
template <typename Info, typename Char>
void FillDriver(const DriverSpec& d, const std::u16string* folder, Packer& packer) {
  // The structure's own fields choose what is filled: cVersion is present in levels 2 and 3, and
  // pDependentFiles in level 3 alone. The folder is dereferenced only in the cVersion branch, so
  // level 1 may pass null.
  Info info{};
  if constexpr (requires(Info i) { i.cVersion; }) {
    info.cVersion = d.version;
    info.pName = PackStr<Char>(packer, d.name);
    info.pEnvironment = PackStr<Char>(packer, d.environment);
    info.pDriverPath = PackFileOrNull<Char>(packer, *folder, d.driver_file);
    info.pDataFile = PackFileOrNull<Char>(packer, *folder, d.data_file);
    info.pConfigFile = PackFileOrNull<Char>(packer, *folder, d.config_file);
    if constexpr (requires(Info i) { i.pDependentFiles; }) {
      info.pHelpFile = PackFileOrNull<Char>(packer, *folder, d.help_file);
      // An empty file list is reported as null, not as an empty list.
      info.pDependentFiles = d.dependent_files.empty() ? nullptr : PackFiles<Char>(packer, *folder, d.dependent_files);
      info.pMonitorName = PackStrOrNull<Char>(packer, d.monitor_name);
      info.pDefaultDataType = PackStrOrNull<Char>(packer, d.default_datatype);
    }
  } else {
    (void)folder;
    info.pName = PackStr<Char>(packer, d.name);
  }
  PutStruct(packer, 0, info);
}

template <typename Char>
BOOL GetPrinterDriverImpl(HANDLE printer, std::u16string_view environment, DWORD level, LPBYTE buffer,
                          DWORD buffer_size, LPDWORD needed) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  HandleRecord* h = FindPrinterHandle(printer, &error);
  if (!h) return Fail(error);
  // An empty environment means the default one. The lookup goes by the printer's driver name and
  // this environment, so a printer can have a driver for one environment and none for another.
  if (environment.empty()) environment = kDefaultEnvironment;
  if (!IsKnownEnvironment(environment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  const DriverSpec* driver = FindDriver(h->printer->spec.driver, environment);
  if (!driver) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  constexpr bool ansi = std::is_same_v<Char, char>;
  // Reached after the driver was found, so a missing driver is reported ahead of an unsupported
  // level.
  switch (level) {
    case 1: {
      using Info = std::conditional_t<ansi, DRIVER_INFO_1A, DRIVER_INFO_1W>;
      return PackInto(
          sizeof(Info), [&](Packer& packer) { FillDriver<Info, Char>(*driver, nullptr, packer); }, buffer,
          buffer_size, needed);
    }
    case 2: {
      using Info = std::conditional_t<ansi, DRIVER_INFO_2A, DRIVER_INFO_2W>;
      // Kept in a local that outlives PackInto, because the fill routine reads it through a
      // pointer.
      const std::u16string folder = DriverFolderFor(driver->environment, driver->version);
      return PackInto(
          sizeof(Info), [&](Packer& packer) { FillDriver<Info, Char>(*driver, &folder, packer); }, buffer,
          buffer_size, needed);
    }
    case 3: {
      using Info = std::conditional_t<ansi, DRIVER_INFO_3A, DRIVER_INFO_3W>;
      // Level 3 uses the same folder as level 2 and adds the help file, dependent files, monitor
      // and default datatype.
      const std::u16string folder = DriverFolderFor(driver->environment, driver->version);
      return PackInto(
          sizeof(Info), [&](Packer& packer) { FillDriver<Info, Char>(*driver, &folder, packer); }, buffer,
          buffer_size, needed);
    }
    default:
      return Fail(ERROR_INVALID_LEVEL);
  }
}

// Converts text in the ANSI code page to UTF-16. Null and empty input both give an empty string.
std::u16string Widen(LPCSTR text) {
  if (!text || !*text) return {};
  // A length of -1 makes the count include the terminator: "abc" gives 4, the buffer holds 4, and
  // pop_back leaves 3. If the conversion fails, the single character reserved is popped and the
  // result is empty.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n > 0 ? n : 1), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.pop_back();
  return out;
}

// Applies SetPrinter level 2 (null strings leave a field as it is).
DWORD ApplyLevel2(Printer& p, const PRINTER_INFO_2W& info) {
  // All checks come before the first change, so a refused call leaves the printer as it was. A
  // name that differs only in letter case skips the duplicate test, which would otherwise find
  // this same printer.
  if (info.pPrinterName && !EqualsNoCase(info.pPrinterName, p.spec.name)) {
    if (!*info.pPrinterName) return ERROR_INVALID_PRINTER_NAME;
    if (FindPrinter(info.pPrinterName)) return ERROR_PRINTER_ALREADY_EXISTS;
  }
  // The new driver must exist for the default environment, the same rule AddPrinter applies.
  if (info.pDriverName && !FindDriver(info.pDriverName, kDefaultEnvironment)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  // Copied aside first, so a bad devmode does not touch the stored one.
  std::vector<BYTE> devmode;
  if (info.pDevMode && !CopyDevmode(info.pDevMode, &devmode)) return ERROR_INVALID_PARAMETER;
  // Only the upper bound is tested, since 0 is allowed and leaves the stored priority unchanged.
  if (info.Priority > MAX_PRIORITY || info.DefaultPriority > MAX_PRIORITY) return ERROR_INVALID_PRIORITY;
  if (info.pPrinterName) p.spec.name = info.pPrinterName;
  if (info.pDriverName) p.spec.driver = info.pDriverName;
  if (info.pShareName) p.spec.share_name = info.pShareName;
  if (info.pPortName) p.spec.port = info.pPortName;
  if (info.pComment) p.spec.comment = info.pComment;
  if (info.pLocation) p.spec.location = info.pLocation;
  if (info.pDevMode) p.spec.devmode = std::move(devmode);
  // Attributes and the two times are taken as they come, zero included. A caller that wants to
  // keep them must pass back the values it read.
  p.spec.attributes = info.Attributes;
  if (info.Priority) p.spec.priority = info.Priority;
  if (info.DefaultPriority) p.default_priority = info.DefaultPriority;
  p.start_time = info.StartTime;
  p.until_time = info.UntilTime;
  return ERROR_SUCCESS;
}

// Runs a control command, with 0 meaning none. Pause and resume change one status bit and leave
// the queued jobs alone.
DWORD ApplyCommand(Printer& p, DWORD command, const BYTE* info) {
  switch (command) {
    case 0:
      return ERROR_SUCCESS;
    case PRINTER_CONTROL_PAUSE:
      p.spec.status |= PRINTER_STATUS_PAUSED;
      return ERROR_SUCCESS;
    case PRINTER_CONTROL_RESUME:
      p.spec.status &= ~static_cast<DWORD>(PRINTER_STATUS_PAUSED);
      return ERROR_SUCCESS;
    case PRINTER_CONTROL_PURGE: {
      // Works on a copy because RemoveJob erases from the printer's own queue, which would
      // invalidate a loop running over it.
      std::vector<DWORD> queue = p.queue;
      for (DWORD id : queue)
        if (JobRecord* job = FindJobRecord(id)) RemoveJob(*job);
      return ERROR_SUCCESS;
    }
    case PRINTER_CONTROL_SET_STATUS: {
      // The new status is read from info. SetPrinterW passes info on only at level 0, so this
      // command fails at the other levels.
      if (!info) return ERROR_INVALID_PARAMETER;
      DWORD status = 0;
      // Replaces the whole status word, including a paused bit set earlier.
      std::memcpy(&status, info, sizeof(status));
      p.spec.status = status;
      return ERROR_SUCCESS;
    }
    default:
      return ERROR_INVALID_PRINTER_COMMAND;
  }
}

// True when `to` is already what copying `from` leaves: a file of its own
// with the same permissions, last-write time and bytes.  Writing it again
// would change nothing but cost its truncation, slow on a busy disk.
bool HoldsCopyOf(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link at the target does not count as a regular
  // file and gets replaced by the copy step.
  const fs::file_status target = fs::symlink_status(to, ec);
  if (ec || !fs::is_regular_file(target)) return false;
  const fs::file_status source = fs::status(from, ec);
  if (ec || !fs::is_regular_file(source) || source.permissions() != target.permissions()) return false;
  // Two names for one file, such as hard links, would compare equal in everything below, yet the
  // target is not a separate copy.
  if (fs::equivalent(from, to, ec) || ec) return false;
  const std::uintmax_t size = fs::file_size(from, ec);
  // The cheap size and time tests come first, so contents are read only when those agree.
  if (ec || fs::file_size(to, ec) != size || ec) return false;
  const fs::file_time_type time = fs::last_write_time(from, ec);
  if (ec || fs::last_write_time(to, ec) != time || ec) return false;
  std::ifstream a(from, std::ios::binary);
  std::ifstream b(to, std::ios::binary);
  if (!a || !b) return false;
  // The buffers are only ever compared where a read has filled them, so they
  // are left unset; a small file needs no more than its own size.
  const std::size_t chunk = static_cast<std::size_t>(std::min<std::uintmax_t>(size, 64 * 1024)) + 1;
  // The extra byte in the chunk lets the first read of a small file reach the end: a 10-byte file
  // gets an 11-byte chunk, the read returns 10 and sets eof, and the loop stops after one pass.
  const auto left = std::make_unique_for_overwrite<char[]>(chunk);
  const auto right = std::make_unique_for_overwrite<char[]>(chunk);
  while (a && b) {
    a.read(left.get(), static_cast<std::streamsize>(chunk));
    b.read(right.get(), static_cast<std::streamsize>(chunk));
    // A short read still delivers data, so the counts are compared and then just the bytes both
    // reads filled. When a file ends exactly on a chunk border, the next read gives 0 bytes and
    // compares as equal.
    if (a.gcount() != b.gcount() || !std::equal(left.get(), left.get() + a.gcount(), right.get())) return false;
  }
  // The loop also stops on a read error, and only reaching the end of both files proves them
  // equal.
  return a.eof() && b.eof();
}

// Copies one driver file as a driver installation does: the copy keeps the
// source's last-write time (the description cache is keyed on it).  A copy
// already in place is left as it is.
bool CopyDriverFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (HoldsCopyOf(from, to)) return true;
  std::error_code ec;
  // An existing target is overwritten, so installing again replaces files that have changed.
  if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec)) return false;
  auto time = std::filesystem::last_write_time(from, ec);
  // Failing to carry the time over does not make the copy fail.
  if (!ec) std::filesystem::last_write_time(to, time, ec);
  return true;
}

bool CopyInto(const std::string& source_folder, const std::u16string& name, const std::u16string& folder) {
  // Nothing to copy counts as success. InstallDriverFiles depends on this when it passes an empty
  // source folder after copying its files itself.
  if (source_folder.empty() || name.empty()) return true;
  std::string relative = ToUtf8(name);
  // Driver file names may hold backslashes, which the host's paths do not treat as separators.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::filesystem::path from = std::filesystem::path(source_folder) / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(from, ec)) return true;  // listed, not present
  std::filesystem::path to = MapPath(folder + u"\\" + name);
  // The name may contain subfolders, so the file's own parent is created, not just the driver
  // folder.
  if (to.empty() || !MakeDirectories(to.parent_path().string())) return false;
  return CopyDriverFile(from, to);
}

}  // namespace

// ---------------------------------------------------------------------------
// Test API
// ---------------------------------------------------------------------------

std::u16string DriverFolder() { return DriverFolderFor(kDefaultEnvironment, 3); }

// Copies the files, then registers the driver. The copying runs before the lock is taken, so other
// spooler calls are not held up by it, and a failed copy leaves the driver list unchanged.
bool InstallDriver(const DriverSpec& spec, const std::string& source_folder) {
  if (spec.name.empty() || !IsKnownEnvironment(spec.environment)) return false;
  std::u16string folder = DriverFolderFor(spec.environment, spec.version);
  if (!MakeDirectories(MapPath(folder))) return false;
  // Names that are empty need no filter here, because CopyInto skips them.
  std::vector<std::u16string> files = {spec.driver_file, spec.config_file, spec.data_file, spec.help_file};
  files.insert(files.end(), spec.dependent_files.begin(), spec.dependent_files.end());
  for (const auto& file : files)
    if (!CopyInto(source_folder, file, folder)) return false;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Name and environment identify a driver, but the version does not: installing version 4 over
  // version 3 of the same name replaces the entry.
  auto it = std::find_if(s.drivers.begin(), s.drivers.end(), [&](const DriverSpec& d) {
    return EqualsNoCase(d.name, spec.name) && EqualsNoCase(d.environment, spec.environment);
  });
  if (it != s.drivers.end())
    *it = spec;
  else
    s.drivers.push_back(spec);
  return true;
}

// Takes a list of host files instead of one source folder. Each lands directly in the driver
// folder under its bare file name, and unlike in InstallDriver a missing file makes the call fail.
bool InstallDriverFiles(DriverSpec spec, const std::vector<std::string>& posix_files) {
  if (spec.name.empty() || !IsKnownEnvironment(spec.environment)) return false;
  std::u16string folder = DriverFolderFor(spec.environment, spec.version);
  std::string target = MapPath(folder);
  if (!MakeDirectories(target)) return false;
  // Decided before the loop, since the loop itself fills the list; testing it each time would
  // record the first file and no others. A list given by the caller is kept.
  bool name_them = spec.dependent_files.empty();
  for (const auto& file : posix_files) {
    std::filesystem::path from(file);
    if (!CopyDriverFile(from, std::filesystem::path(target) / from.filename())) return false;
    if (name_them) spec.dependent_files.push_back(ToUtf16(from.filename().string()));
  }
  // The files are in place, so the empty source folder leaves just the registration to do.
  return InstallDriver(spec, {});
}

bool AddPrinter(const PrinterSpec& spec) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The name must be free and must not contain a backslash. The lock covers both this test and the
  // insertion, so two callers cannot add the same name.
  if (spec.name.empty() || spec.name.find(u'\\') != std::u16string::npos || FindPrinter(spec.name)) return false;
  if (!FindDriver(spec.driver, kDefaultEnvironment)) return false;
  auto printer = std::make_shared<Printer>();
  printer->spec = spec;
  // The starting default priority comes from the spec; StartDocPrinterW treats 0 as unset.
  printer->default_priority = spec.priority;
  printer->data = regtree::NewRoot(spec.name);
  // Created up front, so GetPrinterDataW on a new printer finds the key and reports just the value
  // as missing.
  regtree::AddChild(printer->data, u"PrinterDriverData");
  s.printers.push_back(std::move(printer));
  return true;
}

// Takes the printer out of the list, while open handles and job records that still hold it keep
// the object alive.
bool RemovePrinter(std::u16string_view name) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr printer = FindPrinter(name);
  if (!printer) return false;
  // The flag and the mark on the data tree tell those remaining holders that the printer is gone.
  printer->removed = true;
  regtree::MarkDeleted(*printer->data);
  s.printers.erase(std::find(s.printers.begin(), s.printers.end(), printer));
  return true;
}

bool SetPrinterStatus(std::u16string_view name, DWORD status) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr printer = FindPrinter(name);
  if (!printer) return false;
  // Replaces the whole status word; bits that are not passed are cleared.
  printer->spec.status = status;
  return true;
}

bool SetPrinterAttributes(std::u16string_view name, DWORD attributes) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr printer = FindPrinter(name);
  if (!printer) return false;
  // Also replaces the whole word. EnumPrintersW reads these bits to tell the default printer,
  // local printers and connections apart.
  printer->spec.attributes = attributes;
  return true;
}

// OpenPrinterW consults this flag both when it resolves a request for maximum rights and when it
// refuses administering ones.
bool AllowAdminister(std::u16string_view name, bool allowed) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr printer = FindPrinter(name);
  if (!printer) return false;
  printer->admin_allowed = allowed;
  return true;
}

bool SetGlobalDevmode(std::u16string_view name, std::vector<BYTE> devmode) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr printer = FindPrinter(name);
  if (!printer) return false;
  // Stored as given, without the CopyDevmode check that SetPrinterW makes. An empty vector means
  // there is no global devmode.
  printer->spec.devmode = std::move(devmode);
  return true;
}

std::vector<BYTE> GlobalDevmode(std::u16string_view name) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr printer = FindPrinter(name);
  return printer ? printer->spec.devmode : std::vector<BYTE>();
}

// Gives that user's own devmode, with no fallback to the global one. An unknown printer and a user
// without an entry both give an empty vector.
std::vector<BYTE> UserDevmode(std::u16string_view name, std::u16string_view user) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr printer = FindPrinter(name);
  if (!printer) return {};
  auto it = printer->user_devmodes.find(Fold(user));
  return it != printer->user_devmodes.end() ? it->second : std::vector<BYTE>();
}

}  // namespace plat::spooler

// ---------------------------------------------------------------------------
// The Windows calls
// ---------------------------------------------------------------------------
using namespace plat::spooler;
using namespace plat::spooler::detail;

extern "C" {

BOOL OpenPrinterW(LPWSTR printer_name, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
  if (!printer) return Fail(ERROR_INVALID_PARAMETER);
  *printer = nullptr;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::u16string_view name = View(printer_name);
  // An empty name or the machine's own name opens the server itself, and the record's printer then
  // stays null.
  bool server = name.empty() || plat::EqualsNoCase(name, MachineName());
  HandleRecord record;
  if (!server) {
    record.printer = FindPrinter(name);
    if (!record.printer) return Fail(ERROR_INVALID_PRINTER_NAME);
  }
  // The server test must come first, because the record has no printer to ask in that case.
  bool admin_allowed = server || record.printer->admin_allowed;
  record.access = MapPrinterAccess(defaults ? defaults->DesiredAccess : 0, server, admin_allowed);
  // Without permission, an explicit request for administering rights is refused: GENERIC_ALL has
  // become PRINTER_ALL_ACCESS here, which includes PRINTER_ACCESS_ADMINISTER. MAXIMUM_ALLOWED was
  // already lowered to read rights and passes.
  if (!server && (record.access & (PRINTER_ACCESS_ADMINISTER | WRITE_DAC | WRITE_OWNER | DELETE)) && !admin_allowed)
    return Fail(ERROR_ACCESS_DENIED);
  if (defaults && defaults->pDatatype) {
    if (!IsKnownDatatype(defaults->pDatatype)) return Fail(ERROR_INVALID_DATATYPE);
    // Kept as the fallback for documents started on this handle without a datatype of their own.
    record.datatype = defaults->pDatatype;
  }
  if (defaults && defaults->pDevMode && !CopyDevmode(defaults->pDevMode, &record.devmode))
    return Fail(ERROR_INVALID_PARAMETER);
  // Values step up by 8 and are not taken back on close, so a closed handle does not become valid
  // again through a later open. Refused opens do not reach this point and use none.
  ULONG_PTR value = s.next_handle;
  s.next_handle += 8;
  s.handles.emplace(value, std::move(record));
  *printer = reinterpret_cast<HANDLE>(value);
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.handles.find(reinterpret_cast<ULONG_PTR>(printer));
  if (it == s.handles.end()) return Fail(ERROR_INVALID_HANDLE);
  // Closing a handle with an open document finishes that document. This happens before the erase;
  // FinishJob just clears job_id in the handle map, so the iterator stays valid.
  if (it->second.job_id)
    if (JobRecord* job = FindJobRecord(it->second.job_id)) FinishJob(*job);
  s.handles.erase(it);
  return TRUE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed) {
  return GetPrinterImpl<WCHAR>(printer, level, buffer, buffer_size, needed);
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed) {
  return GetPrinterImpl<char>(printer, level, buffer, buffer_size, needed);
}

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  HandleRecord* h = FindPrinterHandle(printer, &error);
  if (!h) return Fail(error);
  Printer& p = *h->printer;
  // Level 9 sets the caller's own devmode, so it is the one level that needs no administering
  // rights.
  if (level != 9 && !CanAdminister(*h)) return Fail(ERROR_ACCESS_DENIED);
  switch (level) {
    case 0:
      // Level 0 carries no settings, so without a command there would be nothing to do.
      if (command == 0) return Fail(ERROR_INVALID_PRINTER_COMMAND);
      break;
    case 2: {
      if (!info) return Fail(ERROR_INVALID_PARAMETER);
      PRINTER_INFO_2W fields;
      // Copied out because the caller's byte buffer need not be aligned for the structure.
      std::memcpy(&fields, info, sizeof(fields));
      if (DWORD err = ApplyLevel2(p, fields)) return Fail(err);
      break;
    }
    case 8:
    case 9: {
      if (!info) return Fail(ERROR_INVALID_PARAMETER);
      // Level 9 has the same single pointer, so both levels are read through this structure.
      PRINTER_INFO_8W fields;
      std::memcpy(&fields, info, sizeof(fields));
      std::vector<BYTE> devmode;
      if (fields.pDevMode && !CopyDevmode(fields.pDevMode, &devmode)) return Fail(ERROR_INVALID_PARAMETER);
      if (level == 8) {
        // The global devmode cannot be cleared this way, whereas a null pointer at level 9 removes
        // the user's own entry.
        if (!fields.pDevMode) return Fail(ERROR_INVALID_PARAMETER);
        p.spec.devmode = std::move(devmode);
      } else if (fields.pDevMode) {
        p.user_devmodes[Fold(CurrentUser())] = std::move(devmode);
      } else {
        p.user_devmodes.erase(Fold(CurrentUser()));
      }
      break;
    }
    default:
      return Fail(ERROR_INVALID_LEVEL);
  }
  // At levels 2, 8 and 9 info points to a structure, so it is withheld to keep a status command
  // from reading that structure's first bytes as a status.
  if (DWORD err = ApplyCommand(p, command, level == 0 ? info : nullptr)) return Fail(err);
  return TRUE;
}

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed,
                   LPDWORD returned) {
  if (!returned || !needed) return Fail(ERROR_INVALID_PARAMETER);
  *returned = 0;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Levels 8 and 9 are known to EntrySize but are not offered for enumeration, hence the separate
  // test.
  if (level != 1 && level != 2 && level != 4 && level != 5) return Fail(ERROR_INVALID_LEVEL);
  bool local = (flags & PRINTER_ENUM_LOCAL) != 0;
  bool connections = (flags & PRINTER_ENUM_CONNECTIONS) != 0;
  bool only_default = (flags & PRINTER_ENUM_DEFAULT) != 0;
  // Naming this machine, or giving no name, selects its local printers even without the local
  // flag.
  if (flags & PRINTER_ENUM_NAME) {
    std::u16string_view server = View(name);
    if (!server.empty() && !plat::EqualsNoCase(server, MachineName())) return Fail(ERROR_INVALID_NAME);
    local = true;
  }
  std::vector<const Printer*> list;
  for (const auto& p : s.printers) {
    DWORD a = p->spec.attributes;
    // A printer counts as a connection when it is marked network and not local; one with both
    // marks is listed as local.
    bool is_connection = (a & PRINTER_ATTRIBUTE_NETWORK) && !(a & PRINTER_ATTRIBUTE_LOCAL);
    // Asking for the default overrides the other flags, and the loop stops at the first match, so
    // at most one entry results.
    bool take = only_default ? (a & PRINTER_ATTRIBUTE_DEFAULT) != 0 : (is_connection ? connections : local);
    if (take) list.push_back(p.get());
    if (only_default && take) break;
  }
  std::size_t entry = EntrySize<WCHAR>(level);
  // Fixed entries stand side by side at multiples of the entry size, with the first argument
  // reserving their space ahead of the strings. An empty list reserves nothing.
  BOOL ok = PackInto(
      entry * list.size(),
      [&](Packer& packer) {
        for (std::size_t i = 0; i < list.size(); ++i) FillPrinter<WCHAR>(*list[i], level, packer, i * entry);
      },
      buffer, buffer_size, needed);
  if (ok) *returned = static_cast<DWORD>(list.size());
  return ok;
}

BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD buffer_size,
                       LPDWORD needed) {
  return GetPrinterDriverImpl<WCHAR>(printer, View(environment), level, buffer, buffer_size, needed);
}

BOOL GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD buffer_size,
                       LPDWORD needed) {
  // The widened string is a temporary that lives until the call returns, so the view passed to the
  // template stays valid throughout.
  return GetPrinterDriverImpl<char>(printer, Widen(environment), level, buffer, buffer_size, needed);
}

BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD buffer_size,
                                LPDWORD needed) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view server_name = View(server);
  if (!server_name.empty() && !plat::EqualsNoCase(server_name, MachineName())) return Fail(ERROR_INVALID_NAME);
  std::u16string_view env = View(environment);
  if (env.empty()) env = kDefaultEnvironment;
  if (!IsKnownEnvironment(env)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  // The version is needed just to build a complete path; the next step cuts it off again, turning
  // a path ending in \x64\3 into one ending in \x64.
  std::u16string folder = DriverFolderFor(env, 3);
  folder.resize(folder.rfind(u'\\'));  // the environment's folder, without the version
  // The result is a bare string with no structure in front, so the fixed size is 0.
  return PackInto(
      0, [&](Packer& packer) { packer.Str(folder); }, buffer, buffer_size, needed);
}

}  // extern "C"
