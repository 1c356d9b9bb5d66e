/*
 * Builds a page of test buttons in four sections and carries each click through to a timed result
 * dialog. A click starts a coroutine: one sample goes through singleRun, while the sample batch
 * and the picked files both end up in batchRunner, which only needs paths on disk. Each run looks
 * its services up in the service locator when it starts its work, so a back end chosen in the two
 * lists above applies from the next run. Every coroutine guards the page with a QPointer, because
 * the page may be closed while a run is waiting.
 */
#include "src/developer_pages/image_processing/page_test_image_processing.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/scrim_dialog.h"
#include "platform/widgets/wheel_scrolls_page.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/developer_pages/image_processing/image_processing_result_dialog.h"
#include "src/developer_pages/image_processing/image_processing_test_helper.h"
#include "src/developer_pages/image_processing/test_run_folder.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"
#include "src/features/image_processing/ocr/data/datasources/i_ocr_remote_data_source.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace orvanta {

namespace {

// Upper limit, not a fixed width: in a narrower window the column shrinks with the viewport.
constexpr int kBodyMaxWidthPx = 900;

// One chooser for the whole process, held in a function-local static so it exists from the first
// use. An empty function means the system dialog; pickedFiles makes that choice at each click.
PageTestImageProcessing::FilesChooser& filesChooser()
{
    static PageTestImageProcessing::FilesChooser chooser;
    return chooser;
}

// Answers an empty list when there is no window to open on, when the user cancels, and when the
// dialog has gone by the time the wait ends. The caller treats all three alike.
QCoro::Task<QStringList> chooseImageFilesWithDialog(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        co_return QStringList();
    }
    // The window owns the dialog and can be destroyed while the coroutine waits, so only a
    // QPointer can tell afterwards whether selectedFiles may still be called.
    QPointer<QFileDialog> dialog = new QFileDialog(window, QStringLiteral("Choisir des images"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.gif *.webp *.tif "
                                         "*.tiff *.heic *.JPG *.JPEG *.PNG)"));
    QCoro::Task<int> running = ScrimDialog::openAndAwait(dialog.data());
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted || !dialog) {
        co_return QStringList();
    }
    co_return dialog->selectedFiles();
}

// Reads a resource or a disk file whole. A failed open throws instead of giving empty bytes, so
// the run stops there and the message names the path and the reason.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return file.readAll();
}

// The patient list of the moment, without waiting for it: empty while it loads or has failed.
QList<PatientEntity> currentPatients()
{
    const std::shared_ptr<PatientListNotifier> list =
        AppScope::instance().read(patientListNotifierProvider());
    const PatientListValue& value = list->state();
    // Returns a copy, so a run keeps working on the same patients even if the notifier's list
    // changes while it waits.
    return value.hasData() ? value.value() : QList<PatientEntity>{};
}

// Gives one row per result in the same order, so row i belongs to picture i of the run. A result
// without text keeps its row with no patient: texts {"A", none, "B"} give three rows, and the
// second is never matched.
QList<PatientMatchingRow> matchAll(const QList<OcrResultEntity>& results,
                                   const QList<PatientEntity>& patients)
{
    const std::shared_ptr<MatchPatientFromOcrTextUseCase> match =
        sl().get<MatchPatientFromOcrTextUseCase>();
    QList<PatientMatchingRow> rows;
    for (const OcrResultEntity& result : results) {
        PatientMatchingRow row{result.text, std::nullopt};
        if (result.text) {
            row.patient = match->executeWithPatients(*result.text, patients);
        }
        rows.append(row);
    }
    return rows;
}

// What a run of one section gave; only the section's own list is filled.
struct SectionResults {
    QList<OcrResultModel> raw;
    QList<OcrResultEntity> clean;
    QList<PatientMatchingRow> matches;
    QList<ImageSplitAnalysisResult> analysis;
};

