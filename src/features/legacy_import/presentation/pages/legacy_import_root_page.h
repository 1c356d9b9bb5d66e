#pragma once

#include "src/features/legacy_import/application/legacy_import_workflow.h"
#include "src/features/legacy_import/domain/legacy_import_records.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvanta {

class LegacyImportDialog;

// The page that brings the previous version's patients and pictures onto the practice server:
// choose a period and the old data's folder, read the analysis, import, and remove from the
// server what no local file matches. Everything runs while the page is open; leaving the page,
// or going back to its home view, stops a running step before its next request.
class LegacyImportRootPage : public QWidget {
    Q_OBJECT
public:
    // What the page shows, from its state.
    enum class Face { home, analysing, busy, summary, result };

    // Answers the chosen folder's path, or nothing when the user cancels.
    using FolderChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;
    // Answers the picked day, or nothing when the user cancels.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(
        QWidget* context, QDate first, QDate last, QDate initial)>;
    // Answers true when the user confirms the deletion of the listed server pictures.
    using DeletionConfirmation = std::function<QCoro::Task<bool>(
        QWidget* context, QList<LegacyImportWorkflow::PictureToDelete> pictures)>;

    explicit LegacyImportRootPage(QWidget* parent);
    ~LegacyImportRootPage() override;

    // Replace the platform's dialogs (an empty function restores the default).
    static void setFolderChooser(FolderChooser chooser);
    static void setDatePicker(DatePicker picker);
    static void setDeletionConfirmation(DeletionConfirmation confirmation);

    Face face() const;
    const std::optional<QString>& rootPath() const { return m_rootPath; }
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }
    double progress() const { return m_progress; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    bool isBusy() const { return m_isBusy; }
    bool importDone() const { return m_importDone; }
    const std::optional<ImportSummary>& summary() const { return m_summary; }
    const std::optional<ImportResult>& importResult() const { return m_importResult; }
    const QDateTime& startDate() const { return m_startDate; }
    const QDateTime& endDate() const { return m_endDate; }

    // The controls, by what they do.
    QPushButton* startDateButton() const { return m_startDateButton; }
    QPushButton* endDateButton() const { return m_endDateButton; }
    QPushButton* chooseFolderButton() const { return m_chooseFolderButton; }
    QToolButton* backButton() const { return m_backButton; }
    QPushButton* detailsButton() const { return m_detailsButton; }
    QPushButton* cleanButton() const { return m_cleanButton; }
    QPushButton* importButton() const { return m_importButton; }
    QPushButton* showErrorsButton() const { return m_showErrorsButton; }

    // The operations behind the controls; each ends when its work (or dialog) has ended.
    QCoro::Task<> pickDate();
    QCoro::Task<> pickEndDate();
    QCoro::Task<> pickFolder();
    QCoro::Task<> analyze();
    QCoro::Task<> startImport();
    QCoro::Task<> cleanRemoteFiles();
    QCoro::Task<> showDetails();
    QCoro::Task<> showImportErrors();
    // The back arrow of the import view.
    void goBackHome();

Q_SIGNALS:
    // After every change of the state.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHomeView();
    void buildImportView();
    QWidget* buildAnalysingFace(QWidget* parent);
    QWidget* buildBusyFace(QWidget* parent);
    QWidget* buildSummaryFace(QWidget* parent);
    QWidget* buildResultFace(QWidget* parent);
    // Redraws the page from its state.
    void refresh();
    void updateColumnWidth();
    LegacyImportPeriod period() const;
    // Tells whether the operation started in this generation of the import view is still
    // wanted: the page lives and has not gone back to its home view since.
    LegacyImportObserver observer();
    static LegacyImportDialog* detailsDialog(QWidget* window, const ImportSummary& summary);

    std::optional<QString> m_rootPath;
    std::optional<QString> m_statusMessage;
    double m_progress = 0;
    bool m_isAnalyzing = false;
    bool m_isBusy = false;
    bool m_importDone = false;
    std::optional<ImportSummary> m_summary;
    std::optional<ImportResult> m_importResult;
    QDateTime m_startDate;
    QDateTime m_endDate;
    // Bumped by every return to the home view, so that a running step knows it is abandoned.
    int m_generation = 0;

    QStackedWidget* m_views = nullptr;
    QWidget* m_homeView = nullptr;
    QWidget* m_importView = nullptr;
    QWidget* m_importColumn = nullptr;
    QStackedWidget* m_faces = nullptr;
    QLabel* m_pathTitle = nullptr;
    QToolButton* m_backButton = nullptr;
    QPushButton* m_startDateButton = nullptr;
    QPushButton* m_endDateButton = nullptr;
    QPushButton* m_chooseFolderButton = nullptr;
    // Analysing face.
    QProgressBar* m_analysisBar = nullptr;
    QLabel* m_analysisStatus = nullptr;
    // Busy face.
    QProgressBar* m_busyBar = nullptr;
    QLabel* m_busyStatus = nullptr;
    // Summary face.
    QWidget* m_countsBox = nullptr;
    QList<QLabel*> m_countLabels;
    QPushButton* m_detailsButton = nullptr;
    QPushButton* m_cleanButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QLabel* m_summaryStatus = nullptr;
    // Result face.
    QList<QLabel*> m_resultLabels;
    QLabel* m_errorsLine = nullptr;
    QPushButton* m_showErrorsButton = nullptr;
};

} // namespace orvanta
