// The procedural dialect: parser and interpreter, on a scratch dictionary. Input: a script.
// Each input runs as the administrator on a fresh copy of an empty dictionary (created once
// per process), so one input's tables, routines and rows never reach the next. Any failure
// must be an engine error. (A relative path a script names is taken from the working
// directory: run the fuzzer in a directory of its own.)
#include <sodium.h>

#include <filesystem>
#include <string>

#include "engine/base/error.h"
#include "engine/connection/connection.h"
#include "engine/settings/settings.h"
#include "engine/store/dictionary.h"
#include "fuzz/fuzz_files.h"

namespace {

constexpr const char* kAdmin = "AdsSys";
constexpr const char* kPassword = "fuzz";

const std::filesystem::path& templateDirectory() {
  static const std::filesystem::path dir = [] {
    engine::setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
    const std::filesystem::path d = fuzz::scratchDirectory() / "template";
    std::filesystem::create_directories(d);
    engine::store::Dictionary::create(d / "fuzz.add", kPassword, false);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& source = templateDirectory();
  const std::filesystem::path work = fuzz::scratchDirectory() / "work";
  std::filesystem::remove_all(work);
  std::filesystem::copy(source, work, std::filesystem::copy_options::recursive);
  const std::string script(reinterpret_cast<const char*>(data), size);
  try {
    auto connection = engine::Connection::toDictionary(work / "fuzz.add", kAdmin, kPassword);
    connection->runScript(script, {}, nullptr);
  } catch (const engine::Error&) {
  }
  return 0;
}