// Picks the dialog and the one list of results it shows. The analysis case leaves the switch for
// the final return, so every path returns a dialog.
ImageProcessingResultDialog* batchDialog(QWidget* context, PageTestImageProcessing::Section section,
                                         const ImageProcessingRun& run,
                                         const SectionResults& results)
{
    switch (section) {
    case PageTestImageProcessing::Section::rawText:
        return ImageProcessingResultDialog::ocrBatch(context, run, results.raw);
    case PageTestImageProcessing::Section::cleaning:
        return ImageProcessingResultDialog::cleanBatch(context, run, results.clean);
    case PageTestImageProcessing::Section::matching:
        return ImageProcessingResultDialog::matchingBatch(context, run, results.matches);
    case PageTestImageProcessing::Section::analysis:
        break;
    }
    return ImageProcessingResultDialog::analysisBatch(context, run, results.analysis);
}

// Stable key for the object names of a section's buttons, independent of the French titles on
// screen.
QString sectionKey(PageTestImageProcessing::Section section)
{
    switch (section) {
    case PageTestImageProcessing::Section::rawText:
        return QStringLiteral("rawText");
    case PageTestImageProcessing::Section::cleaning:
        return QStringLiteral("cleaning");
    case PageTestImageProcessing::Section::matching:
        return QStringLiteral("matching");
    case PageTestImageProcessing::Section::analysis:
        return QStringLiteral("analysis");
    }
    return {};
}

} // namespace

// Built on the first call and returned by reference. The batch buttons carry the text "4 images"
// as a literal, so a change in the number of entries here or in textBatchAssets needs those labels
// changed too.
const QStringList& PageTestImageProcessing::analysisBatchAssets()
{
    static const QStringList assets{
        QStringLiteral("assets/test_assets/image_analysis/bright_image.png"),
        QStringLiteral("assets/test_assets/image_analysis/dark_image.jpg"),
        QStringLiteral("assets/test_assets/image_analysis/normal_image.jpg"),
        QStringLiteral("assets/test_assets/image_analysis/uniform_image.jpg")};
    return assets;
}

const QStringList& PageTestImageProcessing::textBatchAssets()
{
    static const QStringList assets{QStringLiteral("assets/test_assets/ocr/batch_test/test1.jpg"),
                                    QStringLiteral("assets/test_assets/ocr/batch_test/test2.jpg"),
                                    QStringLiteral("assets/test_assets/ocr/batch_test/test3.jpg"),
                                    QStringLiteral("assets/test_assets/ocr/batch_test/test4.jpg")};
    return assets;
}

// Builds the page from top to bottom. The helper is made first because it reads the current back
// ends, and the lists must exist before showImplementations selects an entry in them.
PageTestImageProcessing::PageTestImageProcessing(QWidget* parent)
    : TitledPage(kTitle, parent)
    , m_testHelper(new ImageProcessingTestHelper(this))
{
    setObjectName(QStringLiteral("PageTestImageProcessing"));
    auto* scroll = new QScrollArea(this);
    letWheelScrollPage(scroll);
    // Lets the content follow the viewport's width; the column inside it then stops at its maximum
    // and stays centred. With a viewport of 1200 px, the margins leave 1152, the column takes 900
    // and 126 remain on each side of it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ImageProcessingTestsBody"));
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(24, 16, 24, 24);
    auto* columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(kBodyMaxWidthPx);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    centring->addWidget(columnWidget);

    QVBoxLayout* configuration =
        addSection(column, QStringLiteral("Configuration des Implémentations"));
    configuration->addWidget(buildConfiguration(columnWidget));

    const QList<SampleButton> textSamples{
        {QStringLiteral("Test - Bonne qualité"), QStringLiteral("good_quality.png"),
         QStringLiteral("Bonne qualité")},
        {QStringLiteral("Test - Qualité moyenne"), QStringLiteral("medium_quality.jpg"),
         QStringLiteral("Qualité moyenne")}};
    // Same files and quality labels as the other text sections, only the button texts differ. The
    // indexes 0 and 1 rely on the order of textSamples above.
    QList<SampleButton> rawTextSamples = textSamples;
    rawTextSamples[0].label = QStringLiteral("Test OCR - Bonne qualité");
    rawTextSamples[1].label = QStringLiteral("Test OCR - Qualité moyenne");
    addSectionButtons(addSection(column, QStringLiteral("OCR Tests")), Section::rawText,
                      QStringLiteral("test_ocr_"), rawTextSamples,
                      QStringLiteral("Test OCR - Lot (4 images)"));
    addSectionButtons(addSection(column, QStringLiteral("Nettoyage OCR pour Nom Patient")),
                      Section::cleaning, QStringLiteral("test_patient_name_"), textSamples,
                      QStringLiteral("Test - Lot (4 images)"));
    addSectionButtons(addSection(column, QStringLiteral("Matching Patient depuis OCR")),
                      Section::matching, QStringLiteral("test_patient_matching_"), textSamples,
                      QStringLiteral("Test - Lot (4 images)"));
    // The quality label stays empty here because singleRun passes it on only for the matching
    // section.
    addSectionButtons(
        addSection(column, QStringLiteral("Image Analysis Tests")), Section::analysis,
        QStringLiteral("test_analysis_"),
        {{QStringLiteral("Test - Image sombre"), QStringLiteral("dark_image.jpg"), {}},
         {QStringLiteral("Test - Image claire"), QStringLiteral("bright_image.png"), {}},
         {QStringLiteral("Test - Image uniforme"), QStringLiteral("uniform_image.jpg"), {}},
         {QStringLiteral("Test - Image normale"), QStringLiteral("normal_image.jpg"), {}}},
        QStringLiteral("Test - Lot (4 images)"));
    column->addStretch(1);

    // The content is handed over once its layout is complete, since QScrollArea expects the layout
    // to be in place before setWidget.
    scroll->setWidget(content);
    setBody(scroll);
    // The lists follow the helper, also when something other than this page changes it through
    // testHelper(). The direct call after it shows the initial state, for which no signal arrives
    // here.
    connect(m_testHelper, &ImageProcessingTestHelper::changed, this,
            &PageTestImageProcessing::showImplementations);
    showImplementations();
}

