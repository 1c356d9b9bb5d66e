/*
 * Builds the widgets that present a finished image-processing run: a performance box above either
 * a scrolling list of picture-and-result rows or one single match. The batch functions give
 * batch() a title, a frame style and a card maker; it constructs the dialog, lays out the box and
 * the empty list, then adds the rows one by one. The single match fills the content area itself.
 * Helpers in the unnamed namespace make the labels, boxes, chips and pictures, and colour carries
 * the outcome. Results arrive ready-made and pair with pictures by index, so the lists of a run
 * must share one order.
 */
#include "src/developer_pages/image_processing/image_processing_result_dialog.h"

#include "platform/image/picture_data_check.h"

#include "platform/widgets/material_icons.h"
#include "src/developer_pages/image_processing/image_processing_result_texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// Outcome colours: green for a flag that is set or a value that is present, red for the opposite.
// The single match uses blue and orange instead, orange also marks missing analysis details, and
// grey is for the thresholds note.
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xD3, 0x2F, 0x2F);
const QColor kBlue(0x15, 0x65, 0xC0);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kGrey(0x75, 0x75, 0x75);
// Sizes in device-independent pixels. The cover size frames batch rows, the square one the single
// match, and the free width is an upper limit rather than a fixed width.
constexpr int kCoverWidthPx = 200;
constexpr int kCoverHeightPx = 150;
constexpr int kSingleFramePx = 120;
constexpr int kFreeFrameWidthPx = 220;
constexpr int kMarkPx = 16;

// Formats size, colour and weight through a stylesheet on the label itself, so a later
// setStyleSheet() on the same label would replace them together. Word wrap lets long recognised
// texts grow downwards instead of forcing the card wider.
QLabel* textLabel(const QString& text, QWidget* parent, bool bold = false,
                  const QColor& color = QColor(0x1B, 0x1B, 0x1F), int pixelSize = 13)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; %3 }")
                             .arg(color.name())
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral("font-weight: bold;") : QString()));
    return label;
}

// Returns an empty box that already has a vertical layout; callers append through box->layout(),
// in display order. The colour gives both the border and a faint fill, and is also kept in the
// "boxColor" property, where it can be read back without parsing the stylesheet.
QFrame* tintedBox(const QColor& color, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("ResultBox"));
    box->setProperty("boxColor", color.name());
    // The #ResultBox selector keeps border and fill off the child labels, which are QFrames too.
    // It matches by object name, so renaming the box drops this style. The alpha of 28 out of 255
    // gives a fill of about 11 %.
    box->setStyleSheet(QStringLiteral("QFrame#ResultBox { background: rgba(%1, %2, %3, 28);"
                                      " border: 1px solid %4; border-radius: 8px; }")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue())
                           .arg(color.name()));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);
    return box;
}

