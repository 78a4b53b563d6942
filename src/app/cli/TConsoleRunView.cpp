/*
 * Turns the run's callbacks into rows on a stdio stream: consecutive files in one directory are
 * counted into a single row, printed when a file of another directory or a message ends the group,
 * and on a terminal a progress line is drawn in place and erased before each row.
 */
#include "app/cli/TConsoleRunView.h"

#include <QTime>
#include <unistd.h>

namespace {

// For "/a/b/c.txt" gives "/a/b", for "/c.txt" gives "/", and for a name without a slash an empty
// string.
QString DirectoryOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

TConsoleRunView::TConsoleRunView(std::FILE *out)
    : FOut(out)
    , FTerminal(isatty(fileno(out)) != 0)
{}

void TConsoleRunView::PrintRow(const QString &text)
{
    // The progress line is erased first so the row starts at the line's beginning; it comes back
    // only with the next status or position change.
    ClearProgress();
    const QString row = QTime::currentTime().toString(QStringLiteral("hh:mm:ss ")) + text + u'\n';
    std::fputs(row.toLocal8Bit().constData(), FOut);
    std::fflush(FOut);
}

void TConsoleRunView::ClearMessages()
{
    // An open group is dropped without its row being printed.
    FRowOpen = false;
}

void TConsoleRunView::CloseFileRow()
{
    if (!FRowOpen)
        return;
    FRowOpen = false;
    PrintRow(QStringLiteral("%1 (%2 Datei(en))").arg(FRowDirectory, QString::number(FFileCount)));
}

void TConsoleRunView::AddMessage(int kind, const QString &text)
{
    (void)kind;
    CloseFileRow();
    PrintRow(text);
}

void TConsoleRunView::AddFile(const QString &path, bool test)
{
    const QString directory = DirectoryOf(path);
    if (FRowOpen && directory == FRowDirectory) {
        ++FFileCount;
    } else {
        CloseFileRow();
        FRowOpen = true;
        FRowDirectory = directory;
        FFileCount = 1;
    }
    FTestMode = test;
}

void TConsoleRunView::SetStatusText(const QString &text)
{
    FStatusText = text;
    ShowProgress();
}

void TConsoleRunView::SetProgressRange(int minimum, int maximum)
{
    FMinimum = minimum;
    FMaximum = maximum;
}

void TConsoleRunView::SetProgressPosition(int position)
{
    if (position == FPosition)
        return;
    FPosition = position;
    ShowProgress();
}

void TConsoleRunView::ShowProgress()
{
    if (!FTerminal)
        return;
    const int span = FMaximum - FMinimum;
    // Example: range 0..200 at position 50 gives 25; an empty or inverted range shows 0.
    const int percent = span > 0 ? (FPosition - FMinimum) * 100 / span : 0;
    QString line = QStringLiteral("%1 % %2").arg(percent, 3).arg(FStatusText);
    if (line.size() > 78)
        line = line.left(75) + QStringLiteral("...");
    // A carriage return plus the ANSI erase-to-end-of-line sequence overwrites the previous
    // progress line.
    std::fputs("\r\033[K", FOut);
    std::fputs(line.toLocal8Bit().constData(), FOut);
    std::fflush(FOut);
    FProgressShown = true;
}

void TConsoleRunView::ClearProgress()
{
    if (!FProgressShown)
        return;
    std::fputs("\r\033[K", FOut);
    FProgressShown = false;
}

TPromptResult TConsolePrompts::Show(const TPrompt &prompt)
{
    // Carriage returns in the text become line breaks; the answer comes from UnattendedAnswer with
    // the --yes flag.
    const QString text = QString(prompt.Text).replace(u'\r', u'\n');
    std::fprintf(stderr, "%s: %s\n", PromptCaption(prompt.Kind).toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    return UnattendedAnswer(prompt, FYes);
}
