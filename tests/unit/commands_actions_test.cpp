// The commands carried out so far.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "env/commands.h"
#include "env/qvdos.h"
#include "env/textbuff.h"
#include "snapshot_backend.h"
#include "console_fixture.h"
#include "snapshot_fixture.h"
#include "front_end_fixture.h"
#include "language/tables.h"
#include "values/matrices.h"

namespace {

class CommandActions : public frontend_test::FrontEnd {
 protected:
  void SetUp() override {
    frontend_test::FrontEnd::SetUp();
    env::InitCommands();
  }
  void TearDown() override {
    env::QuitFlag = false;
    env::EchoOn = false;
    frontend_test::FrontEnd::TearDown();
  }
  void Run(const char* word, const char* arg) {
    int index = 0;
    ASSERT_TRUE(env::IsCommand(word, index)) << word;
    env::ExecuteCommand(index, arg);
  }
};

TEST_F(CommandActions, EchoOnlyForOn) {
  struct Case {
    const char* arg;
    bool on;
  };
  const Case cases[] = {{"on", true}, {" O n ", true}, {"ON", true}, {"", false},
                        {"yes", false}, {"onn", false}, {"off", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    env::EchoOn = !c.on;
    Run("ECHO", c.arg);
    EXPECT_EQ(env::EchoOn, c.on);
  }
}

TEST_F(CommandActions, QuitAndExitSetTheQuitFlag) {
  Run("quit", "");
  EXPECT_TRUE(env::QuitFlag);
  env::QuitFlag = false;
  Run("Exit", "now");
  EXPECT_TRUE(env::QuitFlag);
  EXPECT_FALSE(control::ErrorFlag);  // no command sets it
}

TEST_F(CommandActions, ClearVariablesOrFunctions) {
  language::EnterVariable("a");
  values::MakeScalar(language::VariableTable[1].value, 2.0);
  values::MakeScalar(language::VariableTable[0].value, 1.0);
  language::EnterUserFunction("f");
  control::CodeLimit = 9000;

  Run("clear", "x");  // names a variable: only the hint, nothing cleared
  EXPECT_EQ(language::VariableTable[1].value.rows, 1);
  EXPECT_EQ(language::FnCount, 1);

  Run("CLEAR", "fun ctions");  // blanks and letter case do not matter
  EXPECT_EQ(language::FnCount, 0);
  EXPECT_EQ(control::CodeLimit, 10000);
  EXPECT_EQ(language::VariableTable[1].value.rows, 1);

  language::EnterUserFunction("f");
  Run("clear", "");  // the question gets no yes here
  EXPECT_EQ(language::FnCount, 1);
  EXPECT_EQ(language::VariableTable[1].value.rows, 1);
  values::DisposeMatrix(language::VariableTable[0].value);
  values::DisposeMatrix(language::VariableTable[1].value);
}

TEST_F(CommandActions, SaveasWritesTheTranscript) {
  console::StartNormalOutput();
  console::WriteS("a line to keep");
  console::WriteL();
  Run("SAVEAS", " kept .txt ");  // blanks removed
  std::ifstream f(dir_ / "kept.txt");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("a line to keep"), std::string::npos);
  EXPECT_NE(all.find("Transcript to here saved on kept.txt"), std::string::npos);
  Run("saveas", "");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "DIARY."));
}

// The transcript's text from `from` to its end, without the CR of each line
// end and with the line-kind bytes left in.
std::string TranscriptFrom(int from) {
  const console::EditorState& e = console::Editor();
  std::string s;
  for (int p = from; p < e.btx; ++p)
    if (e.text[p] != '\r') s += e.text[p];
  return s;
}

TEST_F(CommandActions, WhoListsSixALine) {
  for (int i = 1; i <= 6; ++i) language::EnterVariable((std::string("v") + std::to_string(i)).c_str());
  values::MakeScalar(language::VariableTable[3].value, 1.0);
  language::EnterUserFunction("f1");
  language::EnterUserFunction("f2");
  const int mark = console::Editor().btx;
  Run("WHO", "");
  std::string t = TranscriptFrom(mark);
  EXPECT_NE(t.find("Variables are: "), std::string::npos) << t;
  EXPECT_NE(t.find("ans(0,0)  v1(0,0)  v2(0,0)  v3(1,1)  v4(0,0)  v5(0,0)  \n"), std::string::npos) << t;
  EXPECT_NE(t.find("v6(0,0)  \n"), std::string::npos) << t;
  EXPECT_NE(t.find("User functions in memory are: "), std::string::npos) << t;
  EXPECT_NE(t.find("F1   F2   \n"), std::string::npos) << t;
  values::DisposeMatrix(language::VariableTable[3].value);
}

