#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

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
};

} // namespace orvanta
