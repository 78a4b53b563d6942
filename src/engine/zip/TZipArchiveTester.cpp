#include "engine/zip/TZipArchiveTester.h"

#include "engine/zip/TZipMaster.h"

#include <QFile>

#include <zip.h>

#include <memory>
#include <vector>

namespace {

constexpr qint64 ProgressStep = 256 * 1024;

QString ZipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct TArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

} // namespace

int TZipArchiveTester::Run(const QString &path, const QString &displayName, QString password)
{
    FCancelled = false;
    int errors = 0;
    int openError = 0;
    std::unique_ptr<zip_t, TArchiveCloser> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        OnError(zmOpenArchive,
                QStringLiteral("Zipdatei %1 kann nicht gelesen werden: %2").arg(displayName, ZipErrorText(&error)));
        zip_error_fini(&error);
        return 1;
    }

    std::vector<char> buffer(1024 * 1024);
    bool askedForPassword = false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count && !FCancelled; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(archive.get(), index, 0, &st) != 0) {
            ++errors;
            OnError(zmEntryError,
                    QStringLiteral("Eintrag %1 von %2 kann nicht gelesen werden").arg(i).arg(displayName));
            continue;
        }
        const QString name = QString::fromUtf8(st.name);
        OnEntry(name, static_cast<qint64>(st.size));
        const QByteArray secret = password.toUtf8();
        zip_file_t *file =
            zip_fopen_index_encrypted(archive.get(), index, 0, password.isEmpty() ? nullptr : secret.constData());
        if (file == nullptr) {
            const int code = zip_error_code_zip(zip_get_error(archive.get()));
            if ((code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD) && !askedForPassword) {
                askedForPassword = true;
                QString answer = password;
                OnPasswordError(answer);
                if (answer != password) {
                    password = answer;
                    zip_error_clear(archive.get());
                    --i;
                    continue;
                }
            }
            ++errors;
            if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
                OnError(zmPasswordError, QStringLiteral("Falsches Kennwort für %1").arg(name));
            else
                OnError(zmEntryError,
                        QStringLiteral("Fehler in %1: %2").arg(name, ZipErrorText(zip_get_error(archive.get()))));
            zip_error_clear(archive.get());
            continue;
        }
        qint64 unreported = 0;
        bool failed = false;
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            unreported += got;
            if (unreported >= ProgressStep) {
                const qint64 step = unreported;
                unreported = 0;
                if (!OnProgress(step)) {
                    FCancelled = true;
                    break;
                }
            }
        }
        if (unreported > 0 && !FCancelled)
            FCancelled = !OnProgress(unreported);
        if (failed) {
            ++errors;
            const int code = zip_error_code_zip(zip_file_get_error(file));
            if (code == ZIP_ER_CRC)
                OnError(zmCrcError, QStringLiteral("Prüfsummenfehler (CRC) in %1").arg(name));
            else if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ZLIB)
                OnError(zmPasswordError,
                        QStringLiteral("Fehler beim Entpacken von %1 (falsches Kennwort oder beschädigte Daten)")
                            .arg(name));
            else
                OnError(zmEntryError,
                        QStringLiteral("Fehler in %1: %2").arg(name, ZipErrorText(zip_file_get_error(file))));
        }
        zip_fclose(file);
    }
    if (FCancelled) {
        ++errors;
        OnError(zmCancelled, QStringLiteral("Test von %1 abgebrochen").arg(displayName));
    }
    return errors;
}
