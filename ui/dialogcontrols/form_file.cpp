/*
 * Recognises a stored print job and finds the part of it that is to be sent. Open keeps the path
 * and extension GetDocumentName works on, and Analyse must succeed before the kind, the offsets or
 * BodySize can be used. Analyse searches forward line by line for the data start, then backward
 * through the tail for the data end. Both searches move the file pointer, so a reader has to seek
 * afterwards.
 */
#include "ui/dialogcontrols/form_file.h"

#include <cstring>
#include <vector>

namespace Qvpf {
namespace {

constexpr char kPrinterLanguage1[] = "@PL>";
constexpr char kPrinterLanguage2[] = "@PJL ENTER LANGUAGE=";
constexpr char kJobInfoEnd[] = "@PJL COMMENT QVJOBINFO END";
constexpr char kUniversalExit[] = "%-12345X";
constexpr DWORD kEnd = 0xFFFFFFFFu;

bool StartsWith(const std::string& line, const char* prefix) {
  return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// Whether `text` stands at `at` in the bytes.
bool Holds(const std::vector<char>& bytes, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return at + n <= bytes.size() && std::memcmp(bytes.data() + at, text, n) == 0;
}

}  // namespace

bool CQvFormFile::Open(const std::u16string& path, DWORD mode, const std::u16string& extension) {
  path_ = path;
  extension_ = extension;
  return CQvFile::Open(path, mode);
}

bool CQvFormFile::FindDataStart() {
  SetFilePointer(Handle(), 0, nullptr, FILE_BEGIN);
  DWORD position = 0;
  for (;;) {
    std::string line;
    bool ended = false;
    while (line.size() < kFormLineLimit) {
      const DWORD byte = ReadByte();
      if (byte == kEnd) return false;
      ++position;
      if (byte == '\n') {
        ended = true;
        break;
      }
      line.push_back(static_cast<char>(byte));
    }
    if (!ended) {
      // A full line is taken only with its line feed (or carriage return and
      // line feed) right after it.
      DWORD byte = ReadByte();
      ++position;
      if (byte == '\r') {
        byte = ReadByte();
        ++position;
      }
      if (byte != '\n') return false;
    }
    if (StartsWith(line, kPrinterLanguage1) || StartsWith(line, kPrinterLanguage2)) {
      kind_ = StartsWith(line, kPrinterLanguage1) ? 1 : 2;
      // position has counted the line feed too, so the data starts right after the matched line:
      // "@PL>" and a line feed at the top of the file give 5.
      data_start_ = position;
      return true;
    }
  }
}

bool CQvFormFile::FindDataEnd() {
  const DWORD window = std::min<DWORD>(size_, kFormTailLimit);
  const DWORD first = size_ - window;
  // The last bytes of the file, read at once and scanned from their end.
  std::vector<char> tail(size_ - first);
  SetFilePointer(Handle(), static_cast<LONG>(first), nullptr, FILE_BEGIN);
  if (Read(tail.data(), static_cast<DWORD>(tail.size())) != tail.size()) return false;
  // Scanning backward meets the last universal exit first, so kind 3 is set only by a comment
  // standing after that exit. A zero byte met before the exit rejects the file. With a size of
  // 10000 the tail starts at 7952, and an escape at index 2000 gives a data end of 9952.
  for (std::size_t at = tail.size(); at-- > 0;) {
    const char byte = tail[at];
    if (byte == '\0') return false;
    if (byte == '\n' && Holds(tail, at + 1, kJobInfoEnd)) kind_ = 3;
    if (byte == '\x1b' && Holds(tail, at + 1, kUniversalExit)) {
      data_end_ = first + static_cast<DWORD>(at);
      return true;
    }
  }
  return false;
}

bool CQvFormFile::Analyse() {
  if (!IsOpen()) return false;
  kind_ = 0;
  data_start_ = data_end_ = 0;
  size_ = GetSize();
  if (!FindDataStart() || !FindDataEnd()) return false;
  // A universal exit before the data start leaves no body to send.
  return data_end_ > data_start_;
}

std::u16string CQvFormFile::GetDocumentName() const {
  if (path_.empty()) return {};
  const std::size_t slash = path_.find_last_of(u'\\');
  std::u16string name = slash == std::u16string::npos ? path_ : path_.substr(slash + 1);
  // With extension ".qvf", "Logo.qvf" becomes "Logo", while "Logo.QVF" keeps its ending.
  if (extension_.size() == 4 && name.size() >= 4 && name.compare(name.size() - 4, 4, extension_) == 0)
    name.resize(name.size() - 4);
  return name;
}

}  // namespace Qvpf
