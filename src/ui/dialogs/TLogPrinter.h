#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

// Prints a log as the log viewer shows it: a page heading "Seite %d" at the right, every line from a left
// margin of ten blanks, wrapped character by character at the right edge, and the header block repeated
// under the heading of every page that the detail lines reach.
class TLogPrinter
{
public:
    explicit TLogPrinter(const QFont &font);

    // One print job on Device (a QPrinter, or a QPdfWriter). False with a message when it cannot print.
    bool Print(QPagedPaintDevice &device, const QStringList &header, const QStringList &detail, QString *error);

private:
    struct TRow
    {
        qsizetype Start;
        qsizetype Length;
    };
    QList<TRow> Rows(const QString &line) const;
    bool NewPage(bool repeatHeader);
    void Heading();
    // Draws a line; BreakPages starts a new page wherever the next row would not fit.
    bool PrintLine(const QString &line, bool breakPages, bool repeatHeader);

    QFont FFont;
    QPagedPaintDevice *FDevice = nullptr;
    QPainter *FPainter = nullptr;
    const QStringList *FHeader = nullptr;
    double FWidth = 0;
    double FHeight = 0;
    double FBlank = 0;
    double FLineHeight = 0;
    double FAscent = 0;
    double FY = 0;
    int FPage = 0;
    bool FHeaderFits = true;
};
