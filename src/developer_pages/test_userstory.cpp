#include "src/developer_pages/test_userstory.h"

#include "platform/async/fire_and_forget.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/error_display_helper.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int kSheetMaxHeightPercent = 60;
constexpr int kSheetPaddingPx = 20;

QCoro::Task<> awaitDialog(QPointer<QDialog> dialog)
{
    QCoro::Task<int> running = ScrimDialog::openAndAwait(dialog);
    co_await std::move(running);
}

QLabel* sheetText(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("SheetText"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(color.name()));
    return label;
}

} // namespace

TestBottomSheet::TestBottomSheet(QWidget* host, const QColor& background)
    : ScrimDialog(host)
{
    QWidget* sheet = card();
    sheet->setStyleSheet(QStringLiteral("QWidget#DialogCard { background: %1;"
                                        " border-top-left-radius: 28px;"
                                        " border-top-right-radius: 28px; }")
                             .arg(background.name()));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(kSheetPaddingPx, 10, kSheetPaddingPx, kSheetPaddingPx);
    layout->setSpacing(12);

    m_handle = new QWidget(sheet);
    m_handle->setObjectName(QStringLiteral("SheetDragHandle"));
    m_handle->setFixedHeight(20);
    m_handle->setCursor(Qt::SizeVerCursor);
    auto* handleLayout = new QVBoxLayout(m_handle);
    handleLayout->setContentsMargins(0, 6, 0, 6);
    auto* bar = new QWidget(m_handle);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedSize(32, 4);
    bar->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 90); border-radius: 2px;"));
    handleLayout->addWidget(bar, 0, Qt::AlignHCenter);
    m_handle->installEventFilter(this);
    layout->addWidget(m_handle);

    m_scroll = new QScrollArea(sheet);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                           " { background: transparent; }"));
    layout->addWidget(m_scroll, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    outer->addWidget(sheet);
}

void TestBottomSheet::setContent(QWidget* content)
{
    m_scroll->setWidget(content);
    const int hostHeight = parentWidget() ? parentWidget()->height() : 600;
    const int wanted = content->sizeHint().height() + 60;
    card()->setMaximumHeight(hostHeight * kSheetMaxHeightPercent / 100);
    card()->setMinimumHeight(std::min(wanted, hostHeight * kSheetMaxHeightPercent / 100));
}

QWidget* TestBottomSheet::content() const
{
    return m_scroll->widget();
}

bool TestBottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_handle) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragStart = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            m_dragging = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
            m_dragging = false;
            const QPoint end = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (end.y() - m_dragStart.y() >= kCloseDragPx) {
                reject();
            }
            return true;
        }
    }
    return ScrimDialog::eventFilter(watched, event);
}

void TestUserstory::showError(QWidget* context, std::exception_ptr error)
{
    const QString message = ErrorDisplayHelper::getErrorMessage(error);
    qDebug().noquote() << message;
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        return;
    }
    auto* sheet = new TestBottomSheet(window, AppThemeData::error());
    sheet->setObjectName(kErrorSheetName);
    sheet->setContent(sheetText(message, Qt::white, sheet));
    openWithoutWaiting(sheet);
}

void TestUserstory::showInfo(QWidget* context, QWidget* content)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        delete content;
        return;
    }
    auto* sheet = new TestBottomSheet(window, AppThemeData::pageBackground());
    sheet->setObjectName(kInfoSheetName);
    sheet->setContent(content);
    openWithoutWaiting(sheet);
}

void TestUserstory::showInfoText(QWidget* context, const QString& text)
{
    showInfo(context, sheetText(text, AppThemeData::onSurface(), nullptr));
}

void TestUserstory::openWithoutWaiting(QDialog* dialog)
{
    fireAndForget(awaitDialog(QPointer<QDialog>(dialog)));
}

} // namespace orvanta
