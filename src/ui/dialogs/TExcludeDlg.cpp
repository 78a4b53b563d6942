/*
 * Edits a set's exclusion masks in a list. Each typed mask is validated through
 * TExcludeMasks::Check, and ready entries are merged in without duplicates. Every change to the
 * list restarts a background preview: a new thread measures the sources with a copy of the masks,
 * the older measurement is told to stop through its shared flag, and a generation counter discards
 * any late result. The destructor stops the latest measurement and waits for all threads, so no
 * queued callback reaches a destroyed dialog.
 */
#include "ui/dialogs/TExcludeDlg.h"

#include "engine/TExcludeMasks.h"
#include "engine/TExclusionPreview.h"
#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

const std::vector<TExcludeDlg::TReadyEntry> &TExcludeDlg::ReadyEntries()
{
    // The function-local static is built once, on the first call, and shared by every dialog; the
    // menu indexes into it.
    static const std::vector<TReadyEntry> entries{
        {QStringLiteral("Zwischenspeicher (~/.cache/)"), {QStringLiteral("~/.cache/")}},
        {QStringLiteral("temporäre Dateien (*.tmp, *~)"), {QStringLiteral("*.tmp"), QStringLiteral("*~")}},
        {QStringLiteral("Papierkorb (~/.local/share/Trash/)"), {QStringLiteral("~/.local/share/Trash/")}},
        {QStringLiteral("Node.js-Module (node_modules/)"), {QStringLiteral("node_modules/")}},
        {QStringLiteral("Übersetzte Programme (build/, *.o)"), {QStringLiteral("build/"), QStringLiteral("*.o")}},
        {QStringLiteral("Abbilder virtueller Maschinen (*.vdi, *.vmdk, *.qcow2)"),
         {QStringLiteral("*.vdi"), QStringLiteral("*.vmdk"), QStringLiteral("*.qcow2")}},
        {QStringLiteral("Vorschaubilder (Thumbs.db, .thumbnails/)"),
         {QStringLiteral("Thumbs.db"), QStringLiteral(".thumbnails/")}},
    };
    return entries;
}

