#ifndef DOWNLOADEDWIDGET_H
#define DOWNLOADEDWIDGET_H

#include "librarylistpage.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class FormatWidget;
class QAction;
class QMenu;
class VideoConvertBar;

namespace Ui {
class DownloadedWidget;
}

// The "Downloaded" page of the download area: one row per downloaded,
// imported or dropped media file, kept in step with the downloaded list file;
// a footer with the row size buttons, a search field and the count of shown
// rows; a context menu to play, convert, rename, remove rows, reach a row's
// source page or folder, import files and clear rows whose files are gone.
//
// The records, the search (any letter case) and the filling in of rows are
// the page base's (LibraryListPage over LibraryModel).
class DownloadedWidget : public LibraryListPage
{
    Q_OBJECT
public:
    explicit DownloadedWidget(QWidget* parent = nullptr);
    ~DownloadedWidget() override;

    // Start-up load of the list file, once, after the page is connected.
    void InitVideoConbarList();

    // The rows made so far, and those the search shows.
    QList<VideoConvertBar*> rows() const;
    QList<VideoConvertBar*> shownRows() const;
    VideoConvertBar* currentBar() const;
    // The format chooser, made on first use (it is slow to build; the shell
    // has it made while the splash shows).
    FormatWidget* formatWidget() const;
    QMenu* treeMenu() const { return m_treeMenu; }
    Ui::DownloadedWidget* form() const { return ui; }

    // The menu's entries as they are when it opens over a row, or over the
    // page outside the rows (row null).
    void prepareMenu(VideoConvertBar* row);

public slots:
    void addNewItemBar(QString filePath, QString url = QString());
    void AddDragFiles(QStringList files);
    void StartToConvertVideo(QString FormatName);

    void respondMouseStateEmit();
    void respondDeleteEmit();
    void respondVideoPlayEmit(QString path);
    void respondConvert();
    void respondShowTreeMenu();

    void OnBtnBigDisplay();
    void OnBtnSmallDisplay();
    void SearchTextChanged(QString text);

    void OnACtionPlay();
    void OnACtionConvert();
    void OnACtionRename();
    void OnACtionDelete();
    void OnACtionDeleteAll();
    void OnACtionCopyURL();
    void OnACtionTOSourcePage();
    void OnACtionOpenFolder();
    void OnACtionImport();
    void OnACtionClearInvalidFile();

    void OnBarbtnDelete();
    void ActionDeleteBar();
    void ActionDeleteALL();

signals:
    void emitChangeShowWindow();
    void emitDownedCount(int count);
    void emitVideo(QString filePath);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    LibraryRow* createRow(const LibraryRecordPtr& record, QWidget* parent) override;
    void sendCount(int count) override;
    void sendChangeShowWindow() override;
    void forgetRows(const QSet<LibraryRow*>& rows) override;

private:
    void InitBtn();
    void InitMenu();
    void InitConnect();
    void updateWidgetText();
    void showChooser(bool fromButton);

    Ui::DownloadedWidget* ui;
    QPointer<VideoConvertBar> m_currentBar;
    QPointer<VideoConvertBar> m_deleteBar;
    QPointer<VideoConvertBar> m_convertBar;
    FormatWidget* m_formatWidget = nullptr;

    QMenu* m_treeMenu = nullptr;
    QAction* m_actionPlay = nullptr;
    QAction* m_actionConvert = nullptr;
    QAction* m_actionRename = nullptr;
    QAction* m_actionDelete = nullptr;
    QAction* m_actionDeleteAll = nullptr;
    QAction* m_actionCopyURL = nullptr;
    QAction* m_actionToSourcePage = nullptr;
    QAction* m_actionOpenFolder = nullptr;
    QAction* m_actionImport = nullptr;
    QAction* m_actionClearInvalid = nullptr;
};

#endif
