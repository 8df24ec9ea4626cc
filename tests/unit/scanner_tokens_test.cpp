// Tokens of the scanner: operators with their codes, keywords, names and
// their classification, numbers, quoted strings and the separators that
// depend on the mode.
#include <cmath>

#include "scanner_fixture.h"

namespace {

using namespace language;
using qvtest::Kinds;
using qvtest::Tokens;

class ScannerTokens : public qvtest::FrontEnd {};

TEST_F(ScannerTokens, OperatorsCarryTheirCodes) {
  struct Case {
    const char* op;
    TokenKind kind;
    int code;
  };
  const Case cases[] = {
      {"'", PostfixOp, op::CNPO}, {".'", PostfixOp, op::TRPO}, {"^", PowerOp, op::MPOW},
      {".^", PowerOp, op::EPOW},  {"*", MulOp, op::MMUL},      {"/", MulOp, op::MRDV},
      {".*", MulOp, op::EMUL},    {"./", MulOp, op::ERDV},     {"+", AddOp, op::ADD},
      {"-", AddOp, op::SUB},      {":", Colon, op::None},      {"==", RelOp, op::EQU},
      {">", RelOp, op::GTR},      {">=", RelOp, op::GEQ},      {"<=", RelOp, op::LEQ},
      {"<", RelOp, op::LES},      {"~=", RelOp, op::NEQ},      {"<>", RelOp, op::NEQ},
      {"~", NotOp, op::NEG},      {"&", LogicOp, op::AND},     {"|", LogicOp, op::OR},
      {"=", Assign, op::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    auto t = Tokens(std::string("a") + c.op + "b");
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[1].kind, c.kind);
    EXPECT_EQ(t[1].op, c.code);
    EXPECT_EQ(t[1].text, c.op);
    EXPECT_EQ(t[2].kind, Unknown);
  }
}

TEST_F(ScannerTokens, LastTokenKeepsTheOperatorCode) {
  qvtest::Text t("a .* b");
  StartScan(t.range);
  Advance();
  EXPECT_TRUE(Accept(MulOp));
  EXPECT_EQ(LastToken.kind, MulOp);
  EXPECT_EQ(LastToken.value, op::EMUL);
  EXPECT_STREQ(LastToken.text, ".*");
}

TEST_F(ScannerTokens, KeywordsIgnoreCaseAndAreSignificantToEightCharacters) {
  struct Case {
    const char* word;
    TokenKind kind;
  };
  const Case cases[] = {
      {"if", KwIf},         {"For", KwFor},       {"FORMAT", KwFormat},   {"while", KwWhile},
      {"else", KwElse},     {"elseif", KwElseif}, {"END", KwEnd},         {"function", KwFunction},
      {"break", KwBreak},   {"return", KwReturn}, {"nargin", KwNargin},   {"NarGout", KwNargout},
      {"functions", KwFunction},  // only the first 8 characters count
      {"endx", Unknown},    {"iff", Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Tokens(c.word)[0].kind, c.kind);
  }
}

TEST_F(ScannerTokens, NamesAreClassifiedWhenLookedAt) {
  EnterVariable("pi");
  EnterVariable("abcdefgh");
  EnterUserFunction("noout");
  EnterUserFunction("twice");
  FunctionTable[1].nout = 1;
  struct Case {
    const char* name;
    TokenKind kind;
  };
  const Case cases[] = {
      {"pi", Variable},          // the variable, in its letter case
      {"PI", BuiltinFn},         // the built-in, case ignored
      {"Pi", BuiltinFn},
      {"abcdefghX", Variable},   // names are significant to 8 characters
      {"abcdefghY", Variable},
      {"ABCDEFGH", Unknown},    // variables keep their letter case
      {"pause", BuiltinProc},    // a built-in without a value
      {"NoOut", UserProc},       // a user function without outputs
      {"TWICE", UserFn},
      {"x", Unknown},
      {"ans", Variable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tokens(c.name)[0].kind, c.kind);
  }
  // The value of a classified name is its table index.
  qvtest::Text t("abcdefghZ sin");
  StartScan(t.range);
  Advance();
  EXPECT_EQ(LastToken.kind, Variable);
  EXPECT_EQ(LastToken.value, 2);
  EXPECT_STREQ(LastToken.text, "abcdefgh");
  Advance();
  EXPECT_EQ(LastToken.kind, BuiltinFn);
  EXPECT_STREQ(exec::BuiltinTable[LastToken.value].name, "SIN");
}

TEST_F(ScannerTokens, NumbersAndTheirValues) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"3", 3.0},   {"42", 42.0},     {"3.5", 3.5},  {".5", 0.5},   {"1e3", 1000.0},
      {"1E+3", 1000.0}, {"25e-1", 2.5}, {"1.5e2", 150.0}, {"7.", 7.0}, {"0", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    qvtest::Text t(c.text);
    StartScan(t.range);
    ASSERT_EQ(CurrentToken(), Number);
    Advance();
    ASSERT_FALSE(control::ErrorFlag);
    EXPECT_NEAR(LastToken.number, c.value, 1e-12 * (1 + std::fabs(c.value)));
    EXPECT_EQ(CurrentToken(), EndOfText);
  }
}

