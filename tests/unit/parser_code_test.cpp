// Parser: the code of representative statements, compared as listings.
#include "front_end_fixture.h"

namespace {

using frontend_test::FrontEnd;
using frontend_test::Lines;

class ParserCode : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    Variables({"a", "b"});  // slots 1 and 2
  }
  // The code of an expression statement ended by ";": the expression's
  // code, then the store into ans.
  std::string Expr(const std::string& text) {
    std::string code = Code(text + ";");
    const std::string tail = "STORE 0 0\nPOP 1\nEND\n";
    if (code.size() < tail.size() || code.compare(code.size() - tail.size(), tail.size(), tail) != 0) return code;
    return code.substr(0, code.size() - tail.size());
  }
};

TEST_F(ParserCode, Precedence) {
  struct Case {
    const char* text;
    std::string code;
  };
  const Case cases[] = {
      // Unary minus applies to the power: -2^2 is -(2^2).
      {"-2^2", Lines({"PUSHNUM 2", "PUSHNUM 2", "FN2TO1 MPOW", "UNOP UMNS"})},
      {"-a*b", Lines({"LOAD 1", "LOAD 2", "FN2TO1 MMUL", "UNOP UMNS"})},
      {"+a", Lines({"LOAD 1"})},
      // "~" binds looser than the comparison.
      {"~a == b", Lines({"LOAD 1", "LOAD 2", "BINOP EQU", "UNOP NEG"})},
      {"~~a", Lines({"LOAD 1", "UNOP NEG", "UNOP NEG"})},
      {"a & ~b | a", Lines({"LOAD 1", "LOAD 2", "UNOP NEG", "BINOP AND", "LOAD 1", "BINOP OR"})},
      // The first transpose applies to a, the second to the power.
      {"a'^2'", Lines({"LOAD 1", "FN1TO1 CNPO", "PUSHNUM 2", "FN2TO1 MPOW", "FN1TO1 CNPO"})},
      {"a.'.^b", Lines({"LOAD 1", "FN1TO1 TRPO", "LOAD 2", "FN2TO1 EPOW"})},
      {"1+2*3", Lines({"PUSHNUM 1", "PUSHNUM 2", "PUSHNUM 3", "FN2TO1 MMUL", "BINOP ADD"})},
      {"1-2-3", Lines({"PUSHNUM 1", "PUSHNUM 2", "BINOP SUB", "PUSHNUM 3", "BINOP SUB"})},
      {"a./b.*a/b", Lines({"LOAD 1", "LOAD 2", "BINOP ERDV", "LOAD 1", "BINOP EMUL", "LOAD 2", "FN2TO1 MRDV"})},
      // Ranges bind looser than addition and tighter than comparisons.
      {"1:a+1 <= b", Lines({"PUSHNUM 1", "LOAD 1", "PUSHNUM 1", "BINOP ADD", "FN2TO1 RAN2", "LOAD 2", "BINOP LEQ"})},
      {"a:-1:b", Lines({"LOAD 1", "PUSHNUM 1", "UNOP UMNS", "LOAD 2", "FN3TO1 RAN3"})},
      {"(1+2)*3", Lines({"PUSHNUM 1", "PUSHNUM 2", "BINOP ADD", "PUSHNUM 3", "FN2TO1 MMUL"})},
      {"{a, b}", Lines({"LOAD 1", "LOAD 2", "FN2TO1 COMM"})},
      {"a <> b", Lines({"LOAD 1", "LOAD 2", "BINOP NEQ"})},
  };
  for (const Case& c : cases) EXPECT_EQ(Expr(c.text), c.code) << c.text;
}

