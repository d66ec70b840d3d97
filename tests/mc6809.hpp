// The few 6809 instructions the tape's copy routine uses (and the measured
// one-file tape's, with A where it has B), interpreted as the CPU runs
// them, written from the 6809's instruction set and not from pokeloader's
// code: so that the routine is proven to put the machine code at 14252
// without a CoCo. An instruction it does not know stops the run and is
// named.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct mc6809 {
  std::array<std::uint8_t, 65536> memory{};
  std::uint16_t pc = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t u = 0;
  std::uint16_t s = 0x7F00;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  bool negative = false;
  bool zero = false;
  bool overflow = false;
  bool carry = false;
  std::string fault;  // why it stopped, when it did not return
  long steps = 0;     // instructions run

  // Calls the routine at address as EXEC does (JSR), and runs it until it
  // returns; false when it does not within most_steps, or meets an
  // instruction this interpretation does not know.
  bool call(std::uint16_t address, long most_steps);
};
