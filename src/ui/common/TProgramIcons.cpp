/*
 * Draws every picture of the program in code with QPainter; the application icon first tries an
 * SVG resource. Small drawing functions each paint one motif on a 16-unit grid. Canvas renders one
 * motif at a given pixel size, and Sized gathers six sizes into a QIcon. The public functions pick
 * drawings by index, by set state or by action name. Several of them lay a badge or a scaled-down
 * sign over a base motif.
 */
#include "ui/common/TProgramIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace {

// Every picture is drawn on a 16 x 16 grid; larger sizes scale the same drawing.
QPixmap Canvas(int size, const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by size / 16 lets every drawing use the same coordinates: at 32 pixels the factor is
    // 2, so the disc at 1.5..14.5 covers pixels 3..29.
    painter.scale(size / 16.0, size / 16.0);
    draw(painter);
    return pixmap;
}

QPen Pen(const QColor &colour, double width = 1.0)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void Disc(QPainter &p, const QColor &fill, const QColor &edge)
{
    // The gradient's centre at (6, 5) lies up and to the left of the disc's centre (8, 8), so the
    // lighter colour sits upper left and fades to fill at radius 9.
    QRadialGradient g(QPointF(6, 5), 9);
    g.setColorAt(0, fill.lighter(135));
    g.setColorAt(1, fill);
    p.setPen(Pen(edge));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}

void Info(QPainter &p)
{
    Disc(p, QColor(0x2f, 0x6f, 0xc8), QColor(0x1d, 0x4a, 0x8c));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7.0, 3.6, 2.0, 2.0));
    p.drawRoundedRect(QRectF(7.1, 6.6, 1.8, 5.6), 0.6, 0.6);
}

void Finished(QPainter &p)
{
    Disc(p, QColor(0x2e, 0x9d, 0x3f), QColor(0x1e, 0x6b, 0x2a));
    p.setPen(Pen(Qt::white, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(4.6, 8.3), QPointF(7.0, 10.6), QPointF(11.4, 5.4)}));
}

void Page(QPainter &p, const QColor &lines)
{
    QPainterPath page;
    // The page's upper right corner is cut from (10, 1.5) to (12.5, 4), giving a folded corner.
    page.moveTo(3.5, 1.5);
    page.lineTo(10.0, 1.5);
    page.lineTo(12.5, 4.0);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(Pen(QColor(0x6b, 0x73, 0x80)));
    p.setBrush(QColor(0xfb, 0xfb, 0xfb));
    p.drawPath(page);
    p.setPen(Pen(lines, 1.0));
    // y takes the values 6, 8, 10 and 12, giving four text lines; steps of 2.0 are exact in
    // double, so 12 is reached.
    for (double y = 6.0; y <= 12.0; y += 2.0)
        p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

void OpenFile(QPainter &p)
{
    Page(p, QColor(0x2f, 0x6f, 0xc8));
    // a small arrow: this file is being worked on
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0x8a, 0x1a));
    // The triangle points right and reaches past the page's right edge at 12.5 out to 15.
    p.drawPolygon(QPolygonF({QPointF(8.5, 9.0), QPointF(15.0, 12.0), QPointF(8.5, 15.0)}));
}

void Drive(QPainter &p, const QColor &body)
{
    // The gradient runs down over the body's height, from 5 to 12, lighter at the top; a dot near
    // the right end and a short line at y 10 finish the front.
    QLinearGradient g(0, 5, 0, 12);
    g.setColorAt(0, body.lighter(140));
    g.setColorAt(1, body);
    p.setPen(Pen(body.darker(160)));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 5.0, 13.0, 7.0), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0xd0, 0x4a));
    p.drawEllipse(QRectF(11.0, 9.0, 1.8, 1.8));
    p.setPen(Pen(body.darker(150), 0.8));
    p.drawLine(QPointF(3.5, 10.0), QPointF(8.5, 10.0));
}

void FixedDisk(QPainter &p)
{
    Drive(p, QColor(0x8a, 0x93, 0xa0));
}

