// GCC 12 reports std::string's own inlined copies as overlapping (-Wrestrict) or as reading
// an uninitialised buffer (-Wmaybe-uninitialized) in optimised builds, where a short text is
// assigned or put in front of a string: false positives of that compiler (its bug 105329),
// not seen with other compilers or without optimisation. A file where they fire includes this
// header after its other includes; it silences the two warnings for the rest of that file,
// with GCC 12 only. Elsewhere, and with any other compiler, they stay errors.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
