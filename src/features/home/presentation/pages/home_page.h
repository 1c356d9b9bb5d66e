#pragma once

#include <QString>
#include <QWidget>

namespace orvanta {

class HomeAppBar;
class InfoBottomBar;
class PatientListSectionState;

// The main screen after sign-in: the app bar, the body that holds the patient list (16 px from
// the left, top and right edges) and the bottom bar. The keyboard given to the page (coming back
// from a patient's page) goes to the patient search field while the list shows it, and to the
// field once the list shows it when the page held it meanwhile (right after the start), with
// what was typed meanwhile, so that a user who types at once loses no letter; the control that
// Tab reaches is ringed.
class HomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBodyMarginPx = 16;

    explicit HomePage(QWidget* parent);

    HomeAppBar* appBar() const { return m_appBar; }
    QWidget* body() const { return m_body; }
    PatientListSectionState* patientList() const { return m_patientList; }
    InfoBottomBar* bottomBar() const { return m_bottomBar; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HomeAppBar* m_appBar = nullptr;
    QWidget* m_body = nullptr;
    PatientListSectionState* m_patientList = nullptr;
    InfoBottomBar* m_bottomBar = nullptr;
    // Typed while the page held the keyboard before the search field showed.
    QString m_typedBeforeField;
};

} // namespace orvanta
