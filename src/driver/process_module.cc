// The main loop over one module's lines, and the shaping of each line.
#include "driver/process_module.h"

#include "directives/condition_stack.h"
#include "driver/driver.h"
#include "driver/errors.h"
#include "platform/platform.h"

namespace {

// Every line that holds nothing the rules act on gets the verdict of an
// ordinary line, so whole runs of such lines are passed on, or passed over,
// at once. Empty lines write nothing here either.
void PassPlainLines(int module, int output, const ConditionStack& stack) {
  LineVerdict verdict = NoDirectives ? LineVerdict::Kept : OrdinaryLineVerdict(stack);
  LineMark mark = NoDirectives ? LineMark::None : LineMark::Directive;
  if (verdict == LineVerdict::Excluded && CommentMode) return;  // each line is commented out
  if (verdict == LineVerdict::Kept && SmallMode) mark = LineMark::Semicolon;
  for (;;) {
    std::string_view lines = ReadPlainLines(module, mark);
    if (lines.empty()) return;
    if (verdict == LineVerdict::Kept) WriteLines(output, lines);
  }
}

}  // namespace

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
  for (;;) {
    PassPlainLines(module.fileNumber, output.fileNumber, stack);
    if (!ReadLine(module.fileNumber, line)) break;
    LineVerdict verdict = NoDirectives ? LineVerdict::Kept : ExamineLine(line, stack);
    if (verdict == LineVerdict::Stop) return false;
    std::string_view text = ShapeLine(line, verdict, scratch);
    if (!text.empty()) WriteLine(output.fileNumber, text);
  }
  CloseFile(module);
  return true;
}

std::string_view StripComment(std::string_view line) {
  // Between quotes a ";" cuts nothing; an unpaired quote protects the rest.
  std::size_t end = 0;
  bool inQuotes = false;
  for (;;) {
    std::size_t quote = line.find('"', end);
    if (!inQuotes) {
      std::size_t semicolon = line.find(';', end);
      if (semicolon < quote) {
        end = semicolon;
        break;
      }
    }
    if (quote == std::string_view::npos) {
      end = line.size();
      break;
    }
    inQuotes = !inQuotes;
    end = quote + 1;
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
