/*
 * Builds a floating note from a label, an optional action button and an optional close button,
 * over a card painted in paintEvent. The owner must call start, which arms the timer unless the
 * note is to stay. The timeout, both buttons and the owner all go through close, which takes
 * effect once: it emits dismissed, hides the note and schedules its deletion.
 */
#include "platform/widgets/toast_snack_bar.h"

#include "platform/widgets/material_icons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace orvanta {

ToastSnackBar::ToastSnackBar(const QString& text, int durationMs, const QColor& background,
                             QWidget* parent)
    : QWidget(parent)
    , m_durationMs(durationMs)
    , m_background(background)
{
    setObjectName(QStringLiteral("toastSnackBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("toastSnackBarText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setText(text);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    row->addWidget(m_label, 1);
    // For a timed note m_closeButton stays null, and setAction relies on that to choose the place
    // of its button.
    if (m_durationMs == kUntilDismissed) {
        m_closeButton = new QPushButton(this);
        m_closeButton->setObjectName(QStringLiteral("toastSnackBarClose"));
        m_closeButton->setToolTip(QStringLiteral("Fermer"));
        m_closeButton->setAccessibleName(QStringLiteral("Fermer"));
        m_closeButton->setFlat(true);
        m_closeButton->setCursor(Qt::PointingHandCursor);
        m_closeButton->setIcon(MaterialIcons::icon(QStringLiteral("close"), 18, Qt::white));
        m_closeButton->setIconSize(QSize(18, 18));
        m_closeButton->setFixedSize(28, 28);
        m_closeButton->setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; border: none; border-radius: 14px; }"
            "QPushButton:hover { background: rgba(255, 255, 255, 40); }"));
        connect(m_closeButton, &QPushButton::clicked, this, &ToastSnackBar::close);
        row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    }

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ToastSnackBar::close);
}

QString ToastSnackBar::text() const
{
    return m_label->text();
}

// May be called again: the existing button is kept and gets the new label and handler.
void ToastSnackBar::setAction(const QString& label, std::function<void()> onPressed)
{
    if (!m_action) {
        m_action = new QPushButton(this);
        m_action->setObjectName(QStringLiteral("toastSnackBarAction"));
        m_action->setFlat(true);
        m_action->setCursor(Qt::PointingHandCursor);
        m_action->setStyleSheet(
            QStringLiteral("QPushButton { color: #90caf9; background: transparent; border: none;"
                           " font-weight: bold; padding: 4px 8px; }"));
        // Before the close button, when there is one.
        auto* row = static_cast<QHBoxLayout*>(layout());
        // With a label and a close button the count is 2, so index 1 puts the action between them.
        // With the label alone the count is 1, and index 1 appends it.
        row->insertWidget(m_closeButton ? row->count() - 1 : row->count(), m_action, 0,
                          Qt::AlignVCenter);
    }
    m_action->setText(label);
    // Drops every connection from the button's signals, so an earlier handler does not run beside
    // the new one.
    m_action->disconnect();
    connect(m_action, &QPushButton::clicked, this, [this, onPressed = std::move(onPressed)]() {
        if (m_closing) {
            return;
        }
        // Closing first makes a second press return early. The note still exists during the
        // callback, since close only schedules the deletion.
        close();
        if (onPressed) {
            onPressed();
        }
    });
}

void ToastSnackBar::start()
{
    if (m_durationMs == kUntilDismissed) {
        return;
    }
    // A repeated call does not extend a running duration. A negative duration other than
    // kUntilDismissed becomes 0.
    if (!m_closing && !m_timer.isActive()) {
        m_timer.start(std::max(0, m_durationMs));
    }
}

void ToastSnackBar::close()
{
    if (m_closing) {
        return;
    }
    // Set before dismissed is emitted, so a slot that calls close again returns at once.
    m_closing = true;
    m_timer.stop();
    Q_EMIT dismissed();
    hide();
    deleteLater();
}

bool ToastSnackBar::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // What it shows changed after it was placed (an action added): the host that placed it
    // places it again, at the width and height its text needs now.
    if (event->type() == QEvent::LayoutRequest && isVisible() && !m_closing) {
        if (QWidget* host = parentWidget()) {
            // Old and new size are equal, so nothing is resized; the event only makes the parent
            // run its resizeEvent, where ToastHost lays out its children.
            QResizeEvent again(host->size(), host->size());
            QCoreApplication::sendEvent(host, &again);
        }
    }
    return handled;
}

void ToastSnackBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

} // namespace orvanta
