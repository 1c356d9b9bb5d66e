#pragma once

#include "platform/state/app_scope.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLineEdit;
class QListWidget;
class QPropertyAnimation;
class QToolButton;

namespace orvanta {

// The patient list with its search field and the row that creates a patient from the search
// text when no patient bears exactly that name.
class PatientSelectionBody : public QWidget {
    Q_OBJECT
public:
    PatientSelectionBody(QList<PatientEntity> patients, AppScope& scope, QWidget* parent);

    QLineEdit* searchField() const { return m_searchField; }
    QListWidget* list() const { return m_list; }
    QToolButton* clearButton() const { return m_clearButton; }
    const QString& query() const { return m_query; }
    // The patients the query offers, in the list's order.
    QList<PatientEntity> offeredPatients() const;
    bool showsCreateRow() const;

    // The last name and first name a query proposes.
    static std::pair<QString, QString> proposedNames(const QString& query);

    // Opens the creation dialog for the query; a created patient is selected.
    QCoro::Task<> createFromQuery();

Q_SIGNALS:
    void patientSelected(const PatientEntity& patient);

private:
    void setQuery(const QString& query);
    void rebuildList();

    QList<PatientEntity> m_patients;
    AppScope& m_scope;
    QString m_query;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_clearButton = nullptr;
    QListWidget* m_list = nullptr;
};

// Slides in over the right edge of the window; a click outside or the close button dismisses
// it.
class PatientSelectionSideSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthPx = 420;

    PatientSelectionSideSheet(QWidget* window, QList<PatientEntity> patients, AppScope& scope);

    PatientSelectionBody* body() const { return m_body; }
    QToolButton* closeButton() const { return m_closeButton; }
    QWidget* sheet() const { return m_sheet; }

    // Closes the sheet with this answer (nothing: dismissed).
    void finish(std::optional<PatientEntity> patient);

Q_SIGNALS:
    void finished(std::optional<PatientEntity> patient);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QWidget* m_sheet = nullptr;
    PatientSelectionBody* m_body = nullptr;
    QToolButton* m_closeButton = nullptr;
    QPropertyAnimation* m_slide = nullptr;
    bool m_finishing = false;
};

// Shows the sheet over the window of context; answers the chosen or created patient, or
// nothing when it is dismissed (or the window goes away).
QCoro::Task<std::optional<PatientEntity>>
showPatientSelectionDialog(QWidget* context, QList<PatientEntity> patients, AppScope& scope);

} // namespace orvanta
