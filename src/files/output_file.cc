// The temporaries of the output and the dependency file: made beside the
// file they stand for, removed when the run or a signal ends it early, and
// put in that file's place at a successful end.
#include "files/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/names.h"
#include "lines/lines.h"
#include "os/os.h"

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

// Writes the temporary's bytes through out, the existing file, and cuts what
// is left of its old content; false, with errno set, when refused.
bool CopyInPlace(FileHandle in, FileHandle out) {
  std::uint64_t copied = 0;
  return CopyBytes(in, out, copied) && CutAfter(out, copied);
}

// The temporary is the run's to remove no longer.
void Settle(const std::string& temporary, std::vector<std::string>& pending) {
  ForgetTemporary(temporary);
  pending.erase(std::remove(pending.begin(), pending.end(), temporary), pending.end());
}

// A refusal from here keeps the temporary: it holds the only complete merge.
[[noreturn]] void Kept(const FinishedTemporary& file, std::vector<std::string>& pending) {
  int saved = errno;
  Settle(file.temporary, pending);
  errno = saved;
  CopyRefused(file.temporary, file.name);
}

// The temporary's bytes written through the file at target, which keeps its
// links, owner and attributes; then the temporary goes.
void CopyThrough(DirectoryListings& listings, const FinishedTemporary& file,
                 std::vector<std::string>& pending) {
  Settle(file.temporary, pending);
  FileHandle out = OpenPath(file.target, Opening::WriteOrMake);
  if (out == NoFile) Kept(file, pending);
  FileHandle in = OpenPath(file.temporary, Opening::Read);
  bool copied = in != NoFile && CopyInPlace(in, out);
  int saved = errno;
  if (in != NoFile) CloseFileHandle(in);
  if (!CloseFileHandle(out) && copied) {
    saved = errno;
    copied = false;
  }
  errno = saved;
  if (!copied) CopyRefused(file.temporary, file.name);
  if (!RemoveTemporary(listings, file.temporary)) Refused("delete", file.temporary);
}

// Renames the files from first on that are renamed, up to the first that is
// not, as one step to an end from outside; the index of the first file not
// placed.
std::size_t RenameFrom(DirectoryListings& listings, std::vector<FinishedTemporary>& finished,
                       std::size_t first, std::vector<std::string>& pending) {
  std::size_t next = first;
  bool refused = false;
  WithEndingHeldOff([&] {
    for (; next < finished.size() && finished[next].renamed; ++next) {
      const FinishedTemporary& file = finished[next];
      bool placed = file.existing ? ReplacePath(file.temporary, file.target)
                                  : RenamePath(file.temporary, file.target);
      if (!placed) {
        refused = true;
        return;
      }
      Settle(file.temporary, pending);
    }
  });
  int saved = errno;
  for (std::size_t k = first; k < next; ++k) {
    NoteFileRemoved(listings, finished[k].temporary);
    NoteFileMade(listings, finished[k].target);
  }
  errno = saved;
  if (!refused) return next;
  // An existing file the system will not have renamed over (a mount point,
  // another file system, a file another program holds open on Windows) is
  // written through instead; a new one has nothing to fall back on.
  if (!finished[next].existing) Kept(finished[next], pending);
  CopyThrough(listings, finished[next], pending);
  return next + 1;
}

}  // namespace

OutputKind ExamineOutput(const std::string& path, const std::string& name, std::string& target) {
  target = path;
  // A path that names no file (a name of quotes alone, or one ending in "/")
  // can take no temporary's place; opening it directly says why.
  if (path.empty() || path.back() == '/') return OutputKind::Other;
  PathFacts facts;
  if (!ExaminePath(path, facts)) {
    // Only "does not exist" leaves the file to be made; a link to a file
    // still to be made gets that file.
    if (errno != ENOENT || !FinalLinkTarget(path, target)) Refused("create", name);
    return OutputKind::Missing;
  }
  if (!facts.Regular) return OutputKind::Other;
  // Asked now, so that an output the run could not replace stops it before
  // anything is read.
  if (!MayWrite(path) || !FinalLinkTarget(path, target)) Refused("create", name);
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

Creation CreateTemporary(const std::string& path, const std::string& name, ScanOptions scans,
                         LineBuffers& buffers, std::unique_ptr<LineWriter>& writer) {
  FileHandle file = CreateWatchedTemporary(path);
  if (file != NoFile) {
    writer = std::make_unique<LineWriter>(file, name, scans, buffers.Take());
    return Creation::Made;
  }
  if (errno == EEXIST) return Creation::NameTaken;
  if (errno == EACCES || errno == EROFS || errno == EPERM) return Creation::DirectoryRefuses;
  Refused("create", name);
}

FinishedTemporary FinishTemporary(LineWriter& writer, LineBuffers& buffers,
                                  const std::string& temporary, const std::string& target,
                                  const std::string& name) {
  FinishedTemporary finished{temporary, target, name};
  writer.Flush();
  PathFacts facts;
  finished.existing = ExaminePath(target, facts);
  if (finished.existing)
    finished.renamed = facts.Regular && TakeOverAttributes(writer.File(), target);
  writer.Close(buffers);
  return finished;
}

void PlaceTemporaries(DirectoryListings& listings, std::vector<FinishedTemporary>& finished,
                      std::vector<std::string>& pending) {
  for (std::size_t k = 0; k < finished.size();) {
    if (finished[k].renamed) {
      k = RenameFrom(listings, finished, k, pending);
    } else {
      CopyThrough(listings, finished[k], pending);
      ++k;
    }
  }
}

bool RemoveTemporary(DirectoryListings& listings, const std::string& temporary) {
  ForgetTemporary(temporary);
  if (!RemovePath(temporary)) return false;
  NoteFileRemoved(listings, temporary);
  return true;
}
