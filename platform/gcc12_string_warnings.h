// GCC 12 reports std::string's own inlined copies as reading an uninitialised buffer
// (-Wmaybe-uninitialized) in optimised builds, where a short text is assigned to a string
// member: a false positive of that compiler, like its -Wrestrict reports on the same copies
// (switched off for GCC 12 in CMakeLists.txt). A file where it fires includes this header
// after its other includes; it silences the warning for the rest of that file, with GCC 12
// only. Elsewhere, and with any other compiler, it stays an error.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
