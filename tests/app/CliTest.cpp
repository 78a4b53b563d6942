/*
 * Runs the command-line program as a child process against a private copy of a sample settings
 * file. Each test checks the exit status, standard output, standard error and the exact bytes left
 * in the file. Every test gets a fresh temporary folder, and SetUp copies the sample into it, so
 * comparing bytes with Original shows exactly what a command changed. Run feeds standard input and
 * closes it. OriginalWith builds the expected file by swapping one line of Original.
 */
#include "settings/TPasswordCipher.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

struct Result
{
    int Status = -1;
    QString Out;
    QString Err;
};

class Cli : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    // Members are initialised in declaration order, so Dir already exists when Ini takes a path
    // inside it; Original is read from the source tree once for each test.
    QString Ini = Dir.filePath(QStringLiteral("Backup.ini"));
    QByteArray Original = ReadBytes(SourcePath(QStringLiteral("tests/data/settings/Backup.ini")));

    void SetUp() override { WriteBytes(Ini, Original); }

    static Result Run(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        // Closing the write channel right after the input gives the program end of input, so a
        // command that reads a password gets a final or empty line instead of waiting out the 30 s
        // timeout.
        process.start(CliPath(), arguments);
        process.write(input);
        process.closeWriteChannel();
        // EXPECT rather than ASSERT: a program that hangs still yields whatever it wrote, and the
        // test goes on to report it.
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The earlier file with one line replaced.
    QByteArray OriginalWith(const QByteArray &oldLine, const QByteArray &newLine) const
    {
        QByteArray expected = Original;
        // Only the first occurrence is replaced; EXPECT_GE reports a line that the sample does not
        // contain.
        const qsizetype at = expected.indexOf(oldLine);
        EXPECT_GE(at, 0);
        return expected.replace(at, oldLine.size(), newLine);
    }
};

} // namespace

TEST_F(Cli, ListsTheSetsAndLeavesTheFileAsItWas)
{
    const Result r = Run({QStringLiteral("--ini"), Ini, QStringLiteral("sets")});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    // One row per set: name, a tab, then the last backup time, or "-" for a set never backed up;
    // non-ASCII names come out as UTF-8.
    EXPECT_EQ(r.Out, u"Default\t07.01.2009 12:00:00\nDokumente für Jörg\t-\nFotos Süd\t-\n");
    // Listing must not write the file back, not even with changed line endings.
    EXPECT_EQ(ReadBytes(Ini), Original);
}

TEST_F(Cli, StoresPasswordsEnciphered)
{
    const QString set = QStringLiteral("Dokumente für Jörg");
    Result r = Run({QStringLiteral("--ini"), Ini, QStringLiteral("password"), set, QStringLiteral("--key"),
                    QStringLiteral("FTPPassword")},
                   "Grüße ÄÖÜ€\n");
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    // The stored value is the cipher of the text without its trailing newline, using the passes of
    // FTPPassword and taken as Latin-1; every other byte of the file stays as it was.
    const QByteArray stored =
        TPasswordCipher::Encipher(QStringLiteral("Grüße ÄÖÜ€"), TPasswordCipher::FTPPasswordPasses).toLatin1();
    EXPECT_EQ(ReadBytes(Ini), OriginalWith("FTPPassword=zSEY9bTkcpj4B1bpTVZGRU==", "FTPPassword=" + stored));

    // An empty line clears the password; a new key goes to the end of its set.
    WriteBytes(Ini, Original);
    // The lower-case "default" still selects the set whose Password line changes, and a line
    // holding only CR LF counts as empty.
    r = Run({QStringLiteral("--ini"), Ini, QStringLiteral("password"), QStringLiteral("default")}, "\r\n");
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_EQ(ReadBytes(Ini), OriginalWith("Pantiiuz=bizHXtYGdY+Zu4si", "Password="));
    // Options may follow the command, and --key=VALUE works like --key VALUE; the input "x"
    // without a newline is still taken as the whole password.
    r = Run({QStringLiteral("password"), QStringLiteral("Fotos Süd"), QStringLiteral("--ini"), Ini,
             QStringLiteral("--key=FTPFWPassword")},
            "x");
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    const QByteArray tail =
        "Compression=3\r\nFTPFWPassword=" + TPasswordCipher::Encipher(QStringLiteral("x"), 5).toLatin1() + "\r\n";
    EXPECT_TRUE(ReadBytes(Ini).endsWith(tail));
}

