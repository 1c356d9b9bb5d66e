#include "platform/widgets/toast_snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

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
    row->addWidget(m_label);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ToastSnackBar::close);
}

QString ToastSnackBar::text() const
{
    return m_label->text();
}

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
        layout()->addWidget(m_action);
    }
    m_action->setText(label);
    m_action->disconnect();
    connect(m_action, &QPushButton::clicked, this, [this, onPressed = std::move(onPressed)]() {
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
    if (!m_closing && !m_timer.isActive()) {
        m_timer.start(std::max(0, m_durationMs));
    }
}

void ToastSnackBar::close()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_timer.stop();
    Q_EMIT dismissed();
    hide();
    deleteLater();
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
