/*
 * Runs the dialog that ties an application to a capture area. Listing the applications fills the
 * picker, a choice there starts a capture, the picture goes to the drawing area, and saving turns
 * the drawn rectangle into an area that is stored with the picture and the target. The three long
 * steps are coroutines on the dialog's own state, so each one holds a QPointer and tests it after
 * waiting. updateControls() derives what the user may press from that state.
 */
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_config_dialog.h"

#include "platform/image/picture_data_check.h"

#include "engine/platform_exception.h"
#include "platform/async/fire_and_forget.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/toast_host.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/capture_window_png_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/list_running_apps_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/save_capture_area_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/save_target_app_use_case.h"
#include "src/features/image_processing/external_source_capture/presentation/utils/capture_area_geometry.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/capture_drawing_area.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QString entryLabel(const RunningAppEntity& app)
{
    if (!app.displayName.isEmpty()) {
        return app.displayName;
    }
    if (!app.id.isEmpty()) {
        return app.id;
    }
    return QStringLiteral("Inconnue");
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return line;
}

QString textOrNull(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}

void showSnackBar(QWidget* context, const QString& text, int durationMs)
{
    if (ToastHost* host = ToastHost::forWidget(context)) {
        host->showSnackBar(text, durationMs, AppThemeData::error());
    }
}

// QSaveFile writes to a temporary file and puts it in place on commit(), so a failed or short
// write leaves the earlier preview as it was. The std::runtime_error carries Qt's error text and
// is caught in saveConfiguration() along with the storage errors.
void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    // The folder may not exist yet. The result of mkpath() is not tested, since a missing folder
    // makes open() fail below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("Impossible d'écrire l'aperçu %1 : %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    }
}

} // namespace

ExternalSourceCaptureConfigDialog::ExternalSourceCaptureConfigDialog(QWidget* host)
    : ScrimDialog(host)
{
    setObjectName(QStringLiteral("ExternalSourceCaptureConfigDialog"));
    // Its full size where the window has room for it; in a smaller window the card shrinks and
    // the drawing area gives up what is missing, so that every control stays on screen.
    card()->setMaximumSize(kWidthPx, kHeightPx);
    card()->setStyleSheet(
        QStringLiteral("QWidget#DialogCard { background: white; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* row = new QHBoxLayout();
    m_picker = new QComboBox(card());
    m_picker->setObjectName(QStringLiteral("CaptureApplicationPicker"));
    m_picker->setPlaceholderText(QStringLiteral("Sélectionner une application"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(10);
    m_picker->setMinimumHeight(36);
    row->addWidget(m_picker, 1);
    m_refresh = new QToolButton(card());
    m_refresh->setObjectName(QStringLiteral("CaptureRefreshButton"));
    m_refresh->setToolTip(QStringLiteral("Rafraîchir"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), 24, AppThemeData::primary()));
    m_refresh->setIconSize(QSize(24, 24));
    row->addWidget(m_refresh);
    layout->addLayout(row);

    layout->addWidget(divider(card()));
    m_instruction =
        new QLabel(QStringLiteral("Dessinez un rectangle autour du nom du patient"), card());
    m_instruction->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_instruction);
    m_drawingArea = new CaptureDrawingArea(card());
    m_drawingArea->setPreferredSize(QSize(kWidthPx, kHeightPx));
    layout->addWidget(m_drawingArea, 1);
    layout->addWidget(divider(card()));
    m_save = new QPushButton(QStringLiteral("Sauvegarder"), card());
    m_save->setObjectName(QStringLiteral("CaptureSaveButton"));
    m_save->setMinimumHeight(40);
    m_save->setProperty("primary", true);
    setDefaultButton(m_save);
    layout->addWidget(m_save, 0, Qt::AlignHCenter);

    // The card in the middle of the window, over the scrim.
    setCentredCard(kWidthPx, kWidthPx);

    // activated is sent for a user's choice and not for changes made in code, so filling the list
    // in loadRunningApplications() starts no capture.
    connect(m_picker, &QComboBox::activated, this,
            &ExternalSourceCaptureConfigDialog::onApplicationChosen);
    connect(m_refresh, &QToolButton::clicked, this,
            [this]() { fireAndForget(refreshWindowCapture()); });
    connect(m_save, &QPushButton::clicked, this, [this]() { fireAndForget(saveConfiguration()); });
    connect(m_drawingArea, &CaptureDrawingArea::rectangleChanged, this,
            &ExternalSourceCaptureConfigDialog::updateControls);
    // Reads the picker and the drawing area and sets both buttons, so it has to come after all of
    // them are built. With nothing selected, Refresh and Save start disabled.
    updateControls();
    fireAndForget(loadRunningApplications());
}

QString ExternalSourceCaptureConfigDialog::previewFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QString::fromLatin1(kPreviewFileName));
}

