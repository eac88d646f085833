#ifndef CONVERTEDWIDGET_H
#define CONVERTEDWIDGET_H

#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class MediaFileTable;

// The "Converted" page of the download area: one row per converted file,
// kept in convertedlist.xml in the resources folder.
class ConvertedWidget : public QWidget
{
    Q_OBJECT
public:
    // Builds the page with an empty list; the list file is read by InitVideoList().
    explicit ConvertedWidget(QWidget* parent = nullptr);
    ~ConvertedWidget() override;

    // Start-up load, once, after the page's connections exist: one row per
    // listed file that still exists; then emitConvertCount().
    void InitVideoList();

    int rowCount() const { return m_files.size(); }
    QStringList filePaths() const { return m_files; }

public slots:
    // A converted file: a row at the end, an item in the list file, the new
    // count and, for the first row, emitChangeShowWindow().
    void AddNewItemBar(QString fileName);

signals:
    // The list got its first row or lost its last one (sent after the count).
    void emitChangeShowWindow();
    // The number of rows, after every change of the list.
    void emitConvertCount(int count);

private:
    static QString listPath();
    void setTotalCountText(int n);

    QStringList m_files;
    QVBoxLayout* m_verticalLayout = nullptr;
    MediaFileTable* m_fileTable = nullptr;
    QLabel* m_labTotalCount = nullptr;
};

#endif
