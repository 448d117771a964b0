// The files the host keeps between runs in its drive folder (the printer's
// state, the favourites, the forms and watermarks files), read and written
// so that neither a crash, a full disk, a second command nor a damaged file
// loses what they hold:
//
// - The lock is "<file>.lock" beside the file, created exclusively when the
//   file is opened and held until the new text is stored (or the lock given
//   up): two commands never read the same old text and then overwrite each
//   other.  A command waits for the lock a bounded time; the holder keeps a
//   flock(2) on it as well, so a lock left by a process that died is seen
//   for what it is and removed.
// - The new text goes into the lock file, is flushed to the disk, renamed
//   over the file, and the folder is flushed: a crash leaves the old file or
//   the new one, never a part.  A write that fails leaves the old file.
// - Each file ends with the line "end<TAB><bytes before it><TAB><CRC-32 of
//   those bytes, 8 hex digits>".  A file that is not a regular file, is larger
//   than kKeptFileLimit, or whose end line is missing or does not match is
//   damaged: it is renamed "<file>.damaged-<N>" (never overwritten), named on
//   standard error, and the command starts from the defaults.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvhost {

// The most bytes a kept file may hold.
constexpr std::size_t kKeptFileLimit = std::size_t{16} << 20;

// Takes the lock of `file` (a drive path, "C:\\ProgramData\\qvhost\\...")
// and reads the file's text (without its end line) into `*text`: empty when
// there is no file yet or when a damaged one was set aside.  False, with
// `*error`, when the lock is not to be had or the file cannot be read or set
// aside.  Opening a file this process holds reads it again.
bool OpenKeptFile(const std::u16string& file, std::string* text, std::string* error);

// Stores `text` (lines: a last line without its line end gets one) as the
// new content of `file`, whose lock this process holds
// (taken first when it does not), and gives the lock up.  False, with
// `*error`, when it cannot be written: the old file stays as it was.
bool StoreKeptFile(const std::u16string& file, std::string_view text, std::string* error);

// Takes the lock of `file` without reading it (held as OpenKeptFile's is).
bool LockKeptFile(const std::u16string& file, std::string* error);

// Gives up the lock of `file` without writing (nothing when not held).
void ReleaseKeptFile(const std::u16string& file);

// Sets a file that read but whose lines do not aside as OpenKeptFile sets a
// damaged one aside (`problem` says what is wrong, for the message); its
// lock stays held.  False, with `*error` and the lock given up, when it
// cannot be moved.
bool SetKeptFileAside(const std::u16string& file, const std::string& problem, std::string* error);

// The fields of one line of a kept file, cut at every tab (an empty field
// stays: a value may be empty).
std::vector<std::string> KeptFields(std::string_view line);

// The text as StoreKeptFile writes it, with its end line; and the check of
// a file's bytes: true with the text before the end line, or false with what
// is wrong.  Exposed for the tests and the fuzz target.
std::string WithEndLine(std::string_view text);
bool CheckEndLine(std::string_view bytes, std::string* text, std::string* problem);

// How long OpenKeptFile waits for another command's lock (milliseconds;
// 30 seconds unless changed).
void SetKeptFileLockWait(int milliseconds);

}  // namespace qvhost
