/*
 * Builds a tile from two stacked children of the same size: the image widget, which decodes and
 * draws the picture, and an overlay, which draws the time, split and selection marks and receives
 * the mouse. The tile filters the overlay's events and turns them into a tap, a long press or a
 * right click. Selection and split changes go out through the two callbacks; the overlay reads the
 * tile's state back at each paint, so a change of state needs only a repaint. Menu and dialog
 * delete themselves on close, and their handlers work on copies because the tile may be rebuilt
 * meanwhile.
 */
#include "src/features/media/mass_import/presentation/widgets/mass_media_widget.h"

#include "platform/widgets/material_icons.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/legacy_import/presentation/widgets/legacy_import_dialog.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_image_widget.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {
constexpr int kCornerPx = 8;
constexpr int kTrianglePx = 20;
const QColor kSelectedGreen = QColor::fromRgb(0x2E, 0x7D, 0x32);

// The selected tile's mark, drawn once: tiles are painted on every step of a scroll. Kept until
// the process ends, never destroyed after the application.
const QPixmap& checkMark()
{
    // Built on the first call, which comes from a paint, so the application object that a pixmap
    // needs already exists.
    static const auto* const mark =
        new QPixmap(MaterialIcons::pixmap(QStringLiteral("check"), 24, Qt::white));
    return *mark;
}

// Draws everything above the picture; takes the pointer.
class TileOverlay : public QWidget {
public:
    TileOverlay(MassMediaWidget* tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        // Where the overlay paints nothing, the picture beneath stays visible.
        setAttribute(Qt::WA_TranslucentBackground, true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        const MassMediaEntity& media = m_tile->media();
        // The rounded corners over the black ground; the shapes are worked out once per size.
        if (m_shapesFor != size()) {
            // A default QSize is (-1, -1), so the first paint always builds the shapes.
            m_shapesFor = size();
            QPainterPath outside;
            outside.addRect(area);
            m_rounded = QPainterPath();
            m_rounded.addRoundedRect(area, kCornerPx, kCornerPx);
            m_corners = outside.subtracted(m_rounded);
        }
        const QPainterPath& rounded = m_rounded;
        // Painted before the clip is set, since the clip would cut away exactly these corners.
        // They take the window's colour, which makes the square picture look rounded.
        painter.fillPath(m_corners, palette().window());

        painter.save();
        painter.setClipPath(rounded);
        // On a tile 200 pixels high the strip runs from y = 178 to the bottom edge.
        const QRectF strip(0, area.height() - MassMediaWidget::kTimeStripPx, area.width(),
                           MassMediaWidget::kTimeStripPx);
        painter.fillRect(strip, QColor(0, 0, 0, 115));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.drawText(strip, Qt::AlignCenter,
                         MassMediaWidget::timeLabel(media.lastModifiedDate));
        if (media.isSplitTrigger) {
            QPainterPath triangle;
            // On a 200 by 200 tile the points are (200, 200), (200, 180) and (180, 200); the clip
            // rounds off the outer tip.
            triangle.moveTo(area.width(), area.height());
            triangle.lineTo(area.width(), area.height() - kTrianglePx);
            triangle.lineTo(area.width() - kTrianglePx, area.height());
            triangle.closeSubpath();
            painter.fillPath(triangle, AppThemeData::secondary());
        }
        if (m_tile->isSelected()) {
            // Comes after the strip and the triangle so that they are dimmed with the picture, and
            // before the tick and border so that those keep their full colour.
            painter.fillRect(area, QColor(0, 0, 0, 51));
            painter.setBrush(kSelectedGreen);
            painter.setPen(Qt::NoPen);
            const QPointF centre = area.center();
            painter.drawEllipse(centre, 18, 18);
            // Half of the 24 pixel mark is taken off each way, which centres it in the circle of
            // radius 18.
            painter.drawPixmap((centre - QPointF(12, 12)).toPoint(), checkMark());
            // Without this the border's rectangle would be filled green and hide the picture.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(kSelectedGreen, 3));
            // A 3 pixel pen is centred on its path, so an inset of 1.5 keeps the whole stroke
            // inside the tile.
            painter.drawRoundedRect(area.adjusted(1.5, 1.5, -1.5, -1.5), kCornerPx, kCornerPx);
        }
        painter.restore();
    }

private:
    // Not owned. The tile is the overlay's parent, so it outlives it.
    MassMediaWidget* m_tile;
    QSize m_shapesFor;
    QPainterPath m_rounded;
    QPainterPath m_corners;
};

QLabel* selectableLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // File names and detected text may contain characters that look like markup; plain text shows
    // them as they are.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QWidget* infoRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(10);
    auto* name = new QLabel(label, row);
    // The same width in every row lines the values up in one column.
    name->setFixedWidth(72);
    name->setStyleSheet(QStringLiteral("color: #44474E; font-size: 12px;"));
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(selectableLabel(value, row), 1, Qt::AlignTop);
    return row;
}
} // namespace

