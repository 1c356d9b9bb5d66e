#include "src/features/media/application/picture_file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

namespace orvanta {

namespace {

// Whether two lists name the same files, folder aside, in the same order.
bool sameFileNames(const QStringList& left, const QStringList& right)
{
    return std::equal(left.cbegin(), left.cend(), right.cbegin(), right.cend(),
                      [](const QString& a, const QString& b) {
                          return QFileInfo(a).fileName() == QFileInfo(b).fileName();
                      });
}

// The text the dialog writes in its name field for a selection in its list: the one name as it
// stands, or every name between quotes, one blank apart.
QString fieldTextFor(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths) {
        names << QFileInfo(path).fileName();
    }
    if (names.size() > 1) {
        for (QString& name : names) {
            name = QLatin1Char('"') + name + QLatin1Char('"');
        }
    }
    return names.join(QLatin1Char(' '));
}

bool holdsFolder(const QStringList& paths)
{
    return std::any_of(paths.cbegin(), paths.cend(),
                       [](const QString& path) { return QFileInfo(path).isDir(); });
}

// "~" and "~/..." lead to the home folder, as in the dialog's own reading of its field,
// unless the folder shown holds an entry of that very name.
QString withHome(const QDir& folder, const QString& name)
{
    const bool home = name == QLatin1String("~") || name.startsWith(QLatin1String("~/"));
    if (!home || QFileInfo::exists(folder.filePath(name))) {
        return name;
    }
    return QDir::homePath() + name.mid(1);
}

} // namespace

PictureFileDialog::PictureFileDialog(QWidget* parent)
    : QFileDialog(parent)
{
    // Before anything else is set: the desktop's dialog reads typed names its own way (two
    // quoted names come back from some as one path that holds both).
    setOption(QFileDialog::DontUseNativeDialog, true);
}

QStringList PictureFileDialog::chosenPaths() const
{
    return m_chosenPaths ? *m_chosenPaths : selectedFiles();
}

QStringList PictureFileDialog::namesInField(const QString& text)
{
    QStringList names;
    if (!text.contains(QLatin1Char('"'))) {
        names << text;
    } else {
        // Quotes open and close in turn: every second part lies between two of them.
        const QStringList parts = text.split(QLatin1Char('"'));
        for (qsizetype i = 1; i < parts.size(); i += 2) {
            names << parts[i];
        }
    }
    names.removeIf([](const QString& name) { return name.trimmed().isEmpty(); });
    return names;
}

QString PictureFileDialog::fieldText() const
{
    const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return field ? field->text() : QString();
}

QStringList PictureFileDialog::typedPaths() const
{
    const QDir folder(directory().absolutePath());
    QStringList paths;
    for (const QString& name : namesInField(fieldText())) {
        paths << QDir::cleanPath(folder.absoluteFilePath(withHome(folder, name)));
    }
    return paths;
}

QStringList PictureFileDialog::listedPaths() const
{
    // The dialog reads its own quoted field back into the list's selection, and a name with a
    // double quote read that way names the folder shown (an empty name in it): no click in the
    // list selects the folder the list shows.
    const QString shown = QDir::cleanPath(directory().absolutePath());
    QStringList listed = selectedFiles();
    listed.removeIf([&shown](const QString& path) { return QDir::cleanPath(path) == shown; });
    return listed;
}

void PictureFileDialog::accept()
{
    const QStringList listed = listedPaths();
    // The field holds what the dialog wrote there for the list's selection: the list knows
    // those files whole, quotes in their names included, which the field's quotes would split.
    if (!listed.isEmpty() && !holdsFolder(listed) && fieldText() == fieldTextFor(listed)) {
        m_chosenPaths = listed;
        QDialog::accept();
        return;
    }
    const QStringList typed = typedPaths();
    // An empty field, or a folder typed or selected in the list: the dialog goes on as usual
    // (it opens the folder).
    if (typed.isEmpty() || holdsFolder(typed) || holdsFolder(listed)) {
        QFileDialog::accept();
        return;
    }
    // When the list's selection is what the field shows (there by their bare names, though
    // they may lie in another folder than the one shown), the list knows their paths.
    m_chosenPaths = sameFileNames(listed, typed) ? listed : typed;
    QDialog::accept();
}

} // namespace orvanta
