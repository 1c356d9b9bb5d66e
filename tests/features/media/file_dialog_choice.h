#pragma once

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QTest>

namespace orvanta::testing {

// Shows folder in a Qt file dialog that is open and selects the named files in its list as a
// person does: a click on the first, Ctrl and a click on each other one, so that the dialog
// writes its name field for them itself. False when a name does not show in the list.
inline bool selectInFileDialog(QFileDialog* dialog, const QString& folder, const QStringList& names)
{
    constexpr int kListingTimeoutMs = 5000;
    if (!dialog || names.isEmpty()) {
        return false;
    }
    dialog->setDirectory(folder);
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    if (!model) {
        return false;
    }
    const QDir shown(folder);
    QList<QModelIndex> rows;
    // The dialog lists the folder in the background.
    const bool listed = QTest::qWaitFor(
        [&]() {
            rows.clear();
            for (const QString& name : names) {
                const QModelIndex index = model->index(shown.filePath(name));
                if (!index.isValid() || list->visualRect(index).isEmpty()) {
                    return false;
                }
                rows.append(index);
            }
            return true;
        },
        kListingTimeoutMs);
    if (!listed) {
        return false;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        list->scrollTo(rows[i]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton,
                          i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          list->visualRect(rows[i]).center());
    }
    return list->selectionModel()->selectedRows().size() == rows.size();
}

// Presses the dialog's accept button ("Ouvrir", "Choisir").
inline bool pressFileDialogAccept(QFileDialog* dialog)
{
    auto* box =
        dialog ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
    if (!box) {
        return false;
    }
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

} // namespace orvanta::testing
