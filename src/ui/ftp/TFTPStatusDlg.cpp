/*
 * Builds a fixed-size, non-modal status window and routes an FTP client's callbacks into it. The
 * window holds a label, a progress bar, three buttons and a read-only detail list. AttachClient
 * puts lambdas on the client's OnStatus and OnWork* members, and they forward to ClientStatus and
 * the three ClientWork* methods; Detach, also run by the destructor, clears them again. Status
 * events fill the label and the detail list, and work events turn a byte count into a percentage
 * of FProgressRange. A hide caused by the program, not by the window system, resets the label, the
 * list and the cancel button for the next use.
 */
#include "ui/ftp/TFTPStatusDlg.h"

#include "ftp/TFTPClient.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <cmath>

namespace {
// These numbers fix the window height: 88 + 121 + 5 = 214 with details shown, and 88 with them
// hidden (see ShowDetails).
constexpr int ClientWidth = 313;
constexpr int Margin = 8;
constexpr int MemoTop = 88;
constexpr int MemoHeight = 121;
} // namespace

TFTPStatusDlg::TFTPStatusDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("FTP-Status"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // inner = 313 - 2 * 8 = 297 pixels, the width shared by the label, the bar, the memo and the
    // row of buttons.
    const int inner = ClientWidth - 2 * Margin;
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setTextFormat(Qt::PlainText); // the server's words, never markup
    LabelStatus->setGeometry(Margin, 8, inner, 18);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(Margin, 30, inner, 16);

    const int gap = 6;
    // Three buttons with two 6-pixel gaps: (297 - 12) / 3 = 95 pixels each, so the third ends at 8
    // + 2 * (95 + 6) + 95 = 305, which is Margin + inner.
    const int buttonWidth = (inner - 2 * gap) / 3;
    ButtonClose = new QPushButton(QStringLiteral("S&chließen"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setGeometry(Margin, 54, buttonWidth, 26);
    ButtonCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(Margin + buttonWidth + gap, 54, buttonWidth, 26);
    ButtonDetails = new QPushButton(QStringLiteral("<- &Details"), this);
    ButtonDetails->setObjectName(QStringLiteral("ButtonDetails"));
    ButtonDetails->setGeometry(Margin + 2 * (buttonWidth + gap), 54, buttonWidth, 26);
    // Without auto-default, Enter does not click whichever of these buttons has focus.
    for (QPushButton *button : {ButtonClose, ButtonCancel, ButtonDetails})
        button->setAutoDefault(false);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Each server reply line stays on one line; the always-on scroll bar keeps the memo's text
    // width from changing.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setGeometry(Margin, MemoTop, inner, MemoHeight);

    // The window opens with details shown: 88 + 121 + 5 = 214 pixels high.
    setFixedSize(ClientWidth, MemoTop + MemoHeight + 5);

    // close() hides the dialog, and that runs hideEvent below, which clears the window.
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFTPStatusDlg::ButtonCancelClick);
    connect(ButtonDetails, &QPushButton::clicked, this, &TFTPStatusDlg::ButtonDetailsClick);
}

TFTPStatusDlg::~TFTPStatusDlg()
{
    // The client usually outlives the window; it must not call into a destroyed one.
    Detach();
}

// With no client attached this does nothing, so the destructor and repeated calls need no check.
void TFTPStatusDlg::Detach()
{
    if (!FClient)
        return;
    FClient->OnStatus = nullptr;
    FClient->OnWorkBegin = nullptr;
    FClient->OnWork = nullptr;
    FClient->OnWorkEnd = nullptr;
    FClient = nullptr;
}

// Attaching the same client again does nothing. A different client first takes the old one's
// callbacks away through Detach, and null leaves the window detached. The lambdas capture this and
// drop the TWorkMode argument.
void TFTPStatusDlg::AttachClient(TFTPClient *client)
{
    if (client == FClient)
        return;
    Detach();
    FClient = client;
    if (!FClient)
        return;
    FClient->OnStatus = [this](TFTPStatus status, const QString &text) { ClientStatus(status, text); };
    FClient->OnWorkBegin = [this](TWorkMode, qint64 expected) { ClientWorkBegin(expected); };
    FClient->OnWork = [this](TWorkMode, qint64 count) { ClientWork(count); };
    FClient->OnWorkEnd = [this](TWorkMode) { ClientWorkEnd(); };
}

// processEvents lets the window appear and paint at once, even if the caller goes on without
// returning to the event loop.
void TFTPStatusDlg::ShowStatus()
{
    show();
    raise();
    QCoreApplication::processEvents();
}

void TFTPStatusDlg::CloseStatus()
{
    close();
}

void TFTPStatusDlg::SetStatusText(const QString &text)
{
    LabelStatus->setText(text);
}

// Example: "a\r\nb\rc\n" becomes "a\nb\nc\n" and splits into "a", "b", "c" and "". The trailing
// empty piece is dropped, so three lines are appended. An empty text appends nothing.
void TFTPStatusDlg::AddLine(const QString &text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    // A text that ends with a line break (or an empty reply) leaves no empty line behind.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines))
        Memo1->appendPlainText(line);
    QCoreApplication::processEvents();
}

// The byte count that ClientWork measures against. ClientWorkBegin overwrites it only when the
// client reports a positive expected size.
void TFTPStatusDlg::SetProgressRange(double bytes)
{
    FProgressRange = bytes;
}

// Hiding cuts the window off at the memo's top (88). Showing restores bottom() + 1 + 5: bottom()
// is 88 + 121 - 1 = 208, which gives 214.
void TFTPStatusDlg::ShowDetails(bool show)
{
    Memo1->setVisible(show);
    if (show) {
        ButtonDetails->setText(QStringLiteral("<- &Details"));
        setFixedSize(ClientWidth, Memo1->geometry().bottom() + 1 + 5);
    } else {
        ButtonDetails->setText(QStringLiteral("&Details ->"));
        setFixedSize(ClientWidth, Memo1->geometry().top());
    }
}

bool TFTPStatusDlg::DetailsShown() const
{
    // isHidden rather than isVisible, so the answer stays right while the whole window is hidden.
    return !Memo1->isHidden();
}

// An empty document still has one empty block, so a single empty line means there are no lines.
QStringList TFTPStatusDlg::DetailLines() const
{
    QStringList lines;
    for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}

// OnCancel takes precedence. Without it and without a client, the button does nothing.
void TFTPStatusDlg::ButtonCancelClick()
{
    if (OnCancel)
        OnCancel();
    else if (FClient)
        FClient->AbortTransfer();
}

void TFTPStatusDlg::ButtonDetailsClick()
{
    ShowDetails(!DetailsShown());
}

// Transfer events are dropped altogether. Connect and disconnect events name the host in the
// label. Close is enabled only while the client says it is not connected, and Cancel only after a
// connect. The event text and the client's last reply both go to the details.
void TFTPStatusDlg::ClientStatus(int status, const QString &text)
{
    if (status == ftpTransfer)
        return;
    if (status == hsConnected || status == hsDisconnected) {
        const QString host = FClient ? FClient->Host() : QString();
        const bool connected = FClient && FClient->IsConnected();
        if (status == hsConnected)
            LabelStatus->setText(QStringLiteral("Verbindung zu %1 hergestellt.").arg(host));
        else
            LabelStatus->setText(QStringLiteral("Verbindung zu %1 beendet.").arg(host));
        ButtonClose->setEnabled(!connected);
        ButtonCancel->setEnabled(status == hsConnected);
    }
    AddLine(text);
    if (FClient)
        AddLine(FClient->LastReplyText());
    // A bar left full by a finished transfer drops back to zero at the next status event.
    if (ProgressBar1->value() == ProgressBar1->maximum())
        ProgressBar1->setValue(0);
}

void TFTPStatusDlg::ClientWorkBegin(qint64 expected)
{
    // A non-positive expected size keeps the range set earlier through SetProgressRange.
    if (expected > 0)
        FProgressRange = static_cast<double>(expected);
    ProgressBar1->setValue(0);
}

void TFTPStatusDlg::ClientWork(qint64 count)
{
    if (FProgressRange > 0) {
        // Example: with a range of 2,000,000 and a count of 500,000 the bar shows 25. Counts past
        // the range stay at 100, and a zero range leaves the bar unchanged.
        const double percent = static_cast<double>(count) / FProgressRange * 100.0;
        ProgressBar1->setValue(static_cast<int>(std::lround(std::min(percent, 100.0))));
    }
}

void TFTPStatusDlg::ClientWorkEnd()
{
    // The end event fills the bar, whatever counts arrived before.
    ProgressBar1->setValue(ProgressBar1->maximum());
}

void TFTPStatusDlg::keyPressEvent(QKeyEvent *event)
{
    // Esc is the cancel button here; it does not close the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc is consumed even while Cancel is disabled, so QDialog's own Esc handling never runs.
        if (ButtonCancel->isEnabled())
            ButtonCancelClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFTPStatusDlg::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A spontaneous hide comes from the window system. Only a hide by the program, such as
    // close(), resets the window.
    if (event->spontaneous())
        return; // minimised, not closed
    ButtonCancel->setEnabled(true);
    LabelStatus->clear();
    Memo1->clear();
}