// The helper goes with the page as its child. A run that resumes later finds its QPointer cleared
// and ends without opening a dialog.
PageTestImageProcessing::~PageTestImageProcessing() = default;

// Applies to every page in the process from the next click on, and stays in force after a page is
// closed until it is replaced again.
void PageTestImageProcessing::setFilesChooser(FilesChooser chooser)
{
    filesChooser() = std::move(chooser);
}

// Swaps the leading "assets/" for the resource root: "assets/test_assets/ocr/good_quality.png"
// becomes ":/test_assets/ocr/good_quality.png". A path without that prefix is only put behind
// ":/".
QString PageTestImageProcessing::resourcePath(const QString& assetPath)
{
    const QString prefix = QStringLiteral("assets/");
    return QStringLiteral(":/") +
           (assetPath.startsWith(prefix) ? assetPath.mid(prefix.size()) : assetPath);
}

QPushButton* PageTestImageProcessing::button(Section section, const QString& label) const
{
    // Both the section and the exact label are compared, because labels such as "Test - Bonne
    // qualité" occur in more than one section.
    for (const auto& [buttonSection, candidate] : m_buttons) {
        if (buttonSection == section && candidate->text() == label) {
            return candidate;
        }
    }
    return nullptr;
}

// Adds the heading and an empty layout below it. The returned layout already belongs to the
// column, so callers fill it in place and must not add it again.
QVBoxLayout* PageTestImageProcessing::addSection(QVBoxLayout* column, const QString& title)
{
    auto* heading = new QLabel(title, column->parentWidget());
    heading->setObjectName(QStringLiteral("SectionTitle"));
    heading->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: bold;"
                                          " padding-top: 12px; }")
                               .arg(AppThemeData::onSurface().name()));
    column->addWidget(heading);
    auto* section = new QVBoxLayout();
    section->setSpacing(8);
    column->addLayout(section);
    return section;
}

