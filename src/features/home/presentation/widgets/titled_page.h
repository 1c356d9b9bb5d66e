#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

class QLabel;
class QToolButton;

namespace orvanta {

// A page of the plain route: an app bar with a way back and a title, over a body.
class TitledPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAppBarHeightPx = 56;

    TitledPage(const QString& title, QWidget* parent);

    // Puts body (a child of this page) under the app bar, in place of any earlier one.
    void setBody(QWidget* body);

    QString title() const;
    QWidget* body() const { return m_body; }
    QToolButton* backButton() const { return m_backButton; }

private:
    QLabel* m_title = nullptr;
    QToolButton* m_backButton = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace orvanta
