/*
 * Lets the user pick a folder or several files, then replaces the picking view with an import page
 * built on the chosen paths. Each pick is a coroutine that waits for a chooser and calls showPaths
 * only with a list that is not empty. showPaths is the single place where the stored paths and the
 * import page change, so they stay in step; going back also passes through it, returning to the
 * picking view first and leaving the page on the next press.
 */
#include "src/features/media/mass_import/presentation/pages/mass_import_root_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/back_action.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/focus_ring.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/media/application/picture_file_dialog.h"
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {
constexpr int kHomeMaxWidthPx = 500;

// The chooser is shared by all root pages and starts empty, which pickFolder takes to mean the
// default dialog.
MassImportRootPage::FolderChooser& folderChooser()
{
    static MassImportRootPage::FolderChooser chooser;
    return chooser;
}

MassImportRootPage::FilesChooser& filesChooser()
{
    static MassImportRootPage::FilesChooser chooser;
    return chooser;
}

// Returns an empty list when there is no window to open on, and when the dialog is cancelled or
// destroyed; callers treat these cases alike.
QCoro::Task<QStringList> chooseFilesWithDialog(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        co_return QStringList();
    }
    // The picture import's own chooser, so that names are read the same way here (no filter:
    // the load counts what it cannot import).
    QPointer<PictureFileDialog> dialog = new PictureFileDialog(window);
    dialog->setWindowTitle(QStringLiteral("Choisir des fichiers"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QCoro::Task<int> running = ScrimDialog::openAndAwait(dialog.data());
    const int result = co_await std::move(running);
    // The dialog belongs to the window and may be deleted with it during the wait, so the pointer
    // is tested before its paths are read.
    if (result != QDialog::Accepted || !dialog) {
        co_return QStringList();
    }
    co_return dialog->chosenPaths();
}

QPushButton* pickButton(const QString& icon, const QString& text, QWidget* parent)
{
    auto* button =
        new QPushButton(MaterialIcons::icon(icon, 18, AppThemeData::onPrimary()), text, parent);
    // The radius of 22 in the style below is half of this height of 44, which gives fully rounded
    // ends; change the two together.
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                         "none; border-radius: 22px; padding: 0 24px; }")
                              .arg(AppThemeData::primary().name()));
    return button;
}
} // namespace

MassImportRootPage::MassImportRootPage(QWidget* parent, AppScope& scope)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("MassImportRootPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QFrame(this);
    // The application's app bar: its colour, and the light round veil of its hovered buttons.
    bar->setObjectName(QStringLiteral("AppBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 0, 16, 0);
    m_backButton = new QToolButton(bar);
    m_backButton->setObjectName(QStringLiteral("BackButton"));
    m_backButton->setToolTip(QStringLiteral("Retour"));
    m_backButton->setAutoRaise(true);
    m_backButton->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), 24, Qt::white));
    m_backButton->setIconSize(QSize(24, 24));
    m_backButton->setFixedSize(48, 48);
    markAsBackAction(m_backButton);
    auto* title = new QLabel(QStringLiteral("Importation en masse"), bar);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
    barLayout->addWidget(m_backButton);
    barLayout->addWidget(title, 1);
    layout->addWidget(bar);

    auto* body = new QWidget(this);
    // Holds the picking view and, when there is one, the import page; showPaths hides or shows the
    // former and creates or deletes the latter.
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body, 1);

    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("MassImportHomePage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    auto* holderLayout = new QHBoxLayout(holder);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(kHomeMaxWidthPx);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setSpacing(16);
    columnLayout->addStretch(1);
    auto* icon = new QLabel(column);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("inbox"), 72, AppThemeData::primary()));
    icon->setAlignment(Qt::AlignCenter);
    columnLayout->addWidget(icon);
    auto* headline = new QLabel(QStringLiteral("Importation en masse"), column);
    headline->setAlignment(Qt::AlignCenter);
    QFont headlineFont = headline->font();
    headlineFont.setPixelSize(28);
    headlineFont.setBold(true);
    headline->setFont(headlineFont);
    columnLayout->addWidget(headline);
    auto* text = new QLabel(QStringLiteral("Sélectionnez un dossier contenant vos médias ou "
                                           "choisissez plusieurs fichiers individuels."),
                            column);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    columnLayout->addWidget(text);
    m_chooseFolderButton =
        pickButton(QStringLiteral("folder"), QStringLiteral("Choisir un dossier"), column);
    m_chooseFolderButton->setObjectName(QStringLiteral("ChooseFolderButton"));
    m_chooseFilesButton = pickButton(QStringLiteral("insert_drive_file"),
                                     QStringLiteral("Choisir des fichiers"), column);
    m_chooseFilesButton->setObjectName(QStringLiteral("ChooseFilesButton"));
    columnLayout->addWidget(m_chooseFolderButton);
    columnLayout->addWidget(m_chooseFilesButton);
    columnLayout->addStretch(1);
    holderLayout->addStretch(1);
    // With a stretch of 100 against 1 on each side, the column takes nearly all the width until it
    // reaches its maximum of 500. Beyond that the sides share the rest: in a holder 800 wide,
    // about 150 each, margins aside.
    holderLayout->addWidget(column, 100);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    m_homeView = scroll;
    m_bodyLayout->addWidget(m_homeView);

    // The control that Tab reaches is ringed, on the picking view and on the groups page.
    showFocusRingIn(this);

    connect(m_backButton, &QToolButton::clicked, this, &MassImportRootPage::goBack);
    connect(m_chooseFolderButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(pickFolder()); });
    connect(m_chooseFilesButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(pickFiles()); });
}