// A picker row and the entry of m_applications at the same index stand for the same application,
// so the two have to be filled together and in the same order. Index -1, the picker's state before
// a choice, gives no application.
std::optional<RunningAppEntity> ExternalSourceCaptureConfigDialog::selectedApplication() const
{
    const int index = m_picker->currentIndex();
    if (index < 0 || index >= m_applications.size()) {
        return std::nullopt;
    }
    return m_applications.at(index);
}

// Works the control states out afresh, so it has to be called after a change to the selection,
// m_capturing, m_capture or m_saving. Changes of the rectangle arrive through rectangleChanged.
void ExternalSourceCaptureConfigDialog::updateControls()
{
    const bool selected = selectedApplication().has_value();
    m_refresh->setEnabled(selected && !isCapturing());
    m_instruction->setVisible(m_capture.has_value());
    m_save->setEnabled(selected && m_capture.has_value() &&
                       m_drawingArea->rectangle().has_value() && !m_saving);
}

QCoro::Task<> ExternalSourceCaptureConfigDialog::loadRunningApplications()
{
    // The dialog may be destroyed while the task is suspended. The QPointer then reads null, which
    // is why the members are reached through it, and not through this, after the co_await.
    QPointer<ExternalSourceCaptureConfigDialog> self(this);
    QList<RunningAppEntity> apps;
    try {
        const std::shared_ptr<ListRunningAppsUseCase> useCase = sl().get<ListRunningAppsUseCase>();
        QCoro::Task<QList<RunningAppEntity>> listing = useCase->execute();
        apps = co_await listing;
    } catch (...) {
        // A failed listing is logged and goes on with an empty list, which leaves the picker
        // empty.
        sl().get<ILogRepository>()->logError(QStringLiteral("ConfigDialog listRunningApps failed"),
                                             std::current_exception());
    }
    if (!self) {
        co_return;
    }
    self->m_applications = apps;
    self->m_picker->clear();
    for (const RunningAppEntity& app : std::as_const(self->m_applications)) {
        self->m_picker->addItem(entryLabel(app));
    }
    self->m_picker->setCurrentIndex(-1);
    self->updateControls();
}

void ExternalSourceCaptureConfigDialog::onApplicationChosen(int index)
{
    Q_UNUSED(index);
    updateControls();
    fireAndForget(refreshWindowCapture());
}

QCoro::Task<> ExternalSourceCaptureConfigDialog::refreshWindowCapture()
{
    const std::optional<RunningAppEntity> app = selectedApplication();
    if (!app) {
        co_return;
    }
    QPointer<ExternalSourceCaptureConfigDialog> self(this);
    // Captures may overlap, since the picker stays usable during one. Choosing A and then B gives
    // generations 1 and 2 and an m_capturing of 2. If A answers first, the count falls to 1 and
    // its picture is dropped because 1 is not 2; B's answer then brings the count to 0 and is
    // shown.
    const int generation = ++m_captureGeneration;
    ++m_capturing;
    updateControls();
    std::optional<QByteArray> bytes;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<CaptureWindowPngUseCase> useCase =
            sl().get<CaptureWindowPngUseCase>();
        QCoro::Task<std::optional<QByteArray>> capturing =
            useCase->execute(TargetAppEntity{app->displayName, app->id});
        bytes = co_await capturing;
    } catch (...) {
        // Kept for later so that the test of self and the decrement of m_capturing are written
        // once for success and failure alike.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    --self->m_capturing;
    if (failure) {
        // Thrown again to sort it by type: a PlatformException has a code and a message to show,
        // other errors get a general text. The capture and the rectangle already there are kept.
        try {
            std::rethrow_exception(failure);
        } catch (const PlatformException& e) {
            showSnackBar(self,
                         QStringLiteral("Erreur capture: %1 %2")
                             .arg(e.code(), e.message().value_or(QString())),
                         kUnknownCaptureErrorMs);
            sl().get<ILogRepository>()->logError(
                QStringLiteral("ConfigDialog capture PlatformException: code=%1 msg=%2 details=%3")
                    .arg(e.code(), textOrNull(e.message()),
                         e.details().isNull() ? QStringLiteral("null") : e.details().toString()),
                failure);
        } catch (...) {
            showSnackBar(self, QStringLiteral("Erreur capture inconnue"), kUnknownCaptureErrorMs);
            sl().get<ILogRepository>()->logError(
                QStringLiteral("ConfigDialog unexpected capture error"), failure);
        }
    } else if (generation == self->m_captureGeneration) {
        // Only the answer of the latest request is shown.
        self->m_capture = bytes;
        self->m_pictureSize = bytes ? pngPixelSize(*bytes) : QSize(0, 0);
        QImage picture;
        if (bytes) {
            picture = decodeCheckedPicture(*bytes, "png");
        }
        if (bytes && picture.isNull()) {
            // Bytes that are no picture still count as a capture; the area shows as empty.
            picture = QImage();
        }
        // Comes after m_capture is set, because it sends rectangleChanged and so runs
        // updateControls() on the new state. It also clears the rectangle, so Save stays disabled
        // until the user draws on the new picture.
        self->m_drawingArea->setCapture(picture);
    }
    self->updateControls();
}

