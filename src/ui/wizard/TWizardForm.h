#pragma once

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;

// A generic page wizard: pages with tabs, "&Zurück" and "&Weiter", "&Fertigstellen" (OK) and "Ab&brechen".
// Every page shows the same picture on its left and a fixed explanatory text at the top.
class TWizardForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 257;

    explicit TWizardForm(QWidget *parent = nullptr);
    ~TWizardForm() override;

    // Appends a page; Content goes below the text. Returns the tab sheet.
    QWidget *AddPage(const QString &tab, const QStringList &paragraphs, QWidget *content);

    // Recomputes the navigation; the derived wizard adds its own rules after calling this.
    virtual void UpdateState();

    void ActionNextExecute();
    void ActionBackExecute();

    std::function<void(int)> OnHelp;

    QTabWidget *PageControl;
    QAction *ActionBack;
    QAction *ActionNext;
    QAction *ActionHelp;
    QPushButton *ButtonBack;
    QPushButton *ButtonNext;
    QPushButton *ButtonFinish;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;

protected:
    // A page change by the buttons or by a tab; Previous is the page left.
    virtual void PageChanged(int previous, int current);
    bool NavigatingByButtons() const { return FByButtons; }
    // Puts the focus on the first field of the current page.
    void FocusPage();

private:
    void CurrentChanged(int index);

    int FCurrent = 0;
    bool FByButtons = false;
};
