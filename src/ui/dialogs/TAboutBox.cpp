/*
 * Builds the fixed-size info window: a sunken panel with the program picture beside its name and
 * version, and an OK button that accepts. Static helpers give the product page address and open
 * it, reporting a failure through the prompts object.
 */
#include "ui/dialogs/TAboutBox.h"

#include "platform/TUserPrompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPixmap ProgramPixmap()
{
    // The application's window icon is preferred; the drawn picture below is used only when none
    // is set.
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(64, 64);
    // Without an application icon: a box with the initial, so the window never shows a hole.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(38);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, QStringLiteral("Q"));
    return pixmap;
}

} // namespace

// The flags leave only a title bar without minimise or maximise buttons, keep the box above other
// windows and, on Windows, mark it as fixed in size.
TAboutBox::TAboutBox(const QString &fileVersion, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Info über Quarvo Backup"));

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setPixmap(ProgramPixmap());
    ProgramIcon->setFixedSize(64, 64);

    ProductName = new QLabel(QStringLiteral("Quarvo Backup"), panel);
    QFont nameFont(QStringLiteral("Arial Black"), 24);
    nameFont.setBold(true);
    ProductName->setFont(nameFont);

    // An empty version gives an empty label rather than a bare "Version ".
    LabelVersion = new QLabel(fileVersion.isEmpty() ? QString() : QStringLiteral("Version %1").arg(fileVersion), panel);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));

    auto *text = new QVBoxLayout;
    text->addWidget(ProductName);
    text->addWidget(LabelVersion);
    text->addStretch();
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(16, 16, 24, 16);
    panelLayout->setSpacing(16);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    panelLayout->addLayout(text);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *main = new QVBoxLayout(this);
    main->addWidget(panel);
    main->addWidget(OKButton, 0, Qt::AlignHCenter);
    // SetFixedSize pins the window to its layout's size hint, so the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);
}

QUrl TAboutBox::ProductPage()
{
    return QUrl(QStringLiteral("https://www.quarvo.de/backup"));
}

bool TAboutBox::OpenProductPage(TUserPrompts &prompts, const std::function<bool(const QUrl &)> &opener)
{
    // A supplied opener replaces the desktop call, so tests can simulate success or failure
    // without launching a browser.
    const bool opened = opener ? opener(ProductPage()) : QDesktopServices::openUrl(ProductPage());
    // A failure is both shown to the user and returned, so callers need not show a message of
    // their own.
    if (!opened)
        prompts.Error(QStringLiteral("Internetverbindung ist nicht korrekt eingerichtet"));
    return opened;
}
