#pragma once

#include "src/developer_pages/test_list_row.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/connectivity/domain/entities/heartbeat_statuses.h"
#include "src/features/gateway/data/models/gateway_models.h"
#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QByteArray>
#include <QList>

namespace orvanta {

// The rows the gateway test page shows its answers in: one value a row. The model and the
// entity of the gateway information show the same row, and so do the two log-file views.
class GatewayDebugRows {
public:
    static TestListRowTexts textsFor(const GatewayInfoEntity& info);
    static TestListRowTexts textsFor(const GatewayInfoModel& info);
    static TestListRowTexts textsFor(const GatewayHeartbeatStatus& status);
    static TestListRowTexts textsFor(const LogFileEntity& file);
    static TestListRowTexts textsFor(const LogFileModel& file);
    static TestListRowTexts textsFor(const CameraFileEntity& file);
    static TestListRowTexts textsFor(const CameraFileModel& file);

    // The count line ("N files") over one row per value, in the given order.
    template <typename Value>
    static TestUserstory::ContentBuilder fileList(const QList<Value>& values);
    // The bytes as a picture 200 px high, its proportions kept.
    static TestUserstory::ContentBuilder picture(const QByteArray& bytes);

    static constexpr int kPictureHeightPx = 200;
    // The sheet's width less its margins.
    static constexpr int kPictureMaxWidthPx = 592;
};

// One debug row: the title in bold (selectable for camera files), the subtitle in 12 px.
class GatewayDebugRow : public TestListRow {
    Q_OBJECT
public:
    GatewayDebugRow(const TestListRowTexts& texts, bool selectableTitle, QWidget* parent);

    template <typename Value> static TestUserstory::ContentBuilder content(const Value& value);
};

using GatewayInfoEntityWidget = GatewayDebugRow;
using GatewayInfoModelWidget = GatewayDebugRow;
using GatewayHeartbeatEntityWidget = GatewayDebugRow;
using LogFileEntityWidget = GatewayDebugRow;
using LogFileModelWidget = GatewayDebugRow;
using CameraFileEntityWidget = GatewayDebugRow;
using CameraFileModelWidget = GatewayDebugRow;

template <typename Value> TestUserstory::ContentBuilder GatewayDebugRow::content(const Value& value)
{
    constexpr bool cameraFile =
        std::is_same_v<Value, CameraFileEntity> || std::is_same_v<Value, CameraFileModel>;
    const TestListRowTexts texts = GatewayDebugRows::textsFor(value);
    return [texts](QWidget* parent) {
        return new GatewayDebugRow(texts, cameraFile, parent);
    };
}

template <typename Value>
TestUserstory::ContentBuilder GatewayDebugRows::fileList(const QList<Value>& values)
{
    QList<TestUserstory::ContentBuilder> parts;
    parts.append(TestUserstory::text(QString::number(values.size()) + QStringLiteral(" files")));
    for (const Value& value : values) {
        parts.append(GatewayDebugRow::content(value));
    }
    return TestUserstory::column(std::move(parts));
}

} // namespace orvanta