TEST_F(CommandActions, HowReportsTheUserFunctionArea) {
  const int mark = console::Editor().btx;
  control::CodeLimit = 9900;
  Run("how", "");
  std::string t = TranscriptFrom(mark);
  EXPECT_NE(t.find("Total memory claimed = 0"), std::string::npos) << t;
  EXPECT_NE(t.find("Largest available block of memory = "), std::string::npos) << t;
  EXPECT_NE(t.find("(Amounts are in paragraphs; one paragraph = 16 bytes.)"), std::string::npos) << t;
  EXPECT_NE(t.find("User function table is using 100 bytes out of 10000"), std::string::npos) << t;
  control::CodeLimit = 10000;
}

// TYPE and EDIT: the first word names the file (found as a .m file first,
// then without extension), the second is the text to find first.
TEST_F(CommandActions, TypeAndEditLeaveTheirRequests) {
  WriteFile("foo.m", "x = 1\n");
  WriteFile("plain", "text\n");
  struct Case {
    const char* word;
    const char* arg;
    bool list, edit;
    const char* file;
    const char* find;
  };
  const Case cases[] = {
      {"TYPE", "  foo   bar baz", true, false, "foo.m", "bar"},
      {"type", "plain", true, false, "plain", ""},
      {"TYPE", "nothere.txt", true, false, "nothere.txt", ""},  // the lister reports it
      {"EDIT", "foo x", false, true, "foo.m", "x"},
      {"edit", "plain", false, true, "plain", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.arg);
    console::ListRequest = console::EditRequest = false;
    language::EnterUserFunction("f");
    Run(c.word, c.arg);
    EXPECT_EQ(console::ListRequest, c.list);
    EXPECT_EQ(console::EditRequest, c.edit);
    EXPECT_EQ(std::filesystem::path(console::RequestFile.c_str()).filename().string(), c.file);
    EXPECT_STREQ(console::RequestFind.c_str(), c.find);
    if (c.edit) {
      EXPECT_EQ(language::FnCount, 0);  // compiled functions are dropped
    }
    language::ClearUserFunctions();
  }
  console::ListRequest = console::EditRequest = false;
}

// TYPE and EDIT take a path of any length the host takes whole, two
// directories deep beyond 65 characters.
TEST_F(CommandActions, TypeAndEditTakeALongPathWhole) {
  const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b');
  std::filesystem::create_directories(dir_ / deep);
  WriteFile(deep + "/notes.txt", "text\n");
  WriteFile(deep + "/fn.m", "x = 1\n");
  struct Case {
    const char* word;
    std::string arg, file;
  };
  const Case cases[] = {{"TYPE", deep + "/notes.txt find", deep + "/notes.txt"},
                        {"EDIT", deep + "/notes.txt", deep + "/notes.txt"},
                        {"EDIT", deep + "/fn", deep + "/fn.m"},
                        {"TYPE", (dir_ / deep / "fn.m").string(), (dir_ / deep / "fn.m").string()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    console::ListRequest = console::EditRequest = false;
    Run(c.word, c.arg.c_str());
    EXPECT_TRUE(console::ListRequest || console::EditRequest);
    EXPECT_EQ(console::RequestFile.c_str(), c.file);
  }
  console::ListRequest = console::EditRequest = false;
}

// A name beyond the host's limit is refused with the system's error for a
// path that cannot be reached, and never cut: here its first 4095
// characters name an existing file and an existing directory, which the
// commands must leave alone.
TEST_F(CommandActions, ANameBeyondTheHostsLimitIsRefusedNotCut) {
  // Directories of 200 characters down to a path of exactly the host's
  // longest for a file and for a directory beside it.
  std::filesystem::path parent = dir_;
  while (parent.string().size() + 1 + 200 + 1 + 100 < static_cast<std::size_t>(control::HostPathMax)) {
    parent /= std::string(200, 'd');
    std::filesystem::create_directory(parent);
  }
  const std::size_t room = control::HostPathMax - parent.string().size() - 1;
  const std::string file = (parent / std::string(room, 'f')).string();
  const std::string dir = (parent / std::string(room, 'e')).string();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(control::HostPathMax));
  std::filesystem::create_directory(dir);
  std::ofstream(file) << "keep\n";
  const std::string tail(905, 'y');
  struct Case {
    const char* word;
    std::string arg;
    const char* report;  // in the transcript ("" for the requests)
  };
  const Case cases[] = {
      {"SAVEAS", file + tail, " Failure saving transcript. Try again."},
      {"DIARY", file + tail, "Trouble opening file. (Illegal path name?) No diary Opened."},
      {"CHDIR", dir + tail, "Failed to change directory to "},
      {"DIR", dir + tail, "Trouble listing directory of "},
      {"TYPE", file + tail, ""},
      {"EDIT", file + tail, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const int mark = console::Editor().btx;
    console::ListRequest = console::EditRequest = false;
    Run(c.word, c.arg.c_str());
    const std::string t = TranscriptFrom(mark);
    if (c.report[0] != 0) {
      EXPECT_NE(t.find(c.report), std::string::npos) << t.substr(0, 200);
      if (std::string(c.word) != "DIARY") {
        EXPECT_NE(t.find("Path not found"), std::string::npos);
      }
    } else {
      // The request names the whole (too long) name, not the existing file.
      EXPECT_TRUE(console::ListRequest || console::EditRequest);
      EXPECT_GT(std::strlen(console::RequestFile.c_str()), file.size());
    }
    EXPECT_FALSE(env::DiaryOpen);
    EXPECT_EQ(std::filesystem::current_path(), dir_);
    std::ifstream f(file);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "keep\n");
  }
  console::ListRequest = console::EditRequest = false;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(parent), {}), 2);  // nothing made
  // What the lister then reports for TYPE and EDIT: the path is not found.
  control::TextRange text;
  int result = 0;
  const int mark = console::Editor().btx;
  env::LoadText((file + tail).c_str(), 0, text, result);
  EXPECT_EQ(result, env::ltCannotOpen);
  EXPECT_NE(TranscriptFrom(mark).find("Path not found"), std::string::npos);
}

