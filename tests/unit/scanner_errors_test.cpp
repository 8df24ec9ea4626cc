// Syntax errors raised by the scanner: each at the right token, and the
// token stream after an error.
#include <string>

#include "scanner_fixture.h"

namespace {

using namespace language;

class ScannerErrors : public qvtest::FrontEnd {};

// Scans (and consumes) every token of the text; returns the error code's
// place as recorded in ErrorPlace.
void ScanAll(const std::string& s) { qvtest::Tokens(s); }

TEST_F(ScannerErrors, EachAtItsToken) {
  struct Case {
    std::string text;
    int first, last;
    const char* token;
  };
  const Case cases[] = {
      {"x = 2x", 4, 5, "2x"},                                    // 8 illegal character in number
      {"x = " + std::string(32, '7'), 4, 35, "77777777"},         // 14 number too long
      {"A\\B", 1, 1, "\\"},                                      // 10 illegal character
      {"a = b !", 6, 6, "!"},                                    // 10
      {"a .b", 2, 3, ".b"},                                      // 9 illegal character after "."
      {"f(1;2)", 3, 3, ";"},                                     // 2 ")" expected
      {"disp 'x'", 5, 5, "'"},                                   // 4 " (" expected
      {"disp(x)", 5, 5, "x"},                                    // 5 quoted string expected
      {"disp('abc\n')", 6, 8, "abc"},                            // 6 string past end of line
      {"disp('it''s')", 9, 9, "'"},                            // 7 ")" expected:
      {"((((((1))))))", 5, 5, "("},                              // 3 expression too complicated
      {"x = 1e400", 4, 8, "1e400"},                              // 15 bad number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    control::ErrorFlag = false;
    ScanAll(c.text);
    EXPECT_TRUE(control::ErrorFlag);
    EXPECT_EQ(control::ErrorPlace.first, c.first);
    EXPECT_EQ(control::ErrorPlace.last, c.last);
    EXPECT_STREQ(control::ErrorPlace.text, c.token);
    EXPECT_TRUE(control::ErrorPlace.fromConsole);
  }
}

TEST_F(ScannerErrors, BothSidesOfTheLimits) {
  struct Case {
    std::string text;
    bool fails;
  };
  const Case cases[] = {
      {std::string(31, '1'), false}, {std::string(32, '1'), true},  // number length
      {"1.5e+10", false},            {"1e400", true},               // bad numbers
      {"1e-400", true},
      {"(((((1)))))", false},        {"((((((1))))))", true},       // mode depth 5
      {"[{([(1)])}]", false},        {"[[[[[[1]]]]]]", true},
      {"((((disp('a'))))", false},   // the quoted argument takes a level too
      {"(((((disp('a')))))", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    control::ErrorFlag = false;
    ScanAll(c.text);
    EXPECT_EQ(control::ErrorFlag, c.fails);
  }
}

TEST_F(ScannerErrors, AfterAnErrorEveryTokenIsTheErrorToken) {
  qvtest::Text t("a = 2x + b");
  StartScan(t.range);
  Advance();
  Advance();
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(CurrentToken(), ErrorToken);
  EXPECT_FALSE(Accept(ErrorToken));
  Advance();
  EXPECT_EQ(CurrentToken(), ErrorToken);
  Expect(Number, 101);  // silent
  EXPECT_STREQ(control::ErrorPlace.text, "2x");
  EXPECT_FALSE(IsAssignment());
}

TEST_F(ScannerErrors, ExpectRaisesAtTheCurrentTokenAndSynErrorAtThePrevious) {
  qvtest::Text t("alpha beta gamma");
  StartScan(t.range);
  Advance();
  Expect(Number, 101);
  EXPECT_STREQ(control::ErrorPlace.text, "beta");
  control::ErrorFlag = false;
  StartScan(t.range);
  Advance();
  Advance();
  SynError(true, 62);
  EXPECT_STREQ(control::ErrorPlace.text, "beta");
  EXPECT_EQ(CurrentToken(), ErrorToken);
}

TEST_F(ScannerErrors, OnlyTheFirstErrorIsRecorded) {
  qvtest::Text t("a \\ b \\");
  StartScan(t.range);
  Advance();
  EXPECT_EQ(control::ErrorPlace.first, 2);
  SynError(false, 64);
  EXPECT_EQ(control::ErrorPlace.first, 2);
}

// An error that is not a syntax error (a table overflow while a name is
// entered) must not leave the place of an earlier statement's error in
// ErrorPlace: the place becomes the token at which the parse stopped.
TEST_F(ScannerErrors, APlaceForAnErrorWithoutSynError) {
  ScanAll("old \\");
  ASSERT_TRUE(control::ErrorFlag);
  EXPECT_STREQ(control::ErrorPlace.text, "\\");
  control::ErrorFlag = false;  // the next statement

  qvtest::Text t("newvar = 5;");
  StartScan(t.range);
  Advance();
  Advance();
  control::ErrorFlag = true;  // as a TableError leaves it, without a place
  EXPECT_FALSE(ErrorPlaceRecorded());
  EXPECT_FALSE(Accept(Semicolon));
  EXPECT_TRUE(ErrorPlaceRecorded());
  EXPECT_STREQ(control::ErrorPlace.text, "5");
  EXPECT_EQ(control::ErrorPlace.first, 9);
}

}  // namespace
