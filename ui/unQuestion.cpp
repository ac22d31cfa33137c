/*
 * Builds a fixed-size modal dialog in code and turns its radio pair into the answer 1 or 2.
 * AskTagVersion fills the labels, runs exec() and reads the pair after the dialog has hidden. In
 * between, showEvent resets the pair to version 2, and hideEvent stores the position to which the
 * next call moves the dialog. openedBefore_ ties these steps together: it stays false until the
 * first hide, so the first placement is left to Qt.
 */
#include "unQuestion.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>

#include "Pictures.h"
#include "Style.h"
#include "Widgets.h"

using namespace quillow::ui;

// SetLine receives prefix and value joined with nothing between them, so the trailing spaces are
// the whole gap the user sees.
const QString TfmQuestion::kArtistPrefix = QStringLiteral("Исполнитель:     ");
const QString TfmQuestion::kTitlePrefix = QStringLiteral("Название:           ");

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, const QFont& font, int x, int y)
{
    auto* label = new QLabel(text, parent);
    // These labels later take file names and tag values. With Qt's automatic format detection a
    // title such as <b>x</b> would be rendered as markup instead of being shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

TfmQuestion::TfmQuestion(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Версия ID3-тэгов"));
    setFixedSize(330, 274);
    const QFont windowFont = WindowFont(11);
    setFont(windowFont);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, kWindowWhite);
    setPalette(pal);

    // Created before the labels and buttons because Qt stacks later siblings on top; created last,
    // it would cover them.
    RzBackground1 = new TiledBackground(BackgroundPixmap(), this);
    RzBackground1->setGeometry(0, 0, 330, 274);

    Label1 = new QLabel(QStringLiteral("У данного MP3-файла включены ID3-тэги 1-й и 2-й версий.\n"
                                       "Выберите версию ID3-тэгов для переименования данного\n"
                                       "файла."),
                        this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(15, 35, 302, 39);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The fallback font may need a few pixels more than the place gives.
    Label1->resize(qMax(302, Label1->sizeHint().width()), 39);

    lbFilename = MakeLabel(this, QStringLiteral("Skazka.mp3"), WindowFont(15, true), 15, 10);
    lbArtist1 = MakeLabel(this, QStringLiteral("Исполнитель:"), windowFont, 35, 107);
    lbTitle1 = MakeLabel(this, QStringLiteral("Название:"), windowFont, 35, 125);
    lbArtist2 = MakeLabel(this, QStringLiteral("Исполнитель:"), windowFont, 35, 171);
    lbTitle2 = MakeLabel(this, QStringLiteral("Название:"), windowFont, 35, 189);

    Bevel1 = new BevelLine(BevelLine::Edge::Bottom, this);
    Bevel1->setGeometry(12, 202, 306, 18);

    const QFont boldFont = WindowFont(11, true);
    T1 = new CaptionRadio(QStringLiteral("  ID3-тэги, версия 1.x: "), this);
    T1->setFont(boldFont);
    T1->setGeometry(12, 82, 165, 25);
    T2 = new CaptionRadio(QStringLiteral("  ID3-тэги, версия 2.x: "), this);
    T2->setFont(boldFont);
    T2->setGeometry(12, 146, 171, 25);
    T2->setChecked(true);
    // A button group is exclusive by default, so checking one button unchecks the other.
    // AskTagVersion depends on this when it looks at T1 alone.
    auto* versions = new QButtonGroup(this);
    versions->addButton(T1);
    versions->addButton(T2);

    btStart = new FlatButton(QStringLiteral("OK"), kButtonFace, this);
    btStart->setGeometry(128, 235, 75, 26);
    connect(btStart, &QAbstractButton::clicked, this, [this] { done(QDialog::Accepted); });

    setTabOrder(T1, T2);
    setTabOrder(T2, btStart);
}

void TfmQuestion::SetLine(QLabel* label, const QString& text)
{
    // The label grows with its text; a line wider than the dialog is cut
    // off at the dialog's edge, never wrapped.
    label->setText(text);
    label->adjustSize();
}

int TfmQuestion::AskTagVersion(const QString& fileName, const QString& artist1,
                               const QString& title1, const QString& artist2,
                               const QString& title2)
{
    SetLine(lbFilename, fileName);
    SetLine(lbArtist1, kArtistPrefix + artist1);
    SetLine(lbTitle1, kTitlePrefix + title1);
    SetLine(lbArtist2, kArtistPrefix + artist2);
    SetLine(lbTitle2, kTitlePrefix + title2);
    if (openedBefore_) {
        move(lastPosition_);  // an explicit place keeps Qt from centring it again
    }
    // The result code is dropped: closing from the title bar is an answer too. hideEvent leaves
    // the pair alone, so the selection can still be read afterwards.
    exec();
    return T1->isChecked() ? 1 : 2;
}

void TfmQuestion::showEvent(QShowEvent* event)
{
    if (!openedBefore_) {
        // First opening: centred over the main window (Qt does that for a
        // dialog with a parent), focus on OK.
        btStart->setFocus();
    }
    FormShow();
    QDialog::showEvent(event);
}

void TfmQuestion::hideEvent(QHideEvent* event)
{
    // Later openings come back where the user left the dialog.
    lastPosition_ = pos();
    if (!openedBefore_) {
        openedBefore_ = true;
    }
    QDialog::hideEvent(event);
}

void TfmQuestion::FormShow()
{
    // Forgets the previous answer: after version 1 was chosen for one file, the next file's
    // question opens with version 2 selected again.
    T2->setChecked(true);
}

void TfmQuestion::keyPressEvent(QKeyEvent* event)
{
    // No default and no cancel key: Enter and Escape do nothing.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // The event ends here because QDialog's own handler would reject the dialog on Escape and
        // could click a button on Enter.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