TEST_F(CommandActions, EditOfAMissingFileAsksBeforeCreatingIt) {
  console::EditRequest = false;
  Run("EDIT", "newone");  // no yes on the headless screen: nothing happens
  EXPECT_FALSE(console::EditRequest);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "newone"));
  Run("EDIT", "");  // the input box answers Esc: the command ends
  EXPECT_FALSE(console::EditRequest);
  screen_.QueueKey('y');  // yes: an empty file of that name (no extension) is made
  Run("EDIT", "newone");
  EXPECT_TRUE(console::EditRequest);
  EXPECT_STREQ(console::RequestFile.c_str(), "newone");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "newone"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "newone"), 0u);
  console::EditRequest = false;
}

// CLEAR alone asks first; a yes empties every variable and drops the
// functions.
class ClearAsks : public ConsoleTest {
 protected:
  void TearDown() override {
    ConsoleTest::TearDown();
    console::InitUser();  // the transcript that the other front-end tests share
  }
};

TEST_F(ClearAsks, OnlyAYesClears) {
  env::InitCommands();
  language::InitTables();
  language::EnterVariable("a");
  values::MakeScalar(language::VariableTable[0].value, 1.0);
  values::MakeScalar(language::VariableTable[1].value, 2.0);
  language::EnterUserFunction("f");
  int clear = 0;
  ASSERT_TRUE(env::IsCommand("CLEAR", clear));
  Keys({'n'});
  env::ExecuteCommand(clear, "");
  EXPECT_EQ(language::FnCount, 1);
  EXPECT_EQ(language::VariableTable[1].value.rows, 1);
  Keys({'Y'});
  env::ExecuteCommand(clear, " ");
  EXPECT_EQ(language::FnCount, 0);
  EXPECT_EQ(language::VariableTable[0].value.rows, 0);  // ans emptied too
  EXPECT_EQ(language::VariableTable[1].value.rows, 0);
  language::RemoveEmptyVariables();
  EXPECT_EQ(language::VarCount, 1);  // ans stays
}

TEST_F(CommandActions, QvpathSetsOrShowsTheSearchPath) {
  Run("qvpath", " /tmp/a ; /tmp/b ");
  EXPECT_STREQ(env::SearchPath.c_str(), "/tmp/a;/tmp/b");
  Run("QVPATH", "?x");
  EXPECT_STREQ(env::SearchPath.c_str(), "/tmp/a;/tmp/b");
  Run("QVPATH", "");
  EXPECT_STREQ(env::SearchPath.c_str(), "");
}

}  // namespace

