// The diary against line mode: whole sessions run through the real
// statement cycle in line mode, with standard input and output on
// temporary files. Between its banners the diary holds, byte for byte and
// with CR LF line ends, what line mode writes to standard output for the
// same statements; QUIT and the end of input close it with its banner.
#include <cerrno>
#include <filesystem>
#include <string>

#include "session_fixture.h"

namespace {

using session_test::LineModeSession;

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
