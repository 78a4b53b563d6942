/*
 * Shows a run's log as time-stamped rows with icons, plus a progress bar, an auto-shutdown box and
 * two buttons. Files that follow each other from one directory share a single open row, which is
 * rewritten for each file. When a message or a file from another directory arrives, that row is
 * closed into "directory (n Datei(en))" with a closed image. Each row's image number is stored
 * beside its icon so the open row can be recognised and read back. The cancel button either calls
 * OnCancel or hides the window, as SetButtonState chooses.
 */
#include "ui/main/TStatusForm.h"

#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "ui/common/TProgramIcons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Image numbers are stored in the items under their own data role, beside the icons made from
// them.
constexpr int ImageRole = Qt::UserRole + 1;
// AddMessage stores kind - 1, so only a message of kind FileKind gets this image.
constexpr int OpenImage = TStatusForm::FileKind - 1;
} // namespace

TStatusForm::TStatusForm(QWidget *parent, const TClock *clock)
    : QDialog(parent)
    , FClock(clock)
{
    setWindowTitle(QStringLiteral("Status"));
    setModal(false);
    setSizeGripEnabled(true);

    ListViewExt1 = new QListWidget(this);
    ListViewExt1->setObjectName(QStringLiteral("ListViewExt1"));
    ListViewExt1->setIconSize(QSize(16, 16));
    ListViewExt1->setUniformItemSizes(true);
    ListViewExt1->setSelectionMode(QAbstractItemView::NoSelection);
    ListViewExt1->setFocusPolicy(Qt::NoFocus);
    // Long paths are shortened in the middle, where they say least; the tool tip has them whole.
    ListViewExt1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListViewExt1->setTextElideMode(Qt::ElideMiddle);
    ListViewExt1->setWordWrap(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false); // the run also parks the bar on a 1-to-10 scale, where a percentage misleads

    CheckBox1 = new QCheckBox(QStringLiteral("Auto-&Shutdown"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ButtonCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Without auto-default, Enter does not press these buttons when they have focus.
    ButtonCancel->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("&Minimieren"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    for (QPushButton *button : {ButtonCancel, Button1})
        button->setMinimumWidth(110);

    connect(ButtonCancel, &QPushButton::clicked, this, &TStatusForm::ButtonCancelClick);
    connect(Button1, &QPushButton::clicked, this, &TStatusForm::Button1Click);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    bottom->addWidget(Button1);
    bottom->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListViewExt1, 1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(bottom);

    setMinimumSize(420, 260);
    resize(560, 360);
}

TStatusForm::~TStatusForm() = default;

QString TStatusForm::Stamp() const
{
    // Without a clock, the system clock is read.
    const TDateTime now = FClock != nullptr ? FClock->Now() : TSystemClock().Now();
    // "HH:mm:ss " is nine characters; left(9) keeps every stamp that wide, which OpenRowPath
    // relies on when it cuts nine characters off.
    return DateTime::ToQDateTime(now).toString(QStringLiteral("HH:mm:ss ")).left(9);
}

void TStatusForm::ClearMessages()
{
    ListViewExt1->clear();
    FFileCount = 0;
    // Clearing also resets the file count and test mode, so the next file starts a fresh row.
    FTestMode = false;
}

int TStatusForm::RowCount() const
{
    return ListViewExt1->count();
}

QString TStatusForm::RowText(int row) const
{
    const QListWidgetItem *item = ListViewExt1->item(row);
    return item != nullptr ? item->text() : QString();
}

int TStatusForm::RowImage(int row) const
{
    const QListWidgetItem *item = ListViewExt1->item(row);
    return item != nullptr ? item->data(ImageRole).toInt() : -1;
}

bool TStatusForm::HasOpenRow() const
{
    // Only the last row can be open.
    return RowCount() > 0 && RowImage(RowCount() - 1) == OpenImage;
}

QString TStatusForm::OpenRowPath() const
{
    // Example: "12:03:44 " + prefix + "/a/b.txt" loses its nine stamp characters, then the prefix,
    // leaving "/a/b.txt". The prefix is chosen by the mode of the latest file; text without it is
    // returned whole.
    const QString text = RowText(RowCount() - 1).mid(9);
    const QString &prefix = FTestMode ? TestPrefix : CompressPrefix;
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString TStatusForm::DirectoryOf(const QString &path)
{
    // Examples: "/a/b.txt" gives "/a", "/b.txt" gives "/", and "b.txt" gives an empty string, so
    // files without a slash all count as one directory.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/"); // the root keeps its separator
    return path.left(slash);
}

void TStatusForm::CloseOpenRow(int closedImage)
{
    QListWidgetItem *item = ListViewExt1->item(RowCount() - 1);
    // Example: an open row for "/a/c.txt" after three files becomes stamp + "/a (3 Datei(en))".
    // The last row must exist, which callers check with HasOpenRow first.
    item->setText(Stamp() + QStringLiteral("%1 (%2 Datei(en))").arg(DirectoryOf(OpenRowPath())).arg(FFileCount));
    item->setData(ImageRole, closedImage);
    item->setIcon(TProgramIcons::StatusIcon(closedImage));
}

void TStatusForm::AppendRow(int image, const QString &text)
{
    auto *item = new QListWidgetItem(TProgramIcons::StatusIcon(image), Stamp() + text);
    item->setData(ImageRole, image);
    item->setToolTip(text);
    ListViewExt1->addItem(item);
    // Keeps the newest row in view.
    ListViewExt1->scrollToBottom();
}

void TStatusForm::AddMessage(int kind, const QString &text)
{
    // A message first closes any open file row, with image 7 or 10 chosen by the mode of the last
    // file.
    if (HasOpenRow())
        CloseOpenRow(FTestMode ? 7 : 10);
    // Message kinds count from 1 and images from 0: kind 1 gets image 0.
    AppendRow(kind - 1, text);
}

void TStatusForm::AddFile(const QString &path, const QString &prefix, int closedImage, bool testMode)
{
    // Archive entry names use "/" already; native separators of other origins are brought in line.
    const QString normal = QDir::fromNativeSeparators(path);
    bool append = true;
    if (HasOpenRow()) {
        // A file from the same directory overwrites the open row with its own name and counts up,
        // so the row always names the latest file.
        if (DirectoryOf(OpenRowPath()) == DirectoryOf(normal)) {
            ListViewExt1->item(RowCount() - 1)->setText(Stamp() + prefix + normal);
            ++FFileCount;
            append = false;
        } else {
            // The row is closed with the image of the incoming file's mode, not with the mode the
            // row was opened in.
            CloseOpenRow(closedImage);
        }
    }
    if (append) {
        AppendRow(OpenImage, prefix + normal);
        FFileCount = 1;
    }
    // The mode is set after the row is written, so OpenRowPath strips the prefix this file has
    // just used.
    FTestMode = testMode;
}

void TStatusForm::AddCompressFile(const QString &path)
{
    AddFile(path, CompressPrefix, 10, false);
}

void TStatusForm::AddTestFile(const QString &path)
{
    AddFile(path, TestPrefix, 7, true);
}

void TStatusForm::SetButtonState(int state)
{
    // Only 0 (running, cancel) and 1 (finished, close) are accepted; any other value throws and
    // leaves the state and caption as they were.
    if (state != 0 && state != 1)
        throw EQuarvoError(QStringLiteral("Ungültiger Buttonstatus"));
    FButtonState = state;
    ButtonCancel->setText(state == 0 ? QStringLiteral("&Abbrechen") : QStringLiteral("S&chliessen"));
}

bool TStatusForm::AutoShutdownChecked() const
{
    return CheckBox1->isChecked();
}

void TStatusForm::SetAutoShutdownChecked(bool checked)
{
    CheckBox1->setChecked(checked);
}

void TStatusForm::SetAutoShutdownVisible(bool visible)
{
    CheckBox1->setVisible(visible);
}

void TStatusForm::SetAutoShutdownCaption(const QString &text)
{
    CheckBox1->setText(text);
}

void TStatusForm::SetMinimizeCaption(const QString &text)
{
    Button1->setText(text);
}

void TStatusForm::ButtonCancelClick()
{
    // In state 1 the window only hides. In state 0 the owner decides through OnCancel, and nothing
    // happens if it is unset.
    if (FButtonState == 1) {
        hide();
    } else if (FButtonState == 0) {
        if (OnCancel)
            OnCancel();
    } else {
        throw EQuarvoError(QStringLiteral("Ungültiger Buttonstatus"));
    }
}

void TStatusForm::Button1Click()
{
    if (OnMinimize)
        OnMinimize();
}

void TStatusForm::keyPressEvent(QKeyEvent *event)
{
    // Esc presses the cancel button, in either of its states.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() goes through ButtonCancelClick, so Esc follows the button's current state.
        ButtonCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TStatusForm::closeEvent(QCloseEvent *event)
{
    // Closing the window by its frame only hides it; the run goes on.
    event->accept();
    // Accepting and hiding keeps the dialog and its rows alive, so it can be shown again.
    hide();
}
