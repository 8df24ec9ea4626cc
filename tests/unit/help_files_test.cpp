// The shipped text files: QORVELD.ERR has an entry for every error the
// message tables of the program can report, found by the recall key's TYPE
// command; QORVELD.HLP has every topic marker at the head of its topic and
// names every built-in function and command word.
#include <algorithm>
#include <cctype>
#include <set>

#include "control/errors.h"
#include "env/commands.h"
#include "env/textbuff.h"
#include "exec/builtin_table.h"
#include "lister_fixture.h"

namespace {

using namespace console;
using lister_test::ListerTest;

std::string DataFile(const char* name) { return std::string(QV_TEST_DATA) + "/../data/" + name; }

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Where the lister's case-ignoring search for `what` first matches.
std::size_t FirstMatch(const std::string& text, const std::string& what) {
  return Upper(text).find(Upper(what));
}

bool Known(const char* message) { return std::string(message).rfind("Unknown", 0) != 0; }

class HelpFiles : public ListerTest {
 protected:
  // Every error header the program can write, from its own tables.
  std::vector<std::string> ErrorHeaders() {
    std::vector<std::string> h;
    for (int code = 0; code <= 300; ++code) {
      if (Known(control::ExecutionMessage(code))) h.push_back("[" + std::to_string(code) + "]");
      if (Known(control::SynMessage(code, nullptr))) h.push_back("{" + std::to_string(code) + "}");
      if (Known(control::TableMessage(code))) h.push_back("<" + std::to_string(code) + ">");
      char text[control::ArgCap + 1];
      control::DOSErrorText(code, text);
      if (Known(text)) h.push_back("<" + std::to_string(code) + ">");
    }
    // The load errors: the codes whose report is not the "Unknown" one.
    for (int code = 0; code <= 40; ++code) {
      const int mark = Editor().btx;
      control::LoadError(code, "f");
      if (Transcript().find("Unknown LoadError", static_cast<std::size_t>(mark)) == std::string::npos)
        h.push_back("<" + std::to_string(code + 20) + ">");
    }
    std::sort(h.begin(), h.end());
    h.erase(std::unique(h.begin(), h.end()), h.end());
    return h;
  }
};

TEST_F(HelpFiles, EveryErrorHasItsEntryWhereTheSearchLands) {
  const std::string err = Read(DataFile("QORVELD.ERR"));
  ASSERT_FALSE(err.empty());
  const std::vector<std::string> headers = ErrorHeaders();
  EXPECT_GT(headers.size(), 150u);
  for (const std::string& h : headers) {
    std::size_t at = FirstMatch(err, h);
    ASSERT_NE(at, std::string::npos) << h << " has no entry";
    EXPECT_TRUE(at > 0 && err[at - 1] == '\n') << h << " first occurs inside a line";
    EXPECT_EQ(err.substr(at, h.size() + 1), h + " ") << "the entry is headed by " << h;
    // An explanation follows: the next line is indented text.
    std::size_t next = err.find("\r\n", at) + 2;
    EXPECT_EQ(err.substr(next, 4), "    ") << h << " is not explained";
  }
}

TEST_F(HelpFiles, TextFilesHaveCarriageReturnLineFeedEndsAndLoad) {
  for (const char* name : {"QORVELD.ERR", "QORVELD.HLP"}) {
    const std::string text = Read(DataFile(name));
    ASSERT_FALSE(text.empty()) << name;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << name << " byte " << i;
      }
    }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    EXPECT_LE(text.size() + 2, 60000u) << name;
    for (unsigned char c : text) ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c <= 126)) << name;
    control::TextRange r;
    int result = -1;
    env::LoadText(DataFile(name).c_str(), 0, r, result);
    EXPECT_EQ(result, env::ltLoaded) << name;
    env::FreeText(r);
  }
}

