// LISTING: a disassembler for the stack code, one line per instruction with
// its operands, used by the tests and for looking at compiled code.
//
// A line is the opcode's name and its operands separated by blanks: a
// call-kind instruction names the built-in or operator of its two bytes
// ("BINOP ADD", "FN2TO1 MPOW"), PUSHNUM shows its real in the shortest form
// that reads back exactly, SETTEXT its text between single quotes, JUMP its
// target offset; every other operand is a decimal byte.
#pragma once
#include <string>

namespace language {

// The instruction at code-table position `pos`; `length` receives its
// length in bytes (at least 1, never past the table's end). A byte that is
// no opcode lists as "?" and its value.
std::string ListInstruction(int pos, int& length);

// Instructions from `from` up to (not including) `to`, one per line, each
// line ended by "\n". With `positions`, each line starts with the offset
// from `from` and ": ", so jump targets can be read against it.
std::string ListCode(int from, int to, bool positions = false);

}  // namespace language