TExcludeDlg::TExcludeDlg(TUserPrompts &prompts, const QStringList &sources, bool withSubdirs, QWidget *parent)
    : QDialog(parent)
    , FPrompts(prompts)
    , FSources(sources)
    , FWithSubdirs(withSubdirs)
{
    setObjectName(QStringLiteral("ExcludeDlg"));
    setWindowTitle(QStringLiteral("Ausschlüsse"));

    auto *intro = new QLabel(
        QStringLiteral("Was hier steht, wird nicht gesichert. Ein Muster ohne \"/\" gilt für Datei- und "
                       "Ordnernamen überall unter einer Quelle (*.tmp, node_modules), eines mit \"/\" für einen Pfad "
                       "innerhalb der Quelle (Projekte/*/build/). Ein \"/\" am Ende nimmt nur Ordner, ein \"/\" am "
                       "Anfang einen vollständigen Pfad. Groß- und Kleinschreibung zählen."),
        this);
    intro->setWordWrap(true);

    ListMasks = new QListWidget(this);
    ListMasks->setObjectName(QStringLiteral("ListMasks"));
    ListMasks->setToolTip(QStringLiteral("Liste der Ausschlussmasken"));
    EditMask = new QLineEdit(this);
    EditMask->setObjectName(QStringLiteral("EditMask"));
    EditMask->setPlaceholderText(QStringLiteral("z. B. *.tmp"));
    auto *labelMask = new QLabel(QStringLiteral("&Maske:"), this);
    labelMask->setBuddy(EditMask);

    ButtonAdd = new QPushButton(QStringLiteral("&Hinzufügen"), this);
    ButtonChange = new QPushButton(QStringLiteral("Ä&ndern"), this);
    ButtonRemove = new QPushButton(QStringLiteral("&Entfernen"), this);
    ButtonReady = new QPushButton(QStringLiteral("&Vorlagen"), this);
    auto *ready = new QMenu(ButtonReady);
    const auto &entries = ReadyEntries();
    // Each menu action captures its index, which AddReadyEntry checks again against the list size.
    for (int i = 0; i < int(entries.size()); ++i)
        connect(ready->addAction(entries[std::size_t(i)].Caption), &QAction::triggered, this,
                [this, i] { AddReadyEntry(i); });
    ButtonReady->setMenu(ready);

    LabelPreview = new QLabel(this);
    LabelPreview->setObjectName(QStringLiteral("LabelPreview"));

    auto *buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    HelpBtn = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
    OKBtn->setDefault(true);
    // The side buttons lose auto-default below, so Enter in the mask field presses OK rather than
    // Add.
    OKBtn->setAutoDefault(true);

    auto *side = new QVBoxLayout;
    for (QPushButton *button : {ButtonAdd, ButtonChange, ButtonRemove, ButtonReady}) {
        button->setAutoDefault(false);
        side->addWidget(button);
    }
    side->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(ListMasks, 1);
    listRow->addLayout(side);
    auto *maskRow = new QHBoxLayout;
    maskRow->addWidget(labelMask);
    maskRow->addWidget(EditMask, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(listRow, 1);
    layout->addLayout(maskRow);
    layout->addWidget(LabelPreview);
    layout->addWidget(buttons);
    resize(520, 400);

    connect(ButtonAdd, &QPushButton::clicked, this, &TExcludeDlg::ButtonAddClick);
    connect(ButtonChange, &QPushButton::clicked, this, &TExcludeDlg::ButtonChangeClick);
    connect(ButtonRemove, &QPushButton::clicked, this, &TExcludeDlg::ButtonRemoveClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(HelpTopic);
    });
    // Selecting a row copies its mask into the edit for changing. The row is -1 when the selection
    // goes away, and then the edit keeps its text.
    connect(ListMasks, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            EditMask->setText(ListMasks->item(row)->text());
        UpdateButtons();
    });
    connect(EditMask, &QLineEdit::textChanged, this, &TExcludeDlg::UpdateButtons);
    UpdateButtons();
    // The first preview measures with an empty list; SetMasks normally starts another one right
    // after.
    StartPreview();
}

TExcludeDlg::~TExcludeDlg()
{
    // Signals the latest measurement to stop, then waits for every remaining thread before freeing
    // it. A running thread still holds this pointer.
    if (FStop)
        *FStop = true;
    for (QThread *thread : FThreads) {
        thread->wait();
        delete thread;
    }
}

QStringList TExcludeDlg::Masks() const
{
    QStringList masks;
    // The list order is the order stored in the set.
    for (int i = 0; i < ListMasks->count(); ++i)
        masks.append(ListMasks->item(i)->text());
    return masks;
}

void TExcludeDlg::SetMasks(const QStringList &masks)
{
    ListMasks->clear();
    for (const QString &mask : masks) {
        // Masks that Check rejects are dropped silently while loading, so they are not written
        // back when the dialog is accepted.
        if (TExcludeMasks::Check(mask).isEmpty())
            ListMasks->addItem(mask);
    }
    StartPreview();
    UpdateButtons();
}

bool TExcludeDlg::AcceptMask(QString &mask)
{
    // The trimmed text is written to the out-parameter even when it is rejected; callers use it
    // only when true comes back.
    mask = EditMask->text().trimmed();
    const QString problem = TExcludeMasks::Check(mask);
    if (!problem.isEmpty()) {
        FPrompts.Error(problem);
        return false;
    }
    return true;
}

void TExcludeDlg::ButtonAddClick()
{
    QString mask;
    if (!AcceptMask(mask))
        return;
    // A duplicate is not added again, but the existing row is still selected below.
    if (!Masks().contains(mask)) {
        ListMasks->addItem(mask);
        StartPreview();
    }
    // Setting the current row fires currentRowChanged, which copies the mask into the edit and
    // refreshes the buttons.
    ListMasks->setCurrentRow(Masks().indexOf(mask));
}

void TExcludeDlg::ButtonChangeClick()
{
    const int row = ListMasks->currentRow();
    QString mask;
    // Nothing happens without a selection; UpdateButtons keeps the button disabled then.
    if (row < 0 || !AcceptMask(mask))
        return;
    // Replacing the text keeps the row and its selection in place.
    ListMasks->item(row)->setText(mask);
    StartPreview();
}

