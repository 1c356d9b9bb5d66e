#pragma once

#include <QString>
#include <QtGlobal>

namespace orvanta {

class FileHelper {
public:
    // A byte count as text with two decimals and a binary unit: "0 B" below 1, else
    // "1023.00 B", "1.00 KB", "1.50 MB", ... up to "YB".
    static QString getFormattedFileSize(qint64 bytes);
};

} // namespace orvanta
