#pragma once

#include "src/features/home/presentation/widgets/titled_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace orvanta {

class ImageProcessingTestHelper;
class TestRunFolder;

// The developer page of the picture analysis and the text recognition: it switches their back
// ends and runs raw recognition, recognition cleaned down to a name, patient matching and the
// split analysis on one sample picture, on a batch of samples or on picked files. Every run is
// timed and ends on a result dialog, or on an error sheet. The samples are copied into a
// private folder of the run, removed once the run has its results.
class PageTestImageProcessing : public TitledPage {
    Q_OBJECT
public:
    enum class Section { rawText, cleaning, matching, analysis };

    // Answers the paths of the picked picture files, empty when cancelled.
    using FilesChooser = std::function<QCoro::Task<QStringList>(QWidget* context)>;

    static inline const QString kTitle = QStringLiteral("Tests Image Processing");
    static inline const QString kAnalysisFolder =
        QStringLiteral("assets/test_assets/image_analysis/");
    static inline const QString kOcrFolder = QStringLiteral("assets/test_assets/ocr/");
    static inline const QString kBatchPrefix = QStringLiteral("test_batch_");
    static const QStringList& analysisBatchAssets();
    static const QStringList& textBatchAssets();

    explicit PageTestImageProcessing(QWidget* parent);
    ~PageTestImageProcessing() override;

    // Replaces the system's file dialog (an empty function restores it).
    static void setFilesChooser(FilesChooser chooser);
    // The resource that holds an asset path such as "assets/test_assets/ocr/good_quality.png".
    static QString resourcePath(const QString& assetPath);

    ImageProcessingTestHelper* testHelper() const { return m_testHelper; }
    QComboBox* ocrImplementationBox() const { return m_ocrBox; }
    QComboBox* analysisImplementationBox() const { return m_analysisBox; }
    // The button of that label in that section, or null.
    QPushButton* button(Section section, const QString& label) const;

private:
    // A button that runs one sample: its label, the sample's file name and, for the matching,
    // the label its dialog shows.
    struct SampleButton {
        QString label;
        QString fileName;
        QString qualityLabel;
    };

    QVBoxLayout* addSection(QVBoxLayout* column, const QString& title);
    // The sample buttons, then the batch of samples, then the picked files, two to a row.
    void addSectionButtons(QVBoxLayout* column, Section section, const QString& prefix,
                           const QList<SampleButton>& samples, const QString& batchLabel);
    QWidget* buildConfiguration(QWidget* parent);
    void showImplementations();

    QCoro::Task<> singleRun(Section section, QString sampleFileName, QString prefix,
                            QString qualityLabel);
    QCoro::Task<> batchOfSamples(Section section);
    QCoro::Task<> pickedFiles(Section section);
    QCoro::Task<> batchRunner(Section section, QStringList paths);
    static QStringList extractAssetsToTemp(TestRunFolder& folder, const QStringList& assetPaths);

    ImageProcessingTestHelper* m_testHelper = nullptr;
    QComboBox* m_ocrBox = nullptr;
    QComboBox* m_analysisBox = nullptr;
    QList<std::pair<Section, QPushButton*>> m_buttons;
};

// Opens the page on the plain route of the navigator that holds context; completes when the
// page is closed (at once when context is on no navigator).
QCoro::Task<> openPageTestImageProcessing(QWidget* context);

} // namespace orvanta
