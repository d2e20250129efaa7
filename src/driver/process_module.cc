// The main loop over one module's lines, and the shaping of each line.
#include "driver/process_module.h"

#include "platform/platform.h"

namespace {

// Counts a run of lines that was passed on (kept) or passed over, and finds
// the traced line in it: every line of a kept run is written as it stands.
void CountRun(std::string_view run, std::size_t emptyLines, bool kept, ModuleLines& lines) {
  lines.read += emptyLines;
  std::uint64_t count = CountLineFeeds(run);
  if (kept) {
    if (lines.traced > lines.written && lines.traced - lines.written <= count)
      lines.tracedFrom = lines.read + (lines.traced - lines.written);
    lines.written += count;
  }
  lines.read += count;
}

// Every line that holds nothing the rules act on gets the verdict of an
// ordinary line, so whole runs of such lines are passed on, or passed over,
// at once. Empty lines write nothing here either.
void PassPlainLines(FileTable& files, int module, int output, const LineModes& modes,
                    const ConditionStack& stack, ModuleLines& lines) {
  LineVerdict verdict = modes.NoDirectives ? LineVerdict::Kept : OrdinaryLineVerdict(stack);
  LineMark mark = modes.NoDirectives ? LineMark::None : LineMark::Directive;
  if (verdict == LineVerdict::Excluded && modes.CommentMode) return;  // each line is commented out
  if (verdict == LineVerdict::Kept && modes.SmallMode) mark = LineMark::Semicolon;
  bool kept = verdict == LineVerdict::Kept;
  for (;;) {
    std::size_t emptyLines = 0;
    std::string_view run = ReadPlainLines(files, module, mark, emptyLines);
    if (lines.countRuns) CountRun(run, emptyLines, kept, lines);
    if (run.empty()) return;
    if (kept && lines.write) WriteLines(files, output, run);
  }
}

// A line of text goes to the output, and is counted (and traced) as written.
void Produce(FileTable& files, std::string_view text, int output, ModuleLines& lines) {
  if (lines.write) WriteLine(files, output, text);
  if (++lines.written == lines.traced) lines.tracedFrom = lines.read;
}

}  // namespace

bool ProcessModule(const std::string& moduleName, const OpenedFile& output,
                   const LineModes& modes, FileAccess& files, DirectiveState& directives,
                   ModuleLines& lines, std::string& message) {
  OpenedFile module;
  module.requestedName = moduleName;
  module.mode = 0;
  if (!OpenFile(files, module, message)) {
    message = "Unable to open " + moduleName + ".";
    return false;
  }
  directives.Stack = NewConditionStack();
  std::string scratch;
  std::string_view line;
  for (;;) {
    PassPlainLines(files.Files, module.fileNumber, output.fileNumber, modes, directives.Stack,
                   lines);
    if (!ReadLine(files.Files, module.fileNumber, line)) break;
    ++lines.read;
    LineVerdict verdict = modes.NoDirectives ? LineVerdict::Kept : ExamineLine(line, directives);
    if (verdict == LineVerdict::Stop) {
      message = directives.StopReason;
      return false;
    }
    std::string_view text = ShapeLine(line, verdict, modes, scratch);
    if (!text.empty()) Produce(files.Files, text, output.fileNumber, lines);
  }
  CloseFile(files, module);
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

std::string_view ShapeLine(std::string_view line, LineVerdict verdict, const LineModes& modes,
                           std::string& scratch) {
  if (verdict == LineVerdict::Excluded) {
    if (!modes.CommentMode) return {};
    scratch.assign(1, ';');
    scratch.append(line);
    return scratch;
  }
  if (modes.SmallMode && line.find(';') != std::string_view::npos) return StripComment(line);
  return line;
}
