#pragma once
// The main window: folder, extension and action, the start button, and the
// counter and gauge of a run. It is the run's view and owns the tag readers.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "engine/FolderAccess.h"
#include "engine/RunView.h"

class QLabel;
class QTimer;
class TID3v1;
class TID3v2;
class TfmQuestion;

namespace quillow::ui {
class BevelLine;
class DirectoryWatch;
class CaptionlessRadio;
class ClickLabel;
class ExtComboBox;
class ExtensionStore;
class FlatButton;
class FlatGauge;
class FolderEdit;
class LinkLabel;
class ShapeWidget;
class TiledBackground;
}  // namespace quillow::ui

class TfmMain : public QWidget, public quillow::RunView {
    Q_OBJECT
public:
    // `store` keeps the extension list (the user's settings when null).
    explicit TfmMain(quillow::ui::ExtensionStore* store = nullptr, QWidget* parent = nullptr);
    ~TfmMain() override;

    // The dialog that answers AskTagVersion; created after this window.
    void SetQuestionDialog(TfmQuestion* dialog) { fmQuestion_ = dialog; }
    // Fills in the folder box, as if typed (the folder named on the command line).
    void SetFolder(const QString& folder);

    // RunView
    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetStatusVisible(bool visible) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    int AskTagVersion(const std::string& fileName, const std::string& artist1,
                      const std::string& title1, const std::string& artist2,
                      const std::string& title2) override;

    // True between FormCreate and FormClose.
    bool HasTagReaders() const { return id3v1_ != nullptr && id3v2_ != nullptr; }
    // The folder highlighted last in the folder browser ("" before the first browse).
    const QString& LastBrowsedFolder() const { return lastBrowsed_; }

    static const QString kContactAddress;

    // Controls, in creation order, by their names in the layout.
    quillow::ui::ShapeWidget* Shape1;
    quillow::ui::ShapeWidget* Shape3;
    quillow::ui::ShapeWidget* Shape4;
    quillow::ui::ShapeWidget* Shape2;
    quillow::ui::TiledBackground* RzBackground1;
    quillow::ui::BevelLine* Bevel1;
    quillow::ui::ClickLabel* Label1;
    quillow::ui::ClickLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    quillow::ui::FlatGauge* ProgressBar;
    quillow::ui::BevelLine* Bevel2;
    quillow::ui::BevelLine* Bevel3;
    QLabel* status;
    QLabel* Label6;
    quillow::ui::LinkLabel* RzURLLabel2;
    QLabel* Label7;
    QLabel* Image1;
    QLabel* Label5;
    quillow::ui::CaptionlessRadio* F1;
    quillow::ui::CaptionlessRadio* F2;
    quillow::ui::FolderEdit* edFolder;
    quillow::ui::FlatButton* btStart;
    quillow::ui::ExtComboBox* cbExt;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Timer1Timer();
    void edFolderButtonClick();
    void Label1Click();
    void Label2Click();
    void btStartClick();
    void cbExtNotInList(const QString& text);

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void fDialogAfterBrowse();
    void CreateControls();

    std::unique_ptr<quillow::ui::ExtensionStore> ownStore_;
    quillow::ui::ExtensionStore* store_;
    QPointer<TfmQuestion> fmQuestion_;
    std::unique_ptr<TID3v1> id3v1_;
    std::unique_ptr<TID3v2> id3v2_;
    quillow::DiskFolderAccess folderAccess_;
    quillow::ui::DirectoryWatch* folderWatch_ = nullptr;
    QString lastBrowsed_;
    bool shownBefore_ = false;
};
