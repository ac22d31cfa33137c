#pragma once
// The tag version dialog: which tag, version 1 or 2, names a file whose two
// tags disagree.
#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;

namespace quillow::ui {
class BevelLine;
class CaptionRadio;
class FlatButton;
class TiledBackground;
}  // namespace quillow::ui

class TfmQuestion : public QDialog {
    Q_OBJECT
public:
    explicit TfmQuestion(QWidget* parent = nullptr);

    // Fills the five labels, shows the dialog modally and returns 1 when
    // version 1 is selected as it closes, otherwise 2, however it was closed.
    int AskTagVersion(const QString& fileName, const QString& artist1, const QString& title1,
                      const QString& artist2, const QString& title2);

    // Controls, by their names in the layout.
    quillow::ui::TiledBackground* RzBackground1;
    QLabel* Label1;
    QLabel* lbFilename;
    QLabel* lbArtist1;
    QLabel* lbTitle1;
    QLabel* lbArtist2;
    QLabel* lbTitle2;
    quillow::ui::BevelLine* Bevel1;
    quillow::ui::CaptionRadio* T1;
    quillow::ui::CaptionRadio* T2;
    quillow::ui::FlatButton* btStart;

    static const QString kArtistPrefix;  // "Исполнитель:" and five spaces
    static const QString kTitlePrefix;   // "Название:" and eleven spaces

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    static void SetLine(QLabel* label, const QString& text);

    bool openedBefore_ = false;
    QPoint lastPosition_;
};
