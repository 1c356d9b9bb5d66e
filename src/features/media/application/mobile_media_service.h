#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

// One file chosen in the picture chooser, with its contents.
struct PickedFile {
    QString name;
    QString path;
    QByteArray bytes;
};

// The system's chooser for picture files.
class MobileMediaService {
public:
    // Several JPEG files ("jpg", "jpeg") read into memory; none when the user cancels or
    // chooses nothing. A file that cannot be read comes back without bytes.
    static QCoro::Task<std::optional<QList<PickedFile>>> pickFiles(QWidget* parent);

    // The paths the user chooses in the dialog; none when cancelled. Tests replace the dialog;
    // the chosen files are still read as the dialog's would be.
    using PathChooser = std::function<QCoro::Task<std::optional<QStringList>>(QWidget* parent)>;
    static void setPathChooserForTesting(PathChooser chooser);
};

} // namespace orvanta
