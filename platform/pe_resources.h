// The version resource of a Windows executable (PE/COFF, 32 or 64 bit).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/binary_file.h"

namespace platform {

// True when the file starts like a Windows executable ("MZ" with a "PE" header behind it).
bool looksLikePeFile(BinaryFile& file);

// The bytes of the first version resource (type RT_VERSION, any name, any language): a
// VS_VERSIONINFO structure. Nullopt when the file has none or its headers do not hold up.
std::optional<std::vector<std::uint8_t>> readPeVersionResource(BinaryFile& file);

}  // namespace platform
