#pragma once

#include "schedule/TSetHealth.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QTableWidget;

// "Übersicht": every set in one table with its state, its last run, its last backup, its next backup, the archive
// and the result's text. A double-click makes a set current; the button runs the selected one.
class THealthOverview final : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColName, ColState, ColLastRun, ColLastBackup, ColNextRun, ColArchive, ColMessage, ColumnCount };

    explicit THealthOverview(QWidget *parent = nullptr);

    std::function<void(const QString &set)> OnSelectSet;
    std::function<void(const QString &set)> OnRunSet;

    // Shows these sets, keeping the selected one selected.
    void Fill(const std::vector<TSetHealth> &sets);
    // The set of the selected row; empty when none is selected.
    QString SelectedSet() const;
    void SelectSet(const QString &set);
    // The texts of a row, for whoever cannot look.
    QStringList RowTexts(int row) const;

    // While a run works, nothing else may start.
    void SetRunEnabled(bool enabled);

    QTableWidget *Table;
    QPushButton *ButtonRun;
    QPushButton *ButtonClose;

private:
    void UpdateButtons();
    bool FRunEnabled = true;
};
