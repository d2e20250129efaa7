// Temporary names, the existence test, and opening files: quoted and long
// names read directly, and an output written to a temporary beside it.
#include "files/file_access.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "files/output_file.h"

namespace {

constexpr std::int32_t TempNameCount = 100000000;

std::string TempNameFor(std::int32_t counter) {
  if (counter >= 0 && counter < TempNameCount) {
    std::string name = "00000000.TMP";
    for (int at = 7; counter > 0; --at, counter /= 10)
      name[at] = static_cast<char>('0' + counter % 10);
    return name;
  }
  std::string digits = std::to_string(counter);
  return std::string(8 - std::min<std::size_t>(8, digits.size()), '0') + digits + ".TMP";
}

// An output that is missing or a regular file is written to a temporary made
// beside the file it becomes, so a failed run never touches that file.
// Where that directory takes no new file, an existing output is written in
// place.
void OpenForWriting(FileAccess& files, OpenedFile& file) {
  file.actualName = file.path;
  file.viaTemp = false;
  OutputKind kind = ExamineOutput(file.path, file.requestedName, file.target);
  // An existing file is replaced under its own name, however it was typed.
  if (kind == OutputKind::RegularFile) file.target = SpeltOnDisk(files.Listings, file.target);
  if (kind != OutputKind::Other) {
    const std::string directory = DirectoryOf(file.target);
    for (;;) {
      std::string temporary = directory + MakeTempName(files, directory);
      Creation made =
          CreateTemporary(temporary, file.requestedName, files.Scans, files.Buffers, file.writer);
      if (made == Creation::Made) {
        NoteFileMade(files.Listings, temporary);
        files.Temporaries.push_back(temporary);
        file.actualName = temporary;
        file.viaTemp = true;
        return;
      }
      if (made == Creation::DirectoryRefuses) break;
      ForgetDirectories(files.Listings);  // the name was taken after the directory was listed
    }
  }
  file.writer = OpenOutputForWriting(file.path, file.requestedName, files.Scans, files.Buffers);
  NoteFileMade(files.Listings, file.path);
}

void FreeNumber(FileAccess& files, const OpenedFile& file) {
  files.NumbersInUse[static_cast<std::size_t>(file.fileNumber - 1)] = false;
}

// Closes the file, keeping its reader or buffer, and frees its number. A refusal leaves
// the number taken until the run's end, as the file would have stayed open.
void CloseOpened(FileAccess& files, OpenedFile& file) {
  if (file.reader) {
    CloseReader(std::move(file.reader), files.Buffers);
  } else {
    std::unique_ptr<LineWriter> writer = std::move(file.writer);
    writer->Close(files.Buffers);
  }
  FreeNumber(files, file);
}

}  // namespace

int NextFileNumber(const FileAccess& files) {
  const std::vector<bool>& inUse = files.NumbersInUse;
  std::size_t k = 0;
  while (k < inUse.size() && inUse[k]) ++k;
  return static_cast<int>(k + 1);
}

void SeedTempCounter(FileAccess& files, std::int32_t seed) { files.TempCounter = seed; }

// A name that is already there, in any letter case, is never used; a name
// another program made after the directory was listed is met when the run
// goes to make that temporary, and the next one is tried.
std::string MakeTempName(FileAccess& files, const std::string& directory) {
  for (;;) {
    files.TempCounter = (files.TempCounter + 1) % TempNameCount;
    std::string name = TempNameFor(files.TempCounter);
    if (DirectoryHas(files.Listings, "", name)) continue;
    if (!directory.empty() && DirectoryHas(files.Listings, directory, name)) continue;
    return name;
  }
}

bool FileExists(FileAccess& files, const std::string& name) {
  MakeTempName(files, "");
  return IsRegularFile(files.Listings, name);
}

bool NeedsShortName(const std::string& name) {
  if (!name.empty() && name[0] == '"') return true;
  // "/" separates directories here just as "\\" does.
  std::size_t run = 0;
  for (char c : name) {
    run = (c == '.' || c == ':' || c == '\\' || c == '/') ? 0 : run + 1;
    if (run > 8) return true;
  }
  return false;
}

// The number is taken once the file is open.
bool OpenFile(FileAccess& files, OpenedFile& file, std::string& message) {
  file.fileNumber = NextFileNumber(files);
  if (file.mode == OpenMode::Write) {
    OpenForWriting(files, file);
  } else if (file.mode == OpenMode::Check) {
    file.actualName = file.path;
    file.viaTemp = false;
    file.writer = OpenForComparing(file.path, file.requestedName, files.Scans, files.Buffers);
    if (!file.writer) return false;
  } else {
    file.actualName = file.requestedName;
    file.viaTemp = false;
    // The name of the copy that once stood in for the file: later names and
    // every console line stay as they were.
    if (NeedsShortName(file.requestedName)) MakeTempName(files, "");
    // The listings may still show a file another program has removed since;
    // the open then finds it gone.
    if (FileExists(files, file.actualName)) {
      file.reader = OpenForReading(ResolveName(files.Listings, file.actualName), file.actualName,
                                   files.Scans, files.Buffers);
    }
    if (!file.reader) {
      message = file.requestedName + " does not exist.";
      return false;
    }
  }
  std::vector<bool>& inUse = files.NumbersInUse;
  std::size_t index = static_cast<std::size_t>(file.fileNumber - 1);
  if (index == inUse.size()) inUse.push_back(false);
  inUse[index] = true;
  return true;
}

void CloseFile(FileAccess& files, OpenedFile& file) { CloseFiles(files, {&file}); }

void CloseFiles(FileAccess& files, const std::vector<OpenedFile*>& written) {
  std::vector<FinishedTemporary> finished;
  for (OpenedFile* file : written) {
    if (!file->viaTemp) {
      CloseOpened(files, *file);
      continue;
    }
    std::unique_ptr<LineWriter> writer = std::move(file->writer);
    finished.push_back(FinishTemporary(*writer, files.Buffers, file->actualName, file->target,
                                       file->requestedName));
    FreeNumber(files, *file);
  }
  PlaceTemporaries(files.Listings, finished, files.Temporaries);
}

Difference CloseChecked(FileAccess& files, OpenedFile& file) {
  std::unique_ptr<LineWriter> writer = std::move(file.writer);
  Difference difference = writer->FinishComparing(files.Buffers);
  FreeNumber(files, file);
  return difference;
}

FileAccess::~FileAccess() { AbandonFiles(*this); }

void AbandonFiles(FileAccess& files) {
  files.NumbersInUse.clear();
  for (const std::string& temporary : files.Temporaries) RemoveTemporary(files.Listings, temporary);
  files.Temporaries.clear();
}
