// Facts about the running system.
#pragma once

namespace platform {

// The major version of the running kernel ("6.1.0-18-amd64" -> 6), or 0 when unknown.
int kernelMajorVersion();

// The major version in a kernel release text, or 0 when it does not start with a number.
int majorVersionOf(const char* release);

}  // namespace platform
