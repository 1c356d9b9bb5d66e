/*
 * Turns outside text into a name that can be written in a folder, then finds a variant of it that
 * is not taken. Cleaning goes in a fixed order: replace characters, trim, guard reserved names,
 * split off the extension, cut the base to what the byte limit leaves. Numbering repeats the split
 * and the cut on an already clean name, so the limit covers base, mark and extension together. No
 * name is remembered between calls; the folder search is the one part that looks at the disk.
 */
#include "platform/storage/file_name_cleaner.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace orvanta {

namespace {

// An extension longer than this, or with a blank, is taken as part of the name.
constexpr int kMaxExtensionChars = 16;

bool isReplaced(QChar c)
{
    return QStringLiteral("/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control;
}

bool isReservedOnWindows(const QString& name)
{
    // Only the part before the first point counts, in any letter case: "con.tar.gz" gives "CON"
    // and is caught, while "console.txt" gives "CONSOLE" and passes.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> devices = []() {
        QSet<QString> names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                            QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            names.insert(QStringLiteral("COM") + QString::number(i));
            names.insert(QStringLiteral("LPT") + QString::number(i));
        }
        return names;
    }();
    return devices.contains(stem);
}

// Blanks around, dots in front and dots or blanks at the end removed.
QString trimmedName(QString name)
{
    name = name.trimmed();
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == QLatin1Char('.')) {
        ++start;
    }
    qsizetype end = name.size();
    while (end > start && (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1).isSpace())) {
        --end;
    }
    return name.mid(start, end - start).trimmed();
}

// The name's extension with its point ("" when it has none).
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A point in first place starts no extension; otherwise the last one decides, so "scan.tar.gz"
    // gives ".gz".
    if (dot <= 0) {
        return {};
    }
    const QString extension = name.mid(dot);
    if (extension.size() - 1 > kMaxExtensionChars || extension.size() < 2 ||
        std::any_of(extension.cbegin(), extension.cend(), [](QChar c) { return c.isSpace(); })) {
        return {};
    }
    return extension;
}

// The longest start of text, cut between two characters as a reader sees them, whose UTF-8
// form holds at most maxBytes.
QString fitBytes(const QString& text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes) {
        return text;
    }
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = boundaries.toNextBoundary(); next > 0;
         next = boundaries.toNextBoundary()) {
        // Whole clusters are weighed, so a letter and its combining accent stay or go together.
        // With two clusters of 2 bytes each and a limit of 3, one is kept, since 2 + 2 would pass
        // the limit.
        const qsizetype clusterBytes = QStringView(text).mid(kept, next - kept).toUtf8().size();
        if (bytes + clusterBytes > maxBytes) {
            break;
        }
        bytes += clusterBytes;
        kept = next;
    }
    return text.left(kept);
}

// The base cut to room bytes when it must, and then with no blank or dot left at the cut.
QString fitBase(const QString& base, qsizetype room)
{
    const QString fitted = fitBytes(base, room);
    return fitted.size() < base.size() ? trimmedName(fitted) : fitted;
}

} // namespace

QString cleanFileName(const QString& name, const QString& fallback)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        cleaned.append(isReplaced(c) ? QChar(u'_') : c);
    }
    // Trimming after the replacement means "../a.png" first becomes ".._a.png" and then "_a.png".
    cleaned = trimmedName(cleaned);
    if (cleaned.isEmpty()) {
        return fallback;
    }
    if (isReservedOnWindows(cleaned)) {
        // Added before the cut, so the extra byte counts within the limit.
        cleaned.prepend(QLatin1Char('_'));
    }
    const QString extension = extensionOf(cleaned);
    const QString base = cleaned.left(cleaned.size() - extension.size());
    const QString fitted = fitBase(base, kMaxFileNameBytes - extension.toUtf8().size());
    return fitted.isEmpty() ? fallback : fitted + extension;
}

QString numberedFileName(const QString& cleanName, int number)
{
    const QString extension = extensionOf(cleanName);
    const QString base = cleanName.left(cleanName.size() - extension.size());
    const QString mark = QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
    // With number 12 and ".png" the mark " (12)" takes 5 bytes and the extension 4, which leaves
    // 246 for the base.
    const qsizetype room = kMaxFileNameBytes - extension.toUtf8().size() - mark.toUtf8().size();
    return fitBase(base, room) + mark + extension;
}

QString freeFileNameIn(const QString& folderPath, const QString& cleanName,
                       const QSet<QString>& takenLowerCase)
{
    const QDir folder(folderPath);
    const auto isFree = [&](const QString& candidate) {
        // exists() follows links and answers false for a link whose target is gone, so isSymLink()
        // is asked too.
        const QFileInfo there(folder.filePath(candidate));
        return !takenLowerCase.contains(candidate.toLower()) && !there.exists() &&
               !there.isSymLink();
    };
    if (isFree(cleanName)) {
        return cleanName;
    }
    for (int number = 1;; ++number) {
        const QString candidate = numberedFileName(cleanName, number);
        if (isFree(candidate)) {
            return candidate;
        }
    }
}

} // namespace orvanta
