// Every input the fuzzers kept goes once more through the same entry points: none may crash or hang.

#include "FuzzTargets.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(FuzzCorpus, EveryKeptInputIsReadWithoutHarm)
{
    for (const QuarvoFuzz::TTarget &target : QuarvoFuzz::Targets) {
        const QString name = QString::fromLatin1(target.Name);
        const QDir corpus(QuarvoTest::SourcePath(QStringLiteral("fuzz/corpus/") + name));
        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        EXPECT_FALSE(files.isEmpty()) << target.Name;
        for (const QString &file : files) {
            SCOPED_TRACE(QString(name + u'/' + file).toStdString());
            QFile input(corpus.filePath(file));
            ASSERT_TRUE(input.open(QIODevice::ReadOnly));
            const QByteArray bytes = input.readAll();
            target.Run(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
        }
    }
}

} // namespace
