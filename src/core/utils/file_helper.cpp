/*
 * Formats a byte count by dividing by 1024 until it fits a unit: 1536 is divided once and gives
 * "1.50 KB".
 */
#include "src/core/utils/file_helper.h"

#include <array>

namespace orvanta {

QString FileHelper::getFormattedFileSize(qint64 bytes)
{
    if (bytes < 1) {
        return QStringLiteral("0 B");
    }
    static constexpr std::array<const char*, 9> kUnits = {"B",  "KB", "MB", "GB", "TB",
                                                          "PB", "EB", "ZB", "YB"};
    double size = static_cast<double>(bytes);
    std::size_t divisions = 0;
    // The second condition keeps the index inside the table. The largest qint64 is about 8 EB, so
    // the input type stops earlier.
    while (size >= 1024.0 && divisions < kUnits.size() - 1) {
        size /= 1024.0;
        ++divisions;
    }
    return QString::number(size, 'f', 2) + QLatin1Char(' ') +
           QString::fromLatin1(kUnits[divisions]);
}

} // namespace orvanta
