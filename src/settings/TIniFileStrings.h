#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TIniFileSave;

// A string list whose whole content is one key of one section: every item followed by "|". It keeps no
// copy; every read loads the value and every change loads, changes and writes it back.
class TIniFileStrings
{
public:
    TIniFileStrings();
    ~TIniFileStrings();
    TIniFileStrings(const TIniFileStrings &) = delete;
    TIniFileStrings &operator=(const TIniFileStrings &) = delete;

    QString FileName() const;
    // Binds like the store, but leaves Section alone.
    void SetFileName(const QString &path);
    QString Section() const { return FSection; }
    void SetSection(const QString &section) { FSection = section; }
    QString Key() const { return FKey; }
    void SetKey(const QString &key) { FKey = key; }

    int Count() const;
    QString Strings(int index) const;
    void Put(int index, const QString &value);
    void Insert(int index, const QString &value);
    void Add(const QString &value);
    void Delete(int index);
    // Replaces the whole list in one write.
    void Assign(const QStringList &items);
    int IndexOf(const QString &value) const;
    // Every item followed by a line break.
    QString Text() const;
    void SetText(const QString &text);
    // Removes the key without loading or writing an empty value.
    void Clear();

    // The whole list, loaded once.
    QStringList ToStringList() const;

    // The stored form and its reading. "|" ends every item, so an item that holds one cannot be stored: it would
    // come back as two. CheckItem refuses such an item with a message for the user.
    static void CheckItem(const QString &item);
    static QStringList Split(const QString &value);
    static QString Join(const QStringList &items);

private:
    void Save(const QStringList &items);
    void CheckIndex(const QStringList &items, int index, bool insert) const;

    std::unique_ptr<TIniFileSave> FStore;
    QString FSection;
    QString FKey;
};
