#pragma once

#include "ftp/TFTPStatusView.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TFTPClient;

// The small non-modal window "FTP-Status": what the attached FTP client is doing, the progress of the current
// transfer and a list of details. One instance serves the whole program; callers attach it to the client they use.
class TFTPStatusDlg : public QDialog, public TFTPStatusView
{
    Q_OBJECT
public:
    explicit TFTPStatusDlg(QWidget *parent = nullptr);
    ~TFTPStatusDlg() override;

    // TFTPStatusView
    void AttachClient(TFTPClient *client) override;
    void ShowStatus() override;
    void CloseStatus() override;
    void SetStatusText(const QString &text) override;
    void AddLine(const QString &text) override;
    void SetProgressRange(double bytes) override;

    TFTPClient *Client() const { return FClient; }
    double ProgressRange() const { return FProgressRange; }
    void ShowDetails(bool show);
    bool DetailsShown() const;
    QStringList DetailLines() const;

    // When set, "Abbrechen" calls it instead of aborting the client's transfer.
    std::function<void()> OnCancel;

    void ButtonCancelClick();
    void ButtonDetailsClick();

    // The client's events; public so that a caller without a client can drive the window the same way.
    void ClientStatus(int status, const QString &text);
    void ClientWorkBegin(qint64 expected);
    void ClientWork(qint64 count);
    void ClientWorkEnd();

    QLabel *LabelStatus;
    QProgressBar *ProgressBar1;
    QPushButton *ButtonClose;
    QPushButton *ButtonCancel;
    QPushButton *ButtonDetails;
    QPlainTextEdit *Memo1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Detach();

    TFTPClient *FClient = nullptr;
    double FProgressRange = 0.0;
};
