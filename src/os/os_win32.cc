// The system's calls on Windows: handles opened through "\\?\" full
// paths, directory listings from FindFirstFileW, identity from the volume's
// serial number and the file's index, the clock and the command line.
// shellapi.h needs what windows.h declares.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <vector>

#include "os/os.h"
#include "os/wide_path_win32.h"

namespace {

HANDLE HandleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle FileOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// The most one call reads or writes.
constexpr DWORD Piece = 1U << 30;

// errno for the system's last error, so that a refusal reads as on POSIX.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
      return EINVAL;
    default:
      return EIO;
  }
}

void NoteSystemError() { errno = ErrnoOf(GetLastError()); }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A handle on what path names, to ask about it, links followed; a directory
// opens too.
HANDLE OpenToExamine(const std::string& path) {
  if (path.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(FullWidePath(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// "\" as "/", as the rest of the program spells a path.
std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// A full path from the system without its "\\?\" (or "\\?\UNC\") in front.
std::wstring WithoutLongPrefix(std::wstring path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

std::wstring CurrentWideDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring current(size, L'\0');
  DWORD got = GetCurrentDirectoryW(size, current.data());
  current.resize(got < size ? got : 0);
  return WithoutLongPrefix(current);
}

// Adds the components of text between separators to parts, "." and ".."
// taken out as the system would.
void AddComponents(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& parts) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
}

}  // namespace

std::wstring WideText(std::string_view text) {
  if (text.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string NarrowText(std::wstring_view text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

// A relative path goes on from the current directory, "/" from its drive (or
// network share), and a drive letter from that drive's root.
std::wstring FullWidePath(const std::string& path) {
  std::size_t rootLength = 0;
  std::string root = RootOf(path, rootLength);
  std::wstring current = CurrentWideDirectory();
  std::wstring prefix;
  std::vector<std::wstring> parts;
  if (current.compare(0, 2, L"\\\\") == 0) {
    // \\server\share\directory: the server and share are the root.
    std::vector<std::wstring> shareParts;
    AddComponents(current.substr(2), L'\\', shareParts);
    prefix = L"\\\\?\\UNC";
    for (std::size_t k = 0; k < shareParts.size(); ++k) {
      if (k < 2) {
        prefix += L"\\" + shareParts[k];
      } else {
        parts.push_back(shareParts[k]);
      }
    }
  } else {
    prefix = L"\\\\?\\" + current.substr(0, 2);
    AddComponents(current.substr(std::min<std::size_t>(2, current.size())), L'\\', parts);
  }
  if (root.size() > 1) prefix = L"\\\\?\\" + WideText(root.substr(0, 2));
  if (!root.empty()) parts.clear();
  AddComponents(WideText(std::string_view(path).substr(rootLength)), L'/', parts);
  std::wstring full = prefix;
  for (const std::wstring& part : parts) full += L"\\" + part;
  if (parts.empty()) full += L"\\";
  return full;
}

// "\\?\" before a drive letter is the system's long form of the same path.
std::string RootOf(const std::string& path, std::size_t& length) {
  std::size_t at = path.compare(0, 4, "//?/") == 0 ? 4 : 0;
  if (path.size() >= at + 2 && IsAsciiLetter(path[at]) && path[at + 1] == ':') {
    length = at + 2;
    return path.substr(at, 2) + "/";
  }
  length = !path.empty() && path[0] == '/' ? 1 : 0;
  return path.substr(0, length);
}

FileHandle OpenPath(const std::string& path, Opening opening) {
  if (path.empty()) {
    errno = ENOENT;
    return NoFile;
  }
  DWORD disposition = OPEN_EXISTING;
  if (opening == Opening::WriteOrMake || opening == Opening::Empty) disposition = OPEN_ALWAYS;
  if (opening == Opening::MakeNew) disposition = CREATE_NEW;
  std::wstring full = FullWidePath(path);
  HANDLE handle = CreateFileW(
      full.c_str(), opening == Opening::Read ? GENERIC_READ : GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
      opening == Opening::Read ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED && IsDirectory(full) ? EISDIR : ErrnoOf(error);
    return NoFile;
  }
  if (opening == Opening::Empty && !SetEndOfFile(handle)) {
    NoteSystemError();
    CloseHandle(handle);
    return NoFile;
  }
  return FileOf(handle);
}

bool CloseFileHandle(FileHandle file) {
  if (CloseHandle(HandleOf(file))) return true;
  NoteSystemError();
  return false;
}

// The end of a pipe whose writer has gone is the end of its bytes.
std::int64_t ReadSome(FileHandle file, char* to, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(HandleOf(file), to, static_cast<DWORD>(std::min<std::size_t>(size, Piece)), &got,
               nullptr))
    return got;
  if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
  NoteSystemError();
  return -1;
}

std::int64_t ReadSomeAt(FileHandle file, char* to, std::size_t size, std::uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (ReadFile(HandleOf(file), to, static_cast<DWORD>(std::min<std::size_t>(size, Piece)), &got,
               &at))
    return got;
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  NoteSystemError();
  return -1;
}

bool WriteAll(FileHandle file, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD done = 0;
    if (!WriteFile(HandleOf(file), data, static_cast<DWORD>(std::min<std::size_t>(size, Piece)),
                   &done, nullptr)) {
      NoteSystemError();
      return false;
    }
    data += done;
    size -= done;
  }
  return true;
}

bool WriteBoth(FileHandle file, std::string_view first, std::string_view second) {
  return WriteAll(file, first.data(), first.size()) && WriteAll(file, second.data(), second.size());
}

bool IsRegularOpenFile(FileHandle file, std::uint64_t& size) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(HandleOf(file)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(HandleOf(file), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

bool CutAfter(FileHandle file, std::uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(HandleOf(file), at, nullptr, FILE_BEGIN) && SetEndOfFile(HandleOf(file)))
    return true;
  NoteSystemError();
  return false;
}

FileHandle StandardInput() { return FileOf(GetStdHandle(STD_INPUT_HANDLE)); }
FileHandle StandardOutput() { return FileOf(GetStdHandle(STD_OUTPUT_HANDLE)); }
FileHandle StandardError() { return FileOf(GetStdHandle(STD_ERROR_HANDLE)); }

bool ExaminePath(const std::string& path, PathFacts& facts) {
  HANDLE handle = OpenToExamine(path);
  if (handle == INVALID_HANDLE_VALUE) {
    if (path.empty()) SetLastError(ERROR_FILE_NOT_FOUND);
    NoteSystemError();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  if (!known) NoteSystemError();
  bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  if (!known) return false;
  facts.Regular = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  facts.Directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.Id = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

// Links are rare on Windows and the system follows them itself: a path is
// taken as the file it names.
bool FinalLinkTarget(const std::string& path, std::string& target) {
  target = path;
  return true;
}

bool EntryExists(const std::string& path) {
  return !path.empty() && GetFileAttributesW(FullWidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A read-only file is the one that refuses a write before it is opened.
bool MayWrite(const std::string& path) {
  DWORD attributes = GetFileAttributesW(FullWidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    NoteSystemError();
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  errno = EACCES;
  return false;
}

bool RenamePath(const std::string& from, const std::string& to) {
  if (MoveFileExW(FullWidePath(from).c_str(), FullWidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  NoteSystemError();
  return false;
}

// ReplaceFileW keeps the replaced file's attributes, access list and
// streams, and refuses a file another program holds open.
bool ReplacePath(const std::string& from, const std::string& to) {
  if (ReplaceFileW(FullWidePath(to).c_str(), FullWidePath(from).c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
    return true;
  NoteSystemError();
  return false;
}

// What ReplaceFileW does not keep is a second name: a file with hard links
// is written through instead.
bool TakeOverAttributes(FileHandle, const std::string& target) {
  HANDLE handle = OpenToExamine(target);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known && info.nNumberOfLinks == 1;
}

bool RemovePath(const std::string& path) {
  if (DeleteFileW(FullWidePath(path).c_str())) return true;
  NoteSystemError();
  return false;
}

// A link (a reparse point) is unsure, as on POSIX; the system gives every
// other entry's kind with its name.
bool ListDirectory(const std::string& directory,
                   std::vector<std::pair<std::string, EntryKind>>& entries) {
  std::wstring pattern = FullWidePath(directory);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    DWORD attributes = found.dwFileAttributes;
    EntryKind kind = EntryKind::RegularFile;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      kind = EntryKind::Unsure;
    } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      kind = EntryKind::Other;
    }
    entries.emplace_back(NarrowText(found.cFileName), kind);
  } while (FindNextFileW(search, &found));
  bool whole = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return whole;
}

bool FullDiskPath(const std::string& path, std::string& full) {
  HANDLE handle = OpenToExamine(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::wstring found(MAX_PATH, L'\0');
  DWORD size = GetFinalPathNameByHandleW(handle, found.data(), static_cast<DWORD>(found.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size >= found.size()) {
    found.resize(size + 1);
    size = GetFinalPathNameByHandleW(handle, found.data(), static_cast<DWORD>(found.size()),
                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(handle);
  if (size == 0 || size >= found.size()) return false;
  found.resize(size);
  full = ForwardSlashes(NarrowText(WithoutLongPrefix(found)));
  return true;
}

std::string CurrentDirectory() {
  std::string directory = ForwardSlashes(NarrowText(CurrentWideDirectory()));
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory;
}

// --- Clock and command line --------------------------------------------------

std::int32_t HundredthsSinceMidnight() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  long seconds = now.wHour * 3600L + now.wMinute * 60L + now.wSecond;
  long hundredths = seconds * 100 + (now.wMilliseconds + 5L) / 10L;
  return static_cast<std::int32_t>(hundredths > 8639999 ? 8639999 : hundredths);
}

// The command line as the system keeps it, in UTF-16, split by the system's
// own rules; a broken pipe is an error of the write, never a signal.
std::vector<std::string> StartProgram(int, char**) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int k = 1; words != nullptr && k < count; ++k) arguments.push_back(NarrowText(words[k]));
  LocalFree(words);
  return arguments;
}
