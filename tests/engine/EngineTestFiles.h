#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace EngineTest {

// Writes a settings file by hand, as a user would: Windows-1252, CR LF, one set.
inline void WriteIni(const QString &path, const QString &setName, const QStringList &setLines,
                     const QStringList &globalLines = {})
{
    QString text = QStringLiteral("[_$$Globalsection%]\r\n");
    for (const QString &line : globalLines)
        text += line + QStringLiteral("\r\n");
    text += u'[' + setName + QStringLiteral("]\r\n");
    for (const QString &line : setLines)
        text += line + QStringLiteral("\r\n");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toLatin1());
}

// A set's lines with some keys given new values (or added): "KEY=value" in extra replaces the line of that key.
inline QStringList WithKeys(QStringList lines, const QStringList &extra)
{
    for (const QString &line : extra) {
        const QString key = line.section(u'=', 0, 0) + u'=';
        lines.removeIf([&key](const QString &base) { return base.startsWith(key); });
        lines.append(line);
    }
    return lines;
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

// The names in a folder, sorted.
inline QStringList Names(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace EngineTest

namespace EngineTest {

// Lists and strings compared as plain text, so a failure shows readable lines.
inline std::string Text(const QStringList &lines)
{
    return lines.join(u'\n').toStdString();
}

} // namespace EngineTest
