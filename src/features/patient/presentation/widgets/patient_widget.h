#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

namespace orvanta {

class ElidedLabel;
class PatientAvatar;

// One patient's card in the list: the avatar with the full name's colour and initial, the last
// name, the first name (each on one line, cut with an ellipsis) and the last change's date
// ("dd MMM yyyy", French months). A click asks to open the patient; a right click or a long
// press asks for its context menu at the pointer.
class PatientWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    PatientWidget(const PatientEntity& patient, QWidget* parent);

    void setPatient(const PatientEntity& patient);
    const PatientEntity& patient() const { return m_patient; }

    // "dd MMM yyyy" with French month names, from the calendar fields the date carries (a UTC
    // date shows its UTC day).
    static QString formatDate(const QDateTime& date);

    PatientAvatar* avatar() const { return m_avatar; }
    ElidedLabel* lastNameLabel() const { return m_lastName; }
    ElidedLabel* firstNameLabel() const { return m_firstName; }
    ElidedLabel* dateLabel() const { return m_date; }

Q_SIGNALS:
    void clicked(const orvanta::PatientEntity& patient);
    void contextMenuRequested(const orvanta::PatientEntity& patient, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PatientEntity m_patient;
    PatientAvatar* m_avatar = nullptr;
    ElidedLabel* m_lastName = nullptr;
    ElidedLabel* m_firstName = nullptr;
    ElidedLabel* m_date = nullptr;
    QTimer m_longPress;
    QPoint m_pressGlobalPos;
    bool m_pressed = false;
    bool m_longPressed = false;
    bool m_hovered = false;
};

} // namespace orvanta
