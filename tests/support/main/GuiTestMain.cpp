#include "support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QuarvoTest::PinEnvironment();
    // Windows stay off the screen, except when pictures of them are wanted on a (virtual) display.
    if (!qEnvironmentVariableIsSet("QUARVO_SCREENSHOT_DIR"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
