// Whole text files: loading with its results, and writing a stretch of
// text, appended or anew, filtered or not.
#include <fstream>
#include <sstream>
#include <string>

#include "env/textbuff.h"
#include "front_end_fixture.h"

namespace {

class TextBuff : public frontend_test::FrontEnd {
 protected:
  static std::string Read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Writes s[from..to] through WriteText.
  static int Put(const std::string& name, std::string s, bool append, bool filter, int from = 0, int to = -2) {
    control::TextRange r;
    r.text = s.data();
    r.TxMin = from;
    r.TxMax = to == -2 ? static_cast<int>(s.size()) - 1 : to;
    r.size = static_cast<int>(s.size());
    int result = -1;
    env::WriteText(name.c_str(), r, append, filter, result);
    return result;
  }
};

TEST_F(TextBuff, LoadResults) {
  WriteFile("some.txt", "abc");
  control::TextRange r;
  int result = -1;
  env::LoadText("some.txt", 0, r, result);
  EXPECT_EQ(result, env::ltLoaded);
  EXPECT_EQ(r.size, 5);
  env::FreeText(r);
  env::LoadText("missing.txt", 0, r, result);
  EXPECT_EQ(result, env::ltNotFound);
  EXPECT_EQ(r.text, nullptr);
  std::filesystem::create_directory(dir_ / "adir");
  env::LoadText("adir", 0, r, result);
  EXPECT_EQ(result, env::ltCannotOpen);
  EXPECT_EQ(r.text, nullptr);
  // A minimum size beyond the free memory.
  env::LoadText("some.txt", 0x7fffffff, r, result);
  EXPECT_EQ(result, env::ltNoFreeMemory);
  EXPECT_EQ(r.text, nullptr);
}

TEST_F(TextBuff, WriteAnewOrAppended) {
  EXPECT_EQ(Put("out.txt", "first\n", false, false), 0);
  EXPECT_EQ(Put("out.txt", "second\n", true, false), 0);
  EXPECT_EQ(Read("out.txt"), "first\nsecond\n");
  EXPECT_EQ(Put("out.txt", "xyz", false, false, 1, 1), 0);  // only text[TxMin..TxMax]
  EXPECT_EQ(Read("out.txt"), "y");
  EXPECT_EQ(Put("out.txt", "xyz", false, false, 1, 0), 0);  // an empty range empties the file
  EXPECT_EQ(Read("out.txt"), "");
}

TEST_F(TextBuff, TheFilterBlanksControlBytes) {
  const std::string raw("a\tb\rc\nd\x01\x7f\xc8z", 11);
  EXPECT_EQ(Put("f.txt", raw, false, true), 0);
  EXPECT_EQ(Read("f.txt"), std::string("a b\rc\nd   z"));
  EXPECT_EQ(Put("u.txt", raw, false, false), 0);
  EXPECT_EQ(Read("u.txt"), raw);
}

TEST_F(TextBuff, LongTextsGoOutInBlocks) {
  std::string big;
  for (int i = 0; i < 15000; ++i) big += static_cast<char>('a' + i % 26);
  EXPECT_EQ(Put("big.txt", big, false, true), 0);
  EXPECT_EQ(Read("big.txt"), big);
}

TEST_F(TextBuff, AFileThatCannotBeWritten) {
  EXPECT_NE(Put("nodir/out.txt", "x", false, false), 0);
  EXPECT_NE(Put("nodir/out.txt", "x", true, false), 0);
}

}  // namespace
