#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QPushButton;

namespace orvanta {

// A modal dialog drawn as a layer over the widget that holds it rather than as a window of its
// own: a dark scrim over the whole host with a card in it. The dialog follows the host's size;
// a click on the scrim (outside the card) or Escape rejects it, unless it was made
// non-dismissible. Escape, the mouse's back button and Alt+Left press its cancel button when it
// has one (whether or not a click outside closes it), or go back in a navigator it holds. It
// takes the keyboard while it is shown (the page below gets no keys): its first field, else its
// default button, else (that button disabled) its first control, else itself; a click on its
// card, its text or a holder in it leaves the keyboard where it is. While it is shown, Enter
// presses the button that has the keyboard, and the default button from anywhere else in it. When
// it closes, the keyboard goes back to the widget that had it, or, when that widget is gone, hidden
// or disabled, to the host (the page on top of the window's navigator when the host is the window).
// Open it with openAndAwait() (or open() and await its finished signal). Subclasses fill card().
class ScrimDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScrimDialog(QWidget* host);

    QWidget* card() const { return m_card; }

    // Keeps the card in the middle, as wide as its content asks between minWidthPx and
    // maxWidthPx (less in a narrow window) and as tall as its content needs at that width, so
    // that a long text wraps instead of being cut. The card must then be in no layout.
    void setCentredCard(int minWidthPx, int maxWidthPx);

    // Whether a click on the scrim closes the dialog, and Escape rejects it when it has no
    // cancel button (true at start).
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }
    // Whether Escape (and the mouse's back button) rejects it also when a click outside does
    // not; false at start, when only a dismissible dialog is rejected on Escape.
    void setClosedByEscape(bool closed) { m_closedByEscape = closed; }
    // The button Escape, the mouse's back button and Alt+Left press while it is shown and
    // enabled, so that they do what it does (its result, its refusal while it is disabled),
    // also in a dialog that a click outside does not close.
    void setCancelButton(QAbstractButton* button);
    // The button that loses nothing when pressed by mistake: "Fermer" in a dialog that only
    // tells, "Annuler" before a deletion, a discard or a sign-out, the dialog's own action where
    // the user fills a field. It has the keyboard at opening (unless a field to type in comes
    // first) and Enter presses it; how it looks is the caller's.
    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const;

    // Opens the dialog and completes with its result once it has finished; a dialog destroyed
    // without finishing answers Rejected. The dialog is hidden and deleted afterwards.
    static QCoro::Task<int> openAndAwait(QPointer<QDialog> dialog);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The keyboard goes round the dialog's own widgets and never to the page under it: on Tab
    // and Shift+Tab, and when the focused button is disabled while its work runs.
    bool focusNextPrevChild(bool next) override;

private:
    void coverHost();
    void takeFocus();
    // Where the keyboard goes when the dialog closes: where it was before, else the page.
    QWidget* focusAfterClosing() const;
    bool canTakeFocusBack(const QWidget* widget) const;
    void placeCard();

    QPointer<QWidget> m_host;
    // Where the keyboard was before the dialog took it; it goes back there on closing.
    QPointer<QWidget> m_focusBefore;
    QPointer<QPushButton> m_defaultButton;
    QWidget* m_card = nullptr;
    bool m_dismissible = true;
    bool m_closedByEscape = false;
    bool m_centredCard = false;
    int m_cardMinWidthPx = 0;
    int m_cardMaxWidthPx = 0;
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
