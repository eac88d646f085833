#ifndef MEDIAFILETABLE_H
#define MEDIAFILETABLE_H

#include <QTreeWidget>

class QLabel;
class QVBoxLayout;

// A plain table of listed media files, one row per file: its name, its size
// and its folder. The library pages show their files through it.
class MediaFileTable : public QTreeWidget
{
    Q_OBJECT
public:
    explicit MediaFileTable(QWidget* parent = nullptr);

    // Adds a row at the end; source is the page the file came from (shown as
    // the row's tooltip), empty for local files.
    void addFile(const QString& path, const QString& source = QString());
    int fileCount() const { return topLevelItemCount(); }
    QString filePath(int row) const;

    // The library pages' footer with the "Total" count, added at the end of
    // the page's layout; returns the count label.
    static QLabel* addCountFooter(QWidget* page, QVBoxLayout* pageLayout);
    static QString totalCountText(int count);

protected:
    void resizeEvent(QResizeEvent* e) override;
};

#endif
