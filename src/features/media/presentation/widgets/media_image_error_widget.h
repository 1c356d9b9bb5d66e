#pragma once

#include <QString>
#include <QWidget>

#include <exception>

namespace orvanta {

// What a picture shows when it cannot be loaded: a light red tile with a broken-picture icon
// above "Erreur". A click opens the failure's details.
class MediaImageErrorWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDetailsTitle = QStringLiteral("Détail de l'erreur");

    MediaImageErrorWidget(std::exception_ptr failure, QWidget* parent);

    QString failureText() const { return m_failureText; }
    // Opens the details dialog over the window.
    void showDetails();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_failureText;
};

} // namespace orvanta
