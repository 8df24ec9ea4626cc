// The diary against line mode: whole sessions run through the real
// statement cycle in line mode, with standard input and output on
// temporary files. Between its banners the diary holds, byte for byte and
// with CR LF line ends, what line mode writes to standard output for the
// same statements; QUIT and the end of input close it with its banner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/keyboard.h"
#include "console/topandbo.h"
#include "control/globals.h"
#include "control/qorveld.h"
#include "control/qverrors.h"
#include "display/matrixio.h"
#include "env/commands.h"
#include "env/critical.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"
#include "exec/builtin_table.h"
#include "language/scanner.h"
#include "language/tables.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/files.h"
#include "values/matrices.h"

namespace {

class LineModeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/qv_lmdiary_XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir_ = made;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    env::QuitFlag = false;
    platform::SetCriticalHandler(nullptr);
    std::filesystem::current_path(oldDir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs the input lines as the program does in line mode; standard output.
  std::string Session(const std::string& input) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    control::InitGlobals();
    env::InitDosServices("");
    env::InitCritical();
    EXPECT_TRUE(console::OpenConsole(true, nullptr, in, out));
    numeric::InitMathLibR();
    numeric::InitMathLibC();
    display::InitMatrixIO();
    exec::InitBuiltinTable();
    language::InitScanner();
    env::InitCommands();
    language::InitTables();
    while (!env::QuitFlag) {
      control::ErrorFlag = false;
      control::StatementCycle(true);
      language::ReleaseMFiles();
      if (console::InputEnded() && !env::QuitFlag) env::Quit();
    }
    language::ClearUserFunctions();
    for (int i = 0; i < language::VarCount; ++i) values::DisposeMatrix(language::VariableTable[i].value);
    console::CloseConsole();
    control::ErrorFlag = false;
    env::QuitFlag = false;
    std::fflush(out);
    std::rewind(out);
    std::string s;
    for (int c; (c = std::getc(out)) != EOF;) s.push_back(static_cast<char>(c));
    std::fclose(in);
    std::fclose(out);
    return s;
  }
  // A file's text with CR LF read as LF (every LF must have its CR).
  static std::string Lines(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string raw = ss.str();
    std::string s;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\n') {
        EXPECT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare line feed at " << i;
      }
      if (raw[i] != '\r') s += raw[i];
    }
    return s;
  }

  std::filesystem::path dir_, oldDir_;
};

const char* const Statements =
    "A = [1 2; 3 4]\n"
    "x = 1/\n"
    "B = A' * 2\n"
    "q = undefinedname + 1\n"
    "disp(7)\n";

TEST_F(LineModeSession, TheDiaryHoldsWhatLineModeWrites) {
  const std::string plain = Session(Statements);
  const std::string withDiary = Session(std::string("diary d.txt\n") + Statements + "diary off\ny = 2\n");
  const std::string file = Lines((dir_ / "d.txt").string());
  // The whole file is what standard output received at that place.
  EXPECT_NE(withDiary.find(file), std::string::npos) << file;
  // Between the banners: the statements' lines exactly as line mode writes
  // them without a diary.
  const std::size_t first = file.find(" #> A = [1 2; 3 4]");
  const std::size_t last = file.find(" #> diary off");
  ASSERT_NE(first, std::string::npos) << file;
  ASSERT_NE(last, std::string::npos) << file;
  const std::size_t plainFirst = plain.find(" #> A = [1 2; 3 4]");
  ASSERT_NE(plainFirst, std::string::npos);
  EXPECT_EQ(file.substr(first, last - first), plain.substr(plainFirst)) << file;
  EXPECT_NE(file.find("Unrecognized identifier"), std::string::npos);  // the error went too
  EXPECT_NE(file.find(" Diary file: "), std::string::npos);
  EXPECT_NE(file.find(" closed at  Date/Time: "), std::string::npos);
  EXPECT_EQ(file.find("y = 2"), std::string::npos);  // after closing
}

TEST_F(LineModeSession, QuitAndTheEndOfInputCloseTheDiary) {
  for (const char* ending : {"quit\nnever = 1\n", ""}) {
    SCOPED_TRACE(ending);
    const std::string out = Session(std::string("diary e.txt\nz = 5\n") + ending);
    const std::string file = Lines((dir_ / "e.txt").string());
    EXPECT_NE(file.find(" #> z = 5"), std::string::npos) << file;
    EXPECT_NE(file.find(" closed at  Date/Time: "), std::string::npos) << file;
    EXPECT_NE(out.find(" closed at  Date/Time: "), std::string::npos) << out;
    EXPECT_EQ(out.find("never"), std::string::npos);
    std::filesystem::remove(dir_ / "e.txt");
  }
}

// A write that fails while line mode waits at the prompt is tried again
// at the next hand-off where a report could follow: here the failure
// (disk full, through the fault seam) does not last, and the diary holds
// everything.
TEST_F(LineModeSession, AWriteThatFailsAtThePromptIsTriedAgainLater) {
  platform::FailNextFileOp(platform::FileOp::Append, ENOSPC);
  const std::string out = Session(std::string("diary f.txt\n") + Statements + "diary off\n");
  platform::DisarmFileFaults();
  const std::string file = Lines((dir_ / "f.txt").string());
  EXPECT_NE(out.find(file), std::string::npos) << file;
  EXPECT_NE(file.find(" #> A = [1 2; 3 4]"), std::string::npos) << file;
  EXPECT_NE(file.find(" closed at  Date/Time: "), std::string::npos) << file;
}

// A diary deleted during a shell escape: the appends fail, the dialog
// answers Esc in line mode, and the diary is given up with the DOS error
// and the banner; standard output keeps every line.
TEST_F(LineModeSession, AVanishedDiaryIsGivenUpAndStandardOutputKeepsAll) {
  std::filesystem::create_directory(dir_ / "sub");
  const std::string out = Session(std::string("diary sub/g.txt\n!rm -rf sub\n") + Statements + "diary off\ndiary ?\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sub"));
  EXPECT_NE(out.find("<3>"), std::string::npos) << out;  // its directory went with it
  EXPECT_NE(out.find("Path not found"), std::string::npos);
  EXPECT_NE(out.find(std::string(20, '@') + " Output to diary file is discontinued. "), std::string::npos) << out;
  EXPECT_NE(out.find(" #> disp(7)"), std::string::npos);
  EXPECT_NE(out.find("No diary is now open."), std::string::npos);
}

}  // namespace