MassImportRootPage::~MassImportRootPage() = default;

// Replaces the chooser for all root pages; an empty function brings the default dialog back.
void MassImportRootPage::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

void MassImportRootPage::setFilesChooser(FilesChooser chooser)
{
    filesChooser() = std::move(chooser);
}

QStringList MassImportRootPage::filesOfFolder(const QString& folder)
{
    return MassImportMediaRepositoryImpl::filesOfFolder(folder);
}

QCoro::Task<> MassImportRootPage::pickFolder()
{
    QPointer<MassImportRootPage> self = this;
    // The chooser is copied into the coroutine's frame, so it lives through the wait even if
    // setFolderChooser replaces the shared one meanwhile.
    const FolderChooser chooser =
        folderChooser() ? folderChooser() : FolderChooser(CommonDialogController::chooseFolder);
    QCoro::Task<std::optional<QString>> choosing = chooser(this);
    const std::optional<QString> folder = co_await std::move(choosing);
    if (!self || !folder) {
        co_return;
    }
    // The listing comes after the check on the page. A folder that yields no files leaves the
    // picking view as it is, without a message.
    const QStringList paths = filesOfFolder(*folder);
    if (paths.isEmpty()) {
        co_return;
    }
    self->showPaths(paths);
}

QCoro::Task<> MassImportRootPage::pickFiles()
{
    QPointer<MassImportRootPage> self = this;
    const FilesChooser chooser =
        filesChooser() ? filesChooser() : FilesChooser(chooseFilesWithDialog);
    QCoro::Task<QStringList> choosing = chooser(this);
    QStringList paths = co_await std::move(choosing);
    // Empty entries are dropped before the test below, so a list made only of them counts as no
    // choice.
    paths.removeAll(QString());
    if (!self || paths.isEmpty()) {
        co_return;
    }
    self->showPaths(paths);
}

// With paths picked, this returns to the picking view and stays on the page. Otherwise it
// announces the closing and, if the page is inside a navigator, pops it; without one the signal is
// all that happens.
void MassImportRootPage::goBack()
{
    if (m_pickedPaths) {
        showPaths(std::nullopt);
        return;
    }
    Q_EMIT closeRequested();
    if (Navigator* navigator = navigatorOf(this)) {
        navigator->pop();
    }
}

// Shows an import page for the given paths, or the picking view for nullopt. The home view is only
// hidden, so it comes back as it was, while an import page is built anew each time.
void MassImportRootPage::showPaths(std::optional<QStringList> paths)
{
    // The keyboard in the view that goes (or nowhere) moves to the view that comes, so that
    // keys and Tab still reach this page; on the bar it stays.
    QWidget* body = m_bodyLayout->parentWidget();
    // Read before the deletion below, which would take the focused widget away with the old page.
    const QWidget* focused = window()->focusWidget();
    const bool keyboardInBody = !focused || body->isAncestorOf(focused);
    m_pickedPaths = std::move(paths);
    if (m_importPage) {
        // Deleted at once and not later: the page's destructor invalidates the two controllers in
        // the shared scope. If it ran after a new page had been built, it would discard the
        // controllers the new page had just read.
        delete m_importPage.data();
    }
    if (m_pickedPaths) {
        m_homeView->hide();
        m_importPage = new MassImportPage(*m_pickedPaths, m_scope, body);
        m_bodyLayout->addWidget(m_importPage);
        // Shown explicitly, so that it is already visible when it is given the focus below.
        m_importPage->show();
    } else {
        m_homeView->show();
    }
    // The focus is left alone while this page is hidden. Otherwise it goes to the import page, or
    // to the folder button when the picking view returns.
    if (keyboardInBody && isVisible()) {
        QWidget* view = m_pickedPaths ? static_cast<QWidget*>(m_importPage.data())
                                      : static_cast<QWidget*>(m_chooseFolderButton);
        view->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace orvanta