namespace {

// Every command with arguments of odd bytes and lengths: they are cut at
// their capacities and never break the transcript. (Files the commands
// make land in the test's directory.)
class OddArguments : public snapshot_test::SnapshotTest {};

TEST_F(OddArguments, EveryCommandCopes) {
  env::InitCommands();
  language::InitTables();
  const std::string start = env::StartDirectory.c_str();
  env::StartDirectory = dir_.c_str();
  std::mt19937 rng(11);
  for (int round = 0; round < 4; ++round) {
    for (int index = 1; index <= env::CommandCount; ++index) {
      SCOPED_TRACE(env::CommandTable[index].name);
      const int length = round == 0 ? 0 : round == 1 ? 80 : round == 2 ? 300 : 65;
      std::string arg;
      for (int i = 0; i < length; ++i) {
        int c = 1 + static_cast<int>(rng() % 255);
        if (c == '\n') c = '.';
        arg += static_cast<char>(c);
      }
      console::ListRequest = console::EditRequest = false;
      env::ExecuteCommand(index, arg.c_str());
      EXPECT_FALSE(control::ErrorFlag);
      env::QuitFlag = false;
      std::filesystem::current_path(dir_);
    }
  }
  console::ListRequest = console::EditRequest = false;
  env::ChangeDir(dir_.c_str());
  env::StartDirectory = start.c_str();
  language::ClearUserFunctions();
  for (int i = 0; i < language::VarCount; ++i) values::DisposeMatrix(language::VariableTable[i].value);
  language::RemoveEmptyVariables();
}

}  // namespace

namespace {

// DIR shows directories in the highlight style (5) and files in that of
// normal output, when the listing is written, when the window is repainted,
// and after the top of the transcript has been discarded under it.
class DirStyles : public CommandActions {
 protected:
  static std::string Row(int row) {
    char buf[81];
    platform::ScreenRowText(row, 0, 79, buf);
    return buf;
  }
  // The styles of the cells of a screen row ('5', '1', or '?').
  static std::string Styles(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) {
      const unsigned char a = platform::ScreenCell(c, row).attr;
      s.push_back(a == StyleAttr(5) ? '5' : a == StyleAttr(1) ? '1' : '?');
    }
    return s;
  }
  // The screen row that shows `text` in the main window, or -1.
  static int RowOf(const char* text) {
    for (int r = 1; r <= 23; ++r)
      if (Row(r).find(text) != std::string::npos) return r;
    return -1;
  }
  // The listing row: "a.m", "mid/" and "zz.txt" in 16 columns each from
  // column 1; only mid's 16 are highlighted.
  static void ExpectListingStyles(int row) {
    ASSERT_GT(row, 0);
    ASSERT_EQ(Row(row).substr(1, 48), "a.m             mid/            zz.txt          ");
    const std::string st = Styles(row);
    EXPECT_EQ(st.substr(1, 16), std::string(16, '1'));
    EXPECT_EQ(st.substr(17, 16), std::string(16, '5'));
    EXPECT_EQ(st.substr(33, 16), std::string(16, '1'));
    EXPECT_EQ(st.find('5', 33), std::string::npos);
  }
  static void Filler(int bytes) {
    console::StartNormalOutput();
    for (int n = 0; n < bytes; n += 63) {
      console::WriteS("filler filler filler filler filler filler filler filler filler");
      console::WriteL();
    }
  }
};

TEST_F(DirStyles, DirectoriesInTheHighlightStyle) {
  std::filesystem::create_directory(dir_ / "mid");
  std::ofstream(dir_ / "a.m") << "x = 1\n";
  std::ofstream(dir_ / "zz.txt") << "z\n";
  Filler(12000);
  Run("DIR", "");
  ExpectListingStyles(RowOf("mid/"));
  console::RequestRedraw();
  console::UpdateScreen();
  ExpectListingStyles(RowOf("mid/"));

  // Discarding the top moves the listing, and its style with it.
  Filler(19000);
  const console::EditorState& e = console::Editor();
  const std::string text(e.text, static_cast<std::size_t>(e.btx + 1));
  ASSERT_NE(text.find("PREVIOUS TEXT DISCARDED"), std::string::npos);
  const std::size_t at = text.find("mid/");
  ASSERT_NE(at, std::string::npos);
  console::go(static_cast<int>(at));
  console::UpdateScreen();
  const int row = RowOf("mid/");
  ExpectListingStyles(row);
  for (int r = 1; r <= 23; ++r) {
    if (r == row) continue;
    EXPECT_EQ(Styles(r).find('5'), std::string::npos) << r;
  }
}

}  // namespace
