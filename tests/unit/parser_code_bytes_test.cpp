// Parser: the exact code bytes and token streams of representative
// statements, pinned so that a change in the scanner's or parser's inner
// workings cannot alter what is compiled, or where an error is reported,
// without notice. The listings of the other parser tests show what the code
// means; these fingerprints catch any byte that moves.
#include <cstdint>
#include <sstream>

#include "front_end_fixture.h"

namespace {

using frontend_test::FrontEnd;

// Compares compiled statements and scanned tokens with text recorded in two tables. SetUp creates
// the names and .m files the cases refer to and notes how many variables then exist. Fingerprint
// runs a statement through the parser and condenses the code table, or the error place, into one
// line. Tokens bypasses the parser and drives the scanner by hand over a buffer of its own. Both
// read results from the globals of control and language, so a result has to be turned into a
// string before the next case overwrites it.
class PinnedCode : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    // Comes before the count is saved below. The streams depend on it too: a scans as 32/27/1 and
    // b as 32/27/2, while an unknown x scans as 37/27/0.
    Variables({"a", "b"});
    // One parameter here and two in gg.m: ff(1, 2) is pinned as error 61, while gg(3,4) compiles.
    // The file's existence matters as well, since "ff = 3" is error 66 but "inv = 3" is accepted.
    WriteFile("ff.m", "function y = ff(x)\ny = x;\n");
    WriteFile("gg.m", "function y = gg(m, n)\ny = m + n;\n");
    WriteFile("scr.m", "a = 1;\n");
    variables_ = language::VarCount;
  }

  // "bytes N hash H" of the statement's code (FNV-1a over the bytes), or
  // "error C at 'TEXT' F..L" for a syntax error.
  std::string Fingerprint(const std::string& text) {
    // A new target such as x takes the next free slot, and the slot number is part of the code.
    // Without this reset a case's hash would depend on the cases run before it.
    language::VarCount = variables_;  // each statement sees ans, a and b only
    Parse(text);
    std::ostringstream s;
    if (control::ErrorFlag) {
      // Places count from 0 and include both ends: in "x = 12abc" the text '12a' is 4..6. The text
      // of a long name or number is cut to eight characters while the range is not, so FUNCTIONX
      // reads 'FUNCTION' 0..8. Input that ends too early is reported just past its last character,
      // as 7..7 for "a = 1 +".
      const control::TokenPlace& p = control::ErrorPlace;
      s << "error " << frontend_test::LastWrittenError().code << " at '" << p.text << "' " << p.first << ".."
        << p.last;
      return s.str();
    }
    std::uint64_t h = 1469598103934665603ull;
    // Only the first EmitPos bytes belong to this statement. Both steps are reversible modulo
    // 2^64, so two codes of equal length that differ in a single byte never share a hash. Changing
    // either constant invalidates every recorded hash.
    for (int i = 0; i < control::EmitPos; ++i) h = (h ^ control::CodeTable[i]) * 1099511628211ull;
    // The switch to hexadecimal comes after the count, which therefore stays decimal.
    s << "bytes " << control::EmitPos << " hash " << std::hex << h;
    return s.str();
  }

  // Line feeds shown as "^J", so that a stream reads as one line.
  static std::string Visible(const char* text) {
    std::string v;
    for (const char* p = text; *p != 0; ++p) v += *p == '\n' ? std::string("^J") : std::string(1, *p);
    return v;
  }

  // Every token of `text` as "kind/op/value@first-last'text'", a Number
  // also with its value; blank-separated.
  std::string Tokens(const std::string& text) {
    buffer_.assign(text.begin(), text.end());
    // The line feed lies at index text.size(), which is also TxMax, so it is scanned as a token: a
    // 60-character statement ends with '^J' at 60-60 and the end token at the same place.
    buffer_.push_back('\n');
    control::TextRange r;
    r.text = buffer_.data();
    r.TxMin = 0;
    r.TxMax = static_cast<int>(text.size());
    r.size = static_cast<int>(buffer_.size());
    control::ErrorFlag = false;
    language::StartScan(r);
    std::ostringstream s;
    // Seventeen significant digits tell any two different doubles apart; the default six would
    // hide small changes in number conversion.
    s.precision(17);
    // The bound ends the loop even if the scanner stops making progress; the stream would then
    // lack its end token and fail the comparison.
    for (int guard = 0; guard < 200; ++guard) {
      const language::Token& t = language::CurrentTokenRecord();
      // Copied by value, because after Advance the tests below still ask about the token just
      // printed.
      language::TokenKind k = language::CurrentToken();
      if (control::ErrorFlag || k == language::ErrorToken) {
        s << "E" << frontend_test::LastWrittenError().code << "@" << control::ErrorPlace.first;
        break;
      }
      s << k << "/" << t.opCode << "/" << t.value << "@" << t.place.first << "-" << t.place.last << "'"
        << Visible(t.place.text) << "' ";
      if (k == language::EndOfText) break;
      language::Advance();
      // The value is read from LastToken once the token has been passed. An error can surface in
      // that very step: the 37-digit number prints its place, gets no "=" part, and E14@4 follows
      // in the next round.
      if (k == language::Number && !control::ErrorFlag) s << "=" << language::LastToken.number << " ";
      if (k == language::String && !control::ErrorFlag) s << "='" << language::LastToken.string << "' ";
    }
    language::ReleaseMFiles();
    control::ErrorFlag = false;
    return s.str();
  }

  int variables_ = 0;
};