void Removable(QPainter &p)
{
    // a memory stick
    p.setPen(Pen(QColor(0x7a, 0x7f, 0x88)));
    p.setBrush(QColor(0xd8, 0xdc, 0xe2));
    p.drawRect(QRectF(10.5, 5.5, 4.0, 5.0));
    QLinearGradient g(0, 4, 0, 12);
    g.setColorAt(0, QColor(0x4e, 0x8d, 0xe0));
    g.setColorAt(1, QColor(0x24, 0x5a, 0xa8));
    p.setPen(Pen(QColor(0x1a, 0x40, 0x78)));
    p.setBrush(g);
    // The body is drawn after the connector at 10.5..14.5, so it covers their overlap up to x 11;
    // the two small squares then sit on the part of the connector that stays visible.
    p.drawRoundedRect(QRectF(1.5, 4.0, 9.5, 8.0), 1.8, 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7a, 0x7f, 0x88));
    p.drawRect(QRectF(11.8, 6.8, 1.2, 1.0));
    p.drawRect(QRectF(11.8, 8.3, 1.2, 1.0));
}

void CdRom(QPainter &p)
{
    // The first and last stops have the same colour, so the sweep shows no seam where it wraps
    // round at its 30-degree start.
    QConicalGradient g(QPointF(8, 8), 30);
    g.setColorAt(0.0, QColor(0xd9, 0xe4, 0xf2));
    g.setColorAt(0.25, QColor(0xf4, 0xd7, 0xf0));
    g.setColorAt(0.5, QColor(0xdb, 0xf2, 0xe0));
    g.setColorAt(0.75, QColor(0xf7, 0xf0, 0xcf));
    g.setColorAt(1.0, QColor(0xd9, 0xe4, 0xf2));
    p.setPen(Pen(QColor(0x80, 0x88, 0x94)));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6.0, 6.0, 4, 4));
    p.setBrush(QColor(0x80, 0x88, 0x94));
    p.drawEllipse(QRectF(7.3, 7.3, 1.4, 1.4));
}

void Network(QPainter &p)
{
    // a drive below a network cable
    p.save();
    // Shifting by 3 and squeezing to 0.8 maps the drive's body from y 5..12 to 7..12.6, so its
    // lower edge meets the cable's upper end at 12.6; save and restore keep this transform off the
    // cable and the circle.
    p.translate(0, 3);
    p.scale(1.0, 0.8);
    Drive(p, QColor(0x8a, 0x93, 0xa0));
    p.restore();
    p.setPen(Pen(QColor(0x2a, 0x6a, 0x2e), 1.4));
    p.drawLine(QPointF(8, 12.6), QPointF(8, 15.2));
    p.drawLine(QPointF(3, 15.0), QPointF(13, 15.0));
    p.setPen(Pen(QColor(0x2a, 0x6a, 0x2e)));
    p.setBrush(QColor(0x6c, 0xc0, 0x6f));
    // The circle at 5.2..10.8 sits above the drive, crossed by a horizontal and a vertical thin
    // line.
    p.drawEllipse(QRectF(5.2, 0.8, 5.6, 5.6));
    p.setPen(Pen(QColor(0x2a, 0x6a, 0x2e), 0.7));
    p.drawLine(QPointF(5.4, 3.6), QPointF(10.6, 3.6));
    p.drawLine(QPointF(8, 0.9), QPointF(8, 6.3));
}

void Folder(QPainter &p)
{
    QPainterPath folder;
    // The tab runs from x 1.5 to 6, then slopes down to the body's top at y 5.
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6.0, 3.5);
    folder.lineTo(7.5, 5.0);
    folder.lineTo(14.5, 5.0);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    QLinearGradient g(0, 3, 0, 14);
    g.setColorAt(0, QColor(0xff, 0xd9, 0x6a));
    g.setColorAt(1, QColor(0xe8, 0xa8, 0x20));
    p.setPen(Pen(QColor(0xa8, 0x74, 0x10)));
    p.setBrush(g);
    p.drawPath(folder);
}

void Badge(QPainter &p, const QColor &fill)
{
    p.setPen(Pen(fill.darker(150)));
    p.setBrush(fill);
    // The badge circle at 7.5..15.5 has its centre at (11.5, 11.5), where the callers centre their
    // marks.
    p.drawEllipse(QRectF(7.5, 7.5, 8.0, 8.0));
}

void TestedFolder(QPainter &p)
{
    Folder(p);
    Badge(p, QColor(0x2e, 0x9d, 0x3f));
    p.setPen(Pen(Qt::white, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(9.6, 11.6), QPointF(11.1, 13.1), QPointF(13.6, 10.0)}));
}

