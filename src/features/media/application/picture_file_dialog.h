#pragma once

#include <QFileDialog>
#include <QStringList>

#include <optional>

namespace orvanta {

// The chooser of picture files: Qt's own file dialog, never the desktop's, whose name field
// takes several names in quotes ("a.jpg" "b.jpg", the form the dialog writes there for a
// selection in its list). The names typed there are the choice as they stand, each joined to
// the folder shown: one that is not an existing file is kept, so that the import names it
// with its reason, rather than the dialog refusing it in a message of its own or a selection
// left in the list standing in for what was typed. When the field holds what the dialog wrote
// there for the list's selection, the selection is the choice: a name with a double quote in
// it comes through whole.
class PictureFileDialog : public QFileDialog {
public:
    explicit PictureFileDialog(QWidget* parent);

    // The paths chosen once the dialog is accepted: those of the names in the field, else of
    // the files selected in the list.
    QStringList chosenPaths() const;

    // The names a name field's text holds: those between quotes when it has any, else the
    // whole text as one name; blank names are left out.
    static QStringList namesInField(const QString& text);

protected:
    void accept() override;

private:
    QString fieldText() const;
    // The files selected in the list, as a user's clicks left them.
    QStringList listedPaths() const;
    QStringList typedPaths() const;

    std::optional<QStringList> m_chosenPaths;
};

} // namespace orvanta
