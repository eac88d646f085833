#ifndef DOWNLOADEDWIDGET_H
#define DOWNLOADEDWIDGET_H

#include "medialistfile.h"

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
// The start-up list is read at once, but its rows are made only once the main
// window is on screen, in small batches from the event loop, so that the
// window starts and answers as fast with a long list as with none; the count
// covers every listed file from the start, and any change of the list makes
// the remaining rows first.
class DownloadedWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadedWidget(QWidget* parent = nullptr);
    ~DownloadedWidget() override;

    // Start-up load of the list file, once, after the page is connected.
    void InitVideoConbarList();

    // Every listed file (rows and rows still to be made), in list order.
    int rowCount() const { return m_barList.size() + m_pending.size(); }
    QStringList filePaths() const;
    // Makes the rows still pending now (user actions need them all).
    void finishFilling();
    bool isFilling() const { return !m_pending.isEmpty(); }

    QList<VideoConvertBar*> rows() const { return m_barList; }
    QList<VideoConvertBar*> shownRows() const { return m_showBarList; }
    VideoConvertBar* currentBar() const;
    FormatWidget* formatWidget() const { return m_formatWidget; }
    QMenu* treeMenu() const { return m_treeMenu; }
    Ui::DownloadedWidget* form() const { return ui; }
    QString countText() const;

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
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitBtn();
    void InitMenu();
    void InitConnect();
    void updateWidgetText();
    void setTotalCountText(int n);
    void deleteXml(QString path, bool all);
    VideoConvertBar* makeBar(const QString& path, const QString& url);
    void fillSome();
    void scheduleFill();
    // Shows the rows whose file names hold the text (any letter case).
    void applySearch(const QString& text, bool sendCount);
    void removeBar(VideoConvertBar* bar);
    void showChooser(bool fromButton);
    void centreMessage();
    static QString listPath();

    Ui::DownloadedWidget* ui;
    QList<VideoConvertBar*> m_barList;
    QList<VideoConvertBar*> m_showBarList;
    QPointer<VideoConvertBar> m_currentBar;
    QPointer<VideoConvertBar> m_deleteBar;
    QPointer<VideoConvertBar> m_convertBar;
    bool m_bigDisplay = true;
    QString m_searchText;
    FormatWidget* m_formatWidget = nullptr;
    QPixmap m_footPixmap;
    QPixmap m_searchPixmap;
    QList<MediaListEntry> m_pending; // listed at start-up, rows not made yet
    bool m_fillQueued = false;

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
