/*
 * Provides a base tabbed wizard dialog in which each page added by AddPage becomes a tab holding a
 * shared drawn picture, escaped paragraphs and optional content. Back, Next and Help are QActions
 * that drive their push buttons, so a derived wizard steers navigation by enabling or disabling
 * the actions. Button navigation and tab clicks both end in currentChanged, which CurrentChanged
 * turns into PageChanged together with the page left. FByButtons tells the two apart while
 * setCurrentIndex runs. UpdateState recomputes the base enabling and the default button and is
 * virtual so a derived wizard can add its own rules.
 */
#include "ui/wizard/TWizardForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The picture beside every page: a stack of archive boxes on a blue ground.
QPixmap WizardPicture()
{
    // Draws a 120 by 300 picture: a vertical blue gradient, three boxes stacked upwards from y 170
    // in steps of 46, and an upward arrow below them.
    const QSize size(120, 300);
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    ground.setColorAt(1, QColor(0x7f, 0xb2, 0xe5));
    p.fillRect(pixmap.rect(), ground);
    const QColor box(0xf2, 0xc1, 0x4e);
    const QColor edge(0x8a, 0x5a, 0x12);
    for (int i = 0; i < 3; ++i) {
        const QRectF r(22, 170 - i * 46, 76, 40);
        p.setPen(QPen(edge, 2));
        p.setBrush(box);
        p.drawRoundedRect(r, 4, 4);
        p.drawLine(QPointF(r.left(), r.top() + 12), QPointF(r.right(), r.top() + 12));
        p.setBrush(edge);
        p.drawRect(QRectF(r.center().x() - 9, r.top() + 18, 18, 6));
    }
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrow;
    arrow.moveTo(60, 250);
    arrow.lineTo(60, 222);
    arrow.moveTo(48, 234);
    arrow.lineTo(60, 222);
    arrow.lineTo(72, 234);
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    return pixmap;
}

} // namespace

