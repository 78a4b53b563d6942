/*
 * Builds the main window's client area in one constructor. A vertical layout stacks a progress
 * panel of zero height, the destination row, a group box of options and the sortable three-column
 * source list. Named and Box give each widget its object name, an optional tooltip and a help
 * topic through TMainActions::SetHelpTopic. The widgets are public pointers owned by their Qt
 * parents.
 */
#include "ui/main/TMainControls.h"

#include "ui/common/TListViewExt.h"
#include "ui/main/TMainActions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Works for any widget type and returns it with its own type, so creation and naming fit in one
// assignment. A null hint sets no tooltip, and help 0 leaves no helpTopic property.
template <typename T> T *Named(T *widget, const char16_t *name, const char16_t *hint = nullptr, int help = 0)
{
    widget->setObjectName(QString::fromUtf16(name));
    if (hint != nullptr)
        widget->setToolTip(QString::fromUtf16(hint));
    TMainActions::SetHelpTopic(widget, help);
    return widget;
}

// Each call here passes a hint. CheckBoxSpanErase passes help 0, so it gets no topic.
QCheckBox *Box(QWidget *parent, const char16_t *name, const char16_t *caption, const char16_t *hint, int help)
{
    return Named(new QCheckBox(QString::fromUtf16(caption), parent), name, hint, help);
}

} // namespace