void CompressedFolder(QPainter &p)
{
    Folder(p);
    Badge(p, QColor(0x2f, 0x6f, 0xc8));
    // a small clamp: the folder went into the archive
    p.setPen(Pen(Qt::white, 1.3));
    // The three lines meet at (11.5, 13.6): a stem with two strokes slanting into its lower end.
    p.drawLine(QPointF(11.5, 9.3), QPointF(11.5, 13.6));
    p.drawLine(QPointF(9.8, 11.9), QPointF(11.5, 13.6));
    p.drawLine(QPointF(13.2, 11.9), QPointF(11.5, 13.6));
}

void CancelSign(QPainter &p)
{
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees and stepping by 45 places vertices on either side of each axis,
        // so the octagon has flat top, bottom and sides; radius 6.8 about (8, 8) keeps it inside
        // the grid.
        const double angle = (22.5 + 45.0 * i) * 3.14159265358979 / 180.0;
        octagon << QPointF(8 + 6.8 * std::cos(angle), 8 + 6.8 * std::sin(angle));
    }
    p.setPen(Pen(QColor(0x8e, 0x1b, 0x1b)));
    p.setBrush(QColor(0xd9, 0x36, 0x2b));
    p.drawPolygon(octagon);
    p.setPen(Pen(Qt::white, 1.8));
    p.drawLine(QPointF(4.8, 8), QPointF(11.2, 8));
}

void WarningSign(QPainter &p)
{
    QLinearGradient g(0, 1, 0, 15);
    g.setColorAt(0, QColor(0xff, 0xe0, 0x5a));
    g.setColorAt(1, QColor(0xf0, 0xb0, 0x10));
    p.setPen(Pen(QColor(0x9a, 0x6a, 0x00)));
    p.setBrush(g);
    p.drawPolygon(QPolygonF({QPointF(8, 1.2), QPointF(15.2, 14.5), QPointF(0.8, 14.5)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x24, 0x00));
    p.drawRoundedRect(QRectF(7.1, 5.0, 1.8, 5.4), 0.6, 0.6);
    p.drawEllipse(QRectF(7.1, 11.3, 1.8, 1.8));
}

void Archive(QPainter &p, const QColor &band)
{
    // a closed box with a band: the program's picture
    QLinearGradient g(0, 2, 0, 15);
    g.setColorAt(0, QColor(0xf3, 0xc9, 0x7a));
    g.setColorAt(1, QColor(0xc9, 0x8c, 0x3a));
    p.setPen(Pen(QColor(0x7d, 0x52, 0x1c)));
    p.setBrush(g);
    // The lid at 0.8..15.2 is wider than the box at 1.5..14.5 and drawn over its top; the band,
    // centred at x 8, runs over both from y 2 to 14.5.
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 10), 1.2, 1.2);
    p.setBrush(QColor(0xe2, 0xad, 0x5c));
    p.drawRoundedRect(QRectF(0.8, 2.0, 14.4, 3.5), 1.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(6.6, 2.0, 2.8, 12.5));
}

void ErrorSign(QPainter &p)
{
    Disc(p, QColor(0xd9, 0x36, 0x2b), QColor(0x8e, 0x1b, 0x1b));
    p.setPen(Pen(Qt::white, 2.0));
    p.drawLine(QPointF(5.4, 5.4), QPointF(10.6, 10.6));
    p.drawLine(QPointF(10.6, 5.4), QPointF(5.4, 10.6));
}

void LateSign(QPainter &p)
{
    Disc(p, QColor(0xd9, 0x36, 0x2b), QColor(0x8e, 0x1b, 0x1b));
    p.setPen(Pen(Qt::white, 1.6));
    // Both hands start at the centre (8, 8): one goes to the top, one to the lower right.
    p.drawLine(QPointF(8, 8), QPointF(8, 4.2));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.6));
}

void NotJudged(QPainter &p)
{
    Disc(p, QColor(0xa8, 0xa8, 0xa8), QColor(0x70, 0x70, 0x70));
    p.setPen(Pen(Qt::white, 1.8));
    p.drawLine(QPointF(5.0, 8), QPointF(11.0, 8));
}

std::function<void(QPainter &)> StateSign(TSetState state)
{
    // Never and Warnings share the warning sign; Manual, and any value not listed here, falls
    // through to NotJudged.
    switch (state) {
    case TSetState::Failed:
        return ErrorSign;
    case TSetState::Overdue:
        return LateSign;
    case TSetState::Never:
    case TSetState::Warnings:
        return WarningSign;
    case TSetState::Ok:
        return Finished;
    case TSetState::Manual:
        break;
    }
    return NotJudged;
}

} // namespace