// F3 on an error line of each family submits TYPE of the explanation file
// with the header, and the listing opens with that entry on the top row.
TEST_F(HelpFiles, RecallOnAnErrorLineListsItsExplanation) {
  env::InitCommands();
  int typeIndex = 0;
  ASSERT_TRUE(env::IsCommand("TYPE", typeIndex));
  struct Case {
    const char *open, *close;
    int number;
  } cases[] = {{"[", "]", 22}, {"{", "}", 62}, {"<", ">", 32}, {"<", ">", 23}, {"<", ">", 2}};
  for (const Case& c : cases) {
    StartErrorHeader(c.open, c.number, c.close);
    WriteS("some message");
    StartUserInput(true);
    Keys({KeyUp, KeyF3});
    GetUserBuffer("");
    const auto& u = UserBuffer;
    std::string statement(u.text + u.TxMin, static_cast<std::size_t>(u.TxMax - u.TxMin + 1));
    const std::string header = c.open + std::to_string(c.number) + c.close;
    ASSERT_EQ(statement.substr(0, 5), "TYPE ");
    ASSERT_EQ(statement.substr(statement.size() - header.size() - 2), header + "\r\n") << statement;
    ListRequest = false;
    env::ExecuteCommand(typeIndex, statement.substr(5, statement.size() - 7).c_str());
    ASSERT_TRUE(ListRequest);
    Keys({KeyEsc});
    screen.snaps.clear();
    RunFileRequests();
    ASSERT_EQ(screen.snaps.size(), 1u) << header;
    EXPECT_EQ(screen.snaps[0].rows[1].substr(0, header.size() + 1), header + " ") << screen.snaps[0].rows[1];
  }
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(HelpFiles, HelpFileHasEveryTopicAtItsHead) {
  const std::string hlp = Read(DataFile("QORVELD.HLP"));
  ASSERT_FALSE(hlp.empty());
  std::size_t previous = 0;
  for (const char* marker :
       {".KEY", ".OPERAT", ".BUILT", ".COMMANDS", ".EXE", ".FORMAT", ".TRANSCRIPT", ".RECALL", ".MISC"}) {
    std::size_t at = FirstMatch(hlp, marker);
    ASSERT_NE(at, std::string::npos) << marker;
    EXPECT_TRUE(at > 0 && hlp[at - 1] == '\n') << marker << " first occurs inside a line";
    EXPECT_GT(at, previous) << marker << " comes in the order of the topic menu";
    previous = at;
    // The topic's text follows its marker line.
    std::size_t next = hlp.find("\r\n", at) + 2;
    EXPECT_GT(hlp.find(".", next) - next, 40u) << marker << " has no text under it";
  }
  // The beginner's introduction comes before the first topic.
  EXPECT_GT(FirstMatch(hlp, ".KEY"), 1500u);
}

// A word as the user would look for it: not part of a longer name.
bool HasWord(const std::string& text, const std::string& word) {
  const std::string t = Upper(text), w = Upper(word);
  for (std::size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) {
    bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(t[at - 1]));
    std::size_t end = at + w.size();
    bool after = end >= t.size() || !std::isalnum(static_cast<unsigned char>(t[end]));
    if (before && after) return true;
  }
  return false;
}

TEST_F(HelpFiles, HelpFileNamesEveryBuiltinAndCommand) {
  const std::string hlp = Read(DataFile("QORVELD.HLP"));
  exec::InitBuiltinTable();
  env::InitCommands();
  for (int i = 1; i <= exec::PublicBuiltins; ++i)
    EXPECT_TRUE(HasWord(hlp, exec::BuiltinTable[i].name)) << exec::BuiltinTable[i].name;
  for (int i = 1; i <= env::CommandCount; ++i)
    EXPECT_TRUE(HasWord(hlp, env::CommandTable[i].name)) << env::CommandTable[i].name;
  for (const char* word : {"FOR", "WHILE", "IF", "ELSEIF", "ELSE", "END", "BREAK", "RETURN", "FUNCTION",
                           "DISP", "FORMAT", "INPUT", "NARGIN", "NARGOUT", "short", "long", "shorte",
                           "longe", "Ctrl-J", "Shift+Enter", "F10", "Alt-F", "Alt-A", "Alt-S", "Alt-X"})
    EXPECT_TRUE(HasWord(hlp, word)) << word;
}

TEST_F(HelpFiles, HelpDotKeyListsTheKeyboardTopicOnTheTopRow) {
  env::InitCommands();
  int helpIndex = 0;
  ASSERT_TRUE(env::IsCommand("HELP", helpIndex));
  env::ExecuteCommand(helpIndex, ". key");  // letter case and blanks do not matter
  ASSERT_TRUE(ListRequest);
  Keys({KeyEsc});
  RunFileRequests();
  ASSERT_EQ(screen.snaps.size(), 1u);
  const lister_test::Snap& s = screen.snaps[0];
  EXPECT_EQ(s.rows[1].substr(0, 4), ".KEY");
  for (int col = 0; col < 80; ++col) EXPECT_NE(s.attrs[1][col], lister_test::StyleAttr(5)) << col;
  EXPECT_NE(s.rows[24].find("Listing "), std::string::npos);
  EXPECT_NE(s.rows[24].find("QORVELD.HLP"), std::string::npos);
}

}  // namespace
