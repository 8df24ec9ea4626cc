// LISTING: one line per instruction, driven by the opcode table.
#include "language/listing.h"

#include <charconv>

#include "control/globals.h"
#include "exec/builtin_table.h"
#include "language/codegen.h"

namespace language {

using control::CodeTable;
using control::CodeTableTop;

namespace {

// Positions outside the table read as 0, so an instruction cut off by the table's end can be
// decoded without reading beyond the array.
int Byte(int pos) { return pos >= 0 && pos <= CodeTableTop ? CodeTable[pos] : 0; }

// The name of the built-in table entry with these two bytes.
std::string BuiltinName(int kind, int code) {
  // The search starts at entry 1 and the first match wins; a pair found nowhere is shown by its
  // code number.
  for (int i = 1; i <= exec::BuiltinCount; ++i)
    if (exec::BuiltinTable[i].kind == kind && exec::BuiltinTable[i].code == code)
      return exec::BuiltinTable[i].name;
  return std::to_string(code);
}

}  // namespace

std::string ListInstruction(int pos, int& length) {
  int op = Byte(pos);
  if (op >= OpcodeCount) {
    length = 1;
    return "? " + std::to_string(op);
  }
  const OpcodeInfo& info = OpcodeTable[op];
  length = InstructionLength(pos);
  // An instruction running over the end is cut: with CodeTableTop at 9999, a PUSHNUM at 9995 gets
  // length 5 instead of 9.
  if (pos + length > CodeTableTop + 1) length = CodeTableTop + 1 - pos;
  std::string line = info.name;
  auto operand = [&line](const std::string& text) {
    line.push_back(' ');
    line.append(text);
  };
  switch (info.operands) {
    case Operands::None:
      break;
    case Operands::B:
      if (op <= OpCode(Opcode::FN3TO0))
        operand(BuiltinName(op, Byte(pos + 1)));
      else
        operand(std::to_string(Byte(pos + 1)));
      break;
    case Operands::BB:
      operand(std::to_string(Byte(pos + 1)));
      operand(std::to_string(Byte(pos + 2)));
      break;
    case Operands::BBB:
      operand(std::to_string(Byte(pos + 1)));
      operand(std::to_string(Byte(pos + 2)));
      operand(std::to_string(Byte(pos + 3)));
      break;
    case Operands::W:
      // The low byte comes first: bytes 44 and 1 give 44 + 256 = 300.
      operand(std::to_string(Byte(pos + 1) | (Byte(pos + 2) << 8)));
      break;
    case Operands::R: {
      double x = pos + 8 <= CodeTableTop ? control::GetReal(pos + 1) : 0.0;
      char buf[40];
      auto res = std::to_chars(buf, buf + sizeof buf, x);
      // to_chars writes no terminating zero, so the string is bounded by the end pointer it
      // returns.
      operand(std::string(buf, res.ptr));
      break;
    }
    case Operands::T: {
      line += " '";
      for (int i = 0; i < Byte(pos + 1) && pos + 2 + i <= CodeTableTop; ++i)
        line += static_cast<char>(Byte(pos + 2 + i));
      line += "'";
      break;
    }
  }
  return line;
}

std::string ListCode(int from, int to, bool positions) {
  std::string out;
  int pos = from;
  // Only the start of an instruction is compared with `to`, so one that begins before it is listed
  // whole.
  while (pos < to && pos <= CodeTableTop) {
    int length = 1;
    std::string line = ListInstruction(pos, length);
    // Offsets count from `from`, so they match JUMP targets only when `from` is the start of the
    // code unit.
    if (positions) out += std::to_string(pos - from) + ": ";
    out += line;
    out += "\n";
    pos += length;
  }
  return out;
}

}  // namespace language
