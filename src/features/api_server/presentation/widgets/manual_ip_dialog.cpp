#include "src/features/api_server/presentation/widgets/manual_ip_dialog.h"

#include "src/app/theme/app_theme_data.h"
#include "src/features/api_server/presentation/widgets/circular_progress_indicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {
constexpr int kCardWidthPx = 400;
const QColor kScrimColor(0, 0, 0, 138);
} // namespace

ManualIpDialog::ManualIpDialog(QWidget* page)
    : QDialog(page)
    , m_page(page)
{
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("ManualIpDialog"));
    setFocusPolicy(Qt::StrongFocus);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("DialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    m_card->setFixedWidth(kCardWidthPx);
    m_card->setStyleSheet(
        QStringLiteral(
            "QWidget#DialogCard { background: white; border-radius: 28px; }"
            "QLabel#DialogTitle { color: %1; font-size: 24px; }"
            "QLabel#FieldLabel { color: %2; font-size: 12px; }"
            "QPushButton { background: transparent; border: none; border-radius: 20px;"
            " color: %2; font-size: 14px; font-weight: 600; padding: 10px 12px; min-width: 64px; }"
            "QPushButton:hover { background: rgba(21, 101, 160, 20); }"
            "QPushButton:pressed { background: rgba(21, 101, 160, 31); }"
            "QPushButton:disabled { color: rgba(27, 27, 31, 97); background: transparent; }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name()));

    auto* title = new QLabel(kTitle, m_card);
    title->setObjectName(QStringLiteral("DialogTitle"));
    auto* fieldLabel = new QLabel(kFieldLabel, m_card);
    fieldLabel->setObjectName(QStringLiteral("FieldLabel"));
    m_field = new QLineEdit(m_card);
    m_field->setObjectName(QStringLiteral("ManualIpField"));
    m_field->setAccessibleName(kFieldLabel);
    fieldLabel->setBuddy(m_field);

    m_cancelButton = new QPushButton(QStringLiteral("Annuler"), m_card);
    m_cancelButton->setObjectName(QStringLiteral("ManualIpCancelButton"));
    m_verifyButton = new QPushButton(QStringLiteral("Vérifier"), m_card);
    m_verifyButton->setObjectName(QStringLiteral("ManualIpVerifyButton"));
    for (QPushButton* button : {m_cancelButton, m_verifyButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }
    m_verifyButton->setMinimumWidth(96);
    // The label gives way to a small ring while the check runs.
    m_verifyProgress =
        new CircularProgressIndicator(16, AppThemeData::primary(), m_verifyButton, 2.0);
    auto* verifyLayout = new QHBoxLayout(m_verifyButton);
    verifyLayout->setContentsMargins(0, 0, 0, 0);
    verifyLayout->addWidget(m_verifyProgress, 0, Qt::AlignCenter);

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_verifyButton, &QPushButton::clicked, this, &ManualIpDialog::requestVerify);
    connect(m_field, &QLineEdit::textChanged, this, &ManualIpDialog::render);
    connect(m_field, &QLineEdit::returnPressed, this, &ManualIpDialog::requestVerify);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_verifyButton);

    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(24, 24, 24, 18);
    cardLayout->setSpacing(6);
    cardLayout->addWidget(title);
    cardLayout->addSpacing(14);
    cardLayout->addWidget(fieldLabel);
    cardLayout->addWidget(m_field);
    cardLayout->addSpacing(18);
    cardLayout->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 24, 40, 24);
    outer->addStretch(1);
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    if (m_page) {
        m_page->installEventFilter(this);
    }
    coverPage();
    render();
}

void ManualIpDialog::setChecking(bool checking)
{
    m_checking = checking;
    render();
}

void ManualIpDialog::requestVerify()
{
    if (m_checking || m_field->text().isEmpty()) {
        return;
    }
    Q_EMIT verifyRequested(m_field->text());
}

void ManualIpDialog::render()
{
    m_cancelButton->setEnabled(!m_checking);
    m_verifyButton->setEnabled(!m_checking && !m_field->text().isEmpty());
    m_verifyButton->setText(m_checking ? QString() : QStringLiteral("Vérifier"));
    m_verifyProgress->setVisible(m_checking);
}

void ManualIpDialog::coverPage()
{
    if (m_page) {
        setGeometry(m_page->rect());
    }
}

bool ManualIpDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page && event->type() == QEvent::Resize) {
        coverPage();
    }
    return QDialog::eventFilter(watched, event);
}

void ManualIpDialog::showEvent(QShowEvent* event)
{
    coverPage();
    raise();
    QDialog::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

void ManualIpDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kScrimColor);
}

void ManualIpDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton &&
        !m_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void ManualIpDialog::keyPressEvent(QKeyEvent* event)
{
    // Return belongs to the field (its done action); QDialog would otherwise press a default
    // button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace orvanta
