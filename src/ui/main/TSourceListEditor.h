#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;
class TListViewExt;
class TListViewStrings;
class TUiDialogs;

// The handlers of the source list: adding folders and files by dialog or by dropping, changing, editing in
// place and removing the selected source. Every change reaches the record through the list's Changed signal.
class TSourceListEditor final : public QObject
{
    Q_OBJECT
public:
    struct THooks
    {
        TListViewStrings *List = nullptr;
        TUiDialogs *Dialogs = nullptr;
        QWidget *Parent = nullptr;
        // The backup timer is stopped while a dialog is open and afterwards runs as automatic backups say.
        std::function<void(bool)> SetTimerEnabled;
        std::function<bool()> AutoBackup;
        std::function<bool()> ReadOnly; // true while the list may not be changed
    };

    explicit TSourceListEditor(THooks hooks, QObject *parent = nullptr);

    // Appends Path unless the list holds it already, letter case aside. A path the settings file cannot hold as a
    // list item (one with "|") is refused with an EQuarvoError, as are the other handlers' choices.
    void AddSource(const QString &path);

    void ActionAddSourceDirExecute();
    void ActionAddSourceFileExecute();
    void Aendern1Click();
    void Bearbeiten1Click();
    void Loeschen1Click();
    void ListView1DropFile(TListViewExt &sender, const QString &fileName);

    // The selected row's index, or -1.
    int SelectedIndex() const;

private:
    // Runs a dialog with the backup timer stopped.
    template <typename F> auto WithTimerStopped(F dialog);
    QString StartFolder() const;

    THooks FHooks;
    QString FLastFolder;
};
