// The main loop over one module's lines, and the shaping of each line.
#include "driver/process_module.h"

#include "lines/lines.h"
#include "scan/scan.h"

namespace {

// The traced lines among output lines first + 1 to first + count, which come
// from the module lines from + 1 on, one for one.
void Trace(LineTrace& trace, std::size_t module, std::uint64_t first, std::uint64_t count,
           std::uint64_t from) {
  while (trace.Next < trace.Lines.size() && trace.Lines[trace.Next].OutputLine <= first + count) {
    TracedLine& traced = trace.Lines[trace.Next++];
    traced.Module = module;
    traced.From = from + (traced.OutputLine - first);
  }
}

// Counts a run of lines that was passed on (kept) or passed over, and traces
// the lines in it: every line of a kept run is written, one for one, but for
// the empty lines inside it, which are read and never written.
void CountRun(const PlainRun& run, bool kept, ModuleLines& lines) {
  lines.read += run.EmptyLines;
  if (!kept || lines.trace == nullptr) {
    std::uint64_t count = CountLineFeeds(run.Lines);
    if (kept) lines.written += count - run.EmptyInsideCount;
    lines.read += count;
    return;
  }
  std::size_t from = 0;
  for (std::size_t k = 0;; ++k) {
    std::size_t to = k < run.EmptyInsideCount ? run.EmptyInside[k] : run.Lines.size();
    std::uint64_t count = CountLineFeeds(run.Lines.substr(from, to - from));
    Trace(*lines.trace, lines.module, lines.outputBefore + lines.written, count, lines.read);
    lines.written += count;
    lines.read += count;
    if (k == run.EmptyInsideCount) return;
    ++lines.read;
    from = to + (run.Lines[to] == '\r' ? 2 : 1);
  }
}

// Every line that holds nothing the rules act on gets the verdict of an
// ordinary line, so whole runs of such lines are passed on, or passed over,
// at once; a run is written with CR LF line ends, as single lines are. Empty
// lines write nothing here either.
void PassPlainLines(LineReader& module, LineWriter* output, const LineModes& modes,
                    const ConditionStack& stack, ModuleLines& lines) {
  LineVerdict verdict = modes.NoDirectives ? LineVerdict::Kept : OrdinaryLineVerdict(stack);
  LineMark mark = modes.NoDirectives ? LineMark::None : LineMark::Directive;
  if (verdict == LineVerdict::Excluded && modes.CommentMode) return;  // each line is commented out
  bool kept = verdict == LineVerdict::Kept;
  // Small mode cuts the comments off a run's lines as it writes them. A line
  // the cut leaves empty is not written, so where lines are counted one for
  // one, a line with a ";" takes the line-by-line path instead.
  bool cut = kept && modes.SmallMode;
  if (cut && lines.countRuns) {
    mark = LineMark::Semicolon;
    cut = false;
  }
  for (;;) {
    // Empty lines stay inside a run: the writer leaves them out, as it
    // leaves out every empty text, and CountRun counts them as read.
    PlainRun run = module.ReadPlainLines(mark, true);
    if (lines.countRuns) CountRun(run, kept && !lines.stopped, lines);
    if (run.Lines.empty()) return;
    if (!kept || !lines.write) continue;
    if (cut) {
      output->WriteLinesWithoutComments(run);
    } else {
      output->WritePlainLines(run);
    }
  }
}

// A line of text goes to the output, and is counted (and traced) as written.
void Produce(std::string_view text, LineWriter* output, ModuleLines& lines) {
  if (lines.write) output->WriteLine(text);
  if (lines.trace != nullptr)
    Trace(*lines.trace, lines.module, lines.outputBefore + lines.written, 1, lines.read - 1);
  ++lines.written;
}

// --check: the NUL bytes dropped since the last look, at the line given.
void NoteNulBytes(const LineReader& module, std::uint64_t& nulBytes, std::uint64_t line,
                  ModuleLines& lines) {
  std::uint64_t dropped = module.DroppedNulBytes() - nulBytes;
  if (dropped == 0) return;
  nulBytes += dropped;
  AddFinding(*lines.checks, {lines.module, line},
             dropped == 1 ? "a NUL byte on this line is dropped"
                          : std::to_string(dropped) + " NUL bytes on this line are dropped");
}

// --check, at the end of a module: NUL bytes after its last line, the bytes a
// Ctrl-Z left unread, and the blocks still open.
void EndModule(LineReader& module, std::uint64_t nulBytes, ModuleLines& lines) {
  NoteNulBytes(module, nulBytes, lines.read + 1, lines);
  std::uint64_t unread = module.BytesAfterCtrlZ();
  if (unread != 0) {
    std::uint64_t line = module.CtrlZStartsLine() ? lines.read + 1 : lines.read;
    AddFinding(*lines.checks, {lines.module, line},
               "a Ctrl-Z ends the module here: the " + std::to_string(unread) +
                   (unread == 1 ? " byte after it is" : " bytes after it are") + " never read");
  }
  EndModuleChecks(*lines.checks, {lines.module, lines.read});
}

}  // namespace

