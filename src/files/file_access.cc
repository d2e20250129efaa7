// Temporary names, the existence test, and opening files: quoted and long
// names read directly, and an output written to a temporary beside it.
#include "files/file_access.h"

#include <algorithm>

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

// The directory part of a resolved path, ending in "/"; "" for a bare name.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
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
      std::string temporary = directory + MakeTempName(files, directory, false, 0);
      Creation made = CreateTemporary(files.Files, file.fileNumber, temporary, file.requestedName);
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
  OpenOutputForWriting(files.Files, file.fileNumber, file.path, file.requestedName);
  NoteFileMade(files.Listings, file.path);
}

}  // namespace

// A name that is already there, in any letter case, is never used; a name
// another program made after the directory was listed is met when the run
// goes to make that temporary, and the next one is tried.
std::string MakeTempName(FileAccess& files, const std::string& directory, bool seeded,
                         std::int32_t seed) {
  if (seeded) {
    files.TempCounter = seed;
    return TempNameFor(files.TempCounter);
  }
  for (;;) {
    files.TempCounter = (files.TempCounter + 1) % TempNameCount;
    std::string name = TempNameFor(files.TempCounter);
    if (DirectoryHas(files.Listings, "", name)) continue;
    if (!directory.empty() && DirectoryHas(files.Listings, directory, name)) continue;
    return name;
  }
}

bool FileExists(FileAccess& files, const std::string& name) {
  MakeTempName(files, "", false, 0);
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

bool OpenFile(FileAccess& files, OpenedFile& file, std::string& message) {
  file.fileNumber = LowestFreeFileNumber(files.Files);
  if (file.mode == OpenMode::Write) {
    OpenForWriting(files, file);
    return true;
  }
  if (file.mode == OpenMode::Check) {
    file.actualName = file.path;
    file.viaTemp = false;
    return OpenForComparing(files.Files, file.fileNumber, file.path, file.requestedName);
  }
  file.actualName = file.requestedName;
  file.viaTemp = false;
  // The name of the copy that once stood in for the file: later names and
  // every console line stay as they were.
  if (NeedsShortName(file.requestedName)) MakeTempName(files, "", false, 0);
  // The listings may still show a file another program has removed since;
  // the open then finds it gone.
  if (!FileExists(files, file.actualName) ||
      !OpenForReading(files.Files, file.fileNumber, ResolveName(files.Listings, file.actualName),
                      file.actualName)) {
    message = file.requestedName + " does not exist.";
    return false;
  }
  return true;
}

void CloseFile(FileAccess& files, OpenedFile& file) { CloseFiles(files, {&file}); }

void CloseFiles(FileAccess& files, const std::vector<OpenedFile*>& written) {
  std::vector<FinishedTemporary> finished;
  for (OpenedFile* file : written) {
    if (!file->viaTemp) {
      CloseFileNumber(files.Files, file->fileNumber);
      continue;
    }
    finished.push_back(FinishTemporary(files.Files, file->fileNumber, file->actualName,
                                       file->target, file->requestedName));
  }
  PlaceTemporaries(files.Listings, finished, files.Temporaries);
}

Difference CloseChecked(FileAccess& files, OpenedFile& file) {
  return FinishComparing(files.Files, file.fileNumber);
}

FileAccess::~FileAccess() { AbandonFiles(*this); }

void AbandonFiles(FileAccess& files) {
  CloseAllFiles(files.Files);
  for (const std::string& temporary : files.Temporaries) RemoveTemporary(files.Listings, temporary);
  files.Temporaries.clear();
}
