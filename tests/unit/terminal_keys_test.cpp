// The terminal's escape sequences that curses leaves undecoded, and the
// break poll that long work calls after every instruction.
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "console/topandbo.h"
#include "env/qvdos.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

TEST(TerminalKeys, EscapeSequencesOfEveryCommonTerminal) {
  struct Case {
    const char* seq;
    int code;
  } cases[] = {
      // Home and End: tmux, PuTTY and the Linux console; xterm; rxvt; SS3.
      {"[1~", console::KeyHome}, {"[4~", console::KeyEnd}, {"[H", console::KeyHome},
      {"[F", console::KeyEnd},   {"[7~", console::KeyHome}, {"[8~", console::KeyEnd},
      {"OH", console::KeyHome},  {"OF", console::KeyEnd},
      // Their Ctrl forms and the other Ctrl movement keys.
      {"[1;5H", console::KeyCtrlHome}, {"[1;5F", console::KeyCtrlEnd},
      {"[1;5D", console::KeyCtrlLeft}, {"[1;5C", console::KeyCtrlRight},
      {"[5;5~", console::KeyCtrlPgUp}, {"[6;5~", console::KeyCtrlPgDn},
      // Arrows, paging, Ins and Del, function keys.
      {"OA", console::KeyUp}, {"[B", console::KeyDown}, {"[D", console::KeyLeft},
      {"OC", console::KeyRight}, {"[5~", console::KeyPgUp}, {"[6~", console::KeyPgDn},
      {"[2~", console::KeyIns}, {"[3~", console::KeyDel}, {"OP", console::KeyF1},
      {"[[A", console::KeyF1}, {"[13~", console::KeyF3}, {"[21~", console::KeyF10},
      // Shift+Enter; sequences the system does not act on.
      {"[13;2u", console::KeyShiftEnter}, {"[27;2;13~", console::KeyShiftEnter},
      {"[99~", 256}, {"[1;3H", 256}, {"OZ", 256}, {"", 256},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::KeyOfEscapeSequence(c.seq), c.code) << c.seq;
}

// A backend that counts how often the poll asks it for a key.
class CountingBackend : public platform::HeadlessBackend {
 public:
  int asked = 0;
  bool KeyWaiting() override {
    ++asked;
    return HeadlessBackend::KeyWaiting();
  }
};

TEST(BreakPoll, AsksTheBackendOnlyWhenAKeyMayBeWaiting) {
  CountingBackend screen;
  ASSERT_TRUE(console::OpenConsole(false, &screen));
  while (env::UserBreakRequested()) {
  }
  screen.asked = 0;
  for (int i = 0; i < 1000000; ++i) ASSERT_FALSE(env::UserBreakRequested());
  EXPECT_EQ(screen.asked, 0);
  // A key typed during the work is seen by the next poll, which asks.
  screen.QueueKey('x');
  screen.QueueKey('y');  // the answer to "Abort?  (Y/N) "
  EXPECT_TRUE(env::UserBreakRequested());
  EXPECT_EQ(screen.asked, 1);
  EXPECT_FALSE(screen.KeyWaiting());
  screen.QueueKey('x');
  screen.QueueKey('n');
  EXPECT_FALSE(env::UserBreakRequested());
  EXPECT_FALSE(env::UserBreakRequested());
  console::CloseConsole();
}

}  // namespace
