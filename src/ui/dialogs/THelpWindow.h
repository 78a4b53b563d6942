#pragma once

#include <QWidget>

class QTextBrowser;

// A plain help viewer: the pages of the help folder with back, forward and the contents page.
class THelpWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(const QString &helpFolder, QWidget *parent = nullptr);
    void ShowPage(const QString &fileName);

private:
    QTextBrowser *FBrowser = nullptr;
};
