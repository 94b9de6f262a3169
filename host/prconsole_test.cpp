// Unit tests of the console module's streams: push-back and its limit.
#include "host/prconsole.h"

#include <gtest/gtest.h>

#include "tests/unit_support.h"

namespace {

// Characters pushed back come out last first, each with its given-back
// mark, and then the stream's own text follows.
TEST(Console, PushBackReturnsTheCharactersLastFirst) {
  input_text("z");
  for (int c = 'a'; c < 'a' + PUSH_BACK_SIZE; ++c)
    unread_stream_char(CurrentInput, c, c % 2 == 0);
  for (int c = 'a' + PUSH_BACK_SIZE - 1; c >= 'a'; --c) {
    EXPECT_EQ(read_stream_char(CurrentInput), c);
    EXPECT_EQ(CurrentInput->last_given, c % 2 == 0);
  }
  EXPECT_EQ(read_stream_char(CurrentInput), 'z');
  EXPECT_EQ(read_stream_char(CurrentInput), -1);
  restore_console_input();
}

// One more push-back than the stream holds ends the program instead of
// writing past its arrays.
TEST(Console, PushBackBeyondTheLimitEndsTheProgram) {
#ifdef GTEST_HAS_DEATH_TEST
  input_text("");
  for (int i = 0; i < PUSH_BACK_SIZE; ++i)
    unread_stream_char(CurrentInput, 'x', false);
  EXPECT_EXIT(unread_stream_char(CurrentInput, 'x', false),
              testing::ExitedWithCode(3), "Assertion failed: .*prconsole");
  restore_console_input();
#else
  GTEST_SKIP() << "a death test needs a fork, which node has not";
#endif
}

}  // namespace
