#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;

namespace orvanta {

// The panel every import shows while it runs: counts, percentage and bar when the share done
// is known (at least one file), else a running bar over the preparing text. 35 % of the
// window's width wide.
class MediaImportProgressWidget : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        std::optional<double> progress;
        std::optional<int> processedCount;
        std::optional<int> totalCount;
        std::optional<QString> currentFileName;
        QString preparingMessage;
    };

    MediaImportProgressWidget(Fields fields, QWidget* parent);

    const Fields& fields() const { return m_fields; }
    bool isDeterminate() const;
    // "50%" for a progress of 0.5.
    static QString percentText(double progress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followWindowWidth();

    Fields m_fields;
    QPointer<QWidget> m_window;
};

} // namespace orvanta
