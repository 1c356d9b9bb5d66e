#pragma once

#include "src/features/api_server/data/models/media_model.h"
#include "src/features/api_server/data/models/patient_model.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace orvanta {

// What a pushed event says happened.
enum class WebSocketEventType {
    PatientCreated,
    PatientUpdated,
    PatientDeleted,
    PatientOpened,
    PatientClosed,
    MediaUploaded,
    MediaUpdated,
    MediaDeleted,
};

// "WebSocketEventType.patientCreated", ...
QString textForm(WebSocketEventType type);

// A text that names no event type.
class UnknownWebSocketEventTypeException : public std::invalid_argument {
public:
    explicit UnknownWebSocketEventTypeException(const QString& text);
};

// The wire texts ("patient_created", ...), both ways; compared with letter case.
class WebSocketEventTypeConverter {
public:
    // Throws UnknownWebSocketEventTypeException "Unknown WebSocketEventType: " + text.
    static WebSocketEventType fromJson(const QString& text);
    static QString toJson(WebSocketEventType type);
    static std::optional<WebSocketEventType> fromString(const QString& text);
};

// One change pushed by the practice server.
struct WebSocketEventEntity {
    WebSocketEventType type = WebSocketEventType::PatientCreated;
    QString userId;
    std::optional<QString> eventId;
    std::optional<PatientModel> patient;
    std::optional<MediaModel> media;
    // Possibly percent-encoded.
    std::optional<QString> mediaId;
    // The workstation whose request caused the change.
    std::optional<QString> deviceId;

    // Throws ModelTypeException (or UnknownWebSocketEventTypeException) when the object does
    // not read; a malformed patient or picture rejects the whole event.
    static WebSocketEventEntity fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const WebSocketEventEntity&) const = default;
};

} // namespace orvanta
