#ifndef FORMATITEM_H
#define FORMATITEM_H

#include <QMetaType>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;
namespace FormatCatalogue {
class Favourites;
}

// A format tile's state, which is also the frame of its background.
enum QFormatItemState {
    FORMAT_ITEM_NORMAL = 0,
    FORMAT_ITEM_HOVER = 1,
    FORMAT_ITEM_SELECTED = 2 // the tile pressed last on its page
};

// The frame of a tile's star.
enum ItemButtonState {
    ITEM_BUTTON_OFF = 0,
    ITEM_BUTTON_HOVER = 1, // pointer over the star of a format that is no favourite
    ITEM_BUTTON_ON = 2     // the format is a favourite
};

Q_DECLARE_METATYPE(QFormatItemState)
Q_DECLARE_METATYPE(ItemButtonState)

// The star of a tile: a four-frame picture, the frame chosen by its state.
// Presses stay with the star.
class FormatItemButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FormatItemButton(QWidget* parent = nullptr);

    void setBtnImage(QString path);
    void setItemButtonState(ItemButtonState state);
    ItemButtonState itemButtonState() const { return m_state; }

signals:
    void emitMousePress();
    void emitMouseEnter();
    void emitMouseLeave();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_image;
    ItemButtonState m_state = ITEM_BUTTON_OFF;
};

// One format of the catalogue on a chooser page: its picture, its display
// name and a star that marks it as a favourite. The icon path is the format's
// identity.
class FormatItem : public QWidget
{
    Q_OBJECT
public:
    explicit FormatItem(QWidget* parent = nullptr);
    ~FormatItem() override;

    void setIcon(QString iconPath);
    QString getfilePath() const { return m_iconPath; }
    void setItemName(QString name);
    QString getItemName() const { return m_name; }
    // The star lives in the catalogue's favourites once the tile is bound to
    // its entry there; an unbound tile (a search or Favorite page copy) keeps
    // its own.
    void bindFavourite(FormatCatalogue::Favourites* favourites, const QString& page, int position);
    void setFavorite(bool favorite);
    bool getFavorite() const;
    void setFavoriteChange(bool changed) { m_favoriteChange = changed; }
    bool getFavoriteChange() const { return m_favoriteChange; }
    void setItemState(QFormatItemState state);
    QFormatItemState getItemState() const { return m_state; }
    // Toggles the favourite flag and the star, leaving the changed flag alone.
    void setBtnState();

    FormatItemButton* starButton() const { return m_btnFav; }
    QString shownName() const;

signals:
    void emitItemPress(QString filePath, QString ItemName, bool all);

public slots:
    void BtnPress();
    void BtnEnter();
    void BtnLeave();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QLabel* m_labName = nullptr;
    FormatItemButton* m_btnFav = nullptr;

    QString m_iconPath;
    QPixmap m_picture;
    QPixmap m_background;
    QString m_name;
    QFormatItemState m_state = FORMAT_ITEM_NORMAL;
    bool m_favorite = false;
    bool m_favoriteChange = false;
    FormatCatalogue::Favourites* m_favourites = nullptr;
    QString m_page;
    int m_position = -1;
};

#endif