namespace TProgramIcons {

QPixmap StatusIcon(int index)
{
    // A position in this list is the index callers pass, so 0 draws Info and 11 draws ErrorSign;
    // the table is built once, on the first call.
    static const std::function<void(QPainter &)> draw[StatusIconCount] = {
        Info,    Finished,     OpenFile,   FixedDisk,   Removable,        CdRom,
        Network, TestedFolder, CancelSign, WarningSign, CompressedFolder, ErrorSign};
    // An out-of-range index returns a null pixmap instead of reading past the table.
    if (index < 0 || index >= StatusIconCount)
        return {};
    return Canvas(16, draw[index]);
}

static QIcon Sized(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    // Each size is drawn afresh from the same vector drawing rather than scaled from another
    // pixmap, so Qt can pick the nearest of six sharp images.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(Canvas(size, draw));
    return icon;
}

QIcon ApplicationIcon()
{
    // The menu entry shows the same SVG; the drawing is its twin for a Qt without the SVG icon engine.
    QIcon icon(QStringLiteral(":/icons/de.quarvo.Backup.svg"));
    // Rendering a 16-pixel pixmap tests whether the SVG can actually be drawn; a null result falls
    // back to the drawn archive.
    if (!icon.pixmap(QSize(16, 16)).isNull())
        return icon;
    return Sized([](QPainter &p) { Archive(p, QColor(0x2f, 0x6f, 0xc8)); });
}

QIcon HealthIcon(TSetState state)
{
    return Sized(StateSign(state));
}

QIcon ApplicationIcon(TSetState worst)
{
    // Ok and Manual show the plain icon; Failed and Overdue choose the error sign, and every other
    // state the warning sign.
    if (worst == TSetState::Ok || worst == TSetState::Manual)
        return ApplicationIcon();
    // The sign of the worst state, at half size in the lower right corner, over the usual picture.
    const bool error = worst == TSetState::Failed || worst == TSetState::Overdue;
    return Sized([error](QPainter &p) {
        Archive(p, QColor(0x2f, 0x6f, 0xc8));
        p.save();
        // Moving to 7 and scaling by 9/16 maps the 16-unit sign onto 7..16, the lower right nine
        // units of the grid.
        p.translate(7.0, 7.0);
        p.scale(9.0 / 16.0, 9.0 / 16.0);
        (error ? ErrorSign : WarningSign)(p);
        p.restore();
    });
}

QIcon RunIcon()
{
    return Sized([](QPainter &p) {
        Archive(p, QColor(0x2e, 0x9d, 0x3f));
        p.setPen(Pen(Qt::white, 1.6));
        p.setBrush(QColor(0x2e, 0x9d, 0x3f));
        p.drawEllipse(QRectF(8.0, 8.0, 7.5, 7.5));
        p.setPen(Pen(Qt::white, 1.3));
        p.drawLine(QPointF(11.75, 9.6), QPointF(11.75, 13.6));
        p.drawLine(QPointF(10.0, 11.9), QPointF(11.75, 13.6));
        p.drawLine(QPointF(13.5, 11.9), QPointF(11.75, 13.6));
    });
}

QIcon ActionIcon(const QString &name)
{
    // Names are matched exactly, and each match returns a freshly drawn icon; an unknown name
    // falls through to the null QIcon at the end.
    if (name == u"ActionWizard")
        return Sized([](QPainter &p) {
            p.setPen(Pen(QColor(0x5a, 0x3a, 0x1a), 1.6));
            p.drawLine(QPointF(2.5, 13.5), QPointF(10.5, 5.5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xf0, 0xb8, 0x20));
            QPolygonF star;
            // Ten points alternate between radius 4.2 and 1.8 every 36 degrees from -90, which is
            // the top, giving a five-pointed star around (11.5, 4.8) at the upper end of the line.
            for (int i = 0; i < 10; ++i) {
                const double r = (i % 2 == 0) ? 4.2 : 1.8;
                const double a = (-90.0 + 36.0 * i) * 3.14159265358979 / 180.0;
                star << QPointF(11.5 + r * std::cos(a), 4.8 + r * std::sin(a));
            }
            p.drawPolygon(star);
        });
    if (name == u"ActionAddSourceDir")
        return Sized([](QPainter &p) {
            Folder(p);
            Badge(p, QColor(0x2e, 0x9d, 0x3f));
            p.setPen(Pen(Qt::white, 1.4));
            // Two crossed lines centred at (11.5, 11.5) put a plus on the badge.
            p.drawLine(QPointF(11.5, 9.4), QPointF(11.5, 13.6));
            p.drawLine(QPointF(9.4, 11.5), QPointF(13.6, 11.5));
        });
    if (name == u"ActionAddSourceFile")
        return Sized([](QPainter &p) {
            Page(p, QColor(0x9a, 0xa4, 0xb0));
            Badge(p, QColor(0x2e, 0x9d, 0x3f));
            p.setPen(Pen(Qt::white, 1.4));
            p.drawLine(QPointF(11.5, 9.4), QPointF(11.5, 13.6));
            p.drawLine(QPointF(9.4, 11.5), QPointF(13.6, 11.5));
        });
    if (name == u"ActionSetInterval")
        return Sized([](QPainter &p) {
            p.setPen(Pen(QColor(0x3a, 0x44, 0x50)));
            p.setBrush(QColor(0xfb, 0xfb, 0xfb));
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(Pen(QColor(0x3a, 0x44, 0x50), 1.4));
            p.drawLine(QPointF(8, 8), QPointF(8, 4));
            p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        });
    if (name == u"ActionExecBackup")
        return Sized([](QPainter &p) {
            p.setPen(Pen(QColor(0x1e, 0x6b, 0x2a)));
            p.setBrush(QColor(0x2e, 0x9d, 0x3f));
            p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
        });
    if (name == u"ActionToggleAutoBackup")
        return Sized([](QPainter &p) {
            p.setPen(Pen(QColor(0x2f, 0x6f, 0xc8), 1.8));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock, so the arc runs from 60 to 340 degrees and leaves a gap at the upper right
            // for the arrowhead.
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2f, 0x6f, 0xc8));
            p.drawPolygon(QPolygonF({QPointF(9.2, 0.6), QPointF(13.6, 3.2), QPointF(9.2, 5.6)}));
            p.drawText(QRectF(2, 2, 12, 12), Qt::AlignCenter, QStringLiteral("A"));
        });
    if (name == u"ActionPassword")
        return Sized([](QPainter &p) {
            p.setPen(Pen(QColor(0x7d, 0x6a, 0x20), 1.6));
            p.setBrush(Qt::NoBrush);
            // The rounded outline forms the shackle, and the filled body from y 7 covers its lower
            // ends; a dot with a short bar makes the keyhole.
            p.drawRoundedRect(QRectF(4.5, 1.8, 7, 7.5), 3.2, 3.2);
            p.setPen(Pen(QColor(0x7d, 0x5c, 0x10)));
            p.setBrush(QColor(0xf0, 0xb8, 0x20));
            p.drawRoundedRect(QRectF(2.5, 7, 11, 7.5), 1.2, 1.2);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x5a, 0x40, 0x08));
            p.drawEllipse(QRectF(7, 9.3, 2, 2));
            p.drawRect(QRectF(7.6, 10.5, 0.8, 2.3));
        });
    if (name == u"ActionCancelBackup")
        return Sized(CancelSign);
    if (name == u"ActionRestore")
        return Sized([](QPainter &p) {
            Archive(p, QColor(0x2f, 0x6f, 0xc8));
            // An arrow turning back out of the archive.
            p.setPen(Pen(QColor(0x1e, 0x8a, 0x3c), 1.8));
            p.setBrush(Qt::NoBrush);
            // Angles 0 to 180 draw the upper half of the ellipse; the arrowhead at its left end, x
            // 5, points down toward the box.
            p.drawArc(QRectF(5.0, 2.0, 9.0, 8.0), 0, 180 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x1e, 0x8a, 0x3c));
            p.drawPolygon(QPolygonF({QPointF(2.6, 5.0), QPointF(7.4, 5.0), QPointF(5.0, 8.6)}));
        });
    if (name == u"ActionShowLog")
        return Sized([](QPainter &p) {
            Page(p, QColor(0x6b, 0x73, 0x80));
            p.setPen(Pen(QColor(0x2f, 0x6f, 0xc8), 1.6));
            // An alpha of 200 out of 255 lets the page's lines show faintly through the circle;
            // the line from 11.6 to 14.5 is its handle.
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(QRectF(7.0, 7.0, 5.0, 5.0));
            p.drawLine(QPointF(11.6, 11.6), QPointF(14.5, 14.5));
        });
    return {};
}

} // namespace TProgramIcons
