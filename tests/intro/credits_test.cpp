// The credits screen, reached by ending the title after its first note.
#include <gtest/gtest.h>

#include "tests/intro/intro_scenario.h"
#include "tests/support/outputs.h"
#include "tests/support/replay_run.h"

namespace {

using namespace intro_test;

TEST(CreditsScreen, HyphenRowsSpanTheWidthAndTheTitleKeyDoesNotDismissIt) {
  test::ReplayRun run =
      test::RunReplay({"--until", "4000", "--shot", "1000:credits.png", "--shot", "3900:later.png"}, "100 tap Space\n");
  ASSERT_EQ(run.status, 0) << run.err;
  test::Image shot = test::ReadPng(run.Path("credits.png"));
  ASSERT_EQ(Background(shot), Rgb(Black));

  // Forty hyphens of 16-pixel cells: every cell of both rows holds red, and no other
  // text is red.
  int red_in_rows = 0;
  for (int top : {180, 320}) {
    for (int cell = 0; cell < 40; ++cell)
      EXPECT_GT(shot.Count(Rgb(Red), 16 * cell, top, 16 * cell + 15, top + 15), 0)
          << "row at y " << top << ", cell " << cell;
    red_in_rows += shot.Count(Rgb(Red), 0, top, 639, top + 15);
  }
  EXPECT_EQ(shot.Count(Rgb(Red)), red_in_rows);

  // The Space that ended the title was still waiting when the credits began.
  test::Image later = test::ReadPng(run.Path("later.png"));
  EXPECT_EQ(later.rgb, shot.rgb);
}

}  // namespace
