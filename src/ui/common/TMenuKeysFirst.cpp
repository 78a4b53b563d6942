/*
 * Keeps certain keys away from the widgets that would otherwise take them, using event filters
 * installed on those widgets. Each filter is parented to its widget, so it is deleted with it. A
 * filter that holds a menu bar serves a label, one without serves a text field, and eventFilter
 * picks its branch by that alone.
 */
#include "ui/common/TMenuKeysFirst.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>

namespace {

// Looks only at the bar's top-level entries that own a menu and are visible, and returns the first
// whose text marks the same access key, or null.
QAction *MenuWithKey(QMenuBar *bar, const QKeySequence &key)
{
    for (QAction *action : bar->actions()) {
        if (action->menu() != nullptr && action->isVisible() && QKeySequence::mnemonic(action->text()) == key)
            return action;
    }
    return nullptr;
}

} // namespace

TMenuKeysFirst::TMenuKeysFirst(QObject *parent)
    : QObject(parent)
{}

void TMenuKeysFirst::MenusBeforeLabels(QMenuBar *bar, QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() == nullptr)
            continue;
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        // Labels with no buddy, with no access key, or whose key no menu shares keep their usual
        // behaviour and get no filter.
        if (key.isEmpty() || MenuWithKey(bar, key) == nullptr)
            continue;
        auto *filter = new TMenuKeysFirst(label);
        filter->FBar = bar;
        filter->FKeys = {key};
        label->installEventFilter(filter);
    }
}

void TMenuKeysFirst::ShortcutsBeforeField(QLineEdit *field, const QList<QKeySequence> &keys)
{
    auto *filter = new TMenuKeysFirst(field);
    filter->FKeys = keys;
    field->installEventFilter(filter);
}

bool TMenuKeysFirst::eventFilter(QObject *watched, QEvent *event)
{
    if (FBar != nullptr && event->type() == QEvent::Shortcut) {
        // The label's access key arrives here when Qt picks the label among the equal keys: open the menu.
        auto *shortcut = static_cast<QShortcutEvent *>(event);
        if (FKeys.contains(shortcut->key())) {
            // The menu is looked up again when the key arrives, so a menu hidden or disabled since
            // setup lets the label's own shortcut go on as before.
            if (QAction *menu = MenuWithKey(FBar, shortcut->key()); menu != nullptr && menu->isEnabled()) {
                FBar->setActiveAction(menu);
                return true;
            }
        }
    }
    if (FBar == nullptr && event->type() == QEvent::ShortcutOverride) {
        // Not taken by the field: the key goes on to the window's shortcut.
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        if (FKeys.contains(pressed)) {
            // Ignoring the override tells Qt the field does not want the key, and returning true
            // keeps the field from seeing it, so the window's shortcut fires.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
