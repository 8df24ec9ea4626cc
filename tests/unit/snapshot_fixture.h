// A console on a headless screen that remembers what the screen showed at
// every key read, so that tests can read pop-ups that are closed again by
// the time they return; and a fresh current directory for the files the
// test makes. The file-service faults and the free-space answer are
// disarmed around every test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/screen.h"

namespace snapshot_test {

class SnapshotBackend : public platform::HeadlessBackend {
 public:
  int ReadKey() override {
    std::string rows;
    for (int r = 0; r < platform::ScreenRows; ++r) {
      char buf[platform::ScreenCols + 1];
      platform::ScreenRowText(r, 0, platform::ScreenCols - 1, buf);
      rows += buf;
      rows += '\n';
    }
    shots.push_back(rows);
    const int key = HeadlessBackend::ReadKey();
    if (onKey) onKey(key);
    return key;
  }
  std::vector<std::string> shots;  // the screen at each key read
  // Called with each key as it is taken (to act at a chosen moment, such as
  // arming a file fault just before the key that saves).
  std::function<void(int)> onKey;
};

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DisarmFileFaults();
    oldDir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/qv_snap_XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir_ = made;
    std::filesystem::current_path(dir_);
    ASSERT_TRUE(console::OpenConsole(false, &screen));
    control::ErrorFlag = false;
  }
  void TearDown() override {
    platform::DisarmFileFaults();
    env::DiaryOpen = false;
    EXPECT_EQ(console::InvariantFailures(), 0);
    console::CloseConsole();
    std::filesystem::current_path(oldDir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) screen.QueueKey(k);
  }
  void Type(const char* s) { screen.QueueText(s); }

  // Whether any screen shown at a key read since `from` holds `text`.
  bool Shown(const std::string& text, std::size_t from = 0) const {
    for (std::size_t i = from; i < screen.shots.size(); ++i)
      if (screen.shots[i].find(text) != std::string::npos) return true;
    return false;
  }
  // How many key reads since `from` showed `text`.
  int TimesShown(const std::string& text, std::size_t from = 0) const {
    int n = 0;
    for (std::size_t i = from; i < screen.shots.size(); ++i)
      if (screen.shots[i].find(text) != std::string::npos) ++n;
    return n;
  }

  // The transcript's content between the sentinels, CRs dropped.
  static std::string Transcript() {
    const console::EditorState& e = console::Editor();
    std::string s;
    for (int p = e.atx + 1; p < e.btx; ++p)
      if (e.text[p] != '\r') s += e.text[p];
    return s;
  }
  static std::string ReadFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void Output(const char* text) {
    console::StartNormalOutput();
    console::WriteS(text);
    console::WriteL();
  }

  SnapshotBackend screen;
  std::filesystem::path dir_, oldDir_;
};

}  // namespace snapshot_test
