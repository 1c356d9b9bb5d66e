/*
 * Stacks a fixed-height app bar over a body that setBody installs and that takes all the remaining
 * height. The back button looks for its navigator at the moment of the click, so a page can be
 * built first and placed under a navigator later.
 */
#include "src/features/home/presentation/widgets/titled_page.h"

#include "platform/navigation/back_action.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanta {

TitledPage::TitledPage(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TitledPage"));
    setAutoFillBackground(true);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto* appBar = new QFrame(this);
    appBar->setObjectName(QStringLiteral("AppBar"));
    appBar->setAttribute(Qt::WA_StyledBackground, true);
    appBar->setFixedHeight(kAppBarHeightPx);
    auto* barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(4, 0, 16, 0);
    barLayout->setSpacing(8);
    m_backButton = new QToolButton(appBar);
    m_backButton->setObjectName(QStringLiteral("BackButton"));
    m_backButton->setToolTip(QStringLiteral("Retour"));
    m_backButton->setAutoRaise(true);
    m_backButton->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), 24, Qt::white));
    m_backButton->setIconSize(QSize(24, 24));
    m_backButton->setFixedSize(48, 48);
    m_backButton->setCursor(Qt::PointingHandCursor);
    markAsBackAction(m_backButton);
    connect(m_backButton, &QToolButton::clicked, this, [this]() {
        // Climbs from the parent, so the innermost enclosing Navigator is the one popped; without
        // one the click does nothing.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* navigator = qobject_cast<Navigator*>(w)) {
                navigator->pop();
                return;
            }
        }
    });
    m_title = new QLabel(title, appBar);
    m_title->setObjectName(QStringLiteral("AppBarTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    barLayout->addWidget(m_backButton);
    barLayout->addWidget(m_title, 1);
    m_layout->addWidget(appBar);
}

void TitledPage::setBody(QWidget* body)
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        // Deletion waits for the event loop, so setBody may be called from a handler of the very
        // body it replaces.
        m_body->deleteLater();
    }
    m_body = body;
    // A null body leaves the page with its app bar alone; any other becomes a child of the page,
    // which then owns it.
    if (body) {
        body->setParent(this);
        m_layout->addWidget(body, 1);
    }
}

QString TitledPage::title() const
{
    return m_title->text();
}

} // namespace orvanta