// A box with an optional bold heading over a text, selectable when asked.
QFrame* resultBox(const QString& heading, const QString& text, bool selectable, const QColor& color,
                  QWidget* parent)
{
    QFrame* box = tintedBox(color, parent);
    if (!heading.isEmpty()) {
        box->layout()->addWidget(textLabel(heading, box, true));
    }
    // The heading stays out of "ResultText": that name belongs to the body label, so the result
    // can be looked up apart from its caption.
    QLabel* body = textLabel(text, box);
    body->setObjectName(QStringLiteral("ResultText"));
    if (selectable) {
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    box->layout()->addWidget(body);
    return box;
}

// The colour depends on whether a text is present, not on its content: an empty string that is
// present gives a green box with an empty body, while a missing one gives a red box with the
// fallback text.
QFrame* cleanedTextBox(const std::optional<QString>& text, QWidget* parent)
{
    return resultBox(QStringLiteral("Texte OCR nettoyé:"),
                     ImageProcessingResultTexts::textOrNone(text), true, text ? kGreen : kRed,
                     parent);
}

// A null image becomes a null pixmap, which both picture functions test before they draw. QPixmap
// belongs to the GUI thread, so these dialogs have to be built there.
QPixmap decoded(const QByteArray& bytes)
{
    return QPixmap::fromImage(decodeCheckedPicture(bytes));
}

// The picture cropped to cover a frame of that size.
QLabel* coverPicture(const QByteArray& bytes, int widthPx, int heightPx, QWidget* parent)
{
    auto* frame = new QLabel(parent);
    frame->setObjectName(QStringLiteral("ResultPicture"));
    frame->setFixedSize(widthPx, heightPx);
    // The grey background doubles as the placeholder: when decoding yields nothing the frame keeps
    // its fixed size, and the layout around it does not shift.
    frame->setStyleSheet(QStringLiteral(
        "QLabel { border: 1px solid #BDBDBD; border-radius: 8px; background: #EEEEEE; }"));
    const QPixmap pixmap = decoded(bytes);
    if (!pixmap.isNull()) {
        // Expanding scales until both sides reach the frame, so one side may overshoot. A 400x200
        // picture for a 200x150 frame is scaled by 0.75, not 0.5, and becomes 300x150.
        const QPixmap scaled = pixmap.scaled(widthPx, heightPx, Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation);
        // Cuts the overshoot equally from both ends: for 300x150 in a 200x150 frame, x starts at
        // (300 - 200) / 2 = 50 and y at 0, which keeps the middle of the picture.
        frame->setPixmap(scaled.copy((scaled.width() - widthPx) / 2,
                                     (scaled.height() - heightPx) / 2, widthPx, heightPx));
    }
    return frame;
}

// The picture at its own proportions, as wide as the left column allows.
QLabel* freePicture(const QByteArray& bytes, QWidget* parent)
{
    auto* frame = new QLabel(parent);
    frame->setObjectName(QStringLiteral("ResultPicture"));
    const QPixmap pixmap = decoded(bytes);
    if (!pixmap.isNull()) {
        // Taking the smaller width means a picture is shrunk but not enlarged: 1000x500 becomes
        // 220x110, while one 100 pixels wide stays at 100.
        frame->setPixmap(pixmap.scaledToWidth(std::min(kFreeFrameWidthPx, pixmap.width()),
                                              Qt::SmoothTransformation));
    }
    frame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return frame;
}

// The state is shown by colour alone, so it is also stored in the "flagSet" property for code that
// inspects the chip.
QLabel* chip(const QString& text, bool set, QWidget* parent)
{
    const QColor color = set ? kGreen : kRed;
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("AnalysisChip"));
    label->setProperty("flagSet", set);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: "
                                        "10px; padding: 2px 10px; font-size: 12px; }")
                             .arg(color.name()));
    return label;
}

// A check or a cross, the criterion's name in the same colour, then its line.
QWidget* criterionRow(bool set, const QString& name, const QString& line, QWidget* parent)
{
    const QColor color = set ? kGreen : kRed;
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* mark = new QLabel(row);
    // The object name records which mark was drawn, since a pixmap label has no text to read the
    // outcome from.
    mark->setObjectName(set ? QStringLiteral("MarkCheck") : QStringLiteral("MarkCross"));
    // Rendered at the parent's device pixel ratio so the small icon stays sharp on high-density
    // screens.
    mark->setPixmap(
        MaterialIcons::pixmap(set ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                              kMarkPx, color, parent->devicePixelRatioF()));
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(textLabel(name, row, true, color), 0, Qt::AlignTop);
    QLabel* text = textLabel(line, row);
    text->setObjectName(QStringLiteral("CriterionText"));
    // The stretch of 1 gives the line the width left over by the mark and the name, so it is the
    // line that wraps when space is short.
    layout->addWidget(text, 1);
    return row;
}

// With single set, singleLine takes the place of the average and the picture count, which would
// say nothing new for one picture. Otherwise singleLine is ignored and batch callers pass an empty
// one.
QWidget* performanceBox(const ImageProcessingRun& run, QWidget* parent, bool single,
                        const QString& singleLine)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("PerformanceBox"));
    box->setStyleSheet(QStringLiteral("QFrame#PerformanceBox { background: #F1F3F9;"
                                      " border: 1px solid #D0D4DE; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(2);
    layout->addWidget(textLabel(QStringLiteral("Performance"), box, true));
    layout->addWidget(textLabel(ImageProcessingResultTexts::totalDuration(run.elapsedMs), box));
    if (single) {
        layout->addWidget(textLabel(singleLine, box));
        return box;
    }
    // The count comes from the display names, whereas the cards are bounded by results and
    // pictures. The three lists must have equal length for the box to agree with the cards below
    // it. With no names the average is divided by zero and prints as "Infinityms" or "NaNms".
    const int count = static_cast<int>(run.displayNames.size());
    layout->addWidget(
        textLabel(ImageProcessingResultTexts::averageDuration(run.elapsedMs, count), box));
    layout->addWidget(textLabel(ImageProcessingResultTexts::pictureCount(count), box));
    return box;
}

} // namespace