void TExcludeDlg::ButtonRemoveClick()
{
    const int row = ListMasks->currentRow();
    if (row < 0)
        return;
    delete ListMasks->takeItem(row);
    // Clearing the edit after the last row goes also leaves Add and Change disabled.
    if (ListMasks->count() == 0)
        EditMask->clear();
    StartPreview();
    UpdateButtons();
}

void TExcludeDlg::AddReadyEntry(int index)
{
    const auto &entries = ReadyEntries();
    if (index < 0 || index >= int(entries.size()))
        return;
    // Presence is checked against the list as it was before this entry. For example, with "*.tmp"
    // already listed, the temporary-files entry adds only "*~".
    const QStringList present = Masks();
    for (const QString &mask : entries[std::size_t(index)].Masks) {
        if (!present.contains(mask))
            ListMasks->addItem(mask);
    }
    StartPreview();
    UpdateButtons();
}

void TExcludeDlg::UpdateButtons()
{
    // Add needs typed text, Change needs typed text and a selected row, and Remove needs only a
    // selection.
    const bool selected = ListMasks->currentRow() >= 0;
    const bool typed = !EditMask->text().trimmed().isEmpty();
    ButtonAdd->setEnabled(typed);
    ButtonChange->setEnabled(selected && typed);
    ButtonRemove->setEnabled(selected);
}

void TExcludeDlg::StartPreview()
{
    // The old flag is set before it is replaced. The previous thread holds its own copy of the
    // pointer, so it sees the stop request.
    if (FStop)
        *FStop = true;
    FStop = std::make_shared<std::atomic<bool>>(false);
    // Each start takes a new generation; a result from an older generation is ignored even if its
    // measurement completed.
    const int generation = ++FGeneration;
    LabelPreview->setText(QStringLiteral("Vorschau wird berechnet..."));

    // Threads that have ended are freed; the others stop at their next entry.
    for (auto it = FThreads.begin(); it != FThreads.end();) {
        // Only finished threads are deleted here. Running ones stay in the list until a later
        // start or the destructor.
        if ((*it)->isFinished()) {
            delete *it;
            it = FThreads.erase(it);
        } else {
            ++it;
        }
    }
    // Copies are taken so the thread never reads the dialog's members while the user edits them.
    const QStringList sources = FSources;
    const bool withSubdirs = FWithSubdirs;
    const TExcludeMasks masks(Masks());
    const std::shared_ptr<std::atomic<bool>> stop = FStop;
    QThread *thread = QThread::create([this, sources, withSubdirs, masks, stop, generation] {
        const TExclusionPreview::TResult result = TExclusionPreview::Measure(sources, withSubdirs, masks, *stop);
        // An incomplete result, such as one cut short by the stop flag, posts nothing. The label
        // keeps the progress text until a newer measurement delivers.
        if (!result.Complete)
            return;
        const QString text = TExclusionPreview::Text(result);
        // The dialog waits for its threads before it goes, so it is still there to take the text.
        QMetaObject::invokeMethod(
            this,
            [this, text, generation] {
                // FGeneration has moved on if the masks changed after this measurement began, so
                // its text would describe an older list.
                if (generation != FGeneration)
                    return;
                LabelPreview->setText(text);
                Q_EMIT PreviewReady(text);
            },
            Qt::QueuedConnection);
    });
    FThreads.push_back(thread);
    // Idle priority keeps the walk through the sources from slowing the interface.
    thread->start(QThread::IdlePriority);
}

bool TExcludeDlg::ExecuteForSet(QWidget *parent, TCustomBackupFile &record, TUserPrompts &prompts,
                                const std::function<int(TExcludeDlg &)> &exec)
{
    // The preview measures the record's own sources and subdirectory flag.
    TExcludeDlg dialog(prompts, record.SourceList(), record.SubDirs(), parent);
    dialog.SetMasks(record.Exclude());
    const int result = exec ? exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // EXCLUDE is replaced only on acceptance, with the masks in list order.
    record.SetExclude(dialog.Masks());
    return true;
}
