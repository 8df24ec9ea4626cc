// A headless screen that keeps a snapshot of every screen a key was read
// from, for the tests of pop-ups and the screen layout.
#pragma once
#include <string>
#include <vector>

#include "console/textstyl.h"
#include "platform/screen.h"

// The screen as it stood when a key was read: its characters and attributes.
struct Snapshot {
  std::string rows[platform::ScreenRows];
  unsigned char attr[platform::ScreenRows][platform::ScreenCols];
  unsigned char Ch(int col, int row) const { return static_cast<unsigned char>(rows[row][col]); }
};

// The headless backend, taking a snapshot of the screen at every key read.
// `shown` makes the pauses meant for the eye run (a key ends them).
class SnapshotBackend : public platform::HeadlessBackend {
 public:
  bool shown = false;
  std::vector<Snapshot> snaps;
  int ReadKey() override {
    Snapshot s;
    for (int r = 0; r < platform::ScreenRows; ++r) {
      char buf[81];
      platform::ScreenRowText(r, 0, 79, buf);
      s.rows[r].assign(buf, 80);
      for (int c = 0; c < platform::ScreenCols; ++c) s.attr[r][c] = platform::ScreenCell(c, r).attr;
    }
    snaps.push_back(s);
    return HeadlessBackend::ReadKey();
  }
  bool Visible() const override { return shown; }
};

inline unsigned char StyleAttr(int style) {
  console::StyleColors c = console::StyleOf(style);
  return platform::MakeAttr(c.fore, c.back);
}

