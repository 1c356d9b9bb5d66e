#include "src/core/presentation/common_dialog_controller.h"

#include "src/app/theme/app_theme_data.h"

#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace orvanta {

namespace {
constexpr int kCardMinWidthPx = 400;
constexpr int kCardMaxWidthPx = 560;
constexpr int kCardPaddingPx = 24;
const QColor kScrimColor(0, 0, 0, 138); // black at 54 %
} // namespace

SignOutConfirmationDialog::SignOutConfirmationDialog(QWidget* window)
    : QDialog(window)
    , m_window(window)
{
    // A layer inside the window rather than a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("SignOutConfirmationDialog"));
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("DialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    m_card->setMinimumWidth(kCardMinWidthPx);
    m_card->setMaximumWidth(kCardMaxWidthPx);
    m_card->setStyleSheet(
        QStringLiteral("QWidget#DialogCard { background: white; border-radius: 28px; }"
                       "QLabel#DialogTitle { color: %1; font-size: 24px; }"
                       "QLabel#DialogText { color: #44474F; font-size: 14px; }"
                       "QPushButton { background: transparent; border: none; border-radius: 20px;"
                       " color: %2; font-size: 14px; font-weight: 600; padding: 10px 12px; }"
                       "QPushButton:hover { background: rgba(21, 101, 160, 20); }"
                       "QPushButton:pressed { background: rgba(21, 101, 160, 31); }"
                       "QPushButton:focus { background: rgba(21, 101, 160, 31); }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name()));

    auto* title = new QLabel(CommonDialogController::kSignOutTitle, m_card);
    title->setObjectName(QStringLiteral("DialogTitle"));
    auto* text = new QLabel(CommonDialogController::kSignOutText, m_card);
    text->setObjectName(QStringLiteral("DialogText"));
    text->setWordWrap(true);

    m_cancelButton = new QPushButton(CommonDialogController::kCancelLabel, m_card);
    m_cancelButton->setObjectName(QStringLiteral("DialogCancelButton"));
    m_confirmButton = new QPushButton(CommonDialogController::kConfirmSignOutLabel, m_card);
    m_confirmButton->setObjectName(QStringLiteral("DialogConfirmButton"));
    for (QPushButton* button : {m_cancelButton, m_confirmButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_confirmButton);

    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(kCardPaddingPx, kCardPaddingPx, kCardPaddingPx, 18);
    cardLayout->setSpacing(16);
    cardLayout->addWidget(title);
    cardLayout->addWidget(text);
    cardLayout->addSpacing(8);
    cardLayout->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 24, 40, 24);
    outer->addStretch(1);
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    if (m_window) {
        m_window->installEventFilter(this);
    }
    coverWindow();
}

void SignOutConfirmationDialog::coverWindow()
{
    if (m_window) {
        setGeometry(m_window->rect());
    }
}

bool SignOutConfirmationDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        coverWindow();
    }
    return QDialog::eventFilter(watched, event);
}

void SignOutConfirmationDialog::showEvent(QShowEvent* event)
{
    coverWindow();
    raise();
    QDialog::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void SignOutConfirmationDialog::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), kScrimColor);
}

void SignOutConfirmationDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton &&
        !m_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

bool SignOutConfirmationDialog::focusNextPrevChild(bool next)
{
    // Focus stays inside the dialog while it is shown.
    QWidget* current = focusWidget();
    QWidget* target = nullptr;
    if (current == m_cancelButton) {
        target = m_confirmButton;
    } else if (current == m_confirmButton) {
        target = m_cancelButton;
    } else {
        target = next ? m_cancelButton : m_confirmButton;
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QCoro::Task<bool> CommonDialogController::showConfirmationDialog(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        co_return false;
    }
    QPointer<SignOutConfirmationDialog> dialog = new SignOutConfirmationDialog(window);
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
    co_return result == QDialog::Accepted;
}

} // namespace orvanta
