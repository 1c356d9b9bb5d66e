/*
 * Draws one state of an import: the constructor lays out badge, title and panel from the fields,
 * and no method changes them later, so new progress needs a new widget. isDeterminate chooses
 * between counts with a filled bar and a running bar with a message. Only the width changes
 * afterwards: followWindowWidth runs at construction, on showing and, through an event filter,
 * whenever the window is resized.
 */
#include "src/core/presentation/media_import_progress_widget.h"

#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {
constexpr double kWidthShare = 0.35;

QString barStyle()
{
    QColor track = AppThemeData::primary();
    track.setAlphaF(0.15);
    // HexArgb writes the alpha into the colour; plain name() would leave it out and draw the track
    // as strong as the filled part.
    return QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                          "QProgressBar::chunk { background: %2; border-radius: 4px; }")
        .arg(track.name(QColor::HexArgb), AppThemeData::primary().name());
}

QWidget* panel(QWidget* parent, const QString& name, int radiusPx)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this one object, so the labels and the bar inside do not take over its
    // background and corners.
    box->setStyleSheet(QStringLiteral("QWidget#%1 { background: #F1F3F9; border-radius: %2px; }")
                           .arg(name)
                           .arg(radiusPx));
    return box;
}
} // namespace

QString MediaImportProgressWidget::percentText(double progress)
{
    // Rounds to the nearest whole number with halves going up for positive values: 0.125 gives
    // "13%". The value is not clamped here, unlike the bar's.
    return QString::number(static_cast<long long>(std::llround(progress * 100.0))) +
           QLatin1Char('%');
}

bool MediaImportProgressWidget::isDeterminate() const
{
    // The constructor dereferences totalCount and progress only after this has returned true, so
    // both tests must stay. A total of 0 gives the running bar. processedCount is not required and
    // counts as 0 when missing.
    return m_fields.totalCount && *m_fields.totalCount >= 1 && m_fields.progress;
}

MediaImportProgressWidget::MediaImportProgressWidget(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("MediaImportProgressWidget"));
    setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    const QColor primary = AppThemeData::primary();
    QColor badgeFill = primary;
    badgeFill.setAlphaF(0.1);

    auto* badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("ImportProgressBadge"));
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcons::pixmap(QStringLiteral("upload_file"), 32, primary));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 32px;")
                             .arg(badgeFill.name(QColor::HexArgb)));
    auto* title = new QLabel(m_fields.title, this);
    title->setObjectName(QStringLiteral("ImportProgressTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: #1B1B1F; font-size: 22px; font-weight: 600;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(title);
    layout->addSpacing(12);

    QWidget* box = panel(this, QStringLiteral("ImportProgressPanel"), 12);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    boxLayout->setSpacing(0);
    auto* bar = new QProgressBar(box);
    bar->setObjectName(QStringLiteral("ImportProgressBar"));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(barStyle());
    if (isDeterminate()) {
        auto* counts = new QLabel(QString::number(m_fields.processedCount.value_or(0)) +
                                      QStringLiteral(" / ") + QString::number(*m_fields.totalCount),
                                  box);
        counts->setObjectName(QStringLiteral("ImportProgressCounts"));
        auto* percent = new QLabel(percentText(*m_fields.progress), box);
        percent->setObjectName(QStringLiteral("ImportProgressPercent"));
        for (QLabel* label : {counts, percent}) {
            label->setStyleSheet(
                QStringLiteral("color: #1B1B1F; font-size: 14px; font-weight: 600;"));
        }
        auto* row = new QHBoxLayout();
        row->addWidget(counts);
        row->addStretch(1);
        row->addWidget(percent);
        boxLayout->addLayout(row);
        boxLayout->addSpacing(10);
        // A thousand steps let the bar move by tenths of a percent. QProgressBar ignores a value
        // outside its range, hence the clamp: 0.5 gives 500 and 1.2 gives 1000.
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(std::clamp(*m_fields.progress, 0.0, 1.0) * 1000.0));
        boxLayout->addWidget(bar);
        layout->addWidget(box);
        if (m_fields.currentFileName && !m_fields.currentFileName->isEmpty()) {
            layout->addSpacing(12);
            QWidget* file = panel(this, QStringLiteral("ImportProgressFile"), 8);
            auto* icon = new QLabel(file);
            icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("insert_drive_file"), 16,
                                                  AppThemeData::outline()));
            auto* name = new QLabel(file);
            name->setObjectName(QStringLiteral("ImportProgressFileName"));
            // A file name may contain characters that look like markup; it has to be shown
            // literally.
            name->setTextFormat(Qt::PlainText);
            name->setStyleSheet(QStringLiteral("color: #44474F; font-size: 13px;"));
            name->setText(*m_fields.currentFileName);
            name->setMinimumWidth(0);
            // Ignoring the label's size hint lets the row be narrower than a long name, which
            // would otherwise press against the fixed width.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto* fileRow = new QHBoxLayout(file);
            fileRow->setContentsMargins(12, 8, 12, 8);
            fileRow->setSpacing(8);
            fileRow->addWidget(icon);
            fileRow->addWidget(name, 1);
            layout->addWidget(file);
        }
    } else {
        // An equal minimum and maximum of 0 puts QProgressBar into its busy state, with no share
        // shown.
        bar->setRange(0, 0);
        boxLayout->addWidget(bar);
        boxLayout->addSpacing(12);
        auto* preparing = new QLabel(m_fields.preparingMessage, box);
        preparing->setObjectName(QStringLiteral("ImportProgressPreparing"));
        preparing->setAlignment(Qt::AlignCenter);
        preparing->setWordWrap(true);
        preparing->setStyleSheet(QStringLiteral("color: #44474F; font-size: 14px;"));
        boxLayout->addWidget(preparing);
        layout->addWidget(box);
    }
    followWindowWidth();
}

void MediaImportProgressWidget::showEvent(QShowEvent* event)
{
    // The widget may have been moved into another window since it was built, so the window is
    // looked up again.
    followWindowWidth();
    QWidget::showEvent(event);
}

bool MediaImportProgressWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed: the base class result is returned, and the window still handles
    // its own event.
    if (watched == m_window && event->type() == QEvent::Resize) {
        followWindowWidth();
    }
    return QWidget::eventFilter(watched, event);
}

void MediaImportProgressWidget::followWindowWidth()
{
    QWidget* top = window();
    // Without a parent window the width would be computed from the widget's own, shrinking it at
    // each call.
    if (top == this) {
        return;
    }
    // The filter moves only when the window has changed. m_window is a QPointer, so a window
    // deleted meanwhile reads as null and is not touched.
    if (m_window != top) {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
        m_window = top;
        m_window->installEventFilter(this);
    }
    // A window 1000 pixels wide gives 350.
    setFixedWidth(static_cast<int>(std::lround(top->width() * kWidthShare)));
}

} // namespace orvanta
