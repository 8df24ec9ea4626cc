// A console on the headless screen, shared by the console tests.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "platform/heap.h"
#include "platform/screen.h"

class ConsoleTest : public ::testing::Test {
 protected:
  platform::HeadlessBackend screen;

  void SetUp() override { ASSERT_TRUE(console::OpenConsole(false, &screen)); }
  void TearDown() override {
    EXPECT_EQ(console::InvariantFailures(), 0);
    console::CloseConsole();
  }

  // The transcript's content: everything between the two sentinels.
  static std::string Content() {
    const console::EditorState& e = console::Editor();
    return std::string(e.text + e.atx + 1, static_cast<std::size_t>(e.btx - e.atx - 1));
  }
  // The statement GetUserBuffer handed out.
  static std::string Statement() {
    const auto& u = console::UserBuffer;
    return std::string(u.text + u.TxMin, static_cast<std::size_t>(u.TxMax - u.TxMin + 1));
  }
  // Columns 0..79 of a screen row.
  static std::string Row(int row) {
    char buf[81];
    platform::ScreenRowText(row, 0, 79, buf);
    return buf;
  }
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) screen.QueueKey(k);
  }
  void Type(const char* s) { screen.QueueText(s); }
  // One statement typed at a fresh prompt.
  void Enter(const char* s, int end = console::KeyEnter) {
    console::StartUserInput(true);
    Type(s);
    screen.QueueKey(end);
    console::GetUserBuffer("");
  }
  // What the matrix display writes for "x = " and a 1-by-1 matrix.
  static void ShowScalar(const char* name, const char* number) {
    console::StartNormalOutput();
    console::WriteS(name);
    console::WriteS(" = ");
    console::WriteL();
    console::StartMatrixRow(true);
    console::WriteS(number);
    console::EndMatrixRow(true);
    console::WriteL();
  }
};

// A console around each test, the error flag cleared, and a check that the
// test gave back every heap block it took.
class HeapCheckedTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    control::ErrorFlag = false;
    start_ = platform::HeapAllocated();
  }
  void TearDown() override {
    control::ErrorFlag = false;
    EXPECT_EQ(platform::HeapAllocated(), start_) << "a matrix block was not released";
    ConsoleTest::TearDown();
  }
  std::size_t start_ = 0;
};
