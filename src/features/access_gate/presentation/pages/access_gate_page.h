#pragma once

#include "src/features/access_gate/domain/entities/access_gate_outcome.h"

#include <QWidget>

namespace orvanta {

class AccessGatePageFrame;

// What the three access gate pages share: the outcome they show, the frame over the whole
// window, a back action that does nothing and keyboard focus that stays inside the page.
class AccessGatePage : public QWidget {
    Q_OBJECT
public:
    AccessGatePage(AccessGateOutcome outcome, QWidget* parent);

    AccessGateSeverity severity() const { return m_outcome.severity; }
    const AccessGateOutcome& outcome() const { return m_outcome; }
    // Shows another outcome of the same severity.
    void setOutcome(const AccessGateOutcome& outcome);

    // True while the page covers the window and takes every input.
    virtual bool isCovering() const { return true; }

    AccessGatePageFrame* frame() const { return m_frame; }

Q_SIGNALS:
    void coveringChanged(bool covering);

protected:
    // Fills the frame from the outcome; called at set-up and for every new outcome.
    virtual void applyOutcome() = 0;
    virtual void outcomeReplaced(const AccessGateOutcome& previous);

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    AccessGateOutcome m_outcome;

private:
    AccessGatePageFrame* m_frame = nullptr;
};

} // namespace orvanta
