#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class TClock;

// The window that shows a backup run while it works: time-stamped rows with an icon each (files grouped by
// directory), a progress bar, the box "Auto-&Shutdown" and two buttons.
class TStatusForm final : public QDialog
{
    Q_OBJECT
public:
    // The clock is borrowed; without one the system clock stamps the rows.
    explicit TStatusForm(QWidget *parent = nullptr, const TClock *clock = nullptr);
    ~TStatusForm() override;

    std::function<void()> OnMinimize;
    std::function<void()> OnCancel;

    void ClearMessages();
    void AddMessage(int kind, const QString &text);
    void AddCompressFile(const QString &path);
    void AddTestFile(const QString &path);
    // 0: the cancel button cancels ("&Abbrechen"); 1: it closes the window ("S&chliessen").
    // Any other value throws "Ungültiger Buttonstatus" and changes nothing.
    void SetButtonState(int state);
    int ButtonState() const { return FButtonState; }

    bool AutoShutdownChecked() const;
    void SetAutoShutdownChecked(bool checked);
    void SetAutoShutdownVisible(bool visible);
    void SetAutoShutdownCaption(const QString &text);
    void SetMinimizeCaption(const QString &text);
    QProgressBar *ProgressBar() const { return ProgressBar1; }

    // Rows as shown, and their image index (message kind - 1).
    int RowCount() const;
    QString RowText(int row) const;
    int RowImage(int row) const;

    void ButtonCancelClick();
    void Button1Click();

    QListWidget *ListViewExt1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *Button1 = nullptr;

    const QString CompressPrefix = QStringLiteral("Komprimiere ");
    const QString TestPrefix = QStringLiteral("Teste ");
    static constexpr int FileKind = 3;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString Stamp() const;
    bool HasOpenRow() const;
    QString OpenRowPath() const;
    void CloseOpenRow(int closedImage);
    void AppendRow(int image, const QString &text);
    void AddFile(const QString &path, const QString &prefix, int closedImage, bool testMode);
    static QString DirectoryOf(const QString &path);

    const TClock *FClock;
    int FFileCount = 0;
    int FButtonState = 0;
    bool FTestMode = false;
};
