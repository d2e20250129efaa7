// The directive engine's judgement of one module line, which the main loop
// turns into an output text.
#ifndef BRINDLE_DIRECTIVES_LINE_VERDICT_H_
#define BRINDLE_DIRECTIVES_LINE_VERDICT_H_

enum class LineVerdict {
  Kept,      // written to the output (comment-stripped in small mode)
  Excluded,  // dropped, or written as ";" + line in comment mode
  Stop,      // ends the run; the reason is in DirectiveState::StopReason
};

#endif  // BRINDLE_DIRECTIVES_LINE_VERDICT_H_
