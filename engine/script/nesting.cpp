/*
 * Works out how far down the calling thread's stack may grow and raises the errors for nesting
 * that goes too deep. NestingGuard checks both its owner's counter and the stack, since routines
 * calling each other can use up the stack while each counter is still low.
 */
#include "engine/script/nesting.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/script/script_error.h"

namespace engine::script {

std::uintptr_t lowestFrameAllowed() {
  // 1 lies below any real frame, so nothing is refused; 0 would make stackNearlyExhausted ask
  // again each time.
  std::uintptr_t lowest = 1;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return lowest;
  void* base = nullptr;
  std::size_t size = 0;
  // An 8 MiB stack keeps 1 MiB free; a 1 MiB stack keeps 256 KiB, as an eighth would be only 128.
  if (pthread_attr_getstack(&attributes, &base, &size) == 0 && base != nullptr) {
    // The stack grows down towards `base`; an eighth of it, and at least 256 KiB, stays free.
    lowest = reinterpret_cast<std::uintptr_t>(base) +
             std::max<std::size_t>(size / 8, std::size_t{256} * 1024);
  }
  pthread_attr_destroy(&attributes);
  return lowest;
}

void failStackExhausted(int line, int column) {
  throw scriptError(code::NestingTooDeep, line, column,
                    "routines, blocks and expressions nest deeper than the stack holds");
}

void failTooManyLevels(int line, int column) {
  throw scriptError(code::NestingTooDeep, line, column,
                    "blocks, parentheses or chained operators nest more than " +
                        std::to_string(MaxNesting) + " levels deep");
}

NestingGuard::NestingGuard(int& depth, int line, int column) : depth_(depth) {
  // Both checks come before the increment: a constructor that throws gets no destructor call to
  // undo it.
  if (depth_ >= MaxNesting) failTooManyLevels(line, column);
  if (stackNearlyExhausted()) failStackExhausted(line, column);
  ++depth_;
}

}  // namespace engine::script
