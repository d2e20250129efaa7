// The output's temporary: made beside the output, removed when the run or a
// signal ends it early, and put in the output's place at a successful end.
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_slot.h"
#include "platform/platform.h"
#include "platform/system_calls.h"

namespace {

[[noreturn]] void CopyRefused(const std::string& source, const std::string& target) {
  throw Refusal{"Cannot copy " + source + " to " + target + ": " + std::strerror(errno) + "."};
}

// Copies every byte of in to out from their positions, counted into copied:
// in the system where it copies these files, else through a buffer; false,
// with errno set, when either file refuses.
bool CopyBytes(FileHandle in, FileHandle out, std::uint64_t& copied) {
  SystemCopy done = CopyInSystem(in, out, copied);
  if (done != SystemCopy::Declined) return done == SystemCopy::Done;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    std::int64_t got = ReadSome(in, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) return false;
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    copied += static_cast<std::uint64_t>(got);
  }
}

// Writes the temporary's bytes through out, the existing output, and cuts
// what is left of its old content; false, with errno set, when refused.
bool CopyInPlace(FileHandle in, FileHandle out) {
  std::uint64_t copied = 0;
  return CopyBytes(in, out, copied) && CutAfter(out, copied);
}

}  // namespace

OutputKind ExamineOutput(const std::string& path, const std::string& name) {
  // A path that names no file (a name of quotes alone, or one ending in "/")
  // can take no temporary's place; opening it directly says why.
  if (path.empty() || path.back() == '/') return OutputKind::Other;
  PathFacts facts;
  if (!ExaminePath(path, facts)) return OutputKind::Missing;
  if (!facts.Regular) return OutputKind::Other;
  // Asked now, so that an output the run could not replace stops it before
  // anything is read, as the open of a short name does.
  if (!MayWrite(path)) Refused("create", name);
  return OutputKind::RegularFile;
}

std::string OutputRefusal(const std::string& path, const std::string& name) {
  auto refused = [&name](int error) {
    return "Cannot create " + name + ": " + std::strerror(error) + ".";
  };
  // A name of quotes alone names no file at all.
  if (path.empty()) return refused(ENOENT);
  PathFacts facts;
  if (ExaminePath(path, facts)) {
    if (facts.Directory) return refused(EISDIR);
    if (facts.Regular && !MayWrite(path)) return refused(errno);
    return "";
  }
  if (errno != ENOENT) return refused(errno);
  // A file to be made: its directory must be there and take new files, and
  // a name ending in "/" can only be made as a directory, which no open does.
  std::size_t end = path.find_last_not_of('/');
  std::size_t slash = end == std::string::npos ? 0 : path.find_last_of('/', end);
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (!ExaminePath(directory, facts)) return refused(errno);
  if (!facts.Directory) return refused(ENOTDIR);
  if (!MayWrite(directory)) return refused(errno);
  return path.back() == '/' ? refused(EISDIR) : "";
}

Creation CreateTemporary(FileTable& files, int number, const std::string& path,
                         const std::string& name) {
  FileHandle file = CreateWatchedTemporary(path);
  if (file != NoFile) {
    ClaimForWriting(files, number, file, path);
    return Creation::Made;
  }
  if (errno == EEXIST) return Creation::NameTaken;
  if (errno == EACCES || errno == EROFS || errno == EPERM) return Creation::DirectoryRefuses;
  Refused("create", name);
}

// A signal may remove the temporary until it is renamed; once the output's
// own bytes start to change, the temporary holds the only complete merge.
void ReplaceOutput(DirectoryListings& listings, const std::string& temporary,
                   const std::string& path, const std::string& name) {
  FileHandle out = OpenPath(path, Opening::Write);
  if (out == NoFile && errno == ENOENT && EntryExists(path)) {
    // A link to a file still to be made stays a link, as for a short name.
    out = OpenPath(path, Opening::WriteOrMake);
  } else if (out == NoFile && errno == ENOENT) {
    bool renamed = RenamePath(temporary, path);
    int saved = errno;
    KeepTemporary();
    errno = saved;
    if (!renamed) CopyRefused(temporary, name);
    NoteFileRemoved(listings, temporary);
    NoteFileMade(listings, path);
    return;
  }
  KeepTemporary();
  if (out == NoFile) CopyRefused(temporary, name);
  FileHandle in = OpenPath(temporary, Opening::Read);
  bool copied = in != NoFile && CopyInPlace(in, out);
  int saved = errno;
  if (in != NoFile) CloseFileHandle(in);
  if (!CloseFileHandle(out) && copied) {
    saved = errno;
    copied = false;
  }
  errno = saved;
  if (!copied) CopyRefused(temporary, name);
  if (!RemoveTemporary(listings, temporary)) Refused("delete", temporary);
}

bool RemoveTemporary(DirectoryListings& listings, const std::string& temporary) {
  KeepTemporary();
  if (!RemovePath(temporary)) return false;
  NoteFileRemoved(listings, temporary);
  return true;
}

void KeepTemporary() { ForgetTemporary(); }
