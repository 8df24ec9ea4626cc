// Shared fixture of the lister, editor and help tests: a console on a
// headless screen that records the screen and the editor state every time
// a key is read, files in a temporary directory that is the current
// directory while the test runs, and a check that every buffer the lister
// or editor took was given back.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/lister.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "platform/heap.h"
#include "platform/screen.h"

namespace lister_test {

// The screen and the editor as they stood when a key was about to be read.
struct Snap {
  std::string rows[platform::ScreenRows];
  unsigned char attrs[platform::ScreenRows][platform::ScreenCols];
  console::EditorState editor;
  std::string text;  // the installed text between the sentinels

  bool Shows(const std::string& s) const {
    for (const std::string& r : rows)
      if (r.find(s) != std::string::npos) return true;
    return false;
  }
};

inline Snap TakeSnap() {
  Snap s;
  for (int row = 0; row < platform::ScreenRows; ++row) {
    char buf[81];
    platform::ScreenRowText(row, 0, 79, buf);
    s.rows[row] = buf;
    for (int col = 0; col < platform::ScreenCols; ++col) s.attrs[row][col] = platform::ScreenCell(col, row).attr;
  }
  s.editor = console::Editor();
  if (s.editor.text != nullptr && s.editor.btx > s.editor.atx)
    s.text.assign(s.editor.text + s.editor.atx + 1, static_cast<std::size_t>(s.editor.btx - s.editor.atx - 1));
  return s;
}

struct RecordingScreen : platform::HeadlessBackend {
  std::vector<Snap> snaps;
  // False: the queued keys come one at a time, each after the screen was
  // seen, so none of them is typed ahead (the key help consumes typed-ahead
  // keys).
  bool typeAhead = true;
  int ReadKey() override {
    snaps.push_back(TakeSnap());
    return HeadlessBackend::ReadKey();
  }
  bool KeyWaiting() override { return typeAhead && HeadlessBackend::KeyWaiting(); }
};

inline unsigned char StyleAttr(int style) {
  console::StyleColors c = console::StyleOf(style);
  return platform::MakeAttr(c.fore, c.back);
}

class ListerTest : public ::testing::Test {
 protected:
  RecordingScreen screen;
  std::filesystem::path dir, oldDir;
  std::size_t heapAtStart = 0;

  void SetUp() override {
    ASSERT_TRUE(console::OpenConsole(false, &screen));
    control::ErrorFlag = false;
    oldDir = std::filesystem::current_path();
    char pattern[] = "/tmp/qv_lister_XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir = made;
    std::filesystem::current_path(dir);
    console::SearchPattern = "";
    console::RequestFind = "";
    console::RequestPos = 0;
    heapAtStart = platform::HeapAllocated();
  }
  void TearDown() override {
    EXPECT_EQ(platform::HeapAllocated(), heapAtStart) << "a text buffer was not released";
    EXPECT_EQ(console::InvariantFailures(), 0);
    console::CloseConsole();
    std::filesystem::current_path(oldDir);
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
    control::ErrorFlag = false;
  }

  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string Read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) screen.QueueKey(k);
  }
  void Type(const char* s) { screen.QueueText(s); }

  // Lists or edits `name` with the keys queued so far.
  void List(const std::string& name, const char* find = "") {
    console::RequestFile = name.c_str();
    console::RequestFind = find;
    screen.snaps.clear();
    console::ListFile();
  }
  void Edit(const std::string& name, int pos = 0) {
    console::RequestFile = name.c_str();
    console::RequestPos = pos;
    screen.snaps.clear();
    console::EditFile();
  }
  // The transcript's content between its sentinels.
  static std::string Transcript() {
    const console::EditorState& e = console::Editor();
    return std::string(e.text + e.atx + 1, static_cast<std::size_t>(e.btx - e.atx - 1));
  }
};

}  // namespace lister_test
