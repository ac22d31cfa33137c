/*
 * Builds the fixed-size main window and ties its controls to the renaming engine. The constructor
 * makes the controls and the tag readers, the first show loads the stored extension list, and
 * closing drops the readers and stores the list again. A changed folder text, whether typed,
 * browsed or set by a caller, arrives through one textChanged handler that moves the folder watch
 * and decides whether Start is enabled. A click on Start reads the boxes and gives the engine this
 * window as its view, so status, progress, errors and tag questions come back through the RunView
 * methods.
 */
#include "unMain.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "DirectoryWatch.h"
#include "ErrorBox.h"
#include "ExtensionList.h"
#include "FolderBrowser.h"
#include "Pictures.h"
#include "Style.h"
#include "Widgets.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "platform/FileSystem.h"
#include "tags/ID3v1.h"
#include "tags/ID3v2.h"
#include "unQuestion.h"

using namespace quillow::ui;

// The maker's contact: a role address of the project's own domain.
const QString TfmMain::kContactAddress = QStringLiteral("info@quillow.example");

namespace {

// Core texts are UTF-8; so are file names on the systems we serve.
QString FromCore(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string ToCore(const QString& text)
{
    return text.toStdString();
}

// Edits are followed at once, and changes along the folder path as the
// file system reports them (DirectoryWatch). The timer is the safety net for
// what no watch reports (a link's target, a mount, a network folder); it
// runs slowly so that an idle window costs next to nothing.
constexpr int kTimerInterval = 200;

// Label may be a QLabel subclass as long as it has the (text, parent) constructor. The parent owns
// the result, so callers need not delete it.
template <typename Label = QLabel>
Label* MakeLabel(QWidget* parent, const QString& text, const QFont& font, const QRect& place)
{
    auto* label = new Label(text, parent);
    // With the default format Qt would guess whether a text is rich text; plain text shows
    // characters such as < and & as they are.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Anchoring at the top left keeps the first line in place when CreateControls later enlarges a
    // label; QLabel's default centres the text vertically and would shift it.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

// Changes one role in a copy of the widget's palette. It is used where the white text colour
// inherited from the window does not fit.
void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    widget->setPalette(pal);
}

}  // namespace

// A store passed in stays the caller's and must live until the window has closed, because
// FormClose writes to it; with a null store the window creates and owns a settings store. The
// controls have to exist before the first show, since FormShow fills the extension box.
TfmMain::TfmMain(ExtensionStore* store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      store_(store)
{
    if (store_ == nullptr) {
        ownStore_ = std::make_unique<SettingsExtensionStore>();
        store_ = ownStore_.get();
    }
    setWindowTitle(QStringLiteral("Quillow 1.1"));
    setWindowIcon(QIcon(IconPixmap()));
    setFixedSize(413, 292);
    setFont(WindowFont(11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));  // clBtnFace
    pal.setColor(QPalette::WindowText, kWindowWhite);
    setPalette(pal);

    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain() = default;

// Places everything by fixed pixel coordinates, without layouts. Siblings created later lie on top
// of earlier ones, so the order matters: the rings come first, then the tiled background, which
// starts at x 114 and covers the parts of them that reach past the left panel, then lines, texts
// and inputs.
void TfmMain::CreateControls()
{
    const QFont windowFont = WindowFont(11);
    const QFont boldFont = WindowFont(11, true);
    const QFont smallFont = WindowFont(9);

    Shape1 = new ShapeWidget(ShapeWidget::Kind::FilledRectangle, kPanelYellow, 0, this);
    Shape1->setGeometry(-8, -8, 121, 310);
    Shape3 = new ShapeWidget(ShapeWidget::Kind::EllipseOutline, kPanelRing, 10, this);
    Shape3->setGeometry(40, 227, 169, 129);
    Shape4 = new ShapeWidget(ShapeWidget::Kind::EllipseOutline, kPanelRing, 10, this);
    Shape4->setGeometry(20, 209, 193, 150);
    Shape2 = new ShapeWidget(ShapeWidget::Kind::EllipseOutline, kPanelRing, 10, this);
    Shape2->setGeometry(57, 240, 169, 129);
    RzBackground1 = new TiledBackground(BackgroundPixmap(), this);
    RzBackground1->setGeometry(114, 0, 306, 298);
    Bevel1 = new BevelLine(BevelLine::Edge::Left, this);
    Bevel1->setGeometry(112, -8, 50, 303);

    // The radio buttons carry no caption, so these two labels act as their captions: a click on
    // one is connected below to the handler that checks F1 or F2.
    Label1 = MakeLabel<ClickLabel>(this,
        QStringLiteral("Преобразовать русские имена файлов\n"
                       "в английскую форму. \n"
                       "Например:  ветер.mp3 -> veter.mp3."),
        windowFont, QRect(168, 127, 195, 39));
    Label2 = MakeLabel<ClickLabel>(this,
        QStringLiteral("Переименовать файлы в соответствии \n"
                       "с данными, содержащимися в ID3-тэгах.\n"
                       "Например:  Artist - Title.mp3."),
        windowFont, QRect(168, 178, 207, 39));
    Label3 = MakeLabel(this, QStringLiteral("Папка с файлами:"), boldFont, QRect(133, 11, 101, 13));
    Label4 = MakeLabel(this, QStringLiteral("Действие:"), boldFont, QRect(133, 104, 59, 13));

    ProgressBar = new FlatGauge(this);
    ProgressBar->setFont(smallFont);
    ProgressBar->setGeometry(5, 252, 101, 24);
    ProgressBar->hide();

    Bevel2 = new BevelLine(BevelLine::Edge::Bottom, this);
    Bevel2->setGeometry(133, 83, 260, 10);
    Bevel3 = new BevelLine(BevelLine::Edge::Bottom, this);
    Bevel3->setGeometry(133, 223, 260, 10);

    // The zero-sized place only sets the position; adjustSize() supplies the size. The placeholder
    // text is not seen as long as SetStatusText runs before the label is made visible.
    status = MakeLabel(this, QStringLiteral("Файлов:  %d/%d"), smallFont, QRect(6, 237, 0, 0));
    SetTextColor(status, kWindowText);
    status->adjustSize();
    status->hide();

    Label6 = MakeLabel(this,
        QStringLiteral("Файловая утилита, \n"
                       "предназначенная для\n"
                       "преобразования имен\n"
                       "MP3-файлов.\n"
                       "\n"
                       "© 2026 Brantmere.\n"
                       "Все права\n"
                       "защищены."),
        smallFont, QRect(7, 82, 97, 88));
    SetTextColor(Label6, kWindowText);

    RzURLLabel2 = new LinkLabel(kContactAddress, QStringLiteral("mailto:") + kContactAddress, this);
    QFont linkFont = smallFont;
    linkFont.setUnderline(true);
    RzURLLabel2->setFont(linkFont);
    RzURLLabel2->setGeometry(7, 180, 76, 11);
    SetTextColor(RzURLLabel2, palette().color(QPalette::Highlight));

    Label7 = MakeLabel(this, QStringLiteral("Quillow\n1.1"), WindowFont(9, true), QRect(7, 49, 71, 22));
    SetTextColor(Label7, kWindowText);

    Image1 = new QLabel(this);
    Image1->setPixmap(IconPixmap());
    Image1->setGeometry(7, 9, 32, 32);

    Label5 = MakeLabel(this, QStringLiteral("Файлы с расширением: "), boldFont, QRect(133, 63, 134, 13));

    F1 = new CaptionlessRadio(this);
    F1->setGeometry(133, 121, 17, 25);
    // One action is checked from the start and the group below is exclusive, so btStartClick can
    // derive the mode from F1 alone.
    F1->setChecked(true);
    F2 = new CaptionlessRadio(this);
    F2->setGeometry(133, 172, 17, 25);
    // An explicit group: Qt's automatic one would also take in the radio
    // buttons of the tag version dialog, a child window of this one.
    auto* actions = new QButtonGroup(this);
    actions->addButton(F1);
    actions->addButton(F2);

    edFolder = new FolderEdit(this);
    edFolder->setFont(windowFont);
    edFolder->setGeometry(133, 29, 260, 21);

    btStart = new FlatButton(QStringLiteral("Запустить"), kButtonFace, this);
    btStart->setGeometry(133, 251, 260, 26);
    // Stays disabled until Timer1Timer finds that the folder box names an existing directory.
    btStart->setEnabled(false);

    cbExt = new ExtComboBox(this);
    cbExt->setFont(windowFont);
    cbExt->setGeometry(284, 58, 109, 21);
    // These are the items for a first start; FormShow replaces them when the store returns a
    // non-empty text.
    cbExt->addItems(LayoutExtensions());

    // Texts that the fallback font makes wider than their place may run on
    // into the free space to their right instead of being cut.
    for (QLabel* label : {static_cast<QLabel*>(Label1), static_cast<QLabel*>(Label2), Label3,
                          Label4, Label5, Label6, Label7, static_cast<QLabel*>(RzURLLabel2)}) {
        // A label only grows, each dimension on its own: with a width of 59 and a wanted width of
        // 72 it becomes 72, while a wanted width of 50 leaves it at 59. The status label is left
        // out because it is resized with every new text.
        const QSize wanted = label->sizeHint();
        label->resize(qMax(label->width(), wanted.width()), qMax(label->height(), wanted.height()));
    }

    // Entering with the keyboard: F1, F2, the folder box, the extension box.
    setTabOrder(F1, F2);
    setTabOrder(F2, edFolder);
    // cbExt was created after btStart, so without this call Tab would reach the button before the
    // extension box.
    setTabOrder(edFolder, cbExt);
    F1->setFocus();

    Timer1 = new QTimer(this);
    Timer1->setInterval(kTimerInterval);

    connect(Timer1, &QTimer::timeout, this, &TfmMain::Timer1Timer);
    folderWatch_ = new DirectoryWatch(this);
    // The watch moves to the new path before the check, so a change that happens right after the
    // check can still be reported. Setting the text the box already holds emits no signal and does
    // neither.
    connect(edFolder, &QLineEdit::textChanged, this, [this](const QString& text) {
        folderWatch_->SetPath(text);
        Timer1Timer();
    });
    connect(folderWatch_, &DirectoryWatch::changed, this, &TfmMain::Timer1Timer);
    connect(edFolder, &FolderEdit::buttonClicked, this, &TfmMain::edFolderButtonClick);
    connect(Label1, &ClickLabel::clicked, this, &TfmMain::Label1Click);
    connect(Label2, &ClickLabel::clicked, this, &TfmMain::Label2Click);
    connect(btStart, &QAbstractButton::clicked, this, &TfmMain::btStartClick);
    connect(cbExt, &ExtComboBox::notInList, this, &TfmMain::cbExtNotInList);
    Timer1->start();
}

// ---------------------------------------------------------------- life

void TfmMain::FormCreate()
{
    // The readers live from construction until FormClose; btStartClick dereferences both.
    id3v1_ = std::make_unique<TID3v1>();
    id3v2_ = std::make_unique<TID3v2>();
}

// Qt sends show events again when a hidden window reappears, so the flag limits loading the list
// and centring to the first one; later shows keep the user's position. The frame is measured here,
// title bar included, and move() expects the corner of that frame.
void TfmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownBefore_) {
        return;
    }
    shownBefore_ = true;
    FormShow();
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// An empty text from the store keeps the layout's items, with the first one selected.
void TfmMain::FormShow()
{
    RunHandler(this, [this] {
        cbExt->setCurrentIndex(0);
        const QString text = store_->Load();
        if (text.isEmpty()) {
            return;
        }
        // The stored list replaces the items; the box keeps showing its text.
        const QString shown = cbExt->currentText();
        cbExt->clear();
        cbExt->addItems(ParseExtensionText(text));
        // Filling an empty combo box selects its first item, and clearing the selection empties
        // the edit field. The remembered text is therefore put back last; in another order it
        // would be lost. It need not be among the stored items.
        cbExt->setCurrentIndex(-1);
        cbExt->setEditText(shown);
    });
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    FormClose();
    // The program ends even when the list could not be stored: the readers
    // are gone, so the window could not run another tag-based renaming.
    event->accept();
}

// Stores the items of the list in their current order, including those added by cbExtNotInList.
// Text that stands only in the edit field is not stored.
void TfmMain::FormClose()
{
    RunHandler(this, [this] {
        id3v1_.reset();
        id3v2_.reset();
        QStringList items;
        for (int i = 0; i < cbExt->count(); ++i) {
            items.append(cbExt->itemText(i));
        }
        store_->Store(FormatExtensionText(items));
    });
}

// Goes through textChanged like typing does, so the watch and the Start button follow without
// further calls.
void TfmMain::SetFolder(const QString& folder)
{
    edFolder->setText(folder);
}

// ---------------------------------------------------------------- handlers

void TfmMain::Timer1Timer()
{
    RunHandler(this, [this] {
        const bool enable = quillow::platform::IsDirectory(ToCore(edFolder->text()));
        if (btStart->isEnabled() != enable) {
            btStart->setEnabled(enable);
        }
    });
}

void TfmMain::edFolderButtonClick()
{
    RunHandler(this, [this] {
        FolderBrowser browser(QStringLiteral("Выберите папку с файлами"), this);
        // The remembered folder may have been deleted or unmounted since the last browse, so it is
        // highlighted only while it is still a directory.
        if (!lastBrowsed_.isEmpty() && quillow::platform::IsDirectory(ToCore(lastBrowsed_))) {
            browser.Highlight(lastBrowsed_);
        }
        // Remembers each highlighted folder, not just the accepted one, so the next browse starts
        // there even after a cancel. The connection ends with the local dialog.
        connect(&browser, &FolderBrowser::highlighted, this,
                [this](const QString& path) { lastBrowsed_ = path; });
        if (browser.exec() == QDialog::Accepted) {
            const QString chosen = browser.HighlightedPath();
            if (!chosen.isEmpty()) {
                edFolder->setText(chosen);
            }
        }
    });
    // Called after the handler, so the focus moves to F1 whether the dialog was accepted or
    // cancelled.
    fDialogAfterBrowse();
}

void TfmMain::fDialogAfterBrowse()
{
    F1->setFocus(Qt::OtherFocusReason);
}

// Checking F1 unchecks F2 through the exclusive button group; the keyboard focus stays where it
// is.
void TfmMain::Label1Click()
{
    F1->setChecked(true);
}

void TfmMain::Label2Click()
{
    F2->setChecked(true);
}

void TfmMain::btStartClick()
{
    RunHandler(this, [this] {
        // FormClose has released the readers once the window is closed; returning here keeps the
        // dereferences below from meeting null pointers.
        if (!HasTagReaders()) {
            return;
        }
        const std::string extension = ToCore(cbExt->currentText());
        std::string folder = ToCore(edFolder->text());
        // A folder text that loses its trailing separator is written back, so the box shows what
        // the run uses. If nothing is left, the box is not touched, but the run still gets the
        // empty string.
        if (quillow::StripTrailingSeparator(folder) && !folder.empty()) {
            // The root keeps its text in the box: the run addresses it as "".
            edFolder->setText(FromCore(folder));
        }
        const quillow::RunMode mode =
            F1->isChecked() ? quillow::RunMode::Transliterate : quillow::RunMode::FromTags;
        // The engine exists for this one run and works on the folder and extension texts copied
        // above, not on the boxes.
        quillow::Engine engine(*this, folderAccess_, *id3v1_, *id3v2_);
        engine.RunBatch(folder, extension, mode);
    });
}

void TfmMain::cbExtNotInList(const QString& text)
{
    RunHandler(this, [this, &text] { cbExt->addItem(text); });
}

// ---------------------------------------------------------------- RunView

void TfmMain::SetStatusText(const std::string& text)
{
    status->setText(FromCore(text));
    status->adjustSize();
}

void TfmMain::SetProgress(int percent)
{
    ProgressBar->setValue(percent);
}

void TfmMain::SetStatusVisible(bool visible)
{
    status->setVisible(visible);
    ProgressBar->setVisible(visible);
}

void TfmMain::ShowError(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::Critical, FromCore(caption), FromCore(text), QMessageBox::Ok, this);
    // The text may contain file names, and a name with markup characters in it should appear
    // literally.
    box.setTextFormat(Qt::PlainText);
    // Blocks until the box is dismissed, so the caller continues only after the user has seen the
    // error.
    box.exec();
}

int TfmMain::AskTagVersion(const std::string& fileName, const std::string& artist1,
                           const std::string& title1, const std::string& artist2,
                           const std::string& title2)
{
    // The dialog is created at the first question and used again for later ones, with this window
    // as its parent. The null check also covers a dialog that has been deleted in the meantime.
    if (fmQuestion_.isNull()) {
        fmQuestion_ = new TfmQuestion(this);
    }
    return fmQuestion_->AskTagVersion(FromCore(fileName), FromCore(artist1), FromCore(title1),
                                      FromCore(artist2), FromCore(title2));
}
