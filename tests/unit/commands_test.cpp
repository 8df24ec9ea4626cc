// The command table and its lookup.
#include <gtest/gtest.h>

#include <cstring>

#include "env/commands.h"

namespace {

// The lookup needs a filled table, so InitCommands runs before each test; the tests then only read
// the table.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override { env::InitCommands(); }
};

TEST_F(Commands, TheTableIsSortedWithTwentyOneEntries) {
  EXPECT_STREQ(env::CommandTable[1].name, "CHDIR");
  EXPECT_STREQ(env::CommandTable[21].name, "WINDINFO");
  // Entries count from 1, so the first pair compared is 1 and 2. The strict comparison rejects
  // duplicate names as well as misplaced ones.
  for (int i = 2; i <= env::CommandCount; ++i)
    EXPECT_LT(std::strcmp(env::CommandTable[i - 1].name, env::CommandTable[i].name), 0) << i;
  EXPECT_FALSE(env::QuitFlag);
  EXPECT_FALSE(env::EchoOn);
}

TEST_F(Commands, IsCommand) {
  struct Case {
    const char* word;
    const char* entry;  // nullptr: no command
  };
  // Letter case is ignored but an abbreviation is no match. "CLEARX" has six characters, so its X
  // still counts and it fails, while "WINDINFOS" loses its ninth and matches.
  const Case cases[] = {
      {"who", "WHO"},       {"Clear", "CLEAR"},  {"CLA", "CLA"},    {"exit", "EXIT"},
      {"quit", "QUIT"},     {"chdir", "CHDIR"},  {"WINDINFO", "WINDINFO"},
      {"WINDINFOS", "WINDINFO"},  // only 8 characters are compared
      {"CLEARX", nullptr},  {"CL", nullptr},     {"wh", nullptr},   {"", nullptr},
      {"x", nullptr},       {"ZZZ", nullptr},    {"AAA", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    int index = -1;
    bool found = env::IsCommand(c.word, index);
    EXPECT_EQ(found, c.entry != nullptr);
    if (found) {
      ASSERT_GE(index, 1);
      ASSERT_LE(index, 21);
      EXPECT_STREQ(env::CommandTable[index].name, c.entry);
    }
  }
  int exitIndex = 0, quitIndex = 0;
  ASSERT_TRUE(env::IsCommand("EXIT", exitIndex));
  ASSERT_TRUE(env::IsCommand("QUIT", quitIndex));
  // The two names are separate rows with different indexes; the shared code makes them one
  // command.
  EXPECT_EQ(env::CommandTable[exitIndex].code, env::CommandTable[quitIndex].code);
}

}  // namespace
