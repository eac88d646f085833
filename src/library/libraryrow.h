#ifndef LIBRARYROW_H
#define LIBRARYROW_H

#include "librarymodel.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class DownedVideoinfoWidget;
class MouseImageWidget;
class RetractLabel;
struct MediaProbeResult;

// What the rows of both library pages share: the record they show (path,
// name, address, the engine's answer), the information line and thumbnail
// that follow it, asking the engine off the GUI thread (again after a rename
// that came before its answer), the file on disk followed at each paint, the
// mouse state as the frame of the painted background, and renaming through
// the page's model. A row made without a page lists its renames through a
// model of its own over the same list file.
class LibraryRow : public QWidget
{
    Q_OBJECT
public:
    ~LibraryRow() override;

    // The model the row's renames go through (the page's, or one of its own).
    void setModel(LibraryModel* model);
    LibraryModel* model();
    // Shows the record (a row made by its page) ...
    void setRecord(const LibraryRecordPtr& record);
    // ... or a new record of the path (a row made alone).
    void takePath(const QString& path, const QString& url = QString());
    LibraryRecordPtr record() const { return m_record; }

    QString filePath() const { return m_record->path; }
    QString fileName() const { return m_record->name; }
    bool probed() const { return m_record->probed; }
    const QImage& thumbnail() const { return m_record->thumbnail; }
    // The largest thumbnail copy the row keeps (thumbnailLimitFor its frame).
    QSize thumbnailLimit() const { return m_thumbnailLimit; }
    bool barHeightMax() const { return m_barMax; }
    // The tall (98 px) or the short (47 px) row.
    virtual void setBarHeightMAX(bool big) = 0;
    // Whether the file exists, checked now; the row follows the answer.
    bool getFilePathDidExist();

signals:
    void emitMousePress();
    void emitshowTreeMenu();
    void emitDelete();
    void emitVideoPlay(QString path);

protected:
    LibraryRow(LibraryModel::Kind kind, QWidget* parent);
    // The form's pieces the base fills (called once from the subclass's
    // constructor) and the frame the thumbnail is shown in.
    void attach(DownedVideoinfoWidget* info, MouseImageWidget* icon, const QSize& thumbnailFrame);
    // The largest thumbnail worth keeping for a frame: the frame at the
    // screens' pixel density (the highest of them), at most twice the frame.
    static QSize thumbnailLimitFor(const QSize& frame);

    // Shows the file there or gone (thumbnail, buttons).
    virtual void showFileStatus(bool exists) = 0;
    // The engine has answered for the current path.
    virtual void probeShown() {}
    // The hover buttons (rename, delete) in or out.
    virtual void showHoverButtons(bool show) = 0;
    // The row's own copy of the path changed (a rename).
    virtual void pathChanged() {}

    // Renames through the model; asks the engine again when it has not
    // answered for the old name yet.
    bool renameTo(const QString& newName);
    // Applies the file's status now.
    void setFileStatus(bool exists);
    void followFile();
    void requestProbe();
    void fillInfo();
    // Fits the record's name into the label (elided), unless the label shows
    // it so already at its size and font: a row is laid out several times as
    // it is made, and measuring the text is the costly part.
    void showName(RetractLabel* label);

    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    void playFile();

    LibraryRecordPtr m_record;
    int m_mouseFrame = 0; // 0 normal, 1 hover, 2 pressed (the page's current row)
    bool m_barMax = true;
    bool m_fileExist = true;
    bool m_statusApplied = false; // the file status has been shown once
    bool m_statusQueued = false;  // a paint asked for it to be shown again

private:
    LibraryModel::Kind m_kind;
    QPointer<LibraryModel> m_model;
    LibraryModel* m_ownModel = nullptr;
    DownedVideoinfoWidget* m_info = nullptr;
    MouseImageWidget* m_icon = nullptr;
    QSize m_thumbnailLimit;
    QPixmap m_bigBackground;
    QPixmap m_smallBackground;
    // What showName() fitted last, and what the label showed after it.
    QString m_nameFitted;
    QSize m_nameSize;
    QFont m_nameFont;
    QString m_nameShown;
};

#endif
