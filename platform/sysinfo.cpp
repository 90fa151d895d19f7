/*
 * Takes the leading digits of the kernel's release text as its major version.
 */
#include "platform/sysinfo.h"

#include <sys/utsname.h>

#include <cctype>

namespace platform {

int majorVersionOf(const char* release) {
  int major = 0;
  bool any = false;
  for (const char* p = release; p && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    // Tested before multiplying, so major never exceeds 1000009 and int cannot overflow.
    if (major > 100000) return 0;  // not a version number
    major = major * 10 + (*p - '0');
    any = true;
  }
  return any ? major : 0;
}

int kernelMajorVersion() {
  struct utsname names {};
  if (::uname(&names) != 0) return 0;
  return majorVersionOf(names.release);
}

}  // namespace platform
