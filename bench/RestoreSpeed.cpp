// Reads an archive's directory (the median of five reads) and restores the whole archive below a folder, as the
// console program's restore does; prints both times and the restorer's counts.
// Usage: RestoreSpeed ARCHIVE [TARGET] [--password PW]   (without TARGET only the directory is read)

#include "engine/restore/TArchiveContents.h"
#include "engine/restore/TRestorer.h"
#include "platform/EQuarvoError.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString archive;
    QString target;
    QString password;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--password" && i + 1 < args.size())
            password = args[++i];
        else if (archive.isEmpty())
            archive = args[i];
        else
            target = args[i];
    }
    if (archive.isEmpty()) {
        std::fprintf(stderr, "usage: RestoreSpeed ARCHIVE [TARGET] [--password PW]\n");
        return 2;
    }
    try {
        std::vector<double> reads;
        TArchiveContents contents;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            contents = TArchiveContents::Read(archive);
            reads.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        }
        std::sort(reads.begin(), reads.end());
        std::printf("list %.3f s (%zu entries)\n", reads[2], contents.Entries().size());
        if (target.isEmpty())
            return 0;
        TRestorer restorer;
        TRestoreQuestions questions;
        QElapsedTimer timer;
        timer.start();
        const TRestoreResult result = restorer.Run(contents, {archive, archive, {}, target, password}, questions);
        std::printf("restore %.3f s: %d restored, %d skipped, %d failed\n",
                    static_cast<double>(timer.nsecsElapsed()) / 1e9, result.Restored, result.Skipped, result.Failed);
        return result.Skipped + result.Failed > 0 ? 1 : 0;
    } catch (const EQuarvoError &e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        return 2;
    }
}
