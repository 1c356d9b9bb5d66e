#pragma once

#include "platform/state/app_scope.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvanta {

// The mass import: first a folder or a set of files is picked, then the import page shows
// them. The back arrow returns from the import page to the picking view, then closes the page.
class MassImportRootPage : public QWidget {
    Q_OBJECT
public:
    // Answers the chosen folder, or nothing.
    using FolderChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;
    // Answers the chosen files (possibly none).
    using FilesChooser = std::function<QCoro::Task<QStringList>(QWidget* context)>;

    explicit MassImportRootPage(QWidget* parent, AppScope& scope = AppScope::instance());
    ~MassImportRootPage() override;

    // Replace the platform's dialogs (an empty function restores the default).
    static void setFolderChooser(FolderChooser chooser);
    static void setFilesChooser(FilesChooser chooser);

    const std::optional<QStringList>& pickedPaths() const { return m_pickedPaths; }
    MassImportPage* importPage() const { return m_importPage; }
    QToolButton* backButton() const { return m_backButton; }
    QPushButton* chooseFolderButton() const { return m_chooseFolderButton; }
    QPushButton* chooseFilesButton() const { return m_chooseFilesButton; }

    QCoro::Task<> pickFolder();
    QCoro::Task<> pickFiles();
    void goBack();

    // The files of a folder, not descending into sub-folders, links followed.
    static QStringList filesOfFolder(const QString& folder);

Q_SIGNALS:
    // The back arrow on the picking view: the page asks to be closed.
    void closeRequested();

private:
    void showPaths(std::optional<QStringList> paths);

    AppScope& m_scope;
    std::optional<QStringList> m_pickedPaths;
    QWidget* m_homeView = nullptr;
    QPointer<MassImportPage> m_importPage;
    QVBoxLayout* m_bodyLayout = nullptr;
    QToolButton* m_backButton = nullptr;
    QPushButton* m_chooseFolderButton = nullptr;
    QPushButton* m_chooseFilesButton = nullptr;
};

} // namespace orvanta