QCoro::Task<> ExternalSourceCaptureConfigDialog::saveConfiguration()
{
    const std::optional<RunningAppEntity> app = selectedApplication();
    // The conditions of the Save button are tested again because the method is public. m_saving
    // turns away a second call while the first is suspended.
    if (!app || !m_capture || !m_drawingArea->rectangle() || m_saving) {
        co_return;
    }
    QPointer<ExternalSourceCaptureConfigDialog> self(this);
    m_saving = true;
    updateControls();
    // Picture, rectangle and target are copied before the first suspension, so a new choice or a
    // new drawing made while the saves run cannot mix with them.
    const QByteArray capture = *m_capture;
    const QRectF drawn = *m_drawingArea->rectangle();
    // The rectangle is in the drawing area's coordinates, so that widget's size is what relates it
    // to the picture's pixels. If the area has an empty size, the dialog's own size is used.
    QSizeF box = QSizeF(m_drawingArea->size());
    if (box.isEmpty()) {
        box = QSizeF(size());
    }
    const CaptureAreaEntity area =
        captureAreaFromDrawnRect(box, m_pictureSize.width(), m_pictureSize.height(), drawn);
    const TargetAppEntity target{app->displayName, app->id};
    std::exception_ptr failure;
    try {
        // The target goes last: a target is only ever stored with its area and preview.
        const QString path = previewFilePath();
        // Written first, so that a disk failure ends the save before the area, the path or the
        // target is stored.
        writeWholeFile(path, capture);
        const std::shared_ptr<SaveCaptureAreaUseCase> saveArea = sl().get<SaveCaptureAreaUseCase>();
        QCoro::Task<> savingArea = saveArea->execute(area);
        co_await savingArea;
        const std::shared_ptr<IExternalSourceCaptureRepository> repository =
            sl().get<IExternalSourceCaptureRepository>();
        QCoro::Task<> savingPath = repository->saveLastPreviewPngPath(path);
        co_await savingPath;
        const std::shared_ptr<SaveTargetAppUseCase> saveTarget = sl().get<SaveTargetAppUseCase>();
        QCoro::Task<> savingTarget = saveTarget->execute(target);
        co_await savingTarget;
    } catch (...) {
        failure = std::current_exception();
    }
    // The saves above work on locals and the service locator, so they can run to their end even if
    // the dialog is gone; what follows needs the dialog.
    if (!self) {
        co_return;
    }
    self->m_saving = false;
    if (failure) {
        sl().get<ILogRepository>()->logError(QStringLiteral("ConfigDialog save failed"), failure);
        showSnackBar(
            self, QStringLiteral("Enregistrement impossible : %1").arg(describeException(failure)),
            kUnknownCaptureErrorMs);
        // m_saving is false again and the dialog stays open with its rectangle, so the user can
        // try once more.
        self->updateControls();
        co_return;
    }
    self->accept();
}

} // namespace orvanta
