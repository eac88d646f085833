// The entry and folder choice dialog: which of the offered entries to download
// and into which folder, for one task.
#ifndef REELKIT_VIDEORESOURCEDIALOG_H
#define REELKIT_VIDEORESOURCEDIALOG_H

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "qimagedialog.h"

// One offered entry; made and owned by the caller.
class ResourcedItem
{
public:
    ResourcedItem(const QString& name, const QString& type, qint64 size);

    QString name;     // the cleaned title
    QString type;     // the extension, without a dot
    qint64 size;      // bytes; 0 or less means unknown
    bool checked;
};

class QTableView;

class VideoResourceModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit VideoResourceModel(QObject* parent = nullptr);

    void setCheckBoxColumn(int column);
    void setRoot(QList<ResourcedItem*>* list);
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<ResourcedItem*>* m_root = nullptr;
    int m_checkBoxColumn = 0;
};

namespace Ui {
class VideoResourceDialog;
}

class VideoResourceDialog : public QImageDialog
{
    Q_OBJECT
public:
    explicit VideoResourceDialog(QWidget* parent = nullptr);
    ~VideoResourceDialog() override;

    // The caller's list, which must outlive the dialog.
    void setResoured(QList<ResourcedItem*>* list);
    void setURL(QString url);
    // The chosen row, or -1 when the user closed the dialog.
    int getIndex() const;
    // The folder line: an absolute folder ("~" expanded) once "Download Now"
    // has accepted it.
    QString getDownPath() const;

    // Tests answer the folder dialog through this hook instead of the
    // platform's own (it gets the start folder and returns the choice).
    using FolderChooser = QString (*)(QWidget* parent, const QString& startFolder);
    static void setFolderChooserForTesting(FolderChooser chooser);

    QTableView* tableView() const;

protected slots:
    void MoveWindow(int x, int y);
    void CloseWindow();
    void OnBtnDown();
    void OnBtnCustomize();
    void OnBtnOpen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Init();

    Ui::VideoResourceDialog* ui;
    QList<ResourcedItem*>* m_resoured = nullptr;
    int m_index = -1;
    VideoResourceModel* m_model = nullptr;
    static FolderChooser s_folderChooser;
};

// An absolute folder from the text of a folder line: blanks trimmed, a leading
// "~" made the home folder; empty when the text is empty or relative.
QString normalisedDownloadFolder(const QString& text);

#endif
