// Temporary names, the existence test, and opening files directly or through
// a temporary that stands in for a quoted or long name.
#include "fileio/file_access.h"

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

// The name typed for the output, or the requested one when none was typed.
const std::string& TypedOrRequested(const OpenedFile& file) {
  return file.typedName.empty() ? file.requestedName : file.typedName;
}

void OpenForWriting(FileAccess& files, OpenedFile& file) {
  if (file.viaTemp) {
    // The temporary is written from empty, so the old output is not copied in.
    for (;;) {
      file.actualName = MakeTempName(files, "", 0, 0);
      Creation made = CreateForWriting(files.Files, file.fileNumber, file.actualName);
      if (made == Creation::Made) {
        NoteFileMade(files.Listings, file.actualName);
        return;
      }
      if (made == Creation::DirectoryRefuses) break;
      ForgetDirectories(files.Listings);  // the name was taken after the directory was listed
    }
    file.viaTemp = false;
  }
  file.actualName = file.requestedName;
  OpenOutputForWriting(files.Files, files.Listings, file.fileNumber, file.requestedName,
                       TypedOrRequested(file));
}

}  // namespace

std::string MakeTempName(FileAccess& files, const std::string& sourceName, int seeded,
                         std::int32_t seed) {
  if (seeded != 0) {
    files.TempCounter = seed;
    return TempNameFor(files.TempCounter);
  }
  // A name that is already there, in any letter case, is never used; a name
  // another program made after the directory was listed is skipped when the
  // run goes to make it, and the directory is listed afresh.
  for (;;) {
    files.TempCounter = (files.TempCounter + 1) % TempNameCount;
    std::string name = TempNameFor(files.TempCounter);
    if (CurrentDirectoryHas(files.Listings, name)) continue;
    if (sourceName.empty()) return name;
    Creation made = ShellCopyIfExists(files.Files, files.Listings, sourceName, name);
    if (made == Creation::Made) return name;
    if (made == Creation::DirectoryRefuses) return "";
    ForgetDirectories(files.Listings);
  }
}

bool FileExists(FileAccess& files, const std::string& name) {
  MakeTempName(files, "", 0, 0);
  return ShellIfExists(files.Listings, name);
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
  file.viaTemp = NeedsShortName(file.requestedName);
  if (file.mode != 0) {
    OpenForWriting(files, file);
    return true;
  }
  file.actualName = file.requestedName;
  if (file.viaTemp) {
    std::string temp = MakeTempName(files, file.requestedName, 0, 0);
    file.viaTemp = !temp.empty();
    if (file.viaTemp) file.actualName = temp;
  }
  // The listings may still show a file another program has removed since;
  // the open then finds it gone.
  if (!FileExists(files, file.actualName) ||
      !OpenForReading(files.Files, files.Listings, file.fileNumber, file.actualName)) {
    message = file.requestedName + " does not exist.";
    return false;
  }
  return true;
}

void CloseFile(FileAccess& files, OpenedFile& file) {
  CloseFileNumber(files.Files, file.fileNumber);
  if (file.mode == 1 && file.viaTemp) {
    ShellCopy(files.Listings, file.actualName, file.requestedName, TypedOrRequested(file));
  }
  if (file.viaTemp) {
    DeleteFile(file.actualName);
    NoteFileRemoved(files.Listings, file.actualName);
  }
}
