#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace orvanta {

class ImageEditorWidget;
class Navigator;

// The image editor on one picture of the comparison. It hands the retouched picture back to
// the comparison and stores or sends nothing. It closes once: on the first completion (with
// the picture) or on a close request (without); whatever follows is ignored.
class ComparisonImageEditPage : public QWidget {
    Q_OBJECT
public:
    ComparisonImageEditPage(QByteArray picture, QWidget* parent);

    // Pushes the page with the plain route; the retouched bytes, or none when the editor was
    // closed without a result.
    static QCoro::Task<std::optional<QByteArray>> open(Navigator* navigator, QByteArray picture);

    ImageEditorWidget* editor() const { return m_editor; }
    bool isClosed() const { return m_closed; }

    // What the editor calls.
    void complete(const QByteArray& edited);
    void closeWithoutResult();

private:
    ImageEditorWidget* m_editor = nullptr;
    bool m_closed = false;
};

} // namespace orvanta
