#pragma once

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

} // namespace orvanta