void PageTestImageProcessing::addSectionButtons(QVBoxLayout* column, Section section,
                                                const QString& prefix,
                                                const QList<SampleButton>& samples,
                                                const QString& batchLabel)
{
    // Labels and actions are collected first so that samples, batch and picked files share one
    // loop, and the position in this list alone decides the place in the grid.
    QList<std::pair<QString, std::function<QCoro::Task<>()>>> buttons;
    for (const SampleButton& sample : samples) {
        // The sample and prefix are captured by value, since the references passed in are gone
        // long before a click.
        buttons.append({sample.label, [this, section, prefix, sample]() {
                            return singleRun(section, sample.fileName, prefix, sample.qualityLabel);
                        }});
    }
    buttons.append({batchLabel, [this, section]() {
                        return batchOfSamples(section);
                    }});
    buttons.append({QStringLiteral("Sélectionner fichiers"), [this, section]() {
                        return pickedFiles(section);
                    }});

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(buttons.at(i).first, this);
        button->setObjectName(sectionKey(section) + QStringLiteral("Button"));
        button->setMinimumHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        // Copies the action out of the local list, which ends with this method while the button
        // lives on. Each click then starts a new run; nothing here waits for an earlier one.
        std::function<QCoro::Task<>()> run = buttons.at(i).second;
        connect(button, &QPushButton::clicked, this, [run]() { fireAndForget(run()); });
        // Fills row by row: button 0 goes to row 0, column 0, button 3 to row 1, column 1. The
        // analysis section has 4 + 2 buttons and so takes three rows.
        grid->addWidget(button, i / 2, i % 2);
        m_buttons.append({section, button});
    }
    column->addLayout(grid);
}

// Makes the two lists and connects them to the helper. Nothing is selected on purpose here; the
// constructor does that through showImplementations.
QWidget* PageTestImageProcessing::buildConfiguration(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto addChoice = [row, layout](const QString& caption, const QStringList& names) {
        auto* column = new QWidget(row);
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->addWidget(new QLabel(caption, column));
        auto* box = new QComboBox(column);
        for (const QString& name : names) {
            box->addItem(name.toUpper());
        }
        columnLayout->addWidget(box);
        layout->addWidget(column, 1);
        return box;
    };
    // The entries must stand in the order of the enum, because the index is cast straight to the
    // enum value and back: in the analysis list index 1 is mac. A new enumerator needs its entry
    // at the same position.
    m_ocrBox =
        addChoice(QStringLiteral("OCR Implementation:"),
                  {nameOf(OcrImplementationType::mac), nameOf(OcrImplementationType::windows)});
    m_ocrBox->setObjectName(QStringLiteral("OcrImplementationBox"));
    m_analysisBox = addChoice(QStringLiteral("Image Analysis Implementation:"),
                              {nameOf(ImageAnalysisImplementationType::portable),
                               nameOf(ImageAnalysisImplementationType::mac),
                               nameOf(ImageAnalysisImplementationType::windows)});
    m_analysisBox->setObjectName(QStringLiteral("AnalysisImplementationBox"));

    // Only a choice of the user switches; redrawing the lists does not.
    connect(m_ocrBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0) {
            m_testHelper->setOcrImplementation(static_cast<OcrImplementationType>(index));
        }
    });
    connect(m_analysisBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0) {
            m_testHelper->setImageAnalysisImplementation(
                static_cast<ImageAnalysisImplementationType>(index));
        }
    });
    return row;
}

// Copies the helper's state into the lists, using each enum value as the index.
void PageTestImageProcessing::showImplementations()
{
    m_ocrBox->setCurrentIndex(static_cast<int>(m_testHelper->ocrImplementation()));
    m_analysisBox->setCurrentIndex(static_cast<int>(m_testHelper->imageAnalysisImplementation()));
}

// Writes each sample under the batch prefix, so "test1.jpg" becomes "test_batch_test1.jpg", and
// returns the paths in the order of the assets. Only the file name is kept, so two assets with the
// same name would share one copy. A failed read or write throws.
QStringList PageTestImageProcessing::extractAssetsToTemp(TestRunFolder& folder,
                                                         const QStringList& assetPaths)
{
    QStringList paths;
    for (const QString& assetPath : assetPaths) {
        const QString fileName = QFileInfo(assetPath).fileName();
        paths.append(folder.write(kBatchPrefix + fileName, readFile(resourcePath(assetPath))));
    }
    return paths;
}

