#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

namespace orvanta {

// A modal dialog drawn as a layer over the widget that holds it rather than as a window of its
// own: a dark scrim over the whole host with a card in it. The dialog follows the host's size;
// a click on the scrim (outside the card) or Escape rejects it. Open it with open() and await
// its finished signal. Subclasses fill card().
class ScrimDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScrimDialog(QWidget* host);

    QWidget* card() const { return m_card; }

    // Opens the dialog and waits for its answer (a QDialog::DialogCode); a dialog destroyed
    // before it finished answers Rejected. The dialog is hidden and deleted afterwards.
    static QCoro::Task<int> openAndWait(QDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void coverHost();

    QPointer<QWidget> m_host;
    QWidget* m_card = nullptr;
};

// Carries a dialog's answer to the coroutine that awaits it, also when the dialog is destroyed
// without having finished (then as rejected).
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void answered(int result);
};

} // namespace orvanta
