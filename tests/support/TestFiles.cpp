/*
 * Whole-file helpers for tests: reading gives up quietly with empty bytes, while writing creates
 * parent folders and records a gtest failure when it cannot.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace QuarvoTest {

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A fatal assertion here returns only from WriteBytes, so the calling test keeps running after
    // the failure is recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // A short write counts as a failure, not only a failed open.
    ASSERT_EQ(file.write(content), content.size());
}

} // namespace QuarvoTest