TEST_F(Cli, ErrorsEndWithStatusTwoAndAGermanMessage)
{
    struct Case
    {
        QStringList Arguments;
        QByteArray Input;
        QString Message;
    };
    const QString missing = Dir.filePath(QStringLiteral("fehlt.ini"));
    const Case cases[] = {
        {{}, {}, QStringLiteral("Es wurde kein Befehl angegeben.")},
        {{QStringLiteral("--ini")}, {}, QStringLiteral("Nach --ini fehlt der Pfad der Einstellungsdatei.")},
        {{QStringLiteral("--ini"), Ini, QStringLiteral("löschen")},
         {},
         QStringLiteral("Unbekannter Befehl \"löschen\".")},
        {{QStringLiteral("--ini"), Ini, QStringLiteral("sets"), QStringLiteral("x")},
         {},
         QStringLiteral("Der Befehl sets erwartet keine Argumente.")},
        {{QStringLiteral("--ini"), missing, QStringLiteral("sets")},
         {},
         QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(missing)},
        {{QStringLiteral("--ini"), Ini, QStringLiteral("password")},
         {},
         QStringLiteral("Der Befehl password erwartet den Namen eines Satzes.")},
        {{QStringLiteral("--ini"), Ini, QStringLiteral("password"), QStringLiteral("Unbekannt")},
         "x\n",
         QStringLiteral("Der Satz \"Unbekannt\" kann nicht gefunden werden")},
        {{QStringLiteral("--ini"), Ini, QStringLiteral("password"), QStringLiteral("Default"), QStringLiteral("--key"),
          QStringLiteral("FTPHost")},
         "x\n",
         QStringLiteral("Unbekannter Schlüssel \"FTPHost\"; möglich sind Password, FTPPassword und FTPFWPassword.")},
        {{QStringLiteral("--ini"), Ini, QStringLiteral("password"), QStringLiteral("Default")},
         {},
         QStringLiteral("Es wurde kein Kennwort gelesen: die Eingabe ist leer. Eine leere Zeile löscht das Kennwort.")},
        {{QStringLiteral("--ini"), Ini, QStringLiteral("password"), QStringLiteral("Default")},
         "Haken ✓\n",
         QStringLiteral("Das Kennwort enthält das Zeichen \"✓\", das nicht gespeichert werden kann. Erlaubt sind nur "
                        "Zeichen des Zeichensatzes Windows-1252 (zum Beispiel Buchstaben, Ziffern, Umlaute und ß).")},
    };
    // Every case must end with status 2, its message as the first line of standard error and
    // nothing on standard output.
    for (const Case &c : cases) {
        const Result r = Run(c.Arguments, c.Input);
        EXPECT_EQ(r.Status, 2) << c.Arguments.join(u' ').toStdString();
        EXPECT_EQ(r.Err.section(u'\n', 0, 0), c.Message);
        EXPECT_TRUE(r.Out.isEmpty());
    }
    // After all the failing commands, the file is untouched and the missing settings file has not
    // been created.
    EXPECT_EQ(ReadBytes(Ini), Original);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(Cli, HelpInGerman)
{
    const Result r = Run({QStringLiteral("--help")});
    EXPECT_EQ(r.Status, 0);
    // Help needs no settings file; it goes to standard output with status 0.
    EXPECT_TRUE(r.Out.startsWith(u"Aufruf: quarvo-backup-cli [--ini PFAD] [--yes] BEFEHL"));
    EXPECT_TRUE(r.Out.contains(u"  password SATZ [--key SCHLÜSSEL]\n"));
}
