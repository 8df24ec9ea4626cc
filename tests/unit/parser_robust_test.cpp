// Parser: no statement text, however malformed, may do more than report
// one syntax error: the code stays below CodeLimit, the tables within their
// capacities, and the next statement compiles normally.
#include <random>

#include "front_end_fixture.h"

namespace {

using frontend_test::FrontEnd;
using frontend_test::LastWrittenError;

class Robust : public FrontEnd {
 protected:
  // Parses and checks the invariants; returns whether it compiled.
  bool Survives(const std::string& text) {
    int limit = control::CodeLimit;
    Parse(text);
    EXPECT_LE(control::EmitPos, control::CodeLimit);
    EXPECT_LE(control::CodeLimit, limit);
    // The function area is exactly the compiled functions' code.
    int lowest = control::CodeTableTop;
    for (int i = 0; i < language::FnCount; ++i)
      if (language::FunctionTable[i].codeStart < lowest) lowest = language::FunctionTable[i].codeStart;
    EXPECT_EQ(control::CodeLimit, lowest) << text;
    EXPECT_LE(language::VarCount, language::MaxVariables);
    EXPECT_LE(language::FnCount, language::MaxUserFunctions);
    bool ok = !control::ErrorFlag;
    if (ok) { EXPECT_EQ(control::CodeTable[control::EmitPos - 1], 46) << "code ends with END"; }
    language::VarCount = 1;
    control::ErrorFlag = false;
    return ok;
  }
};

TEST_F(Robust, EveryByteValue) {
  for (int c = 0; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    Survives(one);
    Survives("x = [1 " + one + " 2]");
    Survives("a(" + one + ")");
    Survives("disp('" + one + "')");
  }
}

TEST_F(Robust, RandomAndMutatedText) {
  std::mt19937 rng(20240611);
  const std::string alphabet = "abxAB12.e+-*/\\^'~=<>&|:;,()[]{}% \n\t\"!@#";
  const char* corpus[] = {
      "x = [1 2; 3 4]', y = x(2, :) * 2;",
      "for i = 1:3, if i == 2, break, elseif i > 2, x = -i^2; else disp('no'), end, end",
      "[m, n] = size(ones(2, 3)); while m > 0, m = m - 1; end",
      "z = {[1 2], [3 4]} + (~(1 < 2) | 0 & sin(pi/2))",
      "a = input('value? '); format long, a(:)",
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    if (round % 2 == 0) {
      int n = static_cast<int>(rng() % 120);
      for (int i = 0; i < n; ++i) text += static_cast<char>(rng() % 256);
    } else {
      text = corpus[rng() % 5];
      for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
        std::size_t at = rng() % (text.size() + 1);
        switch (rng() % 3) {
          case 0: if (at < text.size()) text.erase(at, 1); break;
          case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
          default: if (at < text.size()) text[at] = alphabet[rng() % alphabet.size()]; break;
        }
      }
    }
    Survives(text);
  }
  // The unchanged corpus compiles.
  for (const char* text : corpus) EXPECT_TRUE(Survives(text)) << text;
}

TEST_F(Robust, LongAndDeepText) {
  const int n = 59990;
  EXPECT_FALSE(Survives(std::string(n, '(')));
  EXPECT_FALSE(Survives(std::string(n, '[')));
  EXPECT_FALSE(Survives(std::string(n, '-') + "1"));
  EXPECT_FALSE(Survives(std::string(n, ')')));
  EXPECT_FALSE(Survives(std::string(n, '\'')));
  EXPECT_TRUE(Survives(std::string(100, '~') + "1;"));
  EXPECT_FALSE(Survives(std::string(n, '~') + "1;"));  // one NEG each: the table fills
  EXPECT_TRUE(Survives("x" + std::string(n, 'x') + " = 1;"));
  EXPECT_TRUE(Survives(std::string(n, '\n')));
  EXPECT_FALSE(Survives(std::string(n, ';')));  // no statement starts with ";"
  // Long code fills the table: "Codetable overflow", nothing written past
  // the limit.
  std::string sum = "1";
  while (sum.size() < static_cast<std::size_t>(n)) sum += "+1";
  EXPECT_FALSE(Survives(sum));
  EXPECT_EQ(LastWrittenError().message, "Codetable overflow");
  std::string row = "[";
  while (row.size() < static_cast<std::size_t>(n)) row += "1 ";
  EXPECT_FALSE(Survives(row + "]"));
  EXPECT_EQ(LastWrittenError().message, "Codetable overflow");
  std::string ifs;
  for (int i = 0; i < 3000; ++i) ifs += "if 1 ";
  EXPECT_FALSE(Survives(ifs));
  // After all this an ordinary statement compiles.
  EXPECT_TRUE(Survives("x = 1"));
}

// A function file is not checked for nesting before it is compiled: the
// parser bounds its own depth.
TEST_F(Robust, DeeplyNestedFunctionFile) {
  std::string text = "function y = f(x)\n";
  for (int i = 0; i < 10000; ++i) text += "if x\n";
  WriteFile("f.m", text);
  EXPECT_FALSE(Survives("f(1);"));
  EXPECT_EQ(LastWrittenError().code, 11);
  EXPECT_EQ(language::FnCount, 0);

  // Moderate nesting compiles.
  text = "function y = f(x)\ny = 0;\n";
  for (int i = 0; i < 20; ++i) text += "for i" + std::to_string(i) + " = 1:2, if x, while x\n";
  for (int i = 0; i < 20; ++i) text += "end, end, end\n";
  WriteFile("f.m", text);
  EXPECT_TRUE(Survives("f(1);"));
}

// Mutated function files, some calling each other: whatever fails, no
// function is left half entered and the tables stay within bounds.
TEST_F(Robust, MutatedFunctionFiles) {
  std::mt19937 rng(7);
  const char* corpus[] = {
      "function [s, p] = f(a, b)\ns = a + g(b);\nfor i = 1:3, p = i; if p > 2, break, end, end\n",
      "function y = f(y)\nwhile y > 0\n  y = y - 1;\nend\ny = [y 1; 2 g(3)];\n",
      "function f(x)\ndisp('x'), format short\nif nargin > 1, return, elseif x, x, else x = -x', end\n",
  };
  const std::string alphabet = "fgxy()[]=,;:'+-\n %1";
  WriteFile("g.m", "function z = g(w)\nz = f(w) + 1;\n");
  for (int round = 0; round < 1500; ++round) {
    std::string text = corpus[rng() % 3];
    for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
      std::size_t at = rng() % text.size();
      if (rng() % 2) text.erase(at, 1);
      else text.insert(at, 1, alphabet[rng() % alphabet.size()]);
    }
    WriteFile("f.m", text);
    language::ClearUserFunctions();
    Survives(round % 2 ? "x = f(1);" : "[p, q] = f(1, 2)");
    for (int i = 0; i < language::FnCount; ++i)
      EXPECT_LE(language::FunctionTable[i].nlocals, language::MaxVariables) << text;
  }
}

// A function that calls itself through its file before it is compiled.
TEST_F(Robust, SelfReferenceInTheHeader) {
  WriteFile("f.m", "function y f\n");
  Survives("f;");
  EXPECT_EQ(language::FnCount, 0);
  EXPECT_TRUE(Survives("x = 2;"));
}

}  // namespace