// Fixes the card size once, from the host's size at construction; a host resized later does not
// change it. The content area is left empty for the static functions to fill.
ImageProcessingResultDialog::ImageProcessingResultDialog(QWidget* context, const QString& title,
                                                         int widthPx, int heightPx)
    : CardDialog(context, title)
{
    setObjectName(QStringLiteral("ImageProcessingResultDialog"));
    QWidget* host = parentWidget();
    // Leaves 32 pixels of the host free but does not shrink below 320 wide or 240 high. For a
    // requested width of 800, a host of 700 gives 668 and a host of 300 gives 320, wider than the
    // host itself. Without a host the requested size is used.
    const int width = host ? std::min(widthPx, std::max(320, host->width() - 32)) : widthPx;
    const int height = host ? std::min(heightPx, std::max(240, host->height() - 32)) : heightPx;
    card()->setFixedSize(width, height);
    setDefaultButton(addButton(QStringLiteral("Fermer"), QDialog::Accepted));
}

// Must run before addRow(), which relies on the trailing stretch placed here. The performance box
// sits outside the scroll area and so stays visible while the rows scroll.
QVBoxLayout* ImageProcessingResultDialog::addBatchFrame(const ImageProcessingRun& run)
{
    contentLayout()->addWidget(performanceBox(run, card(), false, {}));
    auto* scroll = new QScrollArea(card());
    scroll->setObjectName(QStringLiteral("ResultList"));
    // Lets the list follow the viewport's width, so the wrapped labels break to fit it instead of
    // keeping the width of their size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(10);
    // The stretch goes in while the list is empty and stays the last item, holding a short list at
    // the top instead of spreading its rows over the height.
    layout->addStretch(1);
    scroll->setWidget(list);
    contentLayout()->addWidget(scroll, 1);
    return layout;
}