TEST_F(ScannerTokens, APointBeforeAnOperatorBelongsToTheOperator) {
  auto t = Tokens("1./x");
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0].kind, Number);
  EXPECT_EQ(t[0].text, "1");
  EXPECT_EQ(t[1].op, op::ERDV);
  EXPECT_EQ(Tokens("2.^x")[1].op, op::EPOW);
  EXPECT_EQ(Tokens("2.*x")[1].op, op::EMUL);
  EXPECT_EQ(Tokens("2.'")[1].op, op::TRPO);
}

TEST_F(ScannerTokens, SeparatorsDependOnTheMode) {
  EXPECT_EQ(Kinds("a,b;c\n"),
            (std::vector<TokenKind>{Unknown, Comma, Unknown, Semicolon, Unknown, EndOfLine, EndOfText}));
  EXPECT_EQ(Kinds("f(a,b)"),
            (std::vector<TokenKind>{Unknown, LParen, Unknown, ArgSep, Unknown, RParen, EndOfText}));
  EXPECT_EQ(Kinds("{a,b}"),
            (std::vector<TokenKind>{LBrace, Unknown, ArgSep, Unknown, RBrace, EndOfText}));
  EXPECT_EQ(Kinds("[a,b;c]"), (std::vector<TokenKind>{LBracket, Unknown, ElemSep, Unknown, RowSep,
                                                      Unknown, RBracket, EndOfText}));
  // Inside ( ) line ends and comments are skipped.
  EXPECT_EQ(Kinds("f(a, % note\n b)"),
            (std::vector<TokenKind>{Unknown, LParen, Unknown, ArgSep, Unknown, RParen, EndOfText}));
  // A statement-level comment runs to the line end, which still counts.
  EXPECT_EQ(Kinds("a % note\nb"), (std::vector<TokenKind>{Unknown, EndOfLine, Unknown, EndOfText}));
  // A continuation swallows the rest of the line and its line feed.
  EXPECT_EQ(Kinds("a + .. more\n b"), (std::vector<TokenKind>{Unknown, AddOp, Unknown, EndOfText}));
  EXPECT_EQ(Kinds("a .. more\n b"), (std::vector<TokenKind>{Unknown, Unknown, EndOfText}));
}

TEST_F(ScannerTokens, AnExpressionContinuesAfterABinaryOperatorOnTheNextLine) {
  EXPECT_EQ(Kinds("a +\n b\n"), (std::vector<TokenKind>{Unknown, AddOp, Unknown, EndOfLine, EndOfText}));
  // ... but not after a postfix operator or a closing bracket.
  EXPECT_EQ(Kinds("a'\nb"), (std::vector<TokenKind>{Unknown, PostfixOp, EndOfLine, Unknown, EndOfText}));
}

// The number of elements and rows that a matrix literal is cut into.
struct Shape {
  int elemSeps, rowSeps;
};
Shape ShapeOf(const std::string& s) {
  Shape sh{0, 0};
  for (const qvtest::Tok& t : Tokens(s)) {
    if (t.kind == ElemSep) ++sh.elemSeps;
    if (t.kind == RowSep) ++sh.rowSeps;
    EXPECT_NE(t.kind, ErrorToken) << s;
  }
  return sh;
}

