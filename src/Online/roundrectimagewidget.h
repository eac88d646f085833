#ifndef ROUNDRECTIMAGEWIDGET_H
#define ROUNDRECTIMAGEWIDGET_H

#include <QPixmap>
#include <QWidget>

class QImageButton;

// The thumbnail of a favourite-site tile: the site's picture, an overlay
// along its top while hovered, and a close button (at 5, 3) shown while
// hovered.
class RoundRectImageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RoundRectImageWidget(QWidget* parent = nullptr);
    ~RoundRectImageWidget() override;

    // Replaces the picture; a missing file, one that is not a regular file or
    // one that does not decode shows the fallback picture.
    void setImage(QString path);
    void setImage(QString path, int margin);
    bool hasPixmap() const;
    QString imagePath() const { return m_path; }

    // Where a picture of the given size is drawn: at its own size, centred,
    // when it fits; otherwise stretched into the widget less the margin (half
    // of it above, one and a half below).
    static QRect imageRect(const QSize& widget, const QSize& picture, int margin);

signals:
    void emitPress();
    void emitBtnClose();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_pixmap;
    QPixmap m_topPixmap;
    bool m_hover = false;
    QImageButton* m_btnClose = nullptr;
    int m_margin = 0;
    QString m_path;
};

#endif
