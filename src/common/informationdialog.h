#ifndef INFORMATIONDIALOG_H
#define INFORMATIONDIALOG_H

#include "framelesschrome.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

class QImageButton;
class QLabel;
class QLineEdit;

// A frameless picture dialog with OK, Close and Cancel buttons, a message and
// an optional line edit; dragged by the band 1 to 36 pixels below its top edge.
class InformationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InformationDialog(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~InformationDialog() override;

    void setButtonsText(QString ok, QString cancel);
    // Sprites of the buttons, each placed by its size; an empty path leaves that button alone.
    void setBtnImage(QString ok, QString close, QString cancel);
    // The message, shown as plain text.
    void setLabMesaagetText(QString text);
    void setTitelHeight(int height);
    // The background from the resources folder; the dialog takes its size. False,
    // and nothing changed, when the picture cannot be read.
    bool SetImageBackgroud(QString name);
    static QString GetApplicationPath();

    void setBtnOKPos(int x, int y);
    void setBtnCancelPos(int x, int y);
    void setBtnClosePos(int x, int y);
    void setLabMessagePos(int x, int y);
    // A line edit at (x, y), both at least 1, sized (w, h) where each is at least 1.
    bool setLineEdit(int x, int y, int w, int h, QString text);
    void setLineEditText(QString text);

    QImageButton* okButton() const { return m_btnOK; }
    QImageButton* closeButton() const { return m_btnClose; }
    QImageButton* cancelButton() const { return m_btnCancel; }
    QLineEdit* lineEdit() const { return m_lineEdit; }
    QLabel* messageLabel() const { return m_labMessage; }

signals:
    void emitOnBtnCancel();
    void emitOnBtnClose();
    void emitOnBtnOK();
    void emitEditOK(QString text);

protected slots:
    void OnBtnCancel();
    void OnBtnClose();
    void OnBtnOK();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_background;
    QString m_backgroundName;
    // Drag-to-move by the band along the top edge.
    FramelessChrome::WindowDrag m_drag{1, 36};
    int m_titleHeight = 0;
    QImageButton* m_btnOK = nullptr;
    QImageButton* m_btnClose = nullptr;
    QImageButton* m_btnCancel = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QLabel* m_labMessage = nullptr;

    static QString s_strAppPath;
};

#endif
