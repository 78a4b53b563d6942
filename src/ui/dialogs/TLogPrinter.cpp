/*
 * Prints a header block and detail lines on a paged device. Print binds the device, painter and
 * header for one job and measures blank width, line height and ascent from the font on that
 * device. Rows, Heading, NewPage and PrintLine all read those members, so they work only while
 * Print runs. Each line is split into rows by Rows and then drawn glyph by glyph with the same
 * metrics, so every drawn row ends where it was measured. FY is the top of the next row on the
 * current page.
 */
#include "ui/dialogs/TLogPrinter.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

TLogPrinter::TLogPrinter(const QFont &font)
    : FFont(font)
{}

QList<TLogPrinter::TRow> TLogPrinter::Rows(const QString &line) const
{
    const QFontMetricsF metrics(FPainter->font(), FDevice);
    const double margin = 10 * FBlank;
    QList<TRow> rows;
    TRow row{0, 0};
    double x = margin;
    // A row breaks only when it already holds a glyph, so a glyph wider than the free space still
    // takes a row of its own instead of looping. Example: margin 50, FWidth 200, glyphs 10 wide:
    // after 15 glyphs x is 200, and the 16th starts row {15, 0}. An empty line yields one row of
    // length 0, which prints as a blank line.
    for (qsizetype i = 0; i < line.size();) {
        // A character outside the basic plane is one glyph of two code units.
        const qsizetype length = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const double width = metrics.horizontalAdvance(line.mid(i, length));
        if (x + width > FWidth && row.Length > 0) {
            rows.append(row);
            row = TRow{i, 0};
            x = margin;
        }
        row.Length += length;
        x += width;
        i += length;
    }
    rows.append(row);
    return rows;
}

void TLogPrinter::Heading()
{
    const QString text = QStringLiteral("Seite %1").arg(FPage);
    const double width = QFontMetricsF(FPainter->font(), FDevice).horizontalAdvance(text);
    FPainter->drawText(QPointF(FWidth - FBlank - width, FY + FAscent), text);
    FY += FLineHeight;
}

bool TLogPrinter::NewPage(bool repeatHeader)
{
    // A false result travels back through PrintLine to Print, which stops and reports the error
    // message.
    if (!FDevice->newPage())
        return false;
    ++FPage;
    FY = 0;
    Heading();
    // A header block taller than a page would push every detail line onto a page of its own, endlessly.
    if (repeatHeader && FHeaderFits) {
        // Header lines are drawn here with page breaks off, so PrintLine cannot call NewPage again
        // from inside NewPage.
        for (const QString &line : *FHeader)
            PrintLine(line, false, false);
    }
    return true;
}

bool TLogPrinter::PrintLine(const QString &line, bool breakPages, bool repeatHeader)
{
    const QFontMetricsF metrics(FPainter->font(), FDevice);
    const double margin = 10 * FBlank;
    for (const TRow &row : Rows(line)) {
        // A row that would reach below the printable area goes to the next page rather than being cut off.
        if (breakPages && FY + FLineHeight > FHeight && !NewPage(repeatHeader))
            return false;
        double x = margin;
        for (qsizetype i = row.Start; i < row.Start + row.Length;) {
            const qsizetype length = line.at(i).isHighSurrogate() && i + 1 < row.Start + row.Length ? 2 : 1;
            const QString glyph = line.mid(i, length);
            FPainter->drawText(QPointF(x, FY + FAscent), glyph);
            x += metrics.horizontalAdvance(glyph);
            i += length;
        }
        FY += FLineHeight;
    }
    return true;
}

bool TLogPrinter::Print(QPagedPaintDevice &device, const QStringList &header, const QStringList &detail, QString *error)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("Der Druckauftrag konnte nicht gestartet werden.");
        return false;
    }
    painter.setFont(FFont);
    FDevice = &device;
    FPainter = &painter;
    FHeader = &header;
    const QFontMetricsF metrics(painter.font(), &device);
    FWidth = device.width();
    FHeight = device.height();
    FBlank = metrics.horizontalAdvance(u' ');
    FLineHeight = metrics.height();
    FAscent = metrics.ascent();
    FPage = 1;
    FY = 0;

    double headerHeight = 0;
    for (const QString &line : header)
        headerHeight += static_cast<double>(Rows(line).size()) * FLineHeight;
    // The header fits when the heading, the whole header and one detail row share a page. Example:
    // line height 20, page height 100 and three header rows give 40 + 60 = 100, which fits.
    FHeaderFits = 2 * FLineHeight + headerHeight <= FHeight;

    Heading();
    bool ok = true;
    // The first copy of the header may break onto new pages, but it is not repeated itself.
    for (const QString &line : header) {
        if (!(ok = PrintLine(line, true, false)))
            break;
    }
    for (qsizetype i = 0; ok && i < detail.size(); ++i)
        ok = PrintLine(detail.at(i), true, true);
    painter.end();
    FPainter = nullptr;
    if (!ok && error)
        *error = QStringLiteral("Beim Drucken ist ein Fehler aufgetreten.");
    return ok;
}
