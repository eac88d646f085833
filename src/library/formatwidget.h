#ifndef FORMATWIDGET_H
#define FORMATWIDGET_H

#include "formatcatalogue.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>

class FormatItem;
class QDomDocument;
class QDomElement;
class QGridLayout;
class QHBoxLayout;
class QImageButton;
class QImageWidget;
class QLineEdit;
class QVBoxLayout;

namespace Ui {
class FormatWidget;
}

// The chooser's pages.
enum ItemBtnTag {
    ITEM_TAG_VIDEO = 0,
    ITEM_TAG_AUDIO = 1,
    ITEM_TAG_HD = 2,
    ITEM_TAG_WEB = 3,
    ITEM_TAG_DEVICE = 4,
    ITEM_TAG_FAVORITE = 5,
    ITEM_TAG_SEARCH = 6
};
Q_DECLARE_METATYPE(ItemBtnTag)

// One page of format tiles in three columns; the tiles are owned by the page.
class FormatItemWidget : public QScrollArea
{
    Q_OBJECT
public:
    explicit FormatItemWidget(QWidget* parent = nullptr);
    ~FormatItemWidget() override;

    // The favourites the page's tiles read and set (before setInit).
    void setFavourites(FormatCatalogue::Favourites* favourites) { m_favourites = favourites; }
    // Fills the page with the tiles of the catalogue page of that name.
    void setInit(QString type);
    QString getType() const { return m_type; }
    // Writes this page's favourite flags into a page element of the catalogue.
    void Save(QDomDocument& doc, QDomElement& element);
    // Each tile's entry position and favourite flag.
    QVector<QPair<int, bool>> favouriteFlags() const;

    QList<FormatItem*> getItemList() const { return m_itemList; }
    QList<FormatItem*> searchResults() const { return m_searchList; }
    void InitSearchWidget(QList<FormatItem*>& list);
    void SearchItem(QString& text);
    // On the favourites page: toggles the format in or out.
    void addItem(FormatItem* item);
    void removeItem(int index);
    void removeLayoutWidget();
    void refresh();

signals:
    void emitItemPress(QString filePath, QString itemName);

public slots:
    void ItemPress(QString filePath, QString itemName, bool all);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    FormatItem* makeItem(const QString& icon, const QString& name, bool favourite, int position = -1);
    bool isFavouritePage() const;
    void placeItems(const QList<FormatItem*>& items);

    QImageWidget* m_scrollAreaWidget = nullptr;
    QGridLayout* m_Layout = nullptr;
    QVBoxLayout* m_LayoutF = nullptr;
    QVBoxLayout* m_LayoutM = nullptr;
    QVBoxLayout* m_LayoutL = nullptr;
    QList<FormatItem*> m_itemList;
    QVector<int> m_positions;
    QString m_type;
    QList<FormatItem*> m_searchList;
    FormatCatalogue::Favourites* m_favourites = nullptr;
};

// The chooser's category bar: Video, Audio, HD and Web, or the search line.
class FormatBtnWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FormatBtnWidget(QWidget* parent = nullptr);

    void updateWidgetText();
    QLineEdit* searchEdit() const { return m_searchEdit; }
    ItemBtnTag currentTag() const { return m_currentTag; }

signals:
    void emitClick(ItemBtnTag tag);
    void emitTextChanged(QString text);

public slots:
    void OnVideo();
    void OnAudio();
    void OnHD();
    void OnWeb();
    void ClickedFormat();
    void ClickedSearch();
    void ClickedFavotite();
    void ClickedDevice();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void chooseCategory(QImageButton* button, ItemBtnTag tag);
    void showCategories(bool show);

    QGridLayout* m_Layout = nullptr;
    QImageButton* m_btnVideo = nullptr;
    QImageButton* m_btnAudio = nullptr;
    QImageButton* m_btnHD = nullptr;
    QImageButton* m_btnWeb = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QImageButton* m_currentBtn = nullptr;
    ItemBtnTag m_currentTag = ITEM_TAG_VIDEO;
};

// The format chooser: a frameless window beside the Downloaded page with the
// pages of format tiles, a favourites page and a search. OK hands on the key
// of the tile pressed last; every close saves the favourites.
class FormatWidget : public QWidget
{
    Q_OBJECT
public:
    // The chooser, made hidden with the given parent on the first call (and
    // again if the previous one was destroyed with its parent).
    static FormatWidget* getFormatWidget(QWidget* parent);
    ~FormatWidget() override;

    void updateWidgetText();
    void SaveXML();
    void SaveFavorite(QDomDocument& doc, QDomElement& element);

    FormatItemWidget* page(int tag) const { return m_pages.value(tag); }
    int currentTag() const;
    QString selectedPath() const { return m_selectPath; }
    FormatBtnWidget* categoryBar() const { return m_btnWidget; }
    // The stars and the Favorite page as the chooser holds them.
    const FormatCatalogue::Favourites& favourites() const { return m_favourites; }
    QImageButton* button(const char* name) const;

signals:
    void emitChooseFormat(QString key);
    void emitClickedFormat();
    void emitClickedSearch();
    void emitClickedFavotite();
    void emitClickedDevice();

public slots:
    void OnBtnFavotite();
    void OnBtnFormat();
    void OnBtnDevice();
    void OnBtnSearch();
    void OnBtnOK();
    void OnBtnCancel();
    void ChangeItemWidget(ItemBtnTag tag);
    void ItemPress(QString filePath, QString itemName);
    void SearchText(QString text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    explicit FormatWidget(QWidget* parent);
    void setTopButtons(QImageButton* current);
    void syncFavourites();
    void FavoriteToOthers();
    void SearchToOthers();
    void OthersToFandS();
    QList<FormatItem*> takeChanged(FormatItemWidget* page);
    // Puts the items on the favourites page; returns their icon paths.
    QSet<QString> addToFavourites(const QList<FormatItem*>& items);
    // The entries of the favourites page, in its order, for the catalogue.
    QList<FormatCatalogue::Entry> favouriteEntries() const;

    Ui::FormatWidget* ui;
    FormatBtnWidget* m_btnWidget = nullptr;
    QList<FormatItemWidget*> m_pages;
    FormatItemWidget* m_currentPage = nullptr;
    QString m_selectPath;
    QString m_selectName;
    QList<FormatItem*> m_allItems;
    FormatCatalogue::Favourites m_favourites;

    static bool m_hasInit;
    static QPointer<FormatWidget> m_myself;
};

#endif
