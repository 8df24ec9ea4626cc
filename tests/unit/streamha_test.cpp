// The input stream: classification of a statement (shell escape, command
// word, script name, incomplete, ordinary) and statements read from a
// script file line by line.
#include <string>

#include "env/commands.h"
#include "language/streamha.h"
#include "mfile_fixture.h"

namespace {

using namespace language;

// The three files differ in their first token, which decides whether a bare file name is a script.
// Comment and blank lines come before it in QVTSCR and QVTFUN, so classifying has to read past
// them.
class Classify : public qvtest::MFiles {
 protected:
  void SetUp() override {
    MFiles::SetUp();
    env::InitCommands();
    Write("QVTSCR.m", "% a script\n\nx = 1\n");
    Write("QVTFUN.m", "\n% a function\nfunction y = qvtfun(x)\ny = x\n");
    Write("QVTBAD.m", "\\ starts badly\n");
  }
  StatementRecord Of(const std::string& s) {
    qvtest::Text t(s);
    StatementRecord r;
    ClassifyStatement(t.range, r);
    return r;
  }
};

TEST_F(Classify, Kinds) {
  struct Case {
    const char* text;
    StatementKind kind;
  };
  // A word is compared whole after the cut: windinfos has 9 characters and matches at 8, while
  // clearx has only 6, stays uncut and matches nothing. An equals sign after a script's name makes
  // the line ordinary, but after a command word it changes nothing.
  const Case cases[] = {
      {"!ls -l\n", skShell},        {"  ! \n", skShell},
      {"who = 3\n", skCommand},     // a command word wins over everything
      {"who(1)\n", skCommand},      {"Clear functions\n", skCommand},
      {"windinfos\n", skCommand},   // cut to 8 characters: WINDINFO
      {"clearx\n", skOrdinary},     {"qvtscr\n", skScript},
      {"qvtscr extra words\n", skScript},  // nothing after the name is looked at
      {"QVTSCR(3)\n", skScript},
      {"qvtscr = 3\n", skOrdinary}, {"qvtscr == 3\n", skOrdinary},
      {"qvtfun\n", skOrdinary},     // its first token is FUNCTION
      {"qvtbad\n", skScript},       // an error in the file is the script's own
      {"x = 1\n", skOrdinary},      {"\n", skOrdinary},
      {"for i = 1:3\n", skIncomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, so an error raised by one text is not charged to the next.
    control::ErrorFlag = false;
    EXPECT_EQ(Of(c.text).kind, c.kind);
    EXPECT_FALSE(control::ErrorFlag);
  }
}

TEST_F(Classify, Payloads) {
  // Blanks around the ! and before the argument are dropped; those inside and at the end of the
  // argument are kept, and the line feed is not.
  StatementRecord r = Of("  !  prog  arg one  two \n");
  EXPECT_STREQ(r.program.c_str(), "prog");
  EXPECT_STREQ(r.argument.c_str(), "arg one  two ");

  r = Of("who = 3\n");
  // The number is looked up by name, so the check does not depend on the order of the command
  // table.
  int who = 0;
  ASSERT_TRUE(env::IsCommand("WHO", who));
  EXPECT_EQ(r.command, who);
  EXPECT_STREQ(r.argument.c_str(), "= 3");

  r = Of("WINDINFOS  x\n");
  int wi = 0;
  ASSERT_TRUE(env::IsCommand("windinfo", wi));
  EXPECT_EQ(r.command, wi);
  EXPECT_STREQ(r.argument.c_str(), "x");

  r = Of("qvtscr\n");
  EXPECT_STREQ(FileTable[r.fileIndex].name, "QVTSCR");

  // The record names the token that would close the statement, here the right bracket.
  r = Of("[1 2\n");
  EXPECT_EQ(r.missing, RBracket);

  // Kept whole, however long: a file name in them is never cut.
  r = Of("!" + std::string(300, 'p') + " " + std::string(5000, 'a') + "\n");
  EXPECT_EQ(r.program, std::string(300, 'p'));
  EXPECT_EQ(r.argument, std::string(5000, 'a'));
  r = Of("edit " + std::string(250, 'a') + " find\n");
  EXPECT_EQ(r.argument, std::string(250, 'a') + " find");
}

TEST_F(Classify, HintsForWhatIsMissing) {
  EXPECT_STREQ(MissingHint(KwEnd), "END");
  EXPECT_STREQ(MissingHint(RParen), ")");
  EXPECT_STREQ(MissingHint(RBracket), "]");
  EXPECT_STREQ(MissingHint(RBrace), "}");
  EXPECT_STREQ(MissingHint(EndOfLine), "expression");
  EXPECT_STREQ(MissingHint(Number), "");
}

class ScriptStatements : public qvtest::MFiles {
 protected:
  void SetUp() override {
    MFiles::SetUp();
    env::InitCommands();
  }
  // All statements of the file, as text.
  std::vector<std::string> Run(const std::string& name) {
    int f = -1;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void.
    EXPECT_TRUE(FindMFile(name.c_str(), f));
    OpenScriptStream(f);
    PushFile(f);
    std::vector<std::string> out;
    // The count ends the loop even if a statement never advances the stream. A statement that
    // raises an error is still recorded, because the flag is tested only before the next one.
    for (int i = 0; i < 100 && ScriptTextLeft() && !control::ErrorFlag; ++i) {
      StatementRecord r;
      control::TextRange range;
      NextStatement(false, r, range);
      std::string s;
      // Both ends of the range are included.
      for (int p = range.TxMin; p <= range.TxMax; ++p) s += range.text[p];
      out.push_back(s);
      last = r;
    }
    PopFile();
    return out;
  }
  StatementRecord last;
};

TEST_F(ScriptStatements, OneLineEachUnlessIncomplete) {
  // Eight lines give five statements: an open bracket, a trailing operator and a trailing .. each
  // join the next line on.
  Write("QVTLINES.m", "x = 1\ny = [1 2\n3 4]\nz = x +\n 1\nw = 1 ..\n+ 2\nlast = 9");
  auto s = Run("qvtlines");
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0], "x = 1\n");
  EXPECT_EQ(s[1], "y = [1 2\n3 4]\n");
  EXPECT_EQ(s[2], "z = x +\n 1\n");
  EXPECT_EQ(s[3], "w = 1 ..\n+ 2\n");
  EXPECT_EQ(s[4], "last = 9\n");  // the loader's line feed ends the last line
  EXPECT_EQ(last.kind, skOrdinary);
  EXPECT_FALSE(control::ErrorFlag);
}

TEST_F(ScriptStatements, TheFileEndsInsideAStatement) {
  Write("QVTOPEN.m", "x = 1\nif x\n  y = 2\n");
  auto s = Run("qvtopen");
  // The unclosed IF takes all the remaining lines as the second statement.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(last.kind, skIncomplete);
  EXPECT_TRUE(control::ErrorFlag);  // "Unexpected end of file"
  EXPECT_FALSE(control::ErrorPlace.fromConsole);
  EXPECT_EQ(control::ErrorPlace.fileIndex, 0);
}

TEST_F(ScriptStatements, CommandsAndEmptyLines) {
  Write("QVTCMDS.m", "\n\necho on\n% comment\n");
  auto s = Run("qvtcmds");
  // Each of the two empty lines counts as a statement, so ECHO is the third and the comment the
  // fourth.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[2], "echo on\n");
  EXPECT_EQ(last.kind, skOrdinary);
}

TEST_F(ScriptStatements, AnEmptyFileHasNoStatements) {
  Write("QVTEMPTY.m", "");
  EXPECT_TRUE(Run("qvtempty").empty());
}

}  // namespace