TEST_F(ScannerTokens, ImplicitSeparatorsInsideBrackets) {
  struct Case {
    const char* text;
    int elemSeps, rowSeps;
  };
  const Case cases[] = {
      {"[1 -2]", 1, 0},        // a blank before an operator separates ...
      {"[1 - 2]", 1, 0},
      {"[1 -2+3]", 1, 0},
      {"[1-2]", 0, 0},         // ... a blank after one never does
      {"[1- 2]", 0, 0},
      {"[1, 2]", 1, 0},        // an explicit comma makes exactly one
      {"[1 ,2]", 1, 0},
      {"[1 ;2]", 0, 1},
      {"[a' b']", 1, 0},
      {"[f(1) (2)]", 1, 0},
      {"[1 2\n3 4]", 2, 1},    // a line end ends the row
      {"[1 2 % first row\n3 4]", 2, 1},  // so does a comment
      {"[1 2 ]", 1, 0},        // nothing before "]"
      {"[1 2\n]", 1, 0},
      // Blanks, line ends and comments right after "[" separate nothing.
      {"[ 1 2 ]", 1, 0},
      {"[\n1 2\n3 4\n]", 2, 1},
      {"[ % matrix\n 1 2]", 1, 0},
      // A continuation joins the lines: no row ends there.
      {"[1 2 ..\n 3 4]", 3, 0},
      {"[1 2..\n3]", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Shape sh = ShapeOf(c.text);
    EXPECT_EQ(sh.elemSeps, c.elemSeps);
    EXPECT_EQ(sh.rowSeps, c.rowSeps);
  }
}

TEST_F(ScannerTokens, ImplicitSeparatorsHaveNoLength) {
  auto t = Tokens("[1 2]");
  ASSERT_EQ(t[2].kind, ElemSep);
  EXPECT_EQ(t[2].text, "");
}

TEST_F(ScannerTokens, QuotedStringsOfDispAndInput) {
  qvtest::Text t("disp( 'Hello, world; 100%' ) ; x = input('n? ')");
  StartScan(t.range);
  Expect(KwDisp, 125);
  ASSERT_EQ(CurrentToken(), String);
  Advance();
  EXPECT_STREQ(LastToken.string, "Hello, world; 100%");
  EXPECT_EQ(CurrentToken(), Semicolon);  // QuoteMode ended with the ")"
  Advance();
  Advance();
  Expect(Assign, 112);
  Expect(KwInput, 108);
  ASSERT_EQ(CurrentToken(), String);
  Advance();
  EXPECT_STREQ(LastToken.string, "n? ");
  EXPECT_EQ(CurrentToken(), EndOfText);
  EXPECT_FALSE(control::ErrorFlag);
}

TEST_F(ScannerTokens, LongStringsAreCutAtEightyCharacters) {
  std::string s(100, 'q');
  qvtest::Text t("disp('" + s + "')");
  StartScan(t.range);
  Advance();
  Advance();
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(std::string(LastToken.string), s.substr(0, 80));
}

TEST_F(ScannerTokens, TheEmptyStatement) {
  EXPECT_EQ(Kinds(""), (std::vector<TokenKind>{EndOfText}));
  EXPECT_EQ(Kinds("   "), (std::vector<TokenKind>{EndOfText}));
  EXPECT_EQ(Kinds("\n"), (std::vector<TokenKind>{EndOfLine, EndOfText}));
}

TEST_F(ScannerTokens, TabsAndOtherBytesReadAsBlanks) {
  EXPECT_EQ(Kinds("a\t=\r3"), (std::vector<TokenKind>{Unknown, Assign, Number, EndOfText}));
  EXPECT_EQ(ShapeOf("[1\t2]").elemSeps, 1);
  EXPECT_EQ(Kinds(std::string("a\x01\xff b")), (std::vector<TokenKind>{Unknown, Unknown, EndOfText}));
}

TEST_F(ScannerTokens, TokenRecordKeepsTheSourceText) {
  auto t = Tokens("  MyVeryLongName = 12");
  EXPECT_EQ(t[0].text, "MyVeryLo");
  EXPECT_EQ(t[0].first, 2);
  EXPECT_EQ(t[0].last, 15);
  EXPECT_EQ(t[2].first, 19);
  EXPECT_EQ(t[2].last, 20);
  EXPECT_EQ(t[3].kind, EndOfText);
  EXPECT_EQ(t[3].first, 20);  // at most the end of the text
}

}  // namespace
