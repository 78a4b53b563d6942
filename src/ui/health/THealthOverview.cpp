/*
 * Lists every set in a read-only table, one row per set and seven columns, with Run and Close
 * buttons. Fill rebuilds the items from a judgement and keeps the selection by set name.
 * SelectedSet reads the name column of the selected row; the Run button uses it, and UpdateButtons
 * enables Run only when a run is allowed and a row is selected. A double-click reports a set
 * through OnSelectSet, and the Run button through OnRunSet.
 */
#include "ui/health/THealthOverview.h"

#include "ui/common/TProgramIcons.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Upper limit in pixels for the archive column after it is sized to its contents.
constexpr int MaxArchiveWidth = 220;

// A missing time gives an empty cell.
QString Timestamp(const std::optional<TDateTime> &value)
{
    return value ? DateTime::FormatTimestamp(*value) : QString();
}

} // namespace

THealthOverview::THealthOverview(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HealthOverview"));
    setWindowTitle(QStringLiteral("Übersicht der Backup-Sätze"));
    // ColumnCount is the enum's last member, so the table has seven columns.
    Table = new QTableWidget(0, ColumnCount, this);
    Table->setObjectName(QStringLiteral("TableSets"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Satz"), QStringLiteral("Zustand"), QStringLiteral("Letzter Lauf"),
                                      QStringLiteral("Letzte Sicherung"), QStringLiteral("Nächstes Backup"),
                                      QStringLiteral("Archiv"), QStringLiteral("Meldung")});
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single row selection gives SelectedSet exactly one row to read.
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    Table->setWordWrap(false);
    // Paths and messages keep their start and end; the tip shows them whole.
    Table->setTextElideMode(Qt::ElideMiddle);
    Table->horizontalHeader()->setStretchLastSection(true);

    ButtonRun = new QPushButton(QStringLiteral("Backup au&sführen"), this);
    ButtonRun->setObjectName(QStringLiteral("ButtonRun"));
    ButtonClose = new QPushButton(QStringLiteral("S&chliessen"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ButtonRun, QDialogButtonBox::ActionRole);
    buttons->addButton(ButtonClose, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Table);
    layout->addWidget(buttons);

    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
    // With no selected set or no handler, the click does nothing.
    connect(ButtonRun, &QPushButton::clicked, this, [this] {
        const QString set = SelectedSet();
        if (!set.isEmpty() && OnRunSet)
            OnRunSet(set);
    });
    // A double-click on any cell reports the name in that row.
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem *item = Table->item(row, ColName);
        if (item != nullptr && OnSelectSet)
            OnSelectSet(item->text());
    });
    // Run is re-enabled or disabled whenever the selection changes.
    connect(Table, &QTableWidget::itemSelectionChanged, this, &THealthOverview::UpdateButtons);
    resize(1120, 320);
    UpdateButtons();
}

void THealthOverview::Fill(const std::vector<TSetHealth> &sets)
{
    // The selection is remembered by name before the items are replaced.
    const QString selected = SelectedSet();
    Table->setRowCount(int(sets.size()));
    int row = 0;
    for (const TSetHealth &set : sets) {
        // The order of these texts must match the Column enum.
        const QString texts[ColumnCount] = {set.Name,
                                            SetHealth::Text(set.State),
                                            Timestamp(set.Facts.LastRun),
                                            Timestamp(set.Facts.LastBackup),
                                            Timestamp(set.NextRun),
                                            set.Facts.LastArchive,
                                            set.Facts.LastResultText};
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // Long paths and messages are read whole in the tip.
            item->setToolTip(texts[column]);
            Table->setItem(row, column, item);
        }
        // Only the state column carries an icon.
        Table->item(row, ColState)->setIcon(TProgramIcons::HealthIcon(set.State));
        ++row;
    }
    Table->resizeColumnsToContents();
    // The message matters more than the whole of a long path: it keeps the room the others leave.
    Table->setColumnWidth(ColArchive, std::min(Table->columnWidth(ColArchive), MaxArchiveWidth));
    if (!selected.isEmpty())
        SelectSet(selected);
    UpdateButtons();
}

QString THealthOverview::SelectedSet() const
{
    const QList<QTableWidgetItem *> items = Table->selectedItems();
    if (items.isEmpty())
        return {};
    // Any selected cell identifies the row; the name is always read from ColName.
    const QTableWidgetItem *name = Table->item(items.first()->row(), ColName);
    return name != nullptr ? name->text() : QString();
}

void THealthOverview::SelectSet(const QString &set)
{
    for (int row = 0; row < Table->rowCount(); ++row) {
        // Every row has a name item after Fill. The first matching row is selected, and an unknown
        // name leaves the selection as it is.
        if (Table->item(row, ColName)->text() == set) {
            Table->selectRow(row);
            return;
        }
    }
}

QStringList THealthOverview::RowTexts(int row) const
{
    QStringList texts;
    for (int column = 0; column < ColumnCount; ++column) {
        const QTableWidgetItem *item = Table->item(row, column);
        // A missing item gives an empty string, so the list always has ColumnCount entries.
        texts.append(item != nullptr ? item->text() : QString());
    }
    return texts;
}

void THealthOverview::SetRunEnabled(bool enabled)
{
    FRunEnabled = enabled;
    UpdateButtons();
}

void THealthOverview::UpdateButtons()
{
    // Run needs both a permitted run and a selected set.
    ButtonRun->setEnabled(FRunEnabled && !SelectedSet().isEmpty());
}
