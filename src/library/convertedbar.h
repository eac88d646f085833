#ifndef CONVERTEDBAR_H
#define CONVERTEDBAR_H

#include "libraryrow.h"

#include <QImage>
#include <QMetaType>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

struct MediaProbeResult;

namespace Ui {
class ConvertedBar;
}

// The mouse state of a converted row, which is also the frame of its background.
enum QConvertedMouseState {
    CONVERTED_MOUSE_NORMAL = 0,
    CONVERTED_MOUSE_HOVER = 1,
    CONVERTED_MOUSE_PRESSED = 2 // the page's current row
};
Q_DECLARE_METATYPE(QConvertedMouseState)

// One row of the Converted list: an output file of a conversion with its
// thumbnail (a click plays it), its name (editable, to rename the file), its
// information line and, while the pointer is over the row, the rename and
// delete buttons. Tall (98 px) or short (47 px).
//
// Duration, resolution and thumbnail are probed off the GUI thread and appear
// a moment after the row. The thumbnail and the rename button follow the
// file: a file deleted or restored outside the program shows at the row's
// next paint (the change itself is applied right after that paint).
class ConvertedBar : public LibraryRow
{
    Q_OBJECT
public:
    explicit ConvertedBar(QWidget* parent = nullptr);
    ~ConvertedBar() override;

    // Takes the file (once per row): name, size and type at once, the probe's
    // results when it answers.
    void SetVideoPath(QString path);
    void setBarHeightMAX(bool big) override;
    void setMouseState(QConvertedMouseState state);
    // Path and name live in the row's record (LibraryRecord).
    QString getVideoPath() const { return m_record->path; }
    QString getVideoName() const { return m_record->name; }
    // Thumbnail and rename button for a file that is there or gone.
    void setFileExistStatus(bool exists);

    QConvertedMouseState mouseState() const { return QConvertedMouseState(m_mouseFrame); }
    Ui::ConvertedBar* form() const { return ui; }

public slots:
    void OnBtnEdit();
    void ChangeName();
    void VideoStartPlay();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showFileStatus(bool exists) override;
    void probeShown() override;
    void showHoverButtons(bool show) override;
    void pathChanged() override;

private:
    void placeByWidth();

    Ui::ConvertedBar* ui;
};

#endif