TEST_F(ParserCode, MatrixLiterals) {
  struct Case {
    const char* text;
    std::string code;
  };
  const std::string twoElements = Lines({"PUSHNUM 1", "PUSHNUM 2", "UNOP UMNS", "FN2TO1 COLC"});
  const Case cases[] = {
      {"[]", Lines({"PUSHEMPTY"})},
      {"[1 -2]", twoElements},
      {"[1 - 2]", twoElements},  // a blank before the operator separates
      {"[1,-2]", twoElements},
      {"[1-2]", Lines({"PUSHNUM 1", "PUSHNUM 2", "BINOP SUB"})},
      {"[1- 2]", Lines({"PUSHNUM 1", "PUSHNUM 2", "BINOP SUB"})},
      {"[a' b']", Lines({"LOAD 1", "FN1TO1 CNPO", "LOAD 2", "FN1TO1 CNPO", "FN2TO1 COLC"})},
      // Rows by ";", by a line end and by a comment.
      {"[1;2;3]", Lines({"PUSHNUM 1", "PUSHNUM 2", "FN2TO1 ROWC", "PUSHNUM 3", "FN2TO1 ROWC"})},
      {"[1 2\n3 4]", Lines({"PUSHNUM 1", "PUSHNUM 2", "FN2TO1 COLC", "PUSHNUM 3", "PUSHNUM 4", "FN2TO1 COLC",
                            "FN2TO1 ROWC"})},
      {"[1 2 % first row\n3 4]", Lines({"PUSHNUM 1", "PUSHNUM 2", "FN2TO1 COLC", "PUSHNUM 3", "PUSHNUM 4",
                                        "FN2TO1 COLC", "FN2TO1 ROWC"})},
      // Blanks and line ends next to the brackets separate nothing.
      {"[ 1 2 ]", Lines({"PUSHNUM 1", "PUSHNUM 2", "FN2TO1 COLC"})},
      {"[\n1\n2\n]", Lines({"PUSHNUM 1", "PUSHNUM 2", "FN2TO1 ROWC"})},
      {"[[1 2] a]", Lines({"PUSHNUM 1", "PUSHNUM 2", "FN2TO1 COLC", "LOAD 1", "FN2TO1 COLC"})},
      // Parentheses inside brackets: a blank there separates nothing.
      {"[(1 + 2) a(1, 2)]", Lines({"PUSHNUM 1", "PUSHNUM 2", "BINOP ADD", "PUSHNUM 1", "PUSHNUM 2", "LOADSUB 1",
                                   "FN2TO1 COLC"})},
  };
  for (const Case& c : cases) EXPECT_EQ(Expr(c.text), c.code) << c.text;
}

TEST_F(ParserCode, ReferencesSubscriptsAndCalls) {
  struct Case {
    const char* text;
    std::string code;
  };
  const Case cases[] = {
      {"a", Lines({"LOAD 1"})},
      {"a(:)", Lines({"LOADCOL 1"})},
      {"a(:,:)", Lines({"LOADALL 1"})},
      {"a(:,2)", Lines({"PUSHNUM 2", "LOADCOLS 1"})},
      {"a(1:2)", Lines({"PUSHNUM 1", "PUSHNUM 2", "FN2TO1 RAN2", "LOADLIN 1"})},
      {"a(2,:)", Lines({"PUSHNUM 2", "LOADROWS 1"})},
      {"a(1,b)", Lines({"PUSHNUM 1", "LOAD 2", "LOADSUB 1"})},
      {"pi", Lines({"FN0TO1 PI"})},
      {"inv(a)", Lines({"LOAD 1", "FN1TO1 INV"})},
      {"sin(a,)", Lines({"LOAD 1", "UNOP SIN"})},  // a comma before ")" is accepted
      {"rand(2, 3)", Lines({"PUSHNUM 2", "PUSHNUM 3", "FN2TO1 RAND"})},
      {"lu(a)", Lines({"LOAD 1", "FN1TO1 LU1"})},  // one output: the variant
      {"atan2(a, b)", Lines({"LOAD 1", "LOAD 2", "BINOP ATAN2"})},
      {"nargin + nargout", Lines({"PUSHNARGIN", "PUSHNARGOUT", "BINOP ADD"})},
      {"input('n? ')", Lines({"SETTEXT 'n? '", "INPUTNUM"})},
  };
  for (const Case& c : cases) EXPECT_EQ(Expr(c.text), c.code) << c.text;
}