// Runs one sample through the chosen section. The strings are taken by value so that they live in
// the coroutine's frame across each wait. After a wait the page is reached only through self.
QCoro::Task<> PageTestImageProcessing::singleRun(Section section, QString sampleFileName,
                                                 QString prefix, QString qualityLabel)
{
    QPointer<PageTestImageProcessing> self = this;
    try {
        QElapsedTimer timer;
        // The time covers the whole run: reading the sample, writing the copy, looking up services
        // and, for matching, the search for the patient.
        timer.start();
        const QString folderPath = section == Section::analysis ? kAnalysisFolder : kOcrFolder;
        const QByteArray bytes = readFile(resourcePath(folderPath + sampleFileName));
        // The copy lives as long as this run.
        TestRunFolder folder;
        const QString path = folder.write(prefix + sampleFileName, bytes);
        // The dialog gets the sample's own name, not the prefixed name of the copy, and the bytes
        // in memory, so it does not depend on the folder still existing.
        ImageProcessingRun run{{sampleFileName}, {bytes}, 0};

        SectionResults results;
        PatientMatchingRow matching;
        switch (section) {
        case Section::rawText: {
            // The local shared_ptr keeps this back end alive while the run waits, even if another
            // one is registered in the meantime.
            const std::shared_ptr<IOcrRemoteDataSource> source = sl().get<IOcrRemoteDataSource>();
            QCoro::Task<std::optional<QString>> reading = source->getRawOcrText(path);
            const std::optional<QString> text = co_await std::move(reading);
            results.raw.append(OcrResultModel{sampleFileName, text});
            break;
        }
        case Section::cleaning:
        // Matching needs the cleaned text first, so both sections share this step and cleaning
        // leaves before the patient search.
        case Section::matching: {
            const std::shared_ptr<CleanOcrTextForPatientNameUseCase> clean =
                sl().get<CleanOcrTextForPatientNameUseCase>();
            QCoro::Task<std::optional<QString>> cleaning = clean->execute(path);
            const std::optional<QString> text = co_await std::move(cleaning);
            if (section == Section::cleaning) {
                results.clean.append(OcrResultEntity{sampleFileName, text});
                break;
            }
            // Read after the wait, so the match uses the patients known at that moment. While the
            // list is loading it is empty and the search runs on no patients.
            const QList<PatientEntity> patients = currentPatients();
            matching.cleanedText = text;
            if (text) {
                matching.patient = sl().get<MatchPatientFromOcrTextUseCase>()->executeWithPatients(
                    *text, patients);
            }
            break;
        }
        case Section::analysis: {
            const std::shared_ptr<AnalyzeImageForSplitUseCase> analyze =
                sl().get<AnalyzeImageForSplitUseCase>();
            QCoro::Task<ImageSplitAnalysisResult> analysing = analyze->execute(path);
            const ImageSplitAnalysisResult result = co_await std::move(analysing);
            results.analysis.append(result);
            break;
        }
        }
        run.elapsedMs = timer.elapsed();
        // The page may have been closed during the wait; the results are then dropped without a
        // dialog.
        if (!self) {
            co_return;
        }
        TestUserstory::openWithoutWaiting(
            section == Section::matching
                ? ImageProcessingResultDialog::matchingSingle(self, run, qualityLabel, matching)
                : batchDialog(self, section, run, results));
    } catch (...) {
        // The error is shown without waiting for it, as C++ allows no co_await inside a handler.
        // If the page is gone the exception ends here silently.
        if (self) {
            TestUserstory::showError(self, std::current_exception());
        }
    }
}

QCoro::Task<> PageTestImageProcessing::batchOfSamples(Section section)
{
    // A failure to copy the samples is not the page's to show: it reaches the handler of
    // uncaught errors.
    TestRunFolder folder;
    // The folder must outlive the run, because the back ends read the copies by path. It therefore
    // lives in this frame until the wait below is over.
    const QStringList paths = extractAssetsToTemp(
        folder, section == Section::analysis ? analysisBatchAssets() : textBatchAssets());
    QCoro::Task<> running = batchRunner(section, paths);
    co_await std::move(running);
    // The copies go with the folder, now that the run has its results.
}

