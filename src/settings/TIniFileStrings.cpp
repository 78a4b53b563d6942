/*
 * Keeps a string list as the value of one key in one section of the settings store: Join writes
 * every item followed by "|", and Split reads such a value back into items. Each operation goes
 * through ToStringList to load and split the current value, checks the index against that fresh
 * list, changes a local copy, and hands it to Save, which writes the whole value back in one store
 * call. Save refuses any item holding "|" before writing and skips the write while no file is
 * bound; Clear removes the key instead of writing.
 */
#include "settings/TIniFileStrings.h"

#include "platform/EQuarvoError.h"
#include "settings/TIniFileSave.h"

#include <QRegularExpression>

namespace {

// Line breaks of every kind end an item; the one that ends the text yields no empty item.
QStringList Lines(const QString &text)
{
    // "\r\n" is tried before "\r", so a CRLF pair counts as one break and does not produce an
    // empty item between its two characters.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList items = text.split(lineBreak);
    // "a\nb\n" splits into "a", "b", "" and the last empty item is dropped, giving two items; an
    // empty text splits into one empty item, which is dropped too, giving an empty list.
    if (!items.isEmpty() && items.back().isEmpty())
        items.removeLast();
    return items;
}

} // namespace

TIniFileStrings::TIniFileStrings()
    : FStore(std::make_unique<TIniFileSave>())
{}

TIniFileStrings::~TIniFileStrings() = default;

QString TIniFileStrings::FileName() const
{
    return FStore->FileName();
}

void TIniFileStrings::SetFileName(const QString &path)
{
    FStore->SetFileName(path);
}

// When the value holds no "|", each 0x01 character is read as the separator instead; line breaks
// already in the value also split items. Example: "x|y|" becomes "x\ny\n", then the items "x" and
// "y".
QStringList TIniFileStrings::Split(const QString &value)
{
    QString text = value;
    if (text.contains(u'|'))
        text.replace(u'|', u'\n');
    else
        text.replace(QChar(0x01), u'\n');
    return Lines(text);
}

QString TIniFileStrings::Join(const QStringList &items)
{
    QString value;
    for (const QString &item : items) {
        QString one = item;
        // A line break inside an item is stored as "|", so that item reads back as several items.
        one.replace(QStringLiteral("\r\n"), QStringLiteral("|")).replace(u'\r', u'|').replace(u'\n', u'|');
        value += one + u'|';
    }
    return value;
}

QStringList TIniFileStrings::ToStringList() const
{
    return Split(FStore->ReadSectionString(FSection, FKey));
}

void TIniFileStrings::CheckItem(const QString &item)
{
    if (item.contains(u'|'))
        throw EQuarvoError(QStringLiteral("\"%1\" enthält das Zeichen \"|\", das in der Einstellungsdatei die "
                                          "Einträge einer Liste trennt, und kann nicht gespeichert werden. Bitte "
                                          "benennen Sie die Datei oder das Verzeichnis um.")
                               .arg(item));
}

// Every item is checked before anything is written, so a refused item leaves the stored value
// unchanged; the check runs even while unbound.
void TIniFileStrings::Save(const QStringList &items)
{
    for (const QString &item : items)
        CheckItem(item);
    if (FStore->FileName().isEmpty())
        return;
    FStore->WriteSectionString(FSection, FKey, Join(items));
}

void TIniFileStrings::CheckIndex(const QStringList &items, int index, bool insert) const
{
    // Insert accepts an index equal to the size (appending), every other caller needs an existing
    // item: with three items Put and Delete take 0 to 2, Insert takes 0 to 3.
    if (index < 0 || index > items.size() - (insert ? 0 : 1))
        throw EQuarvoError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
}

int TIniFileStrings::Count() const
{
    return static_cast<int>(ToStringList().size());
}

QString TIniFileStrings::Strings(int index) const
{
    const QStringList items = ToStringList();
    CheckIndex(items, index, false);
    return items[index];
}

void TIniFileStrings::Put(int index, const QString &value)
{
    QStringList items = ToStringList();
    CheckIndex(items, index, false);
    items[index] = value;
    Save(items);
}

void TIniFileStrings::Insert(int index, const QString &value)
{
    QStringList items = ToStringList();
    CheckIndex(items, index, true);
    items.insert(index, value);
    Save(items);
}

void TIniFileStrings::Add(const QString &value)
{
    QStringList items = ToStringList();
    items.append(value);
    Save(items);
}

void TIniFileStrings::Delete(int index)
{
    QStringList items = ToStringList();
    CheckIndex(items, index, false);
    items.removeAt(index);
    Save(items);
}

void TIniFileStrings::Assign(const QStringList &items)
{
    // An empty list is stored as an empty value: removing the key could remove a set that has no other.
    Save(items);
}

int TIniFileStrings::IndexOf(const QString &value) const
{
    // Exact, case-sensitive match on the freshly loaded list; -1 when absent.
    return static_cast<int>(ToStringList().indexOf(value));
}

QString TIniFileStrings::Text() const
{
    QString text;
    for (const QString &item : ToStringList())
        text += item + u'\n';
    return text;
}

void TIniFileStrings::SetText(const QString &text)
{
    // Lines drops one trailing break, so "a\nb" and "a\nb\n" both store two items.
    Assign(Lines(text));
}

void TIniFileStrings::Clear()
{
    FStore->DeleteKey(FSection, FKey);
}
