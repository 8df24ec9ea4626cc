// The scanner's lookahead services: the completeness test of a statement,
// the assignment test, and that neither disturbs the token stream.
#include <string>

#include "scanner_fixture.h"

namespace {

using namespace language;

class PreScanTest : public qvtest::FrontEnd {};

TEST_F(PreScanTest, CompleteOrWhatIsMissing) {
  struct Case {
    const char* text;
    bool complete;
    TokenKind missing;
  };
  const Case cases[] = {
      {"x = 1\n", true, EndOfText},
      {"", true, EndOfText},
      {"for i=1:3\n", false, KwEnd},
      {"for i=1:3\nx = i\n", false, KwEnd},
      {"for i=1:3\nx = i\nend\n", true, EndOfText},
      {"while a, if b, c\nend\n", false, KwEnd},
      {"x = [1 2\n", false, RBracket},
      {"x = [1 2\n3 4\n", false, RBracket},
      {"f(1,\n", false, RParen},
      {"y = {a,\n", false, RBrace},
      {"if a, b = [1\n", false, RBracket},   // the innermost closer
      {"x = 1 + ..\n", false, EndOfLine},    // a continuation at the end
      {"x = 1 +\n", false, EndOfLine},       // a binary operator at the end
      {"x = [1 2 ..\n", false, EndOfLine},
      {"x = 1 ..\n+ y\n", true, EndOfText},  // a continuation inside is done with
      {"x = (1]\n", true, EndOfText},        // a wrong closer: the parser reports it
      {"end\n", true, EndOfText},
      {")", true, EndOfText},
      {"function y = f(x)\ny = x\n", true, EndOfText},  // a function body has no END
      {"if a\nelseif b\nelse\nend\n", true, EndOfText},
      {"disp('for while')\n", true, EndOfText},  // keywords inside a string do not count
      {"x = 1 % for\n", true, EndOfText},        // nor inside a comment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    control::ErrorFlag = false;
    qvtest::Text t(c.text);
    TokenKind missing = Number;
    EXPECT_EQ(PreScan(t.range, missing), c.complete);
    if (!c.complete) {
      EXPECT_EQ(missing, c.missing);
    }
    EXPECT_FALSE(control::ErrorFlag);
  }
}

TEST_F(PreScanTest, ErrorsAnswerComplete) {
  struct Case {
    std::string text;
  };
  std::string deep;
  for (int i = 0; i < 11; ++i) deep += "if a\n";
  const Case cases[] = {{"x = [2x\n"}, {"for i = 1:3 \\\n"}, {deep}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    control::ErrorFlag = false;
    qvtest::Text t(c.text);
    TokenKind missing = Number;
    EXPECT_TRUE(PreScan(t.range, missing));
    EXPECT_TRUE(control::ErrorFlag);
  }
  // Ten open blocks are still fine.
  control::ErrorFlag = false;
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "if a\n";
  qvtest::Text t(ten);
  TokenKind missing = Number;
  EXPECT_FALSE(PreScan(t.range, missing));
  EXPECT_FALSE(control::ErrorFlag);
}

TEST_F(PreScanTest, IsAssignment) {
  struct Case {
    const char* text;
    bool assignment;
  };
  const Case cases[] = {
      {"x = 1", true},           {"x == 1", false},        {"x", false},
      {"[a, b] = size(x)", true}, {"[a b] = eig(x)", true}, {"x(1, 2) = 3", true},
      {"x(1; 2) = 3", false},    // ";" inside ( ) is an error token
      {"x, y = 2", false},       {"x; y = 2", false},      {"x\n= 1", false},
      {"x(a == b) = 1", true},   {"x <= 1", false},        {"x ~= 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    control::ErrorFlag = false;
    qvtest::Text t(c.text);
    StartScan(t.range);
    EXPECT_EQ(IsAssignment(), c.assignment);
  }
}

TEST_F(PreScanTest, LookaheadLeavesTheStreamAlone) {
  qvtest::Text t("[a, b] = f(x)");
  StartScan(t.range);
  ASSERT_EQ(CurrentToken(), LBracket);
  ASSERT_TRUE(IsAssignment());
  qvtest::Text other("for i = 1:3\n");
  TokenKind missing;
  ASSERT_FALSE(PreScan(other.range, missing));
  // Still at "[" in BracketMode: "a" then an ElemSep.
  EXPECT_EQ(CurrentToken(), LBracket);
  Advance();
  EXPECT_EQ(CurrentToken(), Unknown);
  Advance();
  EXPECT_EQ(CurrentToken(), ElemSep);
  Advance();
  Advance();
  EXPECT_EQ(CurrentToken(), RBracket);
}

}  // namespace
