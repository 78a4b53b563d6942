/*
 * A top-level help viewer built on a QTextBrowser that finds pages in the help folder. Its buttons
 * show the contents page, go back and forward in the history, and close the window.
 */
#include "ui/dialogs/THelpWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(const QString &helpFolder, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Quarvo Backup – Hilfe"));
    // Closing deletes the window, which clears the QPointer that THelpSystem keeps, so closed
    // windows are not kept around.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(620, 520);

    FBrowser = new QTextBrowser(this);
    // Relative names such as "42.html", and links between pages, are looked up in the help folder.
    FBrowser->setSearchPaths({helpFolder});
    // Links that are not help pages open in the system's browser instead of in this viewer.
    FBrowser->setOpenExternalLinks(true);

    auto *contents = new QPushButton(QStringLiteral("I&nhalt"), this);
    auto *back = new QPushButton(QStringLiteral("&Zurück"), this);
    auto *forward = new QPushButton(QStringLiteral("&Vorwärts"), this);
    auto *close = new QPushButton(QStringLiteral("S&chliessen"), this);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { ShowPage(QStringLiteral("100.html")); });
    connect(back, &QPushButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, FBrowser, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Back and forward start disabled and then follow the browser's history.
    connect(FBrowser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(FBrowser);
}

void THelpWindow::ShowPage(const QString &fileName)
{
    FBrowser->setSource(QUrl(fileName));
}
