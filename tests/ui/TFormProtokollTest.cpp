/*
 * Exercises the log viewer dialog through its actions, with prompts and file dialogs replaced by
 * the recording and scripted doubles from the dialog test support. A log file holds one entry per
 * line, each ending in CR LF, and the first character of each line marks it. "H" sends the rest of
 * the line to the header pane. Any other line, an empty one included, goes to the detail list
 * without its first character. The tests cover opening, saving with a backup copy, following a
 * running TBackupLog, closing on Escape, printing with the header repeated on each page, and the
 * reports shown when saving or printing fails.
 */
#include "DialogTestSupport.h"

#include "engine/TBackupLog.h"
#include "ui/dialogs/TFormProtokoll.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

class TFormProtokollTest : public ::testing::Test
{
protected:
    // Writes raw bytes so the test controls line endings and encoding exactly, and returns the
    // full path for the scripted open dialog to answer with; a failed open is flagged, but the
    // path is still returned.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // A missing file reads as the marker "<fehlt>", so a failing comparison shows that text
    // instead of an empty array that would look like an empty file.
    QByteArray Read(const QString &name)
    {
        QFile file(FDir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
    }

    QTemporaryDir FDir;
    TRecordingPrompts FPrompts;
    TScriptedFileDialogs FDialogs;
    // Declared last, so the prompt and dialog doubles it is built from are constructed before it
    // and destroyed after it.
    TFormProtokoll FForm{FPrompts, FDialogs};
};

TEST_F(TFormProtokollTest, OpeningShowsTheHeaderAndDetailsOnRequest)
{
    // Besides a "B" detail and the "H" header lines, the file holds a bare "H", an empty line, an
    // unknown marker and a lowercase "h"; the expectations below show that the bare "H" becomes an
    // empty header line and the other three land in the details.
    const QString log =
        Write(QStringLiteral("Backup_Satz.log"), "HQuarvo Backup 3.1.0.8\r\n"
                                                 "B05.03.2008 14:07:09 Komprimiere /a/Gr\xF6\xDF\x65.txt\r\n"
                                                 "H\r\n"
                                                 "\r\n"
                                                 "XFremde Zeile\r\n"
                                                 "hklein h ist kein Kopf\r\n"
                                                 "HBackup beendet\r\n");
    FForm.SetLogFolder(FDir.path());
    // Details can only be asked for once a log has been opened.
    EXPECT_FALSE(FForm.ActionOpenLogDetails->isEnabled());

    // The scripted dialog answers with this path, and the checks after the trigger show it was
    // started in the log folder set above, with a pipe-separated filter list.
    FDialogs.OpenAnswer = log;
    FForm.ActionOpenLog->trigger();
    EXPECT_EQ(FDialogs.AskedFolder, FDir.path());
    EXPECT_EQ(FDialogs.AskedFilter,
              QStringLiteral("Protokolle (*.log)|*.log|Backup Protokolle (*.bak)|*.bak|Alle Dateien (*.*)|*.*"));
    EXPECT_EQ(FForm.HeaderLines(),
              QStringList({QStringLiteral("Quarvo Backup 3.1.0.8"), QString(), QStringLiteral("Backup beendet")}));
    // Opening fills only the header pane; the details wait for the second action, which the open
    // enables.
    EXPECT_TRUE(FForm.RichEditItems->toPlainText().isEmpty());
    EXPECT_TRUE(FForm.ActionOpenLogDetails->isEnabled());

    FForm.ActionOpenLogDetails->trigger();
    const QStringList details = {QStringLiteral("05.03.2008 14:07:09 Komprimiere /a/Größe.txt"), QString(),
                                 QStringLiteral("Fremde Zeile"), QStringLiteral("klein h ist kein Kopf")};
    EXPECT_EQ(FForm.DetailList(), details);
    // The pane shows the details joined by newlines, and loading them leaves the three header
    // lines untouched.
    EXPECT_EQ(FForm.RichEditItems->toPlainText(), details.join(u'\n'));
    EXPECT_EQ(FForm.HeaderLines().size(), 3);

    // A file that cannot be read is reported and the panes keep what they show.
    FDialogs.OpenAnswer = FDir.filePath(QStringLiteral("fehlt.log"));
    FForm.ActionOpenLog->trigger();
    // A failed read gives exactly one error prompt and does not clear the details loaded earlier.
    ASSERT_EQ(FPrompts.Shown.size(), 1);
    EXPECT_EQ(FPrompts.Shown[0].Kind, TPromptKind::Error);
    EXPECT_EQ(FForm.DetailList(), details);
}

TEST_F(TFormProtokollTest, SavingWritesTheShownHeaderAndTheDetailListAndKeepsABak)
{
    // Both the target and an older backup exist, so the save has to replace the backup with the
    // previous log.
    Write(QStringLiteral("Ziel.log"), "HVorher\r\n");
    Write(QStringLiteral("Ziel.bak"), "HGanz alt\r\n");
    FForm.ShowLines({QStringLiteral("Kopf 1"), QStringLiteral("Kopf 2")},
                    {QStringLiteral("Detail ä"), QStringLiteral("Detail 2")});
    // The edited header text is saved, but the detail pane's edit is not: the "B" lines come from
    // DetailList, as the expected bytes show.
    FForm.RichEditHeader->setPlainText(QStringLiteral("Kopf 1 bearbeitet\nKopf 2"));
    FForm.RichEditItems->setPlainText(QStringLiteral("im Fenster geändert"));

    FDialogs.SaveAnswer = FDir.filePath(QStringLiteral("Ziel.log"));
    FForm.ActionSaveLog->trigger();
    EXPECT_EQ(FDialogs.AskedFilter, QStringLiteral("Protokolle (*.log)|*.log"));
    EXPECT_EQ(FDialogs.AskedExtension, QStringLiteral("log"));
    EXPECT_TRUE(FPrompts.Shown.isEmpty());
    // Every line gets its marker and CR LF, and "ä" is written as the single byte 0xE4.
    EXPECT_EQ(Read(QStringLiteral("Ziel.log")),
              QByteArray("HKopf 1 bearbeitet\r\nHKopf 2\r\nBDetail \xE4\r\nBDetail 2\r\n"));
    EXPECT_EQ(Read(QStringLiteral("Ziel.bak")), QByteArray("HVorher\r\n"));

    // The saved name becomes the one the next save proposes.
    FDialogs.SaveAnswer.clear();
    // No answer is scripted this time; the test only checks which name the dialog was offered.
    FForm.ActionSaveLog->trigger();
    EXPECT_EQ(FDialogs.AskedProposal, FDir.filePath(QStringLiteral("Ziel.log")));
}

TEST_F(TFormProtokollTest, FollowsTheRunUntilAFileIsOpenedAndAgainAfterTheNextRunStarts)
{
    TBackupLog writer;
    // While attached, the form mirrors the writer: ClearLog empties it, each header or detail line
    // appears at once, and the log folder follows the folder of the started file.
    FForm.AttachLog(&writer);
    writer.StartLog(FDir.filePath(QStringLiteral("Backup_Satz.log")));
    writer.ClearLog();
    writer.AddHeaderLine(1, QStringLiteral("Satz: \"Satz\""));
    writer.AddDetailLine(2, QStringLiteral("Komprimiere /a"));
    EXPECT_EQ(FForm.HeaderLines(), QStringList{QStringLiteral("Satz: \"Satz\"")});
    EXPECT_EQ(FForm.DetailList(), QStringList{QStringLiteral("Komprimiere /a")});
    EXPECT_EQ(FForm.LogFolder(), FDir.path());

    // Loading a file stops the mirroring, so the next detail line from the writer leaves the
    // loaded content alone.
    FForm.LoadLog(Write(QStringLiteral("alt.log"), "HAlter Kopf\r\n"), false);
    writer.AddDetailLine(2, QStringLiteral("Komprimiere /b"));
    EXPECT_EQ(FForm.HeaderLines(), QStringList{QStringLiteral("Alter Kopf")});

    // The writer's next ClearLog, the start of a new run, brings back the mirroring and drops the
    // loaded lines.
    writer.ClearLog();
    writer.AddHeaderLine(1, QStringLiteral("Neuer Lauf"));
    EXPECT_EQ(FForm.HeaderLines(), QStringList{QStringLiteral("Neuer Lauf")});
    EXPECT_TRUE(FForm.DetailList().isEmpty());
}

TEST_F(TFormProtokollTest, EscapeClosesTheWindow)
{
    // Activate shows the window; Escape pressed in the detail pane has to close it.
    ASSERT_TRUE(Activate(FForm));
    FForm.RichEditItems->setFocus();
    QTest::keyClick(FForm.RichEditItems, Qt::Key_Escape);
    EXPECT_FALSE(FForm.isVisible());
}

// Extracts one page of the PDF as laid-out text with the external pdftotext tool. A failed start,
// a run over sixty seconds or a nonzero exit returns a marker string that contains none of the
// searched texts.
QString PdfText(const QString &pdf, int page)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                   QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(TFormProtokollTest, PrintedLogRepeatsTheHeaderOnEveryPageOfTheDetails)
{
    const QStringList header = {QStringLiteral("Quarvo Backup 3.1.0.8"), QStringLiteral("Satz: \"Privat\""),
                                QStringLiteral("Kopfende")};
    QStringList detail;
    for (int i = 1; i <= 150; ++i)
        detail << QStringLiteral("Komprimiere /daten/datei%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    // Line three becomes 409 characters with no spaces, too long for one row, and the zero-padded
    // names keep, say, datei001 from matching inside datei010.
    detail[2] = QStringLiteral("Lang:") + QStringLiteral("x").repeated(400) + QStringLiteral("ENDE");
    FForm.ShowLines(header, detail);

    const QString pdf = FDir.filePath(QStringLiteral("Protokoll.pdf"));
    QString docName;
    // The print hook sends the output to a PDF on A5 so the 150 lines span several pages, records
    // the document name the dialog set, and returns true to go ahead.
    FForm.OnPrintSetup = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A5));
        docName = printer.docName();
        return true;
    };
    FForm.ActionPrintLog->trigger();
    EXPECT_TRUE(FPrompts.Shown.isEmpty());
    EXPECT_EQ(docName, QStringLiteral("Protokoll"));

    const QString first = PdfText(pdf, 1);
    const QString second = PdfText(pdf, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("Seite 1"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Komprimiere /daten/datei001.txt")));
    // Wrapped character by character: the long line ends on a row of its own.
    EXPECT_TRUE(first.contains(QStringLiteral("ENDE")));
    // The long line is wrapped, so its whole prefix never stands on one row.
    EXPECT_FALSE(first.contains(QStringLiteral("Lang:") + QStringLiteral("x").repeated(400)));

    EXPECT_TRUE(second.contains(QStringLiteral("Seite 2"))) << second.toStdString();
    // Page two must show its heading first, then the repeated header lines, then the details;
    // datei001 stays on page one only.
    const qsizetype heading = second.indexOf(QStringLiteral("Seite 2"));
    const qsizetype repeated = second.indexOf(QStringLiteral("Satz: \"Privat\""));
    const qsizetype end = second.indexOf(QStringLiteral("Kopfende"));
    const qsizetype firstDetail = second.indexOf(QStringLiteral("Komprimiere"));
    EXPECT_LT(heading, repeated);
    EXPECT_LT(repeated, end);
    EXPECT_LT(end, firstDetail);
    EXPECT_FALSE(second.contains(QStringLiteral("datei001")));
    // Every detail line is printed once, none lost at a page's end.
    QString all;
    // Ten pages are collected, and a page past the end adds only the marker. Each detail name
    // except the replaced third one must appear exactly once.
    for (int page = 1; page <= 10; ++page)
        all += PdfText(pdf, page);
    for (int i = 1; i <= 150; ++i) {
        if (i != 3) {
            EXPECT_EQ(all.count(QStringLiteral("datei%1.txt").arg(i, 3, 10, QLatin1Char('0'))), 1) << i;
        }
    }
}

TEST_F(TFormProtokollTest, FailedSaveOrPrintIsReportedAndTheWindowStays)
{
    FForm.ShowLines({QStringLiteral("Kopf")}, {QStringLiteral("Detail")});
    ASSERT_TRUE(Activate(FForm));
    // The folder "fehlt" is never created, so both the save and the PDF output fail.
    FDialogs.SaveAnswer = FDir.filePath(QStringLiteral("fehlt/Ziel.log"));
    FForm.ActionSaveLog->trigger();
    FForm.OnPrintSetup = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(FDir.filePath(QStringLiteral("fehlt/Protokoll.pdf")));
        return true;
    };
    FForm.ActionPrintLog->trigger();
    ASSERT_EQ(FPrompts.Shown.size(), 2);
    // The save error starts with the target path, while the print error is a fixed text.
    EXPECT_TRUE(FPrompts.Shown[0].Text.startsWith(QStringLiteral("In ") + FDialogs.SaveAnswer +
                                                  QStringLiteral(" kann nicht geschrieben werden")));
    EXPECT_EQ(FPrompts.Shown[1].Text, QStringLiteral("Der Druckauftrag konnte nicht gestartet werden."));
    EXPECT_EQ(FPrompts.Shown[1].Kind, TPromptKind::Error);
    EXPECT_TRUE(FForm.isVisible());
    // After both failures the window stays open and no override cursor is left set.
    EXPECT_FALSE(QApplication::overrideCursor());
}

} // namespace
