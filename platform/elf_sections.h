// Sections of an ELF file (32 or 64 bit, either byte order), found by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/binary_file.h"

namespace platform {

bool looksLikeElfFile(BinaryFile& file);

// The content of the first section named `name`, or nullopt when there is none or the
// headers do not hold up.
std::optional<std::vector<std::uint8_t>> readElfSection(BinaryFile& file, std::string_view name);

}  // namespace platform
