#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// A capture failure the user can act on; `message` is French and ready to show, and is also
// the text form.
class CaptureOcrException : public std::runtime_error {
public:
    const QString& message() const { return m_message; }

protected:
    explicit CaptureOcrException(const QString& message);

private:
    QString m_message;
};

class ScreenCapturePermissionDeniedException : public CaptureOcrException {
public:
    ScreenCapturePermissionDeniedException();
};

class CaptureTargetNotConfiguredException : public CaptureOcrException {
public:
    CaptureTargetNotConfiguredException();
};

class TargetAppNotRunningException : public CaptureOcrException {
public:
    explicit TargetAppNotRunningException(const QString& displayName);
};

class CaptureImageTooSmallException : public CaptureOcrException {
public:
    // minimumSidePx: the least width and height, in logical pixels, a captured window needs.
    CaptureImageTooSmallException(const QString& displayName, int minimumSidePx);
};

class CaptureFailedException : public CaptureOcrException {
public:
    CaptureFailedException();
};

class OcrReturnedEmptyTextException : public CaptureOcrException {
public:
    OcrReturnedEmptyTextException();
};

} // namespace orvanta
