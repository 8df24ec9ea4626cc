// Parser: user functions compiled from .m files on first use, their
// headers and local slots, names that clash, and the recompilation that
// finds the source place of an execution error.
#include "front_end_fixture.h"

namespace {

using frontend_test::FrontEnd;
using frontend_test::LastWrittenError;
using frontend_test::Lines;
using language::FnCount;
using language::FunctionTable;

class MFiles : public FrontEnd {};

TEST_F(MFiles, CompiledOnFirstUseAndKeptAtTheTop) {
  WriteFile("f.m", "function y = f(x)\ny = x + 1;\n");
  EXPECT_EQ(Code("z = 1 + f(2);"),
            Lines({"PUSHNUM 1", "PUSHNUM 2", "CALL 0 1 1", "BINOP ADD", "STORE 1 0", "POP 1", "END"}));
  ASSERT_EQ(FnCount, 1);
  EXPECT_STREQ(FunctionTable[0].name, "F");
  EXPECT_EQ(FunctionTable[0].nin, 1);
  EXPECT_EQ(FunctionTable[0].nout, 1);
  EXPECT_EQ(FunctionTable[0].nlocals, 3);  // loc_ans, y, x
  EXPECT_EQ(FunctionCode(0),
            Lines({"LOAD 2", "PUSHNUM 1", "BINOP ADD", "STORE 1 0", "POP 1", "RETURN", "END"}));
  EXPECT_EQ(FunctionTable[0].codeStart, control::CodeTableTop - 20);
  EXPECT_EQ(control::CodeLimit, FunctionTable[0].codeStart);
  EXPECT_EQ(language::VarCount, 2) << "the locals leave the table";

  // Later uses call the compiled code.
  EXPECT_EQ(Code("f(3)"), Lines({"PUSHNUM 3", "CALL 0 1 1", "STORE 0 0", "SETTEXT 'ans = '", "SHOWTEXT",
                                 "SHOWVAR 0", "POP 1", "END"}));
  EXPECT_EQ(FnCount, 1);
  EXPECT_EQ(control::CodeLimit, control::CodeTableTop - 20);
}

TEST_F(MFiles, ResultsInAFunctionAreLabelledWithItsName) {
  WriteFile("g.m", "function y = g(x)\nx\ny = 1\n");
  Parse("g(1);");
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(FunctionCode(0), Lines({"LOAD 2", "STORE 0 0", "SETTEXT 'G:ans = '", "SHOWTEXT", "SHOWVAR 0", "POP 1",
                                    "PUSHNUM 1", "STORE 1 0", "SETTEXT 'G:y = '", "SHOWTEXT", "SHOWVAR 1", "POP 1",
                                    "RETURN", "END"}));
}

TEST_F(MFiles, LocalSlotsAndAnInputThatIsAlsoAnOutput) {
  // Slots: loc_ans 0, outputs 1.., inputs after them, other locals last.
  WriteFile("sp.m", "function [s, p] = sp(a, b)\ns = a + b;\nt = a;\np = t .* b;\n");
  EXPECT_EQ(Code("[u, v] = sp(1, 2);"),
            Lines({"PUSHNUM 1", "PUSHNUM 2", "CALL 0 2 2", "STORE 1 1", "STORE 2 0", "POP 2", "END"}));
  EXPECT_EQ(FunctionCode(0), Lines({"LOAD 3", "LOAD 4", "BINOP ADD", "STORE 1 0", "POP 1", "LOAD 3", "STORE 5 0",
                                    "POP 1", "LOAD 5", "LOAD 4", "BINOP EMUL", "STORE 2 0", "POP 1", "RETURN",
                                    "END"}));
  EXPECT_EQ(FunctionTable[0].nlocals, 6);

  // FUNCTION y = h(y): the output starts with the input's value, and y in
  // the body is the output.
  WriteFile("h.m", "function y = h(y)\ny = y * 2;\n");
  Parse("h(1);");
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(FunctionCode(1), Lines({"MOVE 2 1", "LOAD 1", "PUSHNUM 2", "FN2TO1 MMUL", "STORE 1 0", "POP 1",
                                    "RETURN", "END"}));
}

TEST_F(MFiles, CallsCheckedAgainstTheHeader) {
  WriteFile("sp.m", "function [s, p] = sp(a, b)\ns = a; p = b;\n");
  WriteFile("show.m", "function show(x)\ndisp('x')\n");
  struct Case {
    const char* text;
    int code;  // 0: compiles
  };
  const Case cases[] = {
      {"sp(1, 2);", 0},
      {"[u, v] = sp(1);", 0},
      {"sp(1, 2, 3);", 61},
      {"[u, v] = sp(1, 2, 3);", 71},
      {"[u, v, w] = sp(1, 2);", 72},
      {"show(1)", 0},
      {"show", 0},
      {"show(1, 2)", 69},
      {"z = show(1)", 64},  // no value
      {"[u, v] = show(1)", 75},
  };
  for (const Case& c : cases) {
    Parse(c.text);
    if (c.code == 0) {
      EXPECT_FALSE(control::ErrorFlag) << c.text;
    } else {
      EXPECT_TRUE(control::ErrorFlag) << c.text;
      EXPECT_EQ(LastWrittenError().code, c.code) << c.text;
    }
  }
  EXPECT_EQ(Code("show(1)"), Lines({"PUSHNUM 1", "CALL 1 0 1", "END"}));
  // Targets: a user function is no variable.
  Parse("sp = 1");
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_STREQ(control::ErrorPlace.text, "sp");
}

TEST_F(MFiles, FunctionsCompiledInsideAFunction) {
  WriteFile("f.m", "function y = f(x)\ny = g(x) + 1;\n");
  WriteFile("g.m", "function y = g(x)\ny = 2 * x;\n");
  EXPECT_EQ(Code("z = f(1);"), Lines({"PUSHNUM 1", "CALL 0 1 1", "STORE 1 0", "POP 1", "END"}));
  ASSERT_EQ(FnCount, 2);
  EXPECT_STREQ(FunctionTable[1].name, "G");
  EXPECT_GT(FunctionTable[1].codeStart, FunctionTable[0].codeStart) << "g reached the top first";
  EXPECT_EQ(FunctionCode(0), Lines({"LOAD 2", "CALL 1 1 1", "PUSHNUM 1", "BINOP ADD", "STORE 1 0", "POP 1",
                                    "RETURN", "END"}));
  EXPECT_EQ(FunctionCode(1), Lines({"PUSHNUM 2", "LOAD 2", "FN2TO1 MMUL", "STORE 1 0", "POP 1", "RETURN", "END"}));
}

// The function is entered before its body, so the body can call it.
TEST_F(MFiles, Recursion) {
  WriteFile("fact.m", "function y = fact(n)\nif n > 1, y = n * fact(n - 1); else y = 1; end\n");
  Parse("fact(3);");
  ASSERT_FALSE(control::ErrorFlag);
  ASSERT_EQ(FnCount, 1);
  EXPECT_NE(FunctionCode(0).find("LOAD 2\nPUSHNUM 1\nBINOP SUB\nCALL 0 1 1\nFN2TO1 MMUL\nSTORE 1 0\n"),
            std::string::npos)
      << FunctionCode(0);
}

// A function that fails after a function it calls was compiled takes that
// one with it, code room included: failing statements must not eat up the
// code table.
TEST_F(MFiles, AFailedFunctionTakesItsCalleesWithIt) {
  WriteFile("f.m", "function y = f(x)\ny = g(x) + nosuch;\n");
  WriteFile("g.m", "function y = g(x)\ny = x;\n");
  for (int i = 0; i < 3; ++i) {
    Parse("f(1);");
    EXPECT_TRUE(control::ErrorFlag);
    EXPECT_EQ(FnCount, 0);
    EXPECT_EQ(control::CodeLimit, control::CodeTableTop);
  }
  // A function compiled earlier in the statement stays.
  Parse("g(1) + f(1);");
  EXPECT_TRUE(control::ErrorFlag);
  ASSERT_EQ(FnCount, 1);
  EXPECT_STREQ(FunctionTable[0].name, "G");
  EXPECT_EQ(control::CodeLimit, FunctionTable[0].codeStart);
}

TEST_F(MFiles, NamesThatClash) {
  // A file whose function has another name: entered under the file's name,
  // with a warning that is no error.
  WriteFile("g.m", "function y = other(x)\ny = x;\n");
  Parse("g(1);");
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(LastWrittenError().code, 16);
  ASSERT_EQ(FnCount, 1);
  EXPECT_STREQ(FunctionTable[0].name, "G");

  // A file that redefines a built-in: the statement fails, the function
  // stays compiled and is called from then on.
  WriteFile("sin.m", "function y = mysin(x)\ny = -x;\n");
  Parse("sin(1);");
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(LastWrittenError().code, 17);
  ASSERT_EQ(FnCount, 2);
  EXPECT_STREQ(FunctionTable[1].name, "SIN");
  EXPECT_EQ(Code("sin(1);"), Lines({"PUSHNUM 1", "CALL 1 1 1", "STORE 0 0", "POP 1", "END"}));

  // A variable hides a file of its name (in its letter case only).
  WriteFile("f.m", "function y = f(x)\ny = x;\n");
  Variables({"f"});
  EXPECT_EQ(Code("f;"), Lines({"LOAD 1", "STORE 0 0", "POP 1", "END"}));
  EXPECT_EQ(FnCount, 2);
  EXPECT_EQ(Code("F(1);"), Lines({"PUSHNUM 1", "CALL 2 1 1", "STORE 0 0", "POP 1", "END"}));

  // A script is no function: its first token is not FUNCTION.
  WriteFile("s.m", "x = 1;\n");
  Parse("y = s;");
  EXPECT_EQ(LastWrittenError().code, 141);
  EXPECT_STREQ(control::ErrorPlace.text, "x");
  EXPECT_FALSE(control::ErrorPlace.fromConsole);
}

// Errors in a function file are placed in the file, and leave no function
// and no local variable behind.
TEST_F(MFiles, ErrorsInTheFile) {
  std::string many = "a1";
  for (int i = 2; i <= 17; ++i) many += ", a" + std::to_string(i);
  struct Case {
    std::string text;
    int code;
    const char* token;  // nullptr: not checked
  };
  const Case cases[] = {
      {"x = 1\n", 141, "x"},
      {"\n\nfunction [a, a] = f(x)\n", 86, "a"},
      {"function [" + many + "] = f(x)\n", 85, "a17"},
      {"function [a; b] = f(x)\n", 131, ";"},
      {"function [a b = f(x)\n", 132, "="},
      {"function [a] f(x)\n", 133, "f"},
      {"function 3 = f(x)\n", 134, "3"},
      {"function y f(x) = 1\n", 135, "f"},
      {"function y = 3(x)\n", 136, "3"},
      {"function f = f(x)\n", 89, "f"},
      {"function y = sin(x)\n", 93, "sin"},
      {"function y = f(" + many + ")\n", 90, "a17"},
      {"function y = f(x, f)\n", 91, "f"},
      {"function y = f(x, x)\n", 92, "x"},
      {"function y = f(x y)\n", 137, "y"},
      {"function y = f(x, 3)\n", 138, "3"},
      {"function y = f(x)\ny = x;\nend\n", 142, "end"},
      {"function y = f(x)\nfor i = 1:2\ny = i;\n", 77, nullptr},
      {"function y = f(x)\nwhile x\n", 78, nullptr},
      {"function y = f(x)\nif x\ny = 1;\n", 80, nullptr},
      {"function y = f(x)\ny = nosuch;\n", 62, "nosuch"},
      {"function y = f(x)\nbreak\n", 82, "break"},
  };
  for (const Case& c : cases) {
    WriteFile("f.m", c.text);
    Parse("f(1);");
    ASSERT_TRUE(control::ErrorFlag) << c.text;
    EXPECT_EQ(LastWrittenError().code, c.code) << c.text;
    if (c.token != nullptr) { EXPECT_STREQ(control::ErrorPlace.text, c.token) << c.text; }
    EXPECT_FALSE(control::ErrorPlace.fromConsole) << c.text;
    EXPECT_EQ(FnCount, 0) << c.text;
    EXPECT_EQ(language::VarCount, 1) << c.text;
    EXPECT_EQ(control::CodeLimit, control::CodeTableTop) << c.text;
  }
}

TEST_F(MFiles, HeaderForms) {
  struct Case {
    const char* text;
    int nin, nout;
  };
  const Case cases[] = {
      {"function f\n", 0, 0},
      {"function f()\n", 0, 0},
      {"function y = f\ny = 1;\n", 0, 1},
      {"function [] = f(a, b)\n", 2, 0},
      {"function [p q] = f(a,b,c);\np = 1; q = 2;\n", 3, 2},
      {"function y = f(x)\nif nargin < 1, y = 0; return, end\ny = nargout;\n", 1, 1},
      // The name of a built-in may name a parameter.
      {"function max = f(sin)\nmax = sin;\n", 1, 1},
  };
  for (const Case& c : cases) {
    language::ClearUserFunctions();
    WriteFile("f.m", c.text);
    Parse("f;");
    ASSERT_FALSE(control::ErrorFlag) << c.text;
    ASSERT_EQ(FnCount, 1) << c.text;
    EXPECT_EQ(FunctionTable[0].nin, c.nin) << c.text;
    EXPECT_EQ(FunctionTable[0].nout, c.nout) << c.text;
  }
}

// The error search: recompiling with the code limit at the failing
// offset places a "Codetable overflow" on the token whose code reaches it.
TEST_F(MFiles, LocateError) {
  // Code: LOAD 2 (0), PUSHNUM 0 (2), FN2TO1 MRDV (11), STORE 1 0 (13), ...
  WriteFile("f.m", "function y = f(x)\ny = x / 0;\n");
  Parse("z = f(1);");
  ASSERT_FALSE(control::ErrorFlag);
  language::ClearUserFunctions();

  struct Case {
    int offset;
    bool found;
    const char* token;
  };
  const Case cases[] = {
      {13, true, "0"},   // the division ends at 13
      {2, true, "x"},    // the load of x
      {18, true, "0"},   // the pop after the store: ";" is not consumed yet
      {100, false, nullptr},
      {60000, false, nullptr},  // the limit stays inside the table
  };
  for (const Case& c : cases) {
    int file = -1;
    ASSERT_TRUE(language::FindMFile("F", file));
    language::LocateError(c.offset, file);
    EXPECT_EQ(control::ErrorFlag, c.found) << c.offset;
    if (c.found) {
      EXPECT_STREQ(control::ErrorPlace.text, c.token) << c.offset;
      EXPECT_FALSE(control::ErrorPlace.fromConsole);
      EXPECT_EQ(control::ErrorPlace.fileIndex, file);
    }
    EXPECT_EQ(FnCount, 0);
    EXPECT_EQ(control::CodeLimit, control::CodeTableTop);
    EXPECT_TRUE(language::ReportSynErrors);
    control::ErrorFlag = false;
  }
}

// Full tables stop the statement with a table error; nothing is half
// entered.
TEST_F(MFiles, FullTables) {
  for (int i = 1; i < language::MaxVariables; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%d", i);
    Variables({name});
  }
  ASSERT_EQ(language::VarCount, language::MaxVariables);
  Parse("v1 = 2;");
  EXPECT_FALSE(control::ErrorFlag) << "existing variables still work";
  Parse("w = 1;");
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(language::VarCount, language::MaxVariables);

  // The locals of a function need room above the globals.
  language::VarCount = language::MaxVariables - 2;
  WriteFile("f.m", "function y = f(x)\ny = x;\n");
  Parse("v1 = f(1);");
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(FnCount, 0);
  EXPECT_EQ(language::VarCount, language::MaxVariables - 2);
  EXPECT_EQ(control::CodeLimit, control::CodeTableTop);

  language::VarCount = 1;
  control::ErrorFlag = false;
  for (int i = 0; i < language::MaxUserFunctions; ++i) language::EnterUserFunction((std::string("g") + std::to_string(i)).c_str());
  Parse("z = f(1);");
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(FnCount, language::MaxUserFunctions);
  EXPECT_EQ(language::VarCount, 1);
}

// The searched function calls another one before the failing instruction:
// that one is compiled again for the search, and the place found is still
// in the searched function's own file.
TEST_F(MFiles, LocateErrorPastACallOfAnotherFunction) {
  WriteFile("f.m", "function y = f(x)\ny = g(x);\ny = y / 0;\n");
  WriteFile("g.m", "function y = g(x)\ny = x; y = y + y; y = y * y;\n");
  Parse("z = f(1);");
  ASSERT_FALSE(control::ErrorFlag);
  std::string code = FunctionCode(0, true);
  std::size_t at = code.find(": FN2TO1 MRDV");
  ASSERT_NE(at, std::string::npos) << code;
  int divide = std::stoi(code.substr(code.rfind('\n', at) + 1));
  language::ClearUserFunctions();

  int file = -1;
  ASSERT_TRUE(language::FindMFile("F", file));
  language::LocateError(divide + 2, file);  // the offset just past the division
  ASSERT_TRUE(control::ErrorFlag);
  EXPECT_EQ(control::ErrorPlace.fileIndex, file);
  EXPECT_STREQ(control::ErrorPlace.text, "0");
  EXPECT_EQ(FnCount, 0);
  EXPECT_EQ(control::CodeLimit, control::CodeTableTop);
}

}  // namespace
