// Renders the program's SVG picture into the PNG sizes of the hicolor icon theme, so that every size comes from
// the one drawing that the window and the tray show as well. Runs at build time on the offscreen platform.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "Aufruf: RenderIcons SVG ZIELORDNER GRÖSSE...\n");
        return 2;
    }
    const QIcon icon(args[1]);
    const QString name = QFileInfo(args[1]).completeBaseName();
    for (const QString &sizeText : args.mid(3)) {
        const int size = sizeText.toInt();
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
        if (image.width() != size || !QDir().mkpath(folder) ||
            !image.save(QStringLiteral("%1/%2.png").arg(folder, name))) {
            std::fprintf(stderr, "Das Bild %dx%d kann nicht geschrieben werden.\n", size, size);
            return 2;
        }
    }
    return 0;
}
