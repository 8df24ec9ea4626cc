// Parser: every syntax error at the token its rule names, and the messages
// that carry the token.
#include "front_end_fixture.h"

namespace {

using frontend_test::FrontEnd;
using frontend_test::LastWrittenError;

// Feeds malformed statements to the parser and checks the error code, the token left in
// ErrorPlace, the start of the message and the variable count afterwards. The fixture enters a, b
// and c, so the statements can rely on a few known names. The expected token shows how far the
// parser had read when it gave up.
class ParserErrors : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    // With these names known, a row such as "a(1 2)" gets past name lookup to the subscript rule
    // it tests, while x and nosuch stay unknown and give 62.
    Variables({"a", "b", "c"});
  }
};

TEST_F(ParserErrors, CodeAndToken) {
  struct Case {
    const char* text;
    int code;
    const char* token;  // ErrorPlace's text; nullptr: not checked
  };
  // Where a count is exceeded, the token tells when the parser notices: "a(1,2,3)" stops at a
  // comma, but "max(1,2,3,4)" only at the ")", once all the arguments are read. Code 80 covers
  // both an if whose text runs out and one that meets a wrong token.
  const Case cases[] = {
      // Expressions.
      {"x = x + 1", 62, "x"},  // x is entered only after its right-hand side
      {"nosuch", 62, "nosuch"},
      {"a < b < c", 127, "<"},  // a second comparison is not consumed
      {"2^-1", 64, "-"},
      {"2^3^4", 127, "^"},
      {"a = = 2", 64, "="},
      {"(1 + )", 64, ")"},
      {"[1 2;]", 64, "]"},
      {"a = end", 64, "end"},
      {"a = pause", 64, "pause"},
      {"x = ", 63, nullptr},
      {"1 +", 63, nullptr},
      {"x = 1 2", 127, "2"},
      {"3 = 4", 127, "="},
      {"(1", 111, nullptr},
      {"[1 2", 107, nullptr},
      {"{1 2}", 109, "2"},
      {"{1, 2", 110, nullptr},
      // Subscripts and arguments.
      {"a(: 1)", 101, "1"},
      {"a(:,:,1)", 102, ","},
      {"a(:,1,2)", 102, ","},
      {"a(1 2)", 103, "2"},
      {"a(1,2,3)", 104, ","},
      {"sin(1 2)", 105, "2"},
      {"sin(,a)", 106, ","},
      {"sin(1;2)", 2, nullptr},
      // Built-in calls.
      {"max(1,2,3,4)", 41, ")"},
      {"max(1,2)", 31, ")"},
      {"pi(1)", 31, ")"},
      {"pause(1)", 32, ")"},
      {"[p,q,r] = size(a)", 33, ")"},
      {"[p,q] = sum(1,2,3,4)", 43, ")"},
      // Targets.
      {"zz(1) = 2", 65, "zz"},
      {"sin(1) = 2", 67, "sin"},
      {"[3] = size(a)", 68, "3"},
      {"[a, 3] = size(a)", 68, "3"},
      {"[p q] = a", 74, "a"},
      {"[p q] = 3", 75, "3"},
      {"[p q] = pause", 75, "pause"},
      {"[p q] = nosuchfn(1)", 73, "nosuchfn"},
      {"[p,q= size(a)", 114, "="},
      {"[p q] size(a) = 1", 115, "size"},
      // Statements.
      {"for 3 = 1:2, end", 76, "3"},
      {"for a(1) = 1:2, end", 117, "("},
      {"for i = 1:3", 77, nullptr},
      {"for i = 1:3, a", 77, nullptr},
      {"while a", 78, nullptr},
      {"if a, else, elseif b, end", 79, "elseif"},
      {"if a, b", 80, nullptr},
      {"if a, else, else, end", 80, "else"},
      {"if a, b = 1 ) end", 80, ")"},
      {"return", 81, "return"},
      {"if a, return, end", 81, "return"},
      {"break", 82, "break"},
      {"if a, break, end", 82, "break"},
      {"disp(a)", 5, nullptr},
      {"input(3)", 5, nullptr},
      // Scanner errors reach the statement unchanged.
      {"2x", 8, nullptr},
      {"12345678901234567890123456789012", 14, nullptr},
      {"a\\b", 10, "\\"},
      {"disp('it''s')", 7, nullptr},
      {"a .# b", 9, nullptr},
      {"((((((1))))))", 3, nullptr},
  };
  for (const Case& c : cases) {
    Parse(c.text);
    // A row that compiles ends the test here, since the last written error would then belong to
    // some earlier statement.
    ASSERT_TRUE(control::ErrorFlag) << c.text;
    EXPECT_EQ(LastWrittenError().code, c.code) << c.text;
    if (c.token != nullptr) { EXPECT_STREQ(control::ErrorPlace.text, c.token) << c.text; }
    EXPECT_TRUE(control::ErrorPlace.fromConsole) << c.text;
    // Back to ans, a, b and c, so that a variable entered by one row cannot change the result of
    // the next.
    language::VarCount = 4;
  }
}

TEST_F(ParserErrors, MessagesCarryTheToken) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The start of the message: the scanner's token after the quoted string
  // is its own business.
  const Case cases[] = {
      {"x = x + 1", "Unrecognized identifier: x"},
      {"a < b < c", "End_of_text expected: not <"},
      {"a\\b", "Illegal character: \\"},
      {"disp('it''s')", "\")\" expected: "},
      {"max(1,2,3,4)", " Write \"F([a b ...])\" not \"F(a,b,...)\""},
      {"sin(,a)", "\")\" expected: not ,"},
      {"abcdefghijk(", "Unrecognized identifier: abcdefgh"},
  };
  for (const Case& c : cases) {
    Parse(c.text);
    // Only the prefix is compared, so "abcdefgh" matches whatever follows it. A message shorter
    // than the prefix fails the comparison, as substr just returns what there is.
    EXPECT_EQ(LastWrittenError().message.substr(0, std::strlen(c.message)), c.message) << c.text;
  }
}

TEST_F(ParserErrors, SeventeenTargets) {
  // The bracket stays open so that the same text can be closed at 16 targets or extended to 17.
  std::string sixteen = "[t1";
  for (int i = 2; i <= 16; ++i) sixteen += " t" + std::to_string(i);
  Parse(sixteen + "] = size(a)");
  EXPECT_EQ(LastWrittenError().code, 33) << "16 targets pass the target count";
  // The extra target is refused as it is read, before size is reached, so the code is 70 and not
  // 33.
  Parse(sixteen + " t17] = size(a)");
  EXPECT_EQ(LastWrittenError().code, 70);
  EXPECT_STREQ(control::ErrorPlace.text, "t17");
}

// A failed statement enters none of its new variables.
TEST_F(ParserErrors, FailedStatementsEnterNoTarget) {
  Parse("x = nosuch");
  ASSERT_TRUE(control::ErrorFlag);
  Parse("[p q] = nosuchfn(1)");
  ASSERT_TRUE(control::ErrorFlag);
  // Still ans, a, b and c: neither x nor p and q were entered, and nothing resets the count
  // between the two statements.
  EXPECT_EQ(language::VarCount, 4);
}

}  // namespace
