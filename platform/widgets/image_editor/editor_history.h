#pragma once

#include <QList>

#include <algorithm>

namespace orvanta {

// A linear undo history of whole states. Entry 0 is the state the history started from; each
// step adds one entry after the current one (dropping any that were undone). At most limitSteps
// steps are kept: a further step drops the oldest entry.
template <typename State> class EditorHistory {
public:
    explicit EditorHistory(State initial, int limitSteps = 1000)
        : m_limitSteps(std::max(1, limitSteps))
    {
        m_entries.append(std::move(initial));
    }

    const State& current() const { return m_entries.at(m_position); }
    // The index of the current entry: 0 at the start, length() - 1 after the latest step.
    int position() const { return m_position; }
    int length() const { return static_cast<int>(m_entries.size()); }
    bool canUndo() const { return m_position > 0; }
    bool canRedo() const { return m_position < length() - 1; }
    // How many entries were dropped because the history was full.
    int droppedCount() const { return m_dropped; }

    void push(State state)
    {
        while (length() - 1 > m_position) {
            m_entries.removeLast();
        }
        m_entries.append(std::move(state));
        ++m_position;
        while (length() - 1 > m_limitSteps) {
            m_entries.removeFirst();
            --m_position;
            ++m_dropped;
        }
    }

    bool undo()
    {
        if (!canUndo()) {
            return false;
        }
        --m_position;
        return true;
    }

    // Goes back to an earlier entry and forgets every entry after it.
    void rewindTo(int position)
    {
        if (position < 0 || position >= length()) {
            return;
        }
        m_position = position;
        while (length() - 1 > m_position) {
            m_entries.removeLast();
        }
    }

    const State& at(int position) const { return m_entries.at(position); }

    bool redo()
    {
        if (!canRedo()) {
            return false;
        }
        ++m_position;
        return true;
    }

private:
    QList<State> m_entries;
    int m_position = 0;
    int m_limitSteps = 1000;
    int m_dropped = 0;
};

} // namespace orvanta
