#ifndef DOWNLOADEDWIDGET_H
#define DOWNLOADEDWIDGET_H

#include "medialistfile.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class MediaFileTable;

// The "Downloaded" page of the download area: one row per downloaded,
// imported or dropped video file, kept in downlaodedlist.xml in the resources
// folder.
class DownloadedWidget : public QWidget
{
    Q_OBJECT
public:
    // Builds the page with an empty list; the list file is read by
    // InitVideoConbarList().
    explicit DownloadedWidget(QWidget* parent = nullptr);
    ~DownloadedWidget() override;

    // Start-up load, once, after the page's connections exist: one row per
    // listed file that still exists; then emitDownedCount().
    void InitVideoConbarList();

    int rowCount() const { return m_files.size(); }
    QStringList filePaths() const;

public slots:
    // A finished download or a local file: a row at the end, an item in the
    // list file, the new count and, for the first row, emitChangeShowWindow().
    void addNewItemBar(QString filePath, QString url);
    // Local files handed over by the download area; paths already listed are
    // left out.
    void AddDragFiles(QStringList files);

signals:
    // The list got its first row or lost its last one (sent after the count).
    void emitChangeShowWindow();
    // The number of rows, after every change of the list.
    void emitDownedCount(int count);
    // The output file of a finished conversion.
    void emitVideo(QString path);

protected:
    void changeEvent(QEvent* e) override;

private:
    static QString listPath();
    void addRow(const MediaListEntry& entry);
    void setTotalCountText(int n);
    void updateWidgetText();

    QList<MediaListEntry> m_files;
    QVBoxLayout* m_verticalLayout = nullptr;
    MediaFileTable* m_fileTable = nullptr;
    QLabel* m_labTotalCount = nullptr;
};

#endif
