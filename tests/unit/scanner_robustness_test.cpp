// No statement text may crash the scanner or make it read or write outside
// the text and its tables: random bytes, every byte value, very long lines,
// unbalanced and deeply nested brackets. The texts sit in exactly sized
// buffers, so the sanitizer build catches any read past them.
#include <random>
#include <string>

#include "scanner_fixture.h"

namespace {

using namespace language;

class ScannerRobustness : public qvtest::FrontEnd {
 protected:
  // Runs every service over the text and checks the token places.
  void Exercise(const std::string& s) {
    control::ErrorFlag = false;
    qvtest::Text t(s);
    TokenKind missing;
    PreScan(t.range, missing);
    control::ErrorFlag = false;
    StartScan(t.range);
    IsAssignment();
    for (int i = 0; i < 200000; ++i) {
      const Token& cur = CurrentTokenRecord();
      if (!s.empty()) {
        ASSERT_GE(cur.place.first, 0);
        ASSERT_LE(cur.place.last, t.range.TxMax);
        ASSERT_LE(cur.place.first, cur.place.last);
      }
      if (cur.kind == EndOfText || cur.kind == ErrorToken || control::ErrorFlag) break;
      Advance();
      ASSERT_LT(i, 199999) << "the scanner does not advance";
    }
  }
};

TEST_F(ScannerRobustness, EveryByteValue) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string c(1, static_cast<char>(b));
    Exercise(c);
    Exercise("x = [1 " + c + " 2]\n");
    Exercise("disp('" + c + "')");
    Exercise("f(" + c + ")" + c);
    Exercise("1" + c + "." + c);
  }
}

TEST_F(ScannerRobustness, RandomTexts) {
  std::mt19937 rng(20240601);
  const std::string alphabet = "abcXYZ019 .,;:()[]{}'\"=<>~&|+-*/^\\%!\n\t";
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    int n = static_cast<int>(rng() % 80);
    for (int i = 0; i < n; ++i) {
      if (rng() % 8 == 0) s += static_cast<char>(rng() % 256);
      else s += alphabet[rng() % alphabet.size()];
    }
    SCOPED_TRACE(s);
    Exercise(s);
  }
}

TEST_F(ScannerRobustness, LongAndDeepTexts) {
  Exercise(std::string(60000, 'a'));
  Exercise(std::string(60000, '9'));
  Exercise(std::string(60000, ' '));
  Exercise(std::string(60000, '('));
  Exercise(std::string(60000, ']'));
  Exercise(std::string(60000, '\n'));
  Exercise("[" + std::string(59998, ' ') + "]");
  Exercise("disp('" + std::string(59990, 'x') + "')");
  std::string blocks;
  while (blocks.size() < 59000) blocks += "if a\nfor i=1:2\n";
  Exercise(blocks);
  std::string nums;
  while (nums.size() < 59000) nums += "1.5e3 ";
  Exercise("[" + nums + "]");
}

TEST_F(ScannerRobustness, ARangeThatClaimsMoreThanItsBuffer) {
  // TxMax beyond the buffer's size is held to the buffer.
  qvtest::Text t("x = 1");
  control::TextRange r = t.range;
  r.TxMax = 5000;
  StartScan(r);
  int n = 0;
  while (CurrentToken() != EndOfText && CurrentToken() != ErrorToken && n++ < 10) Advance();
  EXPECT_EQ(n, 3);
  control::TextRange none;
  none.text = nullptr;
  none.TxMin = 0;
  none.TxMax = 100;
  StartScan(none);
  EXPECT_EQ(CurrentToken(), EndOfText);
}

}  // namespace
