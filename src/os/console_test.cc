// Tests of the clock and the console.
#include "os/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Reads the clock under two time zones and puts TZ back before checking, so a failed expectation
// leaves the environment as it was.
TEST(HundredthsSinceMidnight, CountsTheLocalTimeOfDay) {
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer getenv gave.
  const std::string previous = saved ? saved : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  std::int32_t utc = HundredthsSinceMidnight();
  setenv("TZ", "EAST-5", 1);  // five hours ahead of UTC
  tzset();
  std::int32_t east = HundredthsSinceMidnight();
  if (saved) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  for (std::int32_t value : {utc, east}) {
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 8639999);
  }
  const std::int32_t day = 8640000, fiveHours = 5 * 3600 * 100;
  std::int32_t clock = static_cast<std::int32_t>(std::time(nullptr) % 86400 * 100);
  // Wraps the difference into half a day either way: 10 against 8639900 across midnight gives 110,
  // not -8639890.
  EXPECT_NEAR(0, ((utc - clock) % day + day + day / 2) % day - day / 2, 200) << "utc " << utc;
  // At 20:00 UTC, east reads 01:00: 360000 - 7200000 + 8640000 = 1800000.
  std::int32_t shift = ((east - utc) % day + day) % day;
  EXPECT_NEAR(fiveHours, shift, 100) << "utc " << utc << ", east " << east;
}

TEST(PrintLine, WholeLinesEndWithCrLfOnTheirStreams) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  PrintLine("  Done.");
  // Empty text still yields a bare CR LF.
  PrintErrorLine("");
  PrintErrorLine("Output file not specified.");
  EXPECT_EQ("  Done.\r\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("\r\nOutput file not specified.\r\n", testing::internal::GetCapturedStderr());
}

}  // namespace