// Adds one row, the picture on the left and the given result widget on the right, and takes the
// result over from its temporary parent. The index counts from zero and must be valid for
// run.pictures.
void ImageProcessingResultDialog::addRow(QVBoxLayout* list, int index,
                                         const ImageProcessingRun& run, bool coverFrame,
                                         QWidget* result)
{
    QWidget* listWidget = list->parentWidget();
    auto* row = new QFrame(listWidget);
    row->setObjectName(QStringLiteral("ResultRow"));
    row->setStyleSheet(QStringLiteral("QFrame#ResultRow { background: white; border: 1px solid"
                                      " #E0E0E0; border-radius: 12px; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto* left = new QWidget(row);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(6);
    // A missing name leaves the title as "Image 3: " rather than failing, because batch() does not
    // bound its loop by the names.
    const QString name = index < run.displayNames.size() ? run.displayNames.at(index) : QString();
    QLabel* title = textLabel(QStringLiteral("Image ") + QString::number(index + 1) +
                                  QStringLiteral(": ") + name,
                              left, true);
    title->setObjectName(QStringLiteral("RowTitle"));
    leftLayout->addWidget(title);
    // at() requires a valid index; batch() guarantees it by stopping at the shorter of results and
    // pictures.
    const QByteArray& bytes = run.pictures.at(index);
    leftLayout->addWidget(coverFrame ? coverPicture(bytes, kCoverWidthPx, kCoverHeightPx, left)
                                     : freePicture(bytes, left));
    leftLayout->addStretch(1);
    layout->addWidget(left, 1);

    // The card was made under the dialog's card, before this row existed. Moving it here, after
    // the left column, also puts its labels behind the row title in the child order that
    // shownTexts() follows.
    result->setParent(row);
    // Stretch 2 against the left column's 1 shares the width as two thirds to one third.
    layout->addWidget(result, 2);
    // Inserts just before the trailing stretch. The first row sees a count of 1 and goes to index
    // 0, the second a count of 2 and goes to index 1, so rows keep the order of the results.
    list->insertWidget(list->count() - 1, row);
    m_cardCount += 1;
}

// Shared path of the four batch functions. makeCard receives one result and a parent and must
// return a new widget, which addRow() then moves into its row.
template <typename Result, typename MakeCard>
ImageProcessingResultDialog*
ImageProcessingResultDialog::batch(QWidget* context, const QString& title,
                                   const ImageProcessingRun& run, const QList<Result>& results,
                                   bool coverFrame, MakeCard makeCard)
{
    auto* dialog = new ImageProcessingResultDialog(context, title, kBatchWidthPx, kBatchHeightPx);
    QVBoxLayout* list = dialog->addBatchFrame(run);
    // Surplus results or pictures get no row: 5 results with 4 pictures give 4 rows. If either
    // list is empty, the dialog shows just the performance box over an empty list.
    const int rows = static_cast<int>(std::min(results.size(), run.pictures.size()));
    for (int i = 0; i < rows; ++i) {
        dialog->addRow(list, i, run, coverFrame, makeCard(results.at(i), dialog->card()));
    }
    return dialog;
}

// The box stays green even when no text was recognised; here the fallback text alone tells the
// difference, unlike in cleanBatch().
ImageProcessingResultDialog*
ImageProcessingResultDialog::ocrBatch(QWidget* context, const ImageProcessingRun& run,
                                      const QList<OcrResultModel>& results)
{
    return batch(context, kOcrBatchTitle, run, results, false,
                 [](const OcrResultModel& result, QWidget* parent) -> QWidget* {
                     return resultBox({}, ImageProcessingResultTexts::textOrNone(result.text), true,
                                      kGreen, parent);
                 });
}

ImageProcessingResultDialog*
ImageProcessingResultDialog::cleanBatch(QWidget* context, const ImageProcessingRun& run,
                                        const QList<OcrResultEntity>& results)
{
    return batch(context, kCleanBatchTitle, run, results, false,
                 [](const OcrResultEntity& result, QWidget* parent) -> QWidget* {
                     return cleanedTextBox(result.text, parent);
                 });
}

ImageProcessingResultDialog*
ImageProcessingResultDialog::matchingBatch(QWidget* context, const ImageProcessingRun& run,
                                           const QList<PatientMatchingRow>& results)
{
    // Pictures are cropped to equal frames here, whereas the two text-only batches show them
    // whole.
    return batch(context, kMatchingBatchTitle, run, results, true,
                 [](const PatientMatchingRow& row, QWidget* parent) -> QWidget* {
                     auto* column = new QWidget(parent);
                     auto* layout = new QVBoxLayout(column);
                     layout->setContentsMargins(0, 0, 0, 0);
                     layout->setSpacing(8);
                     // The two boxes are coloured independently: a green text over a red patient
                     // box means that a text was found but no patient was matched to it.
                     layout->addWidget(cleanedTextBox(row.cleanedText, column));
                     layout->addWidget(resultBox(QStringLiteral("Patient matché:"),
                                                 row.patient
                                                     ? row.patient->fullName()
                                                     : ImageProcessingResultTexts::kNoPatient,
                                                 false, row.patient ? kGreen : kRed, column));
                     layout->addStretch(1);
                     return column;
                 });
}

ImageProcessingResultDialog*
ImageProcessingResultDialog::analysisBatch(QWidget* context, const ImageProcessingRun& run,
                                           const QList<ImageSplitAnalysisResult>& results)
{
    // analysisCard() already has the shape makeCard needs, so it is passed directly, without a
    // lambda.
    return batch(context, kAnalysisBatchTitle, run, results, true, &analysisCard);
}

// Lays out one match without batch() or a scroll area. The patient box is blue when matched and
// orange when not, in place of the green and red of the batch rows.
ImageProcessingResultDialog*
ImageProcessingResultDialog::matchingSingle(QWidget* context, const ImageProcessingRun& run,
                                            const QString& qualityLabel,
                                            const PatientMatchingRow& result)
{
    auto* dialog = new ImageProcessingResultDialog(context, kMatchingSingleTitle, kSingleWidthPx,
                                                   kSingleHeightPx);
    // value(0) gives an empty string or empty bytes for an empty list, so a run without a picture
    // still opens, with a blank name and an empty frame.
    const QString name = run.displayNames.value(0);
    dialog->contentLayout()->addWidget(performanceBox(
        run, dialog->card(), true,
        QStringLiteral("Image: ") + name + QStringLiteral(" (") + qualityLabel + QLatin1Char(')')));
    auto* body = new QWidget(dialog->card());
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(coverPicture(run.pictures.value(0), kSingleFramePx, kSingleFramePx, body), 0,
                      Qt::AlignTop);
    auto* boxes = new QWidget(body);
    auto* boxesLayout = new QVBoxLayout(boxes);
    boxesLayout->setContentsMargins(0, 0, 0, 0);
    boxesLayout->setSpacing(8);
    boxesLayout->addWidget(cleanedTextBox(result.cleanedText, boxes));
    boxesLayout->addWidget(resultBox(QStringLiteral("Patient matché:"),
                                     result.patient ? result.patient->fullName()
                                                    : ImageProcessingResultTexts::kNoPatient,
                                     false, result.patient ? kBlue : kOrange, boxes));
    boxesLayout->addStretch(1);
    layout->addWidget(boxes, 1);
    dialog->contentLayout()->addWidget(body, 1);
    // Set by hand because addRow(), which counts the cards of a batch, is not used here.
    dialog->m_cardCount = 1;
    return dialog;
}

// Shows as much as the result carries: the chips and the split line in any case, the details only
// with mean and deviation, and the dark and bright rows only with both ratios.
QWidget* ImageProcessingResultDialog::analysisCard(const ImageSplitAnalysisResult& result,
                                                   QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("AnalysisCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* chips = new QWidget(card);
    auto* chipsLayout = new QHBoxLayout(chips);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->setSpacing(6);
    chipsLayout->addWidget(chip(QStringLiteral("Dark"), result.mostlyDark, chips));
    chipsLayout->addWidget(chip(QStringLiteral("Bright"), result.mostlyBright, chips));
    chipsLayout->addWidget(chip(QStringLiteral("Uniform"), result.veryUniform, chips));
    chipsLayout->addStretch(1);
    layout->addWidget(chips);

    QLabel* split = textLabel(ImageProcessingResultTexts::splitLine(result), card, true,
                              result.isSplitPicture() ? kGreen : kRed);
    split->setObjectName(QStringLiteral("SplitLine"));
    layout->addWidget(split);

    // This check has to come before the details, which dereference the mean. It also means
    // uniformityLine() gets a real deviation here instead of its 0.0 fallback.
    if (!result.meanLuminance || !result.standardDeviation) {
        layout->addWidget(
            resultBox({}, ImageProcessingResultTexts::kNoDetails, false, kOrange, card));
        layout->addStretch(1);
        return card;
    }
    QFrame* details = tintedBox(kGrey, card);
    // Renaming the box detaches it from the #ResultBox rule, so it needs the stylesheet set next.
    // The "boxColor" property still holds the grey passed above.
    details->setObjectName(QStringLiteral("AnalysisDetails"));
    details->setStyleSheet(QStringLiteral("QFrame#AnalysisDetails { background: #FAFAFA;"
                                          " border: 1px solid #E0E0E0; border-radius: 8px; }"));
    details->layout()->addWidget(textLabel(QStringLiteral("Détails de l'analyse:"), details, true));
    details->layout()->addWidget(
        textLabel(ImageProcessingResultTexts::meanLine(*result.meanLuminance), details));
    details->layout()->addWidget(criterionRow(result.veryUniform, QStringLiteral("UNIFORM:"),
                                              ImageProcessingResultTexts::uniformityLine(result),
                                              details));
    // Both rows appear or neither does: with one ratio missing, the other is left out too, so no
    // row shows the 0.0 % that ratioLine() would put in its place.
    if (result.darkPixelRatio && result.brightPixelRatio) {
        details->layout()->addWidget(criterionRow(result.mostlyDark, QStringLiteral("DARK:"),
                                                  ImageProcessingResultTexts::darkLine(result),
                                                  details));
        details->layout()->addWidget(criterionRow(result.mostlyBright, QStringLiteral("BRIGHT:"),
                                                  ImageProcessingResultTexts::brightLine(result),
                                                  details));
    }
    details->layout()->addWidget(
        textLabel(ImageProcessingResultTexts::kThresholdsNote, details, false, kGrey, 11));
    layout->addWidget(details);
    layout->addStretch(1);
    return card;
}

// Reads the live widget tree instead of a separate record, so it follows whatever the builders
// created. The order is that of the child objects, which matches the display because the parts are
// created from top to bottom.
QStringList ImageProcessingResultDialog::shownTexts() const
{
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>()) {
        // Skips labels that carry a picture or an icon, as well as empty result texts. Captions of
        // push buttons are not collected either, since those are not QLabels.
        if (!label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts;
}

} // namespace orvanta