bool ProcessModule(const std::string& moduleName, const OpenedFile& output,
                   const LineModes& modes, FileAccess& files, DirectiveState& directives,
                   ModuleLines& lines, std::string& message) {
  OpenedFile module;
  module.requestedName = moduleName;
  module.mode = OpenMode::Read;
  if (!OpenFile(files, module, message)) {
    message = "Unable to open " + moduleName + ".";
    return false;
  }
  RenewConditionStack(directives.Stack);
  if (lines.checks != nullptr) StartModuleChecks(*lines.checks);
  LineReader& reader = *module.reader;
  LineWriter* writer = output.writer.get();  // none when lines are only counted (-w)
  std::uint64_t nulBytes = 0;
  std::string scratch;
  std::string_view line;
  for (;;) {
    PassPlainLines(reader, writer, modes, directives.Stack, lines);
    if (!reader.ReadLine(line)) break;
    ++lines.read;
    LineVerdict verdict = LineVerdict::Kept;
    if (lines.checks != nullptr) {
      NoteNulBytes(reader, nulBytes, lines.read, lines);
      if (!modes.NoDirectives)
        verdict = CheckLine(line, {lines.module, lines.read}, directives, *lines.checks);
    } else if (!modes.NoDirectives) {
      verdict = ExamineLine(line, directives);
    }
    if (verdict == LineVerdict::Stop) {
      // A build lets the module go as it stands, its number taken to the end
      // of the run; --check reads the module to its end and goes on with
      // the next one.
      lines.stopped = true;
      message = directives.StopReason;
      if (lines.checks == nullptr) return false;
      continue;
    }
    std::string_view text = ShapeLine(line, verdict, modes, scratch);
    if (lines.checks != nullptr && modes.SmallMode && verdict == LineVerdict::Kept)
      CheckSmallModeCut(line, text, {lines.module, lines.read}, *lines.checks);
    // The lines after a stop are read only to be checked: no build writes them.
    if (!text.empty() && !lines.stopped) Produce(text, writer, lines);
  }
  if (lines.checks != nullptr) {
    EndModule(reader, nulBytes, lines);
    UndoAfterStop(*lines.checks, directives);
  }
  CloseFile(files, module);
  return true;
}

std::string_view StripComment(std::string_view line, std::string& scratch) {
  return line.substr(0, LengthWithoutComment(line, scratch));
}

std::string_view ShapeLine(std::string_view line, LineVerdict verdict, const LineModes& modes,
                           std::string& scratch) {
  if (verdict == LineVerdict::Excluded) {
    if (!modes.CommentMode) return {};
    scratch.assign(1, ';');
    scratch.append(line);
    return scratch;
  }
  if (modes.SmallMode && line.find(';') != std::string_view::npos) return StripComment(line, scratch);
  return line;
}
