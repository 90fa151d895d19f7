// Texts in variables: a runaway loop meets the length limit with a code, running out of memory
// is a coded error, and appending to a text in a loop costs work in proportion to its length.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "engine/base/error.h"
#include "engine/functions/library.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_error.h"
#include "sqlite_test_host.h"

namespace {
// Bytes asked of operator new while `countingAllocations` is set: the measure of the copying a
// loop does, the same on every run and on every machine.
std::atomic<bool> countingAllocations{false};
std::atomic<std::size_t> allocatedBytes{0};
}  // namespace

// GCC pairs the inlined free() with the new-expression it sees, not with this operator new,
// and warns of a mismatch that is none: both sides are malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (countingAllocations.load(std::memory_order_relaxed)) {
    allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace engine::script {
namespace {

using testing::CollectingSink;
using testing::SqliteTestHost;

TEST(TextValues, RunawayTextsStopAtTheLimitWithACode) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"doubling in place", "@s = @s || @s;"},
      {"doubling with +", "@s = @s + @s;"},
      {"doubling through a second variable", "@t = @s || @s; @s = @t;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SqliteTestHost host;
    Interpreter run(host);
    try {
      run.runText(std::string("DECLARE @s Memo; DECLARE @t Memo; @s = 'abc';\n"
                              "WHILE TRUE DO\n") + c.script + "\nEND WHILE;",
                  nullptr);
      ADD_FAILURE() << "no end";
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), code::TextTooLong) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::to_string(engine::functions::MaxTextBytes)),
                std::string::npos)
          << e.what();
    }
  }
}

// Bytes allocated while a loop appends `appends` times ten characters to a Memo variable.
std::size_t bytesAllocatedAppending(const std::string& append, int appends) {
  SqliteTestHost host;
  Interpreter run(host);
  CollectingSink sink;
  std::string script = "DECLARE @s Memo; DECLARE @i Integer; @s = ''; @i = 0;\n"
                       "WHILE @i < " + std::to_string(appends) + " DO\n  " + append +
                       "\n  @i = @i + 1;\nEND WHILE;";
  allocatedBytes = 0;
  countingAllocations = true;
  run.runText(script, nullptr);
  countingAllocations = false;
  std::size_t bytes = allocatedBytes;
  run.runText("SELECT @s;", &sink);
  EXPECT_EQ(std::get<std::string>(sink.rows.at(0).at(0)).size(),
            static_cast<std::size_t>(appends) * 10);
  return bytes;
}

// Twice the appends cost about twice the work when appending is linear, four times when every
// append copies the whole text.
TEST(TextValues, AppendingInALoopIsLinear) {
  for (const char* append : {"@s = @s || '0123456789';", "@s = @s + '0123456789';"}) {
    SCOPED_TRACE(append);
    std::size_t once = bytesAllocatedAppending(append, 4000);
    std::size_t twice = bytesAllocatedAppending(append, 8000);
    EXPECT_LT(static_cast<double>(twice) / static_cast<double>(once), 2.5)
        << once << " bytes, then " << twice;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define BRV_ADDRESS_SPACE_RESERVED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRV_ADDRESS_SPACE_RESERVED 1
#endif
#endif

#ifndef BRV_ADDRESS_SPACE_RESERVED
std::size_t virtualMemoryBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}
#endif

// In a child whose address space is limited, a script holding more text than fits ends with
// the out-of-memory code.
TEST(TextValues, OutOfMemoryIsACodedError) {
#ifdef BRV_ADDRESS_SPACE_RESERVED
  GTEST_SKIP() << "the address sanitizer reserves the address space a limit would cut";
#else
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = virtualMemoryBytes() + 400u * 1024 * 1024;
    setrlimit(RLIMIT_AS, &limit);
    int outcome = 1;
    try {
      SqliteTestHost host;
      Interpreter run(host);
      run.runText("DECLARE @a Memo; DECLARE @b Memo; DECLARE @c Memo; DECLARE @d Memo;\n"
                  "DECLARE @e Memo; DECLARE @f Memo; DECLARE @g Memo;\n"
                  "@a = REPEAT('x', 90000000); @b = @a || ''; @c = @a || ''; @d = @a || '';\n"
                  "@e = @a || ''; @f = @a || ''; @g = @a || '';",
                  nullptr);
      outcome = 2;  // it all fitted: the limit did not hold
    } catch (const engine::Error& e) {
      outcome = e.code() == code::OutOfMemory ? 0 : 3;
    } catch (...) {
      outcome = 4;  // an uncoded failure
    }
    _exit(outcome);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no failure, 3: another code, 4: no code";
#endif
}

}  // namespace
}  // namespace engine::script
