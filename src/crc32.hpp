// CRC-32 as zip and PNG compute it: what pokeloader's marks on the disk
// and the tape hold of the bytes they vouch for.
#pragma once

#include <cstdint>
#include <string_view>

std::uint32_t crc32_of(std::string_view bytes);
