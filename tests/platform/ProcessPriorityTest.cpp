/*
 * Checks how ProcessPriority maps priority class numbers to nice values and applies them to the
 * running process.
 */
#include "platform/ProcessPriority.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/resource.h>

TEST(ProcessPriority, ClassesMapToNiceValues)
{
    const std::pair<int, int> cases[] = {{32, 0}, {64, 19}, {128, -10}, {256, -20}};
    for (const auto &[priorityClass, expected] : cases) {
        int nice = 99;
        EXPECT_TRUE(ProcessPriority::NiceOf(priorityClass, &nice));
        EXPECT_EQ(nice, expected);
    }
    int nice = 99;
    // A number outside the four classes is refused.
    EXPECT_FALSE(ProcessPriority::NiceOf(77, &nice));
}

// Set(77) after Set(64) must leave nice at 19. errno is cleared first because getpriority can
// return -1 as a valid value.
TEST(ProcessPriorityDeathTest, LowersThePriorityOfTheProcess)
{
    // In a child process, so that the tests keep their own priority.
    EXPECT_EXIT(
        {
            ProcessPriority::Set(64);
            ProcessPriority::Set(77);
            errno = 0;
            std::exit(getpriority(PRIO_PROCESS, 0) == 19 && errno == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