TEST_F(PinnedCode, CodeBytesOfStatements) {
  struct Case {
    const char* text;
    const char* fingerprint;
  };
  // Sizes can be checked by hand. "inv = 3" is PUSHNUM 9, STORE 3, SETTEXT 8 (the six characters
  // of 'inv = ' and two more), SHOWTEXT 1, SHOWVAR 2, POP 2 and END 1, together 26.
  const Case cases[] = {
      {"x = [1 2 3; 4 5 6]' * inv([2 0; 0 2]) + ones(3, 2) - 7.25e1;", "bytes 151 hash a164c88a2ba97a86"},
      {"x = [1 2 3; 4 5 6]' * ff([2 0; 0 2]) + gg(3, 2) - 7.250e+01;", "bytes 155 hash 8c9861f70de8bbf7"},
      {"x = [.5, 1., 1.e3, 12e-3, 0.1 1E+2 3.14159265358979 123456789012345678901234567890]", "bytes 101 hash 61960a72dda905de"},
      {"y = [0.3 1e-300 2.5e300 1.5e308 007 9007199254740993 0.1e-5 2.2250738585072014e-308 1.5E-7]", "bytes 112 hash 4c8e7c75d019e62f"},
      {"y = [0.3 1e-300 2.5e300 4.9406564584124654e-324 1.7976931348623157e308 007 9007199254740993]", "error 15 at '4.940656' 24..46"},
      {"1./a + 1.^2 + 1.' + a.*b - a./b", "bytes 81 hash f03e878270175de9"},
      {"for i = 1:10, a(i) = i^2; end", "bytes 52 hash 9489e4f0dac7a1e4"},
      {"while a < 3 a = a + 1; end, b", "bytes 57 hash e91112245253de65"},
      {"if a == 1, disp('one'), elseif a > 2 b = input('n? '); else a, end", "bytes 85 hash bd5723f64929d27a"},
      {"[q, r] = size(a); format long", "bytes 16 hash 9bc5fea4703f1c86"},
      {"a(2, :) = []; b(:) = 3; a(:, 1), a(:, :), a(1, :)", "bytes 103 hash 2e77a692c2d4d771"},
      {"x = [1 -2, 3 - 4; a' b']  % comment", "bytes 73 hash 4c7e064e68d644c2"},
      {"x = [1 2\n3 4]", "bytes 57 hash 7ffeef22561d04d9"},
      {"y = ff(a) + gg(1, 2); gg(3,4)", "bytes 74 hash 213a784a6c85f677"},
      {"z = 1 + ...\n 2", "bytes 35 hash f42197675a8bc407"},
      {"{a, b}; ~a & b | a ~= b; a <> b; a >= b; a <= b; ~~a", "bytes 88 hash 53e53f0de26d53fc"},
      {"pause; pause(1), abs(-3); ANS = a; Abc = 2, ABC = 3", "error 32 at ')' 14..14"},
      {"a = 1, b = 2; ans", "bytes 56 hash 824b8ec76627306d"},
      {"inv = 3", "bytes 26 hash 7d6681ae3b507a6c"},
      {"scr", "error 141 at 'a' 1..1"},
      {"x = 1e", "error 8 at '1e' 4..5"},
      {"x = 12abc", "error 8 at '12a' 4..6"},
      {"x = (1", "error 111 at '' 6..6"},
      {"x = [1 2", "error 107 at '' 8..8"},
      {"a = 1 +", "error 63 at '' 7..7"},
      {"x = 1 \\ 2", "error 10 at '\\' 6..6"},
      {"disp(1)", "error 5 at '1' 5..5"},
      {"x = 1.e400", "error 15 at '1.e400' 4..9"},
      {"x = 1234567890123456789012345678901234567", "error 14 at '12345678' 4..40"},
      {"ff = 3", "error 66 at 'ff' 0..1"},
      {"x(1) = 2", "error 65 at 'x' 0..0"},
      {"ans = ;", "error 64 at ';' 6..6"},
      {"for = 1", "error 76 at '=' 4..4"},
      {"a = ((((((1))))))", "error 3 at '(' 9..9"},
      {"disp('abc", "error 6 at 'abc' 6..8"},
      {"a.b", "error 9 at '.b' 1..2"},
      {"a = 1 2", "error 127 at '2' 6..6"},
      {"x = y", "error 62 at 'y' 4..4"},
      {"inv(1, 2)", "error 31 at ')' 8..8"},
      {"[a, b] = inv(1)", "error 33 at ')' 14..14"},
      {"return", "error 81 at 'return' 0..5"},
      {"break", "error 82 at 'break' 0..4"},
      {"a(1, 2, 3)", "error 104 at ',' 6..6"},
      {"ff(1, 2)", "error 61 at ')' 7..7"},
      {"if a, b", "error 80 at '' 7..7"},
      {"abcdefghijk = 1; abcdefghijk", "bytes 33 hash 819a3739d3c21726"},
      {"FUNCTIONX = 1", "error 64 at 'FUNCTION' 0..8"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fingerprint(c.text), c.fingerprint) << c.text;
}

// No variable count is reset here: scanning alone enters no names, so x is still kind 37 in later
// cases.
TEST_F(PinnedCode, TokenStreams) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  // Separators depend on context. In "[a' -b" the blank yields an empty token of kind 6 placed at
  // the minus sign, yet the blank before "]" yields none. A semicolon is kind 7 inside brackets
  // and 10 outside. The parentheses around the text of disp yield no tokens, nor does a "..."
  // continuation.
  const Case cases[] = {
      {"x = [1 2 3; 4 5 6]' * inv([2 0; 0 2]) + ones(3, 2) - 7.25e1;",
       "37/27/0@0-0'x' 19/27/0@2-2'=' 1/27/0@4-4'[' 38/27/0@5-5'1' =1 "
       "6/27/0@7-7'' 38/27/0@7-7'2' =2 6/27/0@9-9'' 38/27/0@9-9'3' =3 "
       "7/27/0@10-10';' 38/27/0@12-12'4' =4 6/27/0@14-14'' 38/27/0@14-14'5' =5 "
       "6/27/0@16-16'' 38/27/0@16-16'6' =6 4/27/0@17-17']' 11/17/0@18-18''' "
       "13/19/0@20-20'*' 33/27/18@22-24'inv' 0/27/0@25-25'(' 1/27/0@26-26'[' "
       "38/27/0@27-27'2' =2 6/27/0@29-29'' 38/27/0@29-29'0' =0 7/27/0@30-30';' "
       "38/27/0@32-32'0' =0 6/27/0@34-34'' 38/27/0@34-34'2' =2 4/27/0@35-35']' "
       "3/27/0@36-36')' 14/3/0@38-38'+' 33/27/25@40-43'ones' 0/27/0@44-44'(' "
       "38/27/0@45-45'3' =3 8/27/0@46-46',' 38/27/0@48-48'2' =2 "
       "3/27/0@49-49')' 14/4/0@51-51'-' 38/27/0@53-58'7.25e1' =72.5 "
       "10/27/0@59-59';' 43/27/0@60-60'^J' 44/27/0@60-60'' "},
      {"y = [a' -b, .5 1.e3; 1./a 1.^2 a.' ] % c",
       "37/27/0@0-0'y' 19/27/0@2-2'=' 1/27/0@4-4'[' 32/27/1@5-5'a' "
       "11/17/0@6-6''' 6/27/0@8-8'' 14/4/0@8-8'-' 32/27/2@9-9'b' "
       "6/27/0@10-10',' 38/27/0@12-13'.5' =0.5 6/27/0@15-15'' "
       "38/27/0@15-18'1.e3' =1000 7/27/0@19-19';' 38/27/0@21-21'1' =1 "
       "13/7/0@22-23'./' 32/27/1@24-24'a' 6/27/0@26-26'' 38/27/0@26-26'1' =1 "
       "12/2/0@27-28'.^' 38/27/0@29-29'2' =2 6/27/0@31-31'' 32/27/1@31-31'a' "
       "11/16/0@32-33'.'' 4/27/0@35-35']' 43/27/0@40-40'^J' 44/27/0@40-40'' "},
      {"disp( 'hi there' ); input('?'), if a <> b & ~a | a >= 1 == 2 end",
       "30/27/0@0-3'disp' 39/27/0@7-14'hi there' ='hi there' 10/27/0@18-18';' "
       "31/27/0@20-24'input' 39/27/0@27-27'?' ='?' 9/27/0@30-30',' "
       "20/27/0@32-33'if' 32/27/1@35-35'a' 16/13/0@37-38'<>' 32/27/2@40-40'b' "
       "18/14/0@42-42'&' 17/0/0@44-44'~' 32/27/1@45-45'a' 18/15/0@47-47'|' "
       "32/27/1@49-49'a' 16/10/0@51-52'>=' 38/27/0@54-54'1' =1 "
       "16/8/0@56-57'==' 38/27/0@59-59'2' =2 26/27/0@61-63'end' "
       "43/27/0@64-64'^J' 44/27/0@64-64'' "},
      {"q = {1, [2;3]}, w = 1 + ...\n 2\n for k=1:3 end",
       "37/27/0@0-0'q' 19/27/0@2-2'=' 2/27/0@4-4'{' 38/27/0@5-5'1' =1 "
       "8/27/0@6-6',' 1/27/0@8-8'[' 38/27/0@9-9'2' =2 7/27/0@10-10';' "
       "38/27/0@11-11'3' =3 4/27/0@12-12']' 5/27/0@13-13'}' 9/27/0@14-14',' "
       "37/27/0@16-16'w' 19/27/0@18-18'=' 38/27/0@20-20'1' =1 14/3/0@22-22'+' "
       "38/27/0@29-29'2' =2 43/27/0@30-30'^J' 21/27/0@32-34'for' "
       "37/27/0@36-36'k' 19/27/0@37-37'=' 38/27/0@38-38'1' =1 15/27/0@39-39':' "
       "38/27/0@40-40'3' =3 26/27/0@42-44'end' 43/27/0@45-45'^J' "
       "44/27/0@45-45'' "},
      {"x = 12abc",
       "37/27/0@0-0'x' 19/27/0@2-2'=' E8@4"},
      {"x = 1 \\ 2",
       "37/27/0@0-0'x' 19/27/0@2-2'=' 38/27/0@4-4'1' E10@6"},
      {"disp(1)",
       "30/27/0@0-3'disp' E5@5"},
      {"x = 1234567890123456789012345678901234567",
       "37/27/0@0-0'x' 19/27/0@2-2'=' 38/27/0@4-40'12345678' E14@4"},
      {"Abc abcdefghijk ELSEIF else NARGIN nargout while function FUNCTIONX ff gg inv pause",
       "37/27/0@0-2'Abc' 37/27/0@4-14'abcdefgh' 25/27/0@16-21'ELSEIF' "
       "24/27/0@23-26'else' 40/27/0@28-33'NARGIN' 41/27/0@35-41'nargout' "
       "23/27/0@43-47'while' 27/27/0@49-56'function' 27/27/0@58-66'FUNCTION' "
       "37/27/0@68-69'ff' 37/27/0@71-72'gg' 33/27/18@74-76'inv' "
       "34/27/26@78-82'pause' 43/27/0@83-83'^J' 44/27/0@83-83'' "},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

}  // namespace
