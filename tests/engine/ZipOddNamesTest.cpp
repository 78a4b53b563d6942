// File names with bytes that are no valid text in the system's encoding.

#include "EngineTestFiles.h"
#include "engine/zip/TZipMaster.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace EngineTest;

namespace {

TEST(ZipOddNames, AFileThatCannotBeNamedIsReportedNotLeftOutSilently)
{
    // The temporary folder and everything in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Quelle"));
    QDir().mkpath(source);
    WriteFile(source + QStringLiteral("/normal.txt"), "normal");
    for (const char *name : {"\xff\xfe kaputt", "\xc3\x28"}) {
        // encodeName gives the folder in the local 8-bit encoding, so it can be joined with the
        // raw name bytes.
        const QByteArray path = QFile::encodeName(source) + '/' + name;
        // POSIX open creates the file from the byte path, because such a name has no QString form.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    TZipMaster zip;
    zip.TempDir = dir.path();
    zip.ZipFileName = dir.filePath(QStringLiteral("B0000.zip"));
    zip.FSpecArgs = {source + QStringLiteral("/*.*")};
    QStringList messages;
    // Each message is stored as its code, a space and its text, so the prefix "1 Datei " below
    // also checks code 1.
    zip.OnMessage = [&](int code, const QString &text) { messages << QString::number(code) + u' ' + text; };
    // The expected 2 matches the two files whose names are raw bytes.
    EXPECT_EQ(zip.Add(), 2);
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    for (const QString &message : messages)
        EXPECT_TRUE(message.startsWith(QStringLiteral("1 Datei ")) &&
                    message.endsWith(QStringLiteral("kann nicht gelesen werden: Ihr Name ist kein gültiger Text in "
                                                    "der Zeichenkodierung des Systems")))
            << message.toStdString();
    // The ordinary file still gets archived, so the reported files do not stop the archive from
    // being written.
    EXPECT_TRUE(QFile::exists(zip.ZipFileName));
}

} // namespace
