// The main loop over one module's lines, and the shaping of each line.
#include "driver/process_module.h"

#include "directives/condition_stack.h"
#include "driver/driver.h"
#include "driver/errors.h"
#include "platform/platform.h"

bool ProcessModule(const std::string& moduleName, const OpenedFile& output) {
  OpenedFile module;
  module.requestedName = moduleName;
  module.mode = 0;
  if (!OpenFile(module)) {
    SetError("Unable to open " + moduleName + ".");
    return false;
  }
  ConditionStack stack = NewConditionStack();
  std::string scratch;
  std::string_view line;
  while (ReadLine(module.fileNumber, line)) {
    LineVerdict verdict = NoDirectives ? LineVerdict::Kept : ExamineLine(line, stack);
    if (verdict == LineVerdict::Stop) return false;
    std::string_view text = ShapeLine(line, verdict, scratch);
    if (!text.empty()) WriteLine(output.fileNumber, text);
  }
  CloseFile(module);
  return true;
}

std::string_view StripComment(std::string_view line) {
  bool inQuotes = false;
  std::size_t end = 0;
  while (end < line.size() && (line[end] != ';' || inQuotes)) {
    if (line[end] == '"') inQuotes = !inQuotes;
    ++end;
  }
  while (end > 0 && line[end - 1] == ' ') --end;
  return line.substr(0, end);
}

std::string_view ShapeLine(std::string_view line, LineVerdict verdict, std::string& scratch) {
  if (verdict == LineVerdict::Excluded) {
    if (!CommentMode) return {};
    scratch.assign(1, ';');
    scratch.append(line);
    return scratch;
  }
  if (SmallMode && line.find(';') != std::string_view::npos) return StripComment(line);
  return line;
}
