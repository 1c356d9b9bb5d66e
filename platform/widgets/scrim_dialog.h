#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QObject>
#include <QPointer>

namespace orvanta {

// A modal dialog drawn as a layer over the widget that holds it rather than as a window of its
// own: a dark scrim over the whole host with a card in it. The dialog follows the host's size;
// a click on the scrim (outside the card) or Escape rejects it, unless it was made
// non-dismissible. Open it with openAndAwait() (or open() and await its finished signal).
// Subclasses fill card().
class ScrimDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScrimDialog(QWidget* host);

    QWidget* card() const { return m_card; }

    // Whether a click on the scrim or Escape closes the dialog (true at start).
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }

    // Opens the dialog and completes with its result once it has finished; a dialog destroyed
    // without finishing answers Rejected. The dialog is hidden and deleted afterwards.
    static QCoro::Task<int> openAndAwait(QPointer<QDialog> dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void coverHost();

    QPointer<QWidget> m_host;
    QWidget* m_card = nullptr;
    bool m_dismissible = true;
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
