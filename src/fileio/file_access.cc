// Temporary names, the existence test, and opening files directly or through
// a temporary that stands in for a quoted or long name.
#include "fileio/file_access.h"

#include <string_view>

#include "driver/errors.h"
#include "platform/platform.h"

std::int32_t TempCounter = 0;

namespace {

constexpr std::int32_t TempNameCount = 100000000;

std::string TempNameFor(std::int32_t counter) {
  std::string digits = std::to_string(counter);
  return std::string(8 - std::min<std::size_t>(8, digits.size()), '0') + digits + ".TMP";
}

}  // namespace

std::string MakeTempName(const std::string& sourceName, int seeded, std::int32_t seed) {
  if (seeded != 0) {
    TempCounter = seed;
    return TempNameFor(TempCounter);
  }
  // A name that is already there, in any letter case, is never used; a name
  // another run takes between our look and our create is skipped as well.
  for (;;) {
    TempCounter = (TempCounter + 1) % TempNameCount;
    std::string name = TempNameFor(TempCounter);
    if (CurrentDirectoryHas(name)) continue;
    if (sourceName.empty() || ShellCopyIfExists(sourceName, name)) return name;
  }
}

bool FileExists(const std::string& name) {
  int number = LowestFreeFileNumber();
  std::string temp = MakeTempName("", 0, 0);
  while (!ShellEchoIfExists(name, temp)) temp = MakeTempName("", 0, 0);
  OpenForReading(number, temp);
  std::string_view line;
  bool exists = ReadLine(number, line) && line.find("exist") != std::string_view::npos;
  CloseFileNumber(number);
  DeleteFile(temp);
  return exists;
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

bool OpenFile(OpenedFile& file) {
  file.fileNumber = LowestFreeFileNumber();
  file.viaTemp = NeedsShortName(file.requestedName);
  if (file.mode == 0) {
    file.actualName = file.viaTemp ? MakeTempName(file.requestedName, 0, 0) : file.requestedName;
    if (!FileExists(file.actualName)) {
      SetError(file.requestedName + " does not exist.");
      return false;
    }
    OpenForReading(file.fileNumber, file.actualName);
  } else if (file.viaTemp) {
    // The temporary is written from empty, so the old output is not copied in.
    do {
      file.actualName = MakeTempName("", 0, 0);
    } while (!CreateForWriting(file.fileNumber, file.actualName));
  } else {
    file.actualName = file.requestedName;
    OpenOutputForWriting(file.fileNumber, file.requestedName,
                         file.typedName.empty() ? file.requestedName : file.typedName);
  }
  return true;
}

void CloseFile(OpenedFile& file) {
  CloseFileNumber(file.fileNumber);
  if (file.mode == 1 && file.viaTemp) {
    ShellCopy(file.actualName, file.requestedName,
              file.typedName.empty() ? file.requestedName : file.typedName);
  }
  if (file.viaTemp) DeleteFile(file.actualName);
}
