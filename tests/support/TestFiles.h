#pragma once

#include <QByteArray>
#include <QString>

#include "support/QtPrinters.h"

namespace QuarvoTest {

// The whole content of a file; empty when it cannot be read.
QByteArray ReadBytes(const QString &path);
// Writes Content, creating missing folders; fails the test when it cannot.
void WriteBytes(const QString &path, const QByteArray &content);

} // namespace QuarvoTest
