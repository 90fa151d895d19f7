// How deeply the parts of a script may nest. The parser, the translation to SQLite and the
// interpreter recurse over the text and over the tree they build from it; these limits keep
// that recursion within the thread's stack, so that hostile nesting ends in an error
// (code::NestingTooDeep, naming the line) and never in a crash.
#pragma once

namespace engine::script {

// Blocks inside blocks, parentheses inside parentheses, and operators chained one after the
// other (a chain of n operators is a tree n levels deep): as deep as SQL expressions may go.
inline constexpr int MaxNesting = 1000;

// True when the calling thread's stack has less room left than SQLite, the unwinding of an
// error and the destruction of a tree within MaxNesting need. Routines calling routines, each
// within the limit above, can still use up the stack together; this check stops them.
bool stackNearlyExhausted();

// Throws code::NestingTooDeep naming the line and column: the stack is nearly used up.
[[noreturn]] void failStackExhausted(int line, int column);

// One level deeper for as long as it lives. Throws code::NestingTooDeep naming the line and
// column past MaxNesting levels or when the stack is nearly used up.
class NestingGuard {
 public:
  NestingGuard(int& depth, int line, int column);
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

// Throws code::NestingTooDeep naming the line and column: more than MaxNesting levels.
[[noreturn]] void failTooManyLevels(int line, int column);

}  // namespace engine::script
