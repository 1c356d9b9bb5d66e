#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;
class QWidget;

namespace orvanta {

class ProgressRing;
class ScrimDialog;

// Keeps a widget in the centre of the widget it watches.
class ButtonCentre : public QObject {
    Q_OBJECT
public:
    ButtonCentre(QWidget* child, QWidget* parent)
        : QObject(parent)
        , m_child(child)
        , m_parent(parent)
    {}
    void place()
    {
        if (m_child && m_parent) {
            const QSize size = m_child->size();
            m_child->move((m_parent->width() - size.width()) / 2,
                          (m_parent->height() - size.height()) / 2);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_parent;
};

// The look the patient dialogs share: a white rounded card in the middle of the scrim, a large
// title, flat text buttons (ringed, as the swap button is, while they have the keyboard), the red
// error line.
class PatientDialogStyle {
public:
    static constexpr int kCardWidthPx = 420;

    static QString cardStyleSheet();
    static void styleTitle(QWidget* title);
    static QPushButton* textButton(const QString& label, QWidget* parent, const char* objectName);
    // A small ring inside a button, hidden; shown in place of the label while busy.
    static ProgressRing* buttonRing(QPushButton* button);
    // Shows the ring in place of the label (which keeps its room) or the label again.
    static void setButtonBusy(QPushButton* button, ProgressRing* ring, bool busy);
    static bool isButtonBusy(const QPushButton* button);
    // Puts the card, kCardWidthPx wide, in the middle of the dialog.
    static void centreCard(ScrimDialog* dialog);
};

} // namespace orvanta