// A Semicolon right after an assignment or expression suppresses the
// display; a comma, a line end or the next statement does not.
TEST_F(ParserCode, AssignmentsAndTheDisplayRule) {
  struct Case {
    const char* text;
    std::string code;
  };
  const Case cases[] = {
      {"x = 1", Lines({"PUSHNUM 1", "STORE 3 0", "SETTEXT 'x = '", "SHOWTEXT", "SHOWVAR 3", "POP 1", "END"})},
      {"x = 1;", Lines({"PUSHNUM 1", "STORE 3 0", "POP 1", "END"})},
      {"a", Lines({"LOAD 1", "STORE 0 0", "SETTEXT 'ans = '", "SHOWTEXT", "SHOWVAR 0", "POP 1", "END"})},
      {"a = 1, b", Lines({"PUSHNUM 1", "STORE 1 0", "SETTEXT 'a = '", "SHOWTEXT", "SHOWVAR 1", "POP 1", "LOAD 2",
                          "STORE 0 0", "SETTEXT 'ans = '", "SHOWTEXT", "SHOWVAR 0", "POP 1", "END"})},
      {"a(2,3) = 4;", Lines({"PUSHNUM 2", "PUSHNUM 3", "PUSHNUM 4", "STORESUB 1 0 2", "POP 3", "END"})},
      {"a(:) = b;", Lines({"LOAD 2", "STORECOL 1 0", "POP 1", "END"})},
      {"a(:,:) = b;", Lines({"LOAD 2", "STOREALL 1 0", "POP 1", "END"})},
      {"a(:,2) = b;", Lines({"PUSHNUM 2", "LOAD 2", "STORECOLS 1 0 1", "POP 2", "END"})},
      {"a(2) = b;", Lines({"PUSHNUM 2", "LOAD 2", "STORELIN 1 0 1", "POP 2", "END"})},
      {"a(2,:) = b;", Lines({"PUSHNUM 2", "LOAD 2", "STOREROWS 1 0 1", "POP 2", "END"})},
      // A built-in's name as a target is a new variable.
      {"pi = 3;", Lines({"PUSHNUM 3", "STORE 3 0", "POP 1", "END"})},
      {"disp('hi')", Lines({"SETTEXT 'hi'", "SHOWTEXT", "END"})},
      {"format long", Lines({"FN0TO1 LONG", "SETFORMAT", "END"})},
      {"pause", Lines({"FN0TO0 PAUSE", "END"})},
      {"\n\na;\n", Lines({"LOAD 1", "STORE 0 0", "POP 1", "END"})},
  };
  for (const Case& c : cases) {
    language::VarCount = 3;  // a and b only
    EXPECT_EQ(Code(c.text), c.code) << c.text;
  }
}

TEST_F(ParserCode, CodeSizes) {
  Parse("1;");
  EXPECT_EQ(control::EmitPos, 9 + 3 + 2 + 1);  // PUSHNUM, STORE, POP, END
  Parse("disp('" + std::string(79, 'x') + "')");
  EXPECT_EQ(control::EmitPos, 81 + 1 + 1);  // SETTEXT, SHOWTEXT, END
}

