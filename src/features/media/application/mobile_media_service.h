#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

// One file chosen in the picture chooser. Its contents are read only when it is imported,
// just before its upload, so a large choice never sits in memory whole.
struct PickedFile {
    QString name;
    QString path;
};

// The system's chooser for picture files.
class MobileMediaService {
public:
    // Several JPEG files ("jpg", "jpeg"), by name and path; none when the user cancels or
    // chooses nothing. Nothing is opened here: a pipe or device among them is refused by the
    // import, never waited on.
    static QCoro::Task<std::optional<QList<PickedFile>>> pickFiles(QWidget* parent);

    // The paths the user chooses in the dialog; none when cancelled. Tests replace the dialog;
    // the chosen files are still read as the dialog's would be.
    using PathChooser = std::function<QCoro::Task<std::optional<QStringList>>(QWidget* parent)>;
    static void setPathChooserForTesting(PathChooser chooser);
};

} // namespace orvanta
