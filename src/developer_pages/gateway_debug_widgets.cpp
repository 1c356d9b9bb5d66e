/*
 * Turns gateway, heartbeat, log and camera values into row texts, and picture bytes into a label,
 * for display on a test page. The overloads of textsFor() let the header's content() template
 * choose the right texts at compile time; it then captures them in a builder that creates a
 * GatewayDebugRow once a parent is known. fileList() stacks such builders under a count line.
 */
#include "src/developer_pages/gateway_debug_widgets.h"

#include "platform/image/picture_data_check.h"

#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/utils/file_helper.h"
#include "src/developer_pages/test_formatters.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace orvanta {

namespace {
// Only an absent name becomes "null"; an empty one is shown empty, so the two cases stay
// distinguishable.
QString nameOrNull(const std::optional<QString>& name)
{
    return name ? *name : QStringLiteral("null");
}

QString mimeTypeOrNone(const std::optional<QString>& mimeType)
{
    return mimeType ? *mimeType : QStringLiteral("no mimetype");
}
} // namespace

// The four texts are positional, and a row with nothing for a place passes an empty QString there
// to keep the later ones aligned.
TestListRowTexts GatewayDebugRows::textsFor(const GatewayInfoEntity& info)
{
    return {nameOrNull(info.cameraName), info.gatewayName, QString(), QString()};
}

TestListRowTexts GatewayDebugRows::textsFor(const GatewayInfoModel& info)
{
    return {nameOrNull(info.cameraName), info.gatewayName, QString(), QString()};
}

TestListRowTexts GatewayDebugRows::textsFor(const GatewayHeartbeatStatus& status)
{
    return {nameOrNull(status.gatewayInfo.cameraName), status.gatewayInfo.gatewayName, QString(),
            TestFormatters::isoText(status.lastHeartbeatTimestamp)};
}

TestListRowTexts GatewayDebugRows::textsFor(const LogFileEntity& file)
{
    return {file.fileName, file.content, QString(), TestFormatters::isoText(file.lastModified)};
}

TestListRowTexts GatewayDebugRows::textsFor(const LogFileModel& file)
{
    return {file.fileName, file.content, QString(), TestFormatters::isoText(file.lastModified)};
}

TestListRowTexts GatewayDebugRows::textsFor(const CameraFileEntity& file)
{
    return {file.fullPath, TestFormatters::isoText(file.date),
            FileHelper::getFormattedFileSize(file.size), mimeTypeOrNone(file.mimeType)};
}

// Unlike the entity, whose date is formatted as ISO text, the model shows its raw timestamp
// number.
TestListRowTexts GatewayDebugRows::textsFor(const CameraFileModel& file)
{
    return {file.fullPath, QStringLiteral("timestamp: ") + QString::number(file.timestamp),
            FileHelper::getFormattedFileSize(file.size), mimeTypeOrNone(file.mimeType)};
}

// The builder captures the bytes by value, so it can run after the caller's array is gone.
// Decoding happens each time the builder runs, not when it is made.
TestUserstory::ContentBuilder GatewayDebugRows::picture(const QByteArray& bytes)
{
    return [bytes](QWidget* parent) {
        auto* label = new QLabel(parent);
        label->setObjectName(QStringLiteral("GatewayTestPicture"));
        label->setFixedHeight(kPictureHeightPx);
        label->setAlignment(Qt::AlignCenter);
        const QImage image = decodeCheckedPicture(bytes);
        if (image.isNull()) {
            // Bytes that are no picture: the broken-picture sign.
            label->setPixmap(
                MaterialIcons::icon(QStringLiteral("broken_image"), 48, AppThemeData::error())
                    .pixmap(48, 48));
            return label;
        }
        // The picture is fitted into 592 x 200, whichever side limits first: 800 x 400 becomes 400
        // x 200, and 4000 x 1000 becomes 592 x 148. Smaller pictures are enlarged in the same way.
        label->setPixmap(
            QPixmap::fromImage(image.scaled(QSize(kPictureMaxWidthPx, kPictureHeightPx),
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return label;
    };
}

GatewayDebugRow::GatewayDebugRow(const TestListRowTexts& texts, bool selectableTitle,
                                 QWidget* parent)
    : TestListRow(texts, TestListRowStyle{selectableTitle, false, 12, 14}, parent)
{
    // The header's aliases all name this one class, so rows of different values share this object
    // name.
    setObjectName(QStringLiteral("GatewayDebugRow"));
}

} // namespace orvanta
