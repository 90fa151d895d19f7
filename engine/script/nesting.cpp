#include "engine/script/nesting.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/script/script_error.h"

namespace engine::script {

namespace {

struct StackLimit {
  std::uintptr_t lowest = 0;  // the stack grows down towards this address; 0 if unknown
  std::size_t reserve = 0;    // what is kept free below the last frame we allow
};

StackLimit currentThreadStack() {
  StackLimit limit;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return limit;
  void* base = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &base, &size) == 0 && base != nullptr) {
    limit.lowest = reinterpret_cast<std::uintptr_t>(base);
    limit.reserve = std::max<std::size_t>(size / 8, std::size_t{256} * 1024);
  }
  pthread_attr_destroy(&attributes);
  return limit;
}

}  // namespace

bool stackNearlyExhausted() {
  thread_local const StackLimit limit = currentThreadStack();
  if (limit.lowest == 0) return false;
  // The frame's own address, not a local's: under AddressSanitizer locals may live elsewhere.
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < limit.lowest + limit.reserve;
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
  if (depth_ >= MaxNesting) failTooManyLevels(line, column);
  if (stackNearlyExhausted()) failStackExhausted(line, column);
  ++depth_;
}

}  // namespace engine::script