TMainControls::TMainControls(QWidget *parent)
    : QWidget(parent)
{
    // Destination row
    LabelDestDir = Named(new QLabel(QStringLiteral("&Zielverzeichnis"), this), u"LabelDestDir");
    EditDestDir = Named(new QLineEdit(this), u"EditDestDir", u"Verzeichnis der Sicherungsdateien", 202);
    LabelDestDir->setBuddy(EditDestDir);
    ButtonDest = Named(new QPushButton(QStringLiteral("..."), this), u"ButtonDest", u"Zielverzeichnis auswählen");
    // The width fits four dots plus 24 pixels, so the button stays narrow while the edit takes the
    // row's spare width through its stretch factor.
    ButtonDest->setFixedWidth(ButtonDest->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 24);
    CheckBoxFTP = Box(this, u"CheckBoxFTP", u"&FTP", u"Auf FTP-Server sichern", 212);
    CheckBoxCloud = Box(this, u"CheckBoxCloud", u"&Cloud", u"Mit rclone in die Cloud sichern", 285);

    auto *destRow = new QHBoxLayout;
    destRow->addWidget(LabelDestDir);
    destRow->addWidget(EditDestDir, 1);
    destRow->addWidget(ButtonDest);
    destRow->addSpacing(8);
    destRow->addWidget(CheckBoxFTP);
    destRow->addWidget(CheckBoxCloud);

    // Options
    GroupBoxOptions = Named(new QGroupBox(QStringLiteral("Optionen"), this), u"GroupBoxOptions", nullptr, 204);
    Label3 = Named(new QLabel(QStringLiteral("max. &Anzahl Backupdateien"), GroupBoxOptions), u"Label3");
    SpinEdit1 = Named(new QSpinBox(GroupBoxOptions), u"SpinEdit1",
                      u"die max. Anzahl der Backupdateien im Zielverzeichnis", 203);
    // The count runs from 1 to 9990 and starts at 10.
    SpinEdit1->setRange(1, 9990);
    SpinEdit1->setValue(10);
    // The width fits the text "99990" plus 40 pixels, which is wider than the largest allowed
    // value 9990, so no value is clipped.
    SpinEdit1->setMinimumWidth(SpinEdit1->fontMetrics().horizontalAdvance(QStringLiteral("99990")) + 40);
    Label3->setBuddy(SpinEdit1);
    CheckBoxSubDirs = Box(GroupBoxOptions, u"CheckBoxSubDirs", u"&Unterverzeichnisse",
                          u"Sichern von Dateien in Unterverzeichnissen", 204);
    CheckBoxBackupQuery = Box(GroupBoxOptions, u"CheckBoxBackupQuery", u"&vor dem Backup nachfragen",
                              u"vor dem automatischen Backup nachfragen", 204);
    CheckBoxUseOldBackup = Box(GroupBoxOptions, u"CheckBoxUseOldBackup", u"&älteste Sicherung updaten",
                               u"die älteste Sicherung aktualisieren statt zu löschen", 204);
    CheckBoxSpan = Box(GroupBoxOptions, u"CheckBoxSpan", u"datenträgerüber&greifende Sicherung",
                       u"Sichern auf mehreren Disketten", 204);
    CheckBoxSpanErase = Box(GroupBoxOptions, u"CheckBoxSpanErase", u"Datenträger &formatieren",
                            u"Disketten vor Sicherung formatieren", 0);
    CheckBoxSpanErase->setVisible(false); // follows the record, but the user does not change it here
    CheckBoxIncludeRecycler = Box(GroupBoxOptions, u"CheckBoxIncludeRecycler", u"&Papierkorb mitsichern",
                                  u"Die RECYCLER-Verzeichnisse mitsichern", 204);
    CheckBoxMovefiles = Box(GroupBoxOptions, u"CheckBoxMovefiles", u"Dateien nach Sicherung &löschen",
                            u"Die gesicherten Dateien anschliessend löschen", 213);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(Label3);
    countRow->addWidget(SpinEdit1);
    countRow->addStretch();
    // The count row spans both columns in row 0, the check boxes pair up in rows 1 to 3, and the
    // hidden CheckBoxSpanErase sits alone in row 4. Column 1 takes the spare width.
    auto *options = new QGridLayout(GroupBoxOptions);
    options->addLayout(countRow, 0, 0, 1, 2);
    options->addWidget(CheckBoxSubDirs, 1, 0);
    options->addWidget(CheckBoxBackupQuery, 1, 1);
    options->addWidget(CheckBoxUseOldBackup, 2, 0);
    options->addWidget(CheckBoxSpan, 2, 1);
    options->addWidget(CheckBoxIncludeRecycler, 3, 0);
    options->addWidget(CheckBoxMovefiles, 3, 1);
    options->addWidget(CheckBoxSpanErase, 4, 0);
    options->setColumnStretch(1, 1);

    // Source list
    ListView1 = Named(new TListViewExt(this), u"ListView1", u"Liste der Quellverzeichnisse", 205);
    ListView1->setColumnCount(3);
    // The columns are addressed below by index: 0 is Quelle, 1 is Typ, 2 is Größe.
    ListView1->setHeaderLabels({QStringLiteral("Quelle"), QStringLiteral("Typ"), QStringLiteral("Größe")});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting is on from the start, ascending by source path, so added rows take their sorted
    // place.
    ListView1->setSortingEnabled(true);
    ListView1->sortByColumn(0, Qt::AscendingOrder);
    // The view emits customContextMenuRequested instead of showing a menu of its own; whoever owns
    // the controls has to answer that signal.
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setIconSize(QSize(16, 16));
    // Because the last section no longer stretches, column 0 alone takes the spare width, while
    // Typ and Größe keep 170 and 80 pixels until the user drags them.
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListView1->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    ListView1->header()->setSectionResizeMode(2, QHeaderView::Interactive);
    ListView1->header()->resizeSection(1, 170);
    ListView1->header()->resizeSection(2, 80);
    ListView1->SetDragDropFiles(true);

    PanelProgressBar = Named(new QWidget(this), u"PanelProgressBar");
    // A height of 0 keeps the panel in the layout above the destination row without taking any
    // space.
    PanelProgressBar->setFixedHeight(0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PanelProgressBar);
    layout->addLayout(destRow);
    layout->addWidget(GroupBoxOptions);
    // Stretch 1 gives the source list all the spare height; the other rows keep their natural
    // size.
    layout->addWidget(ListView1, 1);
}