TWizardForm::TWizardForm(QWidget *parent)
    : QDialog(parent)
{
    // Removes the context help button from the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->tabBar()->setExpanding(false);
    PageControl->setUsesScrollButtons(false);

    ActionBack = new QAction(QStringLiteral("&Zurück"), this);
    ActionNext = new QAction(QStringLiteral("&Weiter"), this);
    ActionHelp = new QAction(QStringLiteral("&Hilfe"), this);

    ButtonBack = new QPushButton(ActionBack->text(), this);
    ButtonNext = new QPushButton(ActionNext->text(), this);
    ButtonFinish = new QPushButton(QStringLiteral("&Fertigstellen"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Ab&brechen"), this);
    ButtonHelp = new QPushButton(ActionHelp->text(), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonHelp);
    buttons->addStretch(1);
    buttons->addWidget(ButtonBack);
    buttons->addWidget(ButtonNext);
    buttons->addSpacing(8);
    buttons->addWidget(ButtonFinish);
    buttons->addWidget(ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);

    // Enter presses "&Weiter" or "&Fertigstellen" only; a focused "Ab&brechen" does not become the default.
    for (QPushButton *button : {ButtonBack, ButtonNext, ButtonFinish, ButtonCancel, ButtonHelp})
        button->setAutoDefault(false);

    // The buttons follow their actions' enabled state. A button disabled while it has the focus hands the focus
    // to the page, not on to the next button, which may be "Ab&brechen".
    auto follow = [this](QAction *action, QPushButton *button) {
        // FocusPage runs before setEnabled, while the button still holds the focus it has to give
        // away.
        QObject::connect(action, &QAction::changed, button, [this, action, button] {
            if (!action->isEnabled() && button->hasFocus())
                FocusPage();
            button->setEnabled(action->isEnabled());
        });
        // Clicking the button triggers its action, so the action's triggered handlers below are
        // the one place where navigation runs.
        QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    };
    follow(ActionBack, ButtonBack);
    follow(ActionNext, ButtonNext);
    follow(ActionHelp, ButtonHelp);
    connect(ActionNext, &QAction::triggered, this, &TWizardForm::ActionNextExecute);
    connect(ActionBack, &QAction::triggered, this, &TWizardForm::ActionBackExecute);
    // Help passes HelpTopic to OnHelp; when OnHelp is unset, it does nothing.
    connect(ActionHelp, &QAction::triggered, this, [this] {
        if (OnHelp)
            OnHelp(HelpTopic);
    });
    // Finish and Cancel have no actions. They close the dialog directly through accept and reject,
    // which a derived class may override.
    connect(ButtonFinish, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(PageControl, &QTabWidget::currentChanged, this, &TWizardForm::CurrentChanged);
}

TWizardForm::~TWizardForm() = default;

QWidget *TWizardForm::AddPage(const QString &tab, const QStringList &paragraphs, QWidget *content)
{
    // Drawn once on first use and then shared by every page's label.
    static const QPixmap picture = WizardPicture();
    auto *sheet = new QWidget;
    auto *image = new QLabel(sheet);
    image->setPixmap(picture);
    image->setAlignment(Qt::AlignTop);
    image->setFrameShape(QFrame::StyledPanel);

    QString html;
    for (const QString &paragraph : paragraphs)
        html += paragraph.isEmpty() ? QStringLiteral("<br>") : paragraph.toHtmlEscaped() + QStringLiteral("<br>");
    auto *text = new QLabel(html, sheet);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto *right = new QVBoxLayout;
    right->addWidget(text);
    // Without content, a stretch keeps the text at the top of the page.
    if (content)
        right->addWidget(content, 1);
    else
        right->addStretch(1);
    auto *row = new QHBoxLayout(sheet);
    row->addWidget(image, 0, Qt::AlignTop);
    row->addLayout(right, 1);

    PageControl->addTab(sheet, tab);
    return sheet;
}

void TWizardForm::FocusPage()
{
    QWidget *page = PageControl->currentWidget();
    if (page != nullptr) {
        // Walks the focus chain from the page until it wraps back to it, taking the first enabled,
        // visible, tab-focusable descendant. When there is none, the tab bar gets the focus.
        for (QWidget *w = page->nextInFocusChain(); w != nullptr && w != page; w = w->nextInFocusChain()) {
            if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    PageControl->tabBar()->setFocus(Qt::OtherFocusReason);
}

void TWizardForm::UpdateState()
{
    const int index = PageControl->currentIndex();
    const int last = PageControl->count() - 1;
    ActionBack->setEnabled(index > 0);
    ActionNext->setEnabled(index < last);
    ActionHelp->setEnabled(true);
    // Finish is the Enter default only on the last page; Next is the default on every other page.
    ButtonFinish->setDefault(index == last);
    ButtonNext->setDefault(index != last);
    // Processes pending events before returning, so handlers those events trigger can run inside a
    // derived UpdateState that calls this one.
    QCoreApplication::processEvents();
}

void TWizardForm::ActionNextExecute()
{
    const int index = PageControl->currentIndex();
    // On the last page the index stays the same, but the state is still recomputed.
    if (index < PageControl->count() - 1) {
        // FByButtons is true only while setCurrentIndex runs, during which currentChanged calls
        // CurrentChanged and PageChanged synchronously. UpdateState then runs after the flag is
        // cleared.
        FByButtons = true;
        PageControl->setCurrentIndex(index + 1);
        FByButtons = false;
    }
    UpdateState();
}

void TWizardForm::ActionBackExecute()
{
    const int index = PageControl->currentIndex();
    if (index > 0) {
        FByButtons = true;
        PageControl->setCurrentIndex(index - 1);
        FByButtons = false;
    }
    UpdateState();
}

void TWizardForm::CurrentChanged(int index)
{
    // FCurrent starts at 0, the first tab, so the first change reports page 0 as the page left.
    const int previous = FCurrent;
    FCurrent = index;
    PageChanged(previous, index);
}

void TWizardForm::PageChanged(int previous, int current)
{
    (void)previous;
    (void)current;
    // The base reaction to any page change; the arguments are unused here.
    UpdateState();
}
