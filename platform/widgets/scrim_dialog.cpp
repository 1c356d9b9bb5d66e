#include "platform/widgets/scrim_dialog.h"

#include <QCoroSignal>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <memory>

namespace orvanta {

namespace {
const QColor kScrimColor(0, 0, 0, 138); // black at 54 %
} // namespace

ScrimDialog::ScrimDialog(QWidget* host)
    : QDialog(host)
    , m_host(host)
    , m_card(new QWidget(this))
{
    // A layer inside the host rather than a window of its own.
    setWindowFlags(Qt::Widget);
    setFocusPolicy(Qt::StrongFocus);
    m_card->setObjectName(QStringLiteral("DialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    if (m_host) {
        m_host->installEventFilter(this);
    }
    coverHost();
}

void ScrimDialog::coverHost()
{
    if (m_host) {
        setGeometry(m_host->rect());
    }
}

bool ScrimDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        coverHost();
    }
    return QDialog::eventFilter(watched, event);
}

void ScrimDialog::showEvent(QShowEvent* event)
{
    coverHost();
    raise();
    QDialog::showEvent(event);
}

void ScrimDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kScrimColor);
}

void ScrimDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton &&
        !m_card->geometry().contains(event->position().toPoint())) {
        if (m_dismissible) {
            reject();
        }
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void ScrimDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_dismissible) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QCoro::Task<int> ScrimDialog::openAndAwait(QPointer<QDialog> dialog)
{
    if (!dialog) {
        co_return QDialog::Rejected;
    }
    auto answer = std::make_unique<DialogAnswer>();
    DialogAnswer* relay = answer.get();
    QObject::connect(dialog, &QDialog::finished, relay, &DialogAnswer::answered);
    QObject::connect(dialog, &QObject::destroyed, relay, [relay]() {
        // Later, from the event loop: never resume the waiter inside a destructor.
        QTimer::singleShot(0, relay, [relay]() { Q_EMIT relay->answered(QDialog::Rejected); });
    });
    dialog->open();

    const int result = co_await qCoro(relay, &DialogAnswer::answered);
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
    co_return result;
}

} // namespace orvanta
