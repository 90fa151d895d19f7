// How deeply the parts of a script may nest. The parser, the translation to SQLite and the
// interpreter recurse over the text and over the tree they build from it; these limits keep
// that recursion within the thread's stack, so that hostile nesting ends in an error
// (code::NestingTooDeep, naming the line) and never in a crash.
#pragma once

#include <cstdint>

namespace engine::script {

// Blocks inside blocks, parentheses inside parentheses, and operators chained one after the
// other (a chain of n operators is a tree n levels deep): as deep as SQL expressions may go.
inline constexpr int MaxNesting = 1000;

// The lowest address the calling thread's frames may reach and still leave room for SQLite,
// the unwinding of an error and the destruction of a tree within MaxNesting; 1 when the
// thread's stack cannot be found out (then nothing is refused).
std::uintptr_t lowestFrameAllowed();

// True when the calling thread's stack has less room left than that. Routines calling
// routines, each within the limit above, can still use up the stack together; this check,
// made on every statement and expression, stops them. Inline and cheap: a thread-local
// compared with the frame's own address (not a local's: under AddressSanitizer locals may
// live elsewhere).
inline bool stackNearlyExhausted() {
  thread_local std::uintptr_t lowest = 0;
  if (lowest == 0) lowest = lowestFrameAllowed();
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < lowest;
}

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
