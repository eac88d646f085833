#ifndef QMESSAGEDLG_H
#define QMESSAGEDLG_H

#include "framelesschrome.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QMessageBox>

namespace Ui {
class QMessageDlg;
}

// Style bits of the message box.
enum {
    MSG_STYLE_ICON = 0x02,        // an icon left of the message, chosen by the icon bits
    MSG_ICON_WARNING = 0x10,      // icon bits (style & 0x30)
    MSG_ICON_SUCCESS = 0x20,
    MSG_ICON_ERROR = 0x30,
    MSG_ICON_MASK = 0x30,
    MSG_STYLE_OK_CANCEL = 0x100,  // OK and Cancel
    MSG_STYLE_OK_NO_CLOSE = 0x200, // OK and Cancel; OK does nothing
    MSG_STYLE_YES_NO = 0x400      // OK and Cancel answering Yes and No
};

// Runs the message box modally and returns QMessageBox::Ok, Cancel, Yes or No
// by style and button, or 0 when it was closed with Escape. An empty title
// keeps the product name. The message and the title are shown as plain text
// (web addresses in the message become links).
int ShowMessage(QString message, QString title = QString(), unsigned int style = 0);
// The same with UTF-8 texts; a null text counts as empty.
int ShowMessage(const char* message, const char* title = nullptr, unsigned int style = 0);

// The frameless, picture-skinned box behind ShowMessage; it sizes itself to
// its message on every show.
class QMessageDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QMessageDlg(QWidget* parent = nullptr);
    ~QMessageDlg() override;

    void SetTitle(QString title);
    void SetMessage(QString message);
    void SetMessageStyle(unsigned int style);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    unsigned int messageStyle() const { return m_style; }
    // Where the icon is drawn (null without one), and the icon picture (null
    // without one).
    QRect iconRect() const { return m_iconRect; }
    QImage iconImage() const { return m_icon; }

    // The text whose one-line width sets the box width: the whole message
    // without a line feed; otherwise its first L + n + 4 characters, n being
    // the number of line feeds and L the longest distance from one line feed
    // (or the start) to the next (or the end).
    static QString measuredText(const QString& message);

public slots:
    void OnBtnOk();
    void OnBtnCancel();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void GetAppPath(QString& path);
    void LoadBorderImg();
    void InitConnects();
    void InitMessageRect();
    void InitButton();
    void InitIcon();
    void SetButtonPos();
    void SetIconRect();
    void DrawTop(QPainter* p);
    void DrawLeft(QPainter* p);
    void DrawRight(QPainter* p);
    void DrawBottom(QPainter* p);
    void DrawTexts(QPainter* p);
    void DrawBorder(QPainter* p);

    bool loadButton(QWidget* button, const QString& picture);
    int topHeight() const;

    Ui::QMessageDlg* ui;
    // Dragged by the title picture: the press offset is kept here.
    FramelessChrome::WindowDrag m_titleDrag;
    QString m_appPath;
    QString m_title;
    QString m_message;
    QRect m_messageRect;
    QFont m_titleFont;
    QImage m_icon;
    QRect m_iconRect;
    QRect m_boxRect;
    QImage m_top;
    QImage m_bottom;
    QImage m_lineLeft;
    QImage m_lineRight;
    QRect m_baseRect;
    unsigned int m_style = 0;
};

#endif