QCoro::Task<> PageTestImageProcessing::pickedFiles(Section section)
{
    QPointer<PageTestImageProcessing> self = this;
    try {
        // Takes a copy, so replacing the chooser while a dialog is open does not destroy the
        // function that is running.
        const FilesChooser chooser =
            filesChooser() ? filesChooser() : FilesChooser(chooseImageFilesWithDialog);
        QCoro::Task<QStringList> choosing = chooser(this);
        QStringList paths = co_await std::move(choosing);
        // Blank entries would fail later as unreadable files. A list with nothing else in it ends
        // like a cancelled dialog.
        paths.removeAll(QString());
        // The page is checked before batchRunner is called on it, since choosing files can take
        // any length of time.
        if (!self || paths.isEmpty()) {
            co_return;
        }
        QCoro::Task<> running = self->batchRunner(section, paths);
        co_await std::move(running);
    } catch (...) {
        if (self) {
            TestUserstory::showError(self, std::current_exception());
        }
    }
}

// Shared by the sample batch and the picked files. It catches its own failures, so neither caller
// sees them. One failing picture ends the whole batch: the error is shown instead of the results
// gathered so far.
QCoro::Task<> PageTestImageProcessing::batchRunner(Section section, QStringList paths)
{
    QPointer<PageTestImageProcessing> self = this;
    try {
        QElapsedTimer timer;
        timer.start();
        QList<PatientEntity> patients;
        if (section == Section::matching) {
            // Taken before the recognition starts, unlike in singleRun, so a list that finishes
            // loading during the batch is not used.
            patients = currentPatients();
        }
        ImageProcessingRun run;
        // All files are read before any recognition begins, so an unreadable one stops the run
        // early. Names and pictures keep the order of the paths, which the results follow. Sample
        // batches show the copies' prefixed names.
        for (const QString& path : paths) {
            run.displayNames.append(QFileInfo(path).fileName());
            run.pictures.append(readFile(path));
        }

        SectionResults results;
        switch (section) {
        case Section::rawText: {
            const std::shared_ptr<IOcrRemoteDataSource> source = sl().get<IOcrRemoteDataSource>();
            QCoro::Task<QList<OcrResultModel>> reading = source->getRawOcrTextForImages(paths);
            results.raw = co_await std::move(reading);
            break;
        }
        case Section::cleaning:
        // Matching also fills the cleaned list, as the input for matchAll below; its dialog then
        // receives only the matches.
        case Section::matching: {
            const std::shared_ptr<CleanOcrTextForPatientNameUseCase> clean =
                sl().get<CleanOcrTextForPatientNameUseCase>();
            QCoro::Task<QList<OcrResultEntity>> cleaning = clean->executeBatch(paths);
            results.clean = co_await std::move(cleaning);
            break;
        }
        case Section::analysis: {
            const std::shared_ptr<AnalyzeImageForSplitUseCase> analyze =
                sl().get<AnalyzeImageForSplitUseCase>();
            // One picture at a time: each analysis ends before the next starts, so the results
            // stand in path order and the measured time is the sum of them all.
            for (const QString& path : paths) {
                QCoro::Task<ImageSplitAnalysisResult> analysing = analyze->execute(path);
                const ImageSplitAnalysisResult result = co_await std::move(analysing);
                results.analysis.append(result);
            }
            break;
        }
        }
        if (section == Section::matching) {
            results.matches = matchAll(results.clean, patients);
        }
        // Taken after the matching, so that step counts too. For a sample batch the copying is not
        // included, since it happened before this method started.
        run.elapsedMs = timer.elapsed();
        if (!self) {
            co_return;
        }
        TestUserstory::openWithoutWaiting(batchDialog(self, section, run, results));
    } catch (...) {
        if (self) {
            TestUserstory::showError(self, std::current_exception());
        }
    }
}

QCoro::Task<> openPageTestImageProcessing(QWidget* context)
{
    Navigator* navigator = navigatorOf(context);
    if (!navigator) {
        co_return;
    }
    // The navigator is the page's parent from the start. The value the route hands back on closing
    // is dropped.
    QCoro::Task<QVariant> pushing =
        navigator->push(new PageTestImageProcessing(navigator), RouteTransition::Plain);
    co_await std::move(pushing);
}

} // namespace orvanta
