#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/dialogs/THelpWindow.h"

// The program's help: German HTML pages, one per topic number ("<topic>.html"), beside an index page.
// The index is looked up at start-up; a topic opens in one help window.
class THelpSystem
{
public:
    THelpSystem();
    ~THelpSystem();
    THelpSystem(const THelpSystem &) = delete;
    THelpSystem &operator=(const THelpSystem &) = delete;

    // The help file name as set: relative to the current folder.
    static QString DefaultHelpFile();

    // The places tried, in order: the name as set, its file name alone, "Hilfe/" and the file name,
    // the program's folder with "Hilfe/" and the file name (the build tree), and the installed data folder
    // relative to the program's folder ("../share/quarvo-backup/Hilfe/").
    static QStringList Candidates(const QString &helpFile, const QString &programDir);
    // Binds the first candidate that exists; throws EQuarvoError "Hilfe-Datei nicht gefunden" with every
    // path tried otherwise.
    void Lookup(const QString &helpFile, const QString &programDir);

    bool Bound() const { return !FIndexFile.isEmpty(); }
    QString IndexFile() const { return FIndexFile; }
    void Bind(const QString &indexFile) { FIndexFile = indexFile; }

    // Opens the help window at a topic; topic 100 is the contents. Without a bound help file nothing opens.
    void ShowTopic(int topic);
    void CloseAll();

    // Tests watch the requests here instead of opening windows.
    std::function<void(int)> OnShowTopic;

    // The window currently open, if any.
    THelpWindow *Window() const { return FWindow; }

private:
    QString FIndexFile;
    QPointer<THelpWindow> FWindow;
};
