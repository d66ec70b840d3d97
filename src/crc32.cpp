/*
 * Computes the standard reflected CRC-32 of a byte string, one table lookup per byte, with the
 * register preset to all ones and inverted at the end.
 */
#include "crc32.hpp"

#include <array>

std::uint32_t crc32_of(std::string_view bytes) {
  // The polynomial of zip and PNG, its table made once.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> made{};
    for (std::uint32_t n = 0; n < made.size(); ++n) {
      std::uint32_t c = n;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  // Bytes go through unsigned char so that ones above 0x7F index the table instead of going
  // negative.
  for (char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}