MassMediaWidget::MassMediaWidget(MassMediaEntity media, bool isSelected, TapAction onTap,
                                 SplitAction onSplitChanged, QWidget* parent)
    : QWidget(parent)
    , m_media(std::move(media))
    , m_isSelected(isSelected)
    , m_onTap(std::move(onTap))
    , m_onSplitChanged(std::move(onSplitChanged))
{
    setObjectName(QStringLiteral("MassMediaWidget"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the tile, so the black ground is not inherited by the children, the menu
    // included.
    setStyleSheet(QStringLiteral("QWidget#MassMediaWidget { background: black; }"));
    setAccessibleName(m_media.name);
    m_image = new MassMediaImageWidget(m_media.path, this);
    // Created after the image widget, because later siblings are stacked on top.
    m_overlay = new TileOverlay(this);
    m_overlay->installEventFilter(this);
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    // A left press released within these 500 ms is a tap; one held longer opens the menu.
    m_longPress->setInterval(500);
    connect(m_longPress, &QTimer::timeout, this, [this]() { openContextMenu(m_pressGlobalPos); });
    // Emitted after a failed decode as well as a good one, so a later success also clears the
    // tooltip.
    connect(m_image, &MassMediaImageWidget::loaded, this, [this]() {
        m_overlay->setToolTip(m_image->errorWidget() ? MediaImageErrorWidget::kDetailsTitle
                                                     : QString());
    });
}

void MassMediaWidget::setSelected(bool selected)
{
    if (selected != m_isSelected) {
        m_isSelected = selected;
        m_overlay->update();
    }
}

QString MassMediaWidget::timeLabel(const QDateTime& date)
{
    // The quoted h is literal text: five past nine gives "09h05".
    return date.toString(QStringLiteral("HH'h'mm"));
}

QString MassMediaWidget::infoDateLabel(const QDateTime& date)
{
    // The locale is fixed, so the names stay French whatever the system's language: "lundi 3 mars
    // 2025 à 09:05".
    return QLocale(QLocale::French, QLocale::France)
        .toString(date, QStringLiteral("dddd d MMMM yyyy 'à' HH:mm"));
}

void MassMediaWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the two layers; both must be given the full area here to stay aligned.
    m_image->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

bool MassMediaWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_overlay) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            openContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            m_pressGlobalPos = mouse->globalPosition().toPoint();
            m_longPress->start();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Once the timer has fired it is inactive, so the release that ends a long press does not
        // also count as a tap.
        if (mouse->button() == Qt::LeftButton && m_longPress->isActive()) {
            m_longPress->stop();
            // Dragging off the tile before releasing cancels the tap.
            if (m_overlay->rect().contains(mouse->position().toPoint())) {
                onTap(mouse->position().toPoint());
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MassMediaWidget::onTap(const QPoint& pos)
{
    MediaImageErrorWidget* error = m_image->errorWidget();
    // When decoding failed, a tap above the time strip opens the error's details and a tap on the
    // strip still selects. On a tile 200 high, y = 177 shows details and y = 178 selects.
    if (error && pos.y() < m_overlay->height() - kTimeStripPx) {
        error->showDetails();
        return;
    }
    if (m_onTap) {
        // The tap may rebuild the card and this tile with it.
        const MassMediaEntity media = m_media;
        // Called through a local copy, since destroying the tile would destroy the member function
        // object while it is still running.
        const TapAction onTap = m_onTap;
        onTap(media);
    }
}

QMenu* MassMediaWidget::openContextMenu(const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("MassMediaContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    // The handlers capture these copies, so the callback's arguments stay valid even if it causes
    // the tile to be replaced.
    const MassMediaEntity media = m_media;
    const SplitAction onSplit = m_onSplitChanged;
    QPointer<MassMediaWidget> guard = this;
    if (m_media.isSplitTrigger) {
        menu->addAction(QStringLiteral("Infos…"), this, [guard]() {
            if (guard) {
                guard->showInfoDialog();
            }
        });
        menu->addAction(QStringLiteral("Pas une image de split"), this, [media, onSplit]() {
            if (onSplit) {
                onSplit(media, false);
            }
        });
    } else {
        menu->addAction(QStringLiteral("Image de split"), this, [media, onSplit]() {
            if (onSplit) {
                onSplit(media, true);
            }
        });
    }
    // Returns at once; the choice arrives later through the actions.
    menu->popup(globalPos);
    return menu;
}

ScrimDialog* MassMediaWidget::showInfoDialog()
{
    // Parented to the window rather than the tile, so that rebuilding the card does not close it.
    auto* dialog = new LegacyImportDialog(window(), QStringLiteral("Infos"), 360);
    dialog->setObjectName(QStringLiteral("MassMediaInfoDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    auto* content = new QWidget(dialog->card());
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(infoRow(QStringLiteral("Fichier"), m_media.name, content));
    layout->addWidget(
        infoRow(QStringLiteral("Date"), infoDateLabel(m_media.lastModifiedDate), content));
    // A missing hint and one made only of spaces both become empty, and the whole detected text
    // section is left out.
    const QString hint = m_media.ocrPatientNameHint.value_or(QString()).trimmed();
    if (!hint.isEmpty()) {
        auto* heading = new QLabel(QStringLiteral("Texte détecté (OCR)"), content);
        QFont headingFont = heading->font();
        headingFont.setBold(true);
        heading->setFont(headingFont);
        layout->addWidget(heading);
        auto* row = new QHBoxLayout();
        row->addWidget(selectableLabel(hint, content), 1);
        auto* copy = new QPushButton(
            MaterialIcons::icon(QStringLiteral("content_copy"), 18, AppThemeData::primary()),
            QStringLiteral("Copier"), content);
        copy->setObjectName(QStringLiteral("CopyOcrButton"));
        copy->setFlat(true);
        QPointer<ScrimDialog> guard = dialog;
        // The hint is captured by value because the click comes after this method has returned.
        connect(copy, &QPushButton::clicked, dialog, [guard, hint]() {
            QApplication::clipboard()->setText(hint);
            if (guard) {
                SnackbarController::showMessageSnackbar(guard->parentWidget(),
                                                        QStringLiteral("Texte copié"));
            }
        });
        row->addWidget(copy, 0, Qt::AlignTop);
        layout->addLayout(row);
    }
    dialog->setContent(content);
    QPushButton* close = dialog->addButton(QStringLiteral("Fermer"), QDialog::Accepted);
    close->setObjectName(QStringLiteral("CloseButton"));
    dialog->setDefaultButton(close);
    dialog->open();
    // The pointer is good only until the dialog closes, as it then deletes itself.
    return dialog;
}

} // namespace orvanta
