// INTERPRE: the interpreter of the stack code.
//
// Runs the code that the code generator placed at position 0 of the code
// table for one statement, with the code of the user functions it calls,
// until END or an error. It owns the value stack (10 matrices), the record
// of the running frame with its FOR loops, the saved frames of up to 9
// nested user-function calls, and the text buffer of DISP and INPUT. It
// reads and writes the variable slots of the variable table by number
// (globals from slot 0, the locals of each active call above them), calls
// the operations of MATOPS by call kind, shows values through MATRIXIO,
// and polls for a user break after every instruction (a few groups of
// instructions that run as one, listed in the source, poll once).
//
// Ownership: every matrix is held by exactly one of a stack entry, a
// variable slot, a FOR record or the result being built. Values move between
// them by copying the record; LOAD and STORE make the copies of element
// storage that the language needs. When a statement stops with an error,
// every value on the stack, every partly built result, the values of the
// FOR loops of every frame and the local slots of every user-function frame
// are released, so nothing is lost and nothing is freed twice; the globals
// keep what was written to them before the error.
//
// On an error the call trace (control::CallTrace) receives the number of
// active user-function frames (0 for a user break), each one's name and
// code offset, innermost at the deepest level, and the offset in the
// statement's own code. An offset is the position just after the
// instruction that failed, relative to its unit's start, which is where the
// recompilation of the error search finds the failing instruction. A call
// refused because its locals would pass slot 99 is placed at the start of
// the called function.
//
// Internal failures: RETURN at top level (Bomb 4), FORNEXT or FOREXIT
// without an active loop (Bomb 5, 6) and an opcode of 47 or more (Bomb 7,
// with the line "s.pc: <pc> opcode: <op>") stop the statement, releasing
// everything as after an error; the Bomb itself leaves ErrorFlag clear.
//
// The FOR loop variable holds 0 + 0i from FORINIT until the first FORNEXT
// copies an element into it; a loop over an empty value leaves it so.
#pragma once

namespace exec {

constexpr int StackSize = 10;          // values an expression may hold at once
constexpr int MaxCalls = 9;            // nested user-function calls
constexpr int MaxForLoops = 10;        // active FOR loops per call level
constexpr int LastSlot = 99;           // a frame's locals must end at slot 99
constexpr int TopLevelFunction = 50;   // function number of the top-level frame
constexpr int TextBufferSize = 81;     // characters of SETTEXT's text

// Runs the statement's code from code-table position 0 until END or an
// error. On entry: empty stack, top-level frame {fn 50, nargin 0, nargout 0,
// no loops, top = VarCount, base 0, pc 0}.
void Interpret();

}  // namespace exec
