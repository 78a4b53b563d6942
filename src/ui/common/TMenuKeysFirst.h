#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QLineEdit;
class QMenuBar;
class QWidget;

// Keyboard precedence of a window, as on the desktop the program was first written for:
// - a menu bar's access key comes before a label's with the same letter (Alt+A opens "&Aktionen", not the field
//   of "max. &Anzahl Backupdateien");
// - the window's own shortcuts come before a text field's editing keys (Ctrl+A starts the wizard even while the
//   focus is in a field, where it would otherwise select the text).
class TMenuKeysFirst final : public QObject
{
    Q_OBJECT
public:
    // Every label of Window whose access key is also a menu's of Bar opens that menu instead.
    static void MenusBeforeLabels(QMenuBar *bar, QWidget *window);
    // Keys that Field leaves to the window's shortcuts.
    static void ShortcutsBeforeField(QLineEdit *field, const QList<QKeySequence> &keys);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TMenuKeysFirst(QObject *parent);

    QMenuBar *FBar = nullptr;
    QList<QKeySequence> FKeys;
};
