#pragma once

#include <QString>

namespace QuarvoTest {

// Pins what the machine may vary: German number formats, the Berlin time zone,
// and user folders inside a private temporary folder (never the real ones).
void PinEnvironment();

// A file of the source tree, e.g. SourcePath("tests/data/x.ini").
QString SourcePath(const QString &relative);

// Path of the console program built beside the tests.
QString CliPath();

} // namespace QuarvoTest
