#include "mc6809.hpp"

#include <cstdio>

namespace {

// The return address EXEC's JSR leaves: nowhere the routine may go.
constexpr std::uint16_t RETURNED = 0xFFFE;

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%02X", value);
  return text;
}

struct cpu {
  mc6809& m;

  std::uint8_t fetch() { return m.memory[m.pc++]; }

  // A or B, as the opcode chooses: bit 6 for the pairs with an operand
  // (LDA $A6, LDB $E6), bit 4 for those without (COMA $43, COMB $53).
  std::uint8_t& accumulator(std::uint8_t opcode) {
    std::uint8_t b_bit = opcode < 0x80 ? 0x10 : 0x40;
    return (opcode & b_bit) ? m.b : m.a;
  }

  // The effective address of an indexed operand, by its postbyte: ,R+
  // (auto increment by one), B,R (accumulator B offset, signed) and n,PCR
  // (8-bit offset from the next instruction); false for any other mode.
  bool indexed(std::uint16_t& address) {
    std::uint8_t post = fetch();
    std::uint16_t* registers[] = {&m.x, &m.y, &m.u, &m.s};
    std::uint16_t& r = *registers[(post >> 5) & 3];
    switch (post & 0x9F) {
      case 0x80:
        address = r++;
        return true;
      case 0x85:
        address = static_cast<std::uint16_t>(r + static_cast<std::int8_t>(m.b));
        return true;
      case 0x8C: {
        auto offset = static_cast<std::int8_t>(fetch());
        address = static_cast<std::uint16_t>(m.pc + offset);
        return true;
      }
      default:
        m.fault = "indexed mode " + hex(post);
        return false;
    }
  }

  void set_nz(std::uint8_t value) {
    m.negative = value & 0x80;
    m.zero = value == 0;
  }

  void branch(bool taken) {
    auto offset = static_cast<std::int8_t>(fetch());
    if (taken) m.pc = static_cast<std::uint16_t>(m.pc + offset);
  }

  // One instruction; false when the run must stop.
  bool step() {
    std::uint8_t opcode = fetch();
    std::uint16_t address = 0;
    switch (opcode) {
      case 0x30:  // LEAX
      case 0x31:  // LEAY
        if (!indexed(address)) return false;
        (opcode == 0x30 ? m.x : m.y) = address;
        m.zero = address == 0;
        return true;
      case 0xCE:  // LDU #
        m.u = static_cast<std::uint16_t>(fetch() << 8);
        m.u = static_cast<std::uint16_t>(m.u | fetch());
        return true;
      case 0xA6:  // LDA indexed
      case 0xE6:  // LDB indexed
        if (!indexed(address)) return false;
        accumulator(opcode) = m.memory[address];
        set_nz(accumulator(opcode));
        m.overflow = false;
        return true;
      case 0xA7:  // STA indexed
      case 0xE7:  // STB indexed
        if (!indexed(address)) return false;
        m.memory[address] = accumulator(opcode);
        set_nz(accumulator(opcode));
        m.overflow = false;
        return true;
      case 0x81:    // CMPA #
      case 0xC1: {  // CMPB #
        std::uint8_t operand = fetch();
        std::uint8_t value = accumulator(opcode);
        auto difference = static_cast<std::uint8_t>(value - operand);
        set_nz(difference);
        m.carry = operand > value;
        m.overflow = ((value ^ operand) & (value ^ difference) & 0x80) != 0;
        return true;
      }
      case 0x43:  // COMA
      case 0x53:  // COMB
        accumulator(opcode) = static_cast<std::uint8_t>(~accumulator(opcode));
        set_nz(accumulator(opcode));
        m.overflow = false;
        m.carry = true;
        return true;
      case 0x20:  // BRA
        branch(true);
        return true;
      case 0x26:  // BNE
        branch(!m.zero);
        return true;
      case 0x27:  // BEQ
        branch(m.zero);
        return true;
      case 0x39:  // RTS
        m.pc = static_cast<std::uint16_t>(m.memory[m.s] << 8 | m.memory[static_cast<std::uint16_t>(m.s + 1)]);
        m.s = static_cast<std::uint16_t>(m.s + 2);
        return true;
      default:
        m.fault = "opcode " + hex(opcode) + " at " + std::to_string(m.pc - 1);
        return false;
    }
  }
};

}  // namespace

bool mc6809::call(std::uint16_t address, long most_steps) {
  s = static_cast<std::uint16_t>(s - 2);
  memory[s] = RETURNED >> 8;
  memory[static_cast<std::uint16_t>(s + 1)] = RETURNED & 0xFF;
  pc = address;
  cpu running{*this};
  for (steps = 0; pc != RETURNED; ++steps) {
    if (steps == most_steps) {
      fault = "still running after " + std::to_string(most_steps) + " instructions";
      return false;
    }
    if (!running.step()) return false;
  }
  return true;
}