// Output i lies at depth n - i; the first subscript of target i lies below
// the subscripts of the targets after it and below all outputs.
TEST_F(ParserCode, MultipleAssignmentDepths) {
  Variables({"x"});  // slot 3
  EXPECT_EQ(Code("[a(1,2), b(3)] = size(x);"),
            Lines({"PUSHNUM 1", "PUSHNUM 2", "PUSHNUM 3", "LOAD 3", "FN1TO2 SIZ2", "STORESUB 1 1 4", "STORELIN 2 0 2",
                   "POP 5", "END"}));
  EXPECT_EQ(Code("[b(3) a(1,2)] = size(x);"),
            Lines({"PUSHNUM 3", "PUSHNUM 1", "PUSHNUM 2", "LOAD 3", "FN1TO2 SIZ2", "STORELIN 2 1 4", "STORESUB 1 0 3",
                   "POP 5", "END"}));
  // New targets are entered after the call, in order, and shown in order.
  EXPECT_EQ(Code("[U, S, V] = svd(x)"),
            Lines({"LOAD 3", "FN1TO3 SVD", "STORE 4 2", "STORE 5 1", "STORE 6 0", "SETTEXT 'U = '", "SHOWTEXT",
                   "SHOWVAR 4", "SETTEXT 'S = '", "SHOWTEXT", "SHOWVAR 5", "SETTEXT 'V = '", "SHOWTEXT", "SHOWVAR 6",
                   "POP 3", "END"}));
  // The same new name twice is one variable.
  language::VarCount = 4;
  EXPECT_EQ(Code("[m m] = size(x);"), Lines({"LOAD 3", "FN1TO2 SIZ2", "STORE 4 1", "STORE 4 0", "POP 2", "END"}));
  EXPECT_EQ(language::VarCount, 5);
}

TEST_F(ParserCode, IfElseifElsePatching) {
  EXPECT_EQ(Code("if a, a; elseif b, b; else 1; end", true),
            Lines({"0: JUMP 6", "3: JUMP 55", "6: LOAD 1", "8: TEST", "9: JUMP 22", "12: LOAD 1", "14: STORE 0 0",
                   "17: POP 1", "19: JUMP 3", "22: LOAD 2", "24: TEST", "25: JUMP 38", "28: LOAD 2", "30: STORE 0 0",
                   "33: POP 1", "35: JUMP 3", "38: PUSHNUM 1", "47: STORE 0 0", "50: POP 1", "52: JUMP 3",
                   "55: END"}));
  // Without ELSE the last failure jump goes to the end.
  EXPECT_EQ(Code("if a\n a;\nend", true),
            Lines({"0: JUMP 6", "3: JUMP 22", "6: LOAD 1", "8: TEST", "9: JUMP 22", "12: LOAD 1", "14: STORE 0 0",
                   "17: POP 1", "19: JUMP 3", "22: END"}));
  // One line, no separators before ELSE and END: one statement.
  Parse("IF a x=1, ELSE x=2, END");
  EXPECT_FALSE(control::ErrorFlag);
}

TEST_F(ParserCode, LoopsAndBreak) {
  // BREAK jumps to the loop's exit JUMP, which leaves through FOREXIT.
  EXPECT_EQ(Code("for i = 1:3, if i, break, end, end", true),
            Lines({"0: PUSHNUM 1", "9: PUSHNUM 3", "18: FN2TO1 RAN2", "20: FORINIT 3", "22: FORNEXT", "23: JUMP 47",
                   "26: JUMP 32", "29: JUMP 44", "32: LOAD 3", "34: TEST", "35: JUMP 44", "38: JUMP 23",
                   "41: JUMP 29", "44: JUMP 22", "47: FOREXIT", "48: END"}));
  EXPECT_EQ(Code("while a, break, end", true),
            Lines({"0: LOAD 1", "2: TEST", "3: JUMP 12", "6: JUMP 3", "9: JUMP 0", "12: END"}));
  // An inner loop's BREAK leaves the inner loop only.
  EXPECT_EQ(Code("while a\n while b\n break\n end\n break\nend", true),
            Lines({"0: LOAD 1", "2: TEST", "3: JUMP 24", "6: LOAD 2", "8: TEST", "9: JUMP 18", "12: JUMP 9",
                   "15: JUMP 6", "18: JUMP 3", "21: JUMP 0", "24: END"}));
}

}  // namespace
