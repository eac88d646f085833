/*
 * Builds the format chooser: a window with scrolling pages of tiles, a search page and a category
 * bar. The top buttons signal the bar, which shows its categories or search field and, for Format
 * and Device, answers with the tag of the page to show. The pages sit in a list indexed by that
 * tag. Before a page change and before saving, syncFavourites carries star changes from the
 * visible page to the copies of the same formats elsewhere. The window owns the favourites object
 * that the pages write through.
 */
#include "formatwidget.h"
#include "ui_formatwidget.h"

#include "apppaths.h"
#include "formatcatalogue.h"
#include "formatitem.h"
#include "picturecache.h"
#include "skinnedlistarea.h"
#include "qimagebutton.h"
#include "qimagewidget.h"

#include <QDebug>
#include <QDomDocument>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Returns the inner layout, which takes the tiles. The stretch below it in the outer layout takes
// up spare height, so a short column stays at the top.
QVBoxLayout* addColumn(QGridLayout* grid, int column)
{
    QVBoxLayout* outer = new QVBoxLayout;
    outer->setSpacing(6);
    QVBoxLayout* inner = new QVBoxLayout;
    inner->setSpacing(0);
    outer->addLayout(inner);
    outer->addStretch(1);
    grid->addLayout(outer, 0, column);
    return inner;
}

} // namespace

// ---------------------------------------------------------------------------
// One page

FormatItemWidget::FormatItemWidget(QWidget* parent)
    : QScrollArea(parent)
{
    m_scrollAreaWidget = new QImageWidget(this);
    m_scrollAreaWidget->SetImageBackgroud(AppPaths::resource(QStringLiteral("/image/bg_white.png")), false);
    m_Layout = new QGridLayout(m_scrollAreaWidget);
    m_Layout->setContentsMargins(6, 6, 6, 6);
    m_Layout->setHorizontalSpacing(6);
    m_LayoutF = addColumn(m_Layout, 0);
    m_LayoutM = addColumn(m_Layout, 1);
    m_LayoutL = addColumn(m_Layout, 2);
    // Three equal columns, also while a page holds fewer than three tiles.
    for (int c = 0; c < 3; ++c) {
        m_Layout->setColumnMinimumWidth(c, 90);
        m_Layout->setColumnStretch(c, 1);
    }
    setWidget(m_scrollAreaWidget);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The skinned scroll bar of the lists (the page paints its own white).
    SkinnedListArea::dress(this, m_scrollAreaWidget);
    setStyleSheet(QStringLiteral("QScrollArea {border:#f1fdff;}"));
}

FormatItemWidget::~FormatItemWidget()
{
    // The tiles are children of the scroll widget, but deleting them here is sound: a destroyed
    // child leaves its parent, so the base destructor does not meet it again.
    qDeleteAll(m_itemList);
    m_itemList.clear();
}

bool FormatItemWidget::isFavouritePage() const
{
    return m_type == QLatin1String(FormatCatalogue::kFavorite);
}

FormatItem* FormatItemWidget::makeItem(const QString& icon, const QString& name, bool favourite, int position)
{
    FormatItem* item = new FormatItem(m_scrollAreaWidget);
    connect(item, &FormatItem::emitItemPress, this, &FormatItemWidget::ItemPress);
    item->setIcon(icon);
    item->setItemName(name);
    // A category page's star is its entry's, kept in the catalogue's favourites.
    if (m_favourites && position >= 0 && !isFavouritePage())
        item->bindFavourite(m_favourites, m_type, position);
    // This has to follow the binding, because setFavorite writes to whichever store the tile uses
    // at that moment. Set earlier, the flag would land in the tile's own field and no longer be
    // read once the tile is bound.
    item->setFavorite(favourite);
    return item;
}

void FormatItemWidget::setInit(QString type)
{
    // The type is stored before any tile is made, since makeItem uses it to decide on the binding;
    // setFavourites must have been called by then too. If the catalogue cannot be loaded the page
    // stays empty. Tiles are appended, so a second call would add them again.
    m_type = type;
    QDomDocument doc;
    if (!FormatCatalogue::loadDocument(&doc))
        return;
    const QList<FormatCatalogue::Entry> entries = FormatCatalogue::readPage(doc, type);
    for (const FormatCatalogue::Entry& e : entries) {
        m_itemList.append(makeItem(e.iconPath, e.name, e.favorite, e.position));
        m_positions.append(e.position);
    }
    placeItems(m_itemList);
}

QVector<QPair<int, bool>> FormatItemWidget::favouriteFlags() const
{
    QVector<QPair<int, bool>> flags;
    // The shorter list sets the end: the search page records no positions, so it yields no flags.
    for (int i = 0; i < m_itemList.size() && i < m_positions.size(); ++i)
        flags.append(qMakePair(m_positions[i], m_itemList[i]->getFavorite()));
    return flags;
}

void FormatItemWidget::Save(QDomDocument& doc, QDomElement& element)
{
    FormatCatalogue::writeFlags(doc, element, favouriteFlags());
}

// Deals the tiles out row by row in list order: index 4 goes to column 4 % 3 = 1, as its second
// tile. Taking a tile out of its old column first lets the same call close gaps after a removal,
// and re-adding in sequence restores the order within a column. Tiles that are not in the list
// keep their place.
void FormatItemWidget::placeItems(const QList<FormatItem*>& items)
{
    QVBoxLayout* columns[3] = {m_LayoutF, m_LayoutM, m_LayoutL};
    for (int n = 0; n < items.size(); ++n) {
        FormatItem* item = items[n];
        for (QVBoxLayout* c : columns)
            c->removeWidget(item);
        columns[n % 3]->addWidget(item);
    }
}

// Makes this page's own copies of the given tiles, hidden until a search finds them. They are not
// bound to an entry, so a star pressed here reaches the other pages through syncFavourites. A
// format listed on two category pages gets two copies.
void FormatItemWidget::InitSearchWidget(QList<FormatItem*>& list)
{
    for (FormatItem* source : qAsConst(list)) {
        FormatItem* item = makeItem(source->getfilePath(), source->getItemName(), source->getFavorite());
        m_itemList.append(item);
        item->hide();
    }
}

void FormatItemWidget::SearchItem(QString& text)
{
    // The previous hits leave the columns first, because placeItems moves just the tiles it is
    // given and would leave old ones standing between the new.
    for (FormatItem* item : qAsConst(m_searchList)) {
        item->hide();
        m_LayoutF->removeWidget(item);
        m_LayoutM->removeWidget(item);
        m_LayoutL->removeWidget(item);
    }
    m_searchList.clear();
    // Empty text means no hits, not all formats.
    if (text.isEmpty())
        return;
    for (FormatItem* item : qAsConst(m_itemList)) {
        // The match is made on the text the user reads on the tile, not on the raw name, and
        // ignores case.
        if (FormatCatalogue::displayText(item->getItemName()).contains(text, Qt::CaseInsensitive))
            m_searchList.append(item);
    }
    placeItems(m_searchList);
    for (FormatItem* item : qAsConst(m_searchList))
        item->show();
    update();
}

// Works as a toggle: if a tile with the same icon path is already here it is removed, otherwise a
// copy is added. The caller can therefore pass any tile whose star has changed, whether it went on
// or off. A new tile is not yet in a column; refresh() has to follow.
void FormatItemWidget::addItem(FormatItem* source)
{
    for (int i = 0; i < m_itemList.size(); ++i) {
        if (m_itemList[i]->getfilePath() == source->getfilePath()) {
            removeItem(i);
            return;
        }
    }
    FormatItem* item = makeItem(source->getfilePath(), source->getItemName(), source->getFavorite());
    m_itemList.append(item);
    m_positions.append(m_positions.size());
    // The entry is appended just as the tile was, so that index i means the same format in both
    // lists. removeItem relies on this.
    if (m_favourites && isFavouritePage()) {
        FormatCatalogue::Entry e;
        e.iconPath = source->getfilePath();
        e.name = source->getItemName();
        e.favorite = true;
        m_favourites->append(e);
    }
    item->show();
}

void FormatItemWidget::removeItem(int index)
{
    if (index < 0 || index >= m_itemList.size()) {
        qDebug() << "index error.........";
        return;
    }
    // Deleting the tile also takes it out of its column. The tile, its position and, on the
    // Favorite page, the stored entry go at the same index to keep the lists in step.
    delete m_itemList.takeAt(index);
    if (index < m_positions.size())
        m_positions.remove(index);
    if (m_favourites && isFavouritePage())
        m_favourites->removeAt(index);
}

// Deals the tiles out again from the list rather than emptying the columns.
void FormatItemWidget::removeLayoutWidget()
{
    placeItems(m_itemList);
}

void FormatItemWidget::refresh()
{
    removeLayoutWidget();
    m_Layout->update();
    update();
}

// Serves two callers. A tile's own press comes with all = false: the choice is passed on to the
// window and other selected tiles are cleared, the pressed one having selected itself. The window
// calls with all = true when it shows a page: tiles with the chosen path are marked and nothing is
// emitted, so the empty name given there cannot replace the chosen name.
void FormatItemWidget::ItemPress(QString filePath, QString itemName, bool all)
{
    if (!all)
        emit emitItemPress(filePath, itemName);
    for (FormatItem* item : qAsConst(m_itemList)) {
        if (all && item->getfilePath() == filePath)
            item->setItemState(FORMAT_ITEM_SELECTED);
        else if (item->getItemState() == FORMAT_ITEM_SELECTED && item->getfilePath() != filePath)
            item->setItemState(FORMAT_ITEM_NORMAL);
    }
}

// Left empty because the image widget fills the viewport and paints the page.
void FormatItemWidget::paintEvent(QPaintEvent*)
{
}

void FormatItemWidget::showEvent(QShowEvent* e)
{
    m_Layout->update();
    QScrollArea::showEvent(e);
}

// ---------------------------------------------------------------------------
// The category bar

FormatBtnWidget::FormatBtnWidget(QWidget* parent)
    : QWidget(parent)
{
    qRegisterMetaType<ItemBtnTag>("ItemBtnTag");
    m_Layout = new QGridLayout(this);
    m_Layout->setSpacing(0);
    m_Layout->setContentsMargins(0, 3, 0, 3);
    // Addresses of the members, so that one loop creates the buttons and stores them; the array
    // order is also the column order, from Video in column 0 to Web in column 3.
    QImageButton** buttons[4] = {&m_btnVideo, &m_btnAudio, &m_btnHD, &m_btnWeb};
    for (int i = 0; i < 4; ++i) {
        QImageButton* b = new QImageButton(this);
        b->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_type_media.png")));
        b->setTextStyle(TEXT_STYLE_DARK_FIXED);
        b->hide();
        m_Layout->addWidget(b, 0, i);
        *buttons[i] = b;
    }
    QHBoxLayout* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(4, 0, 4, 0);
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setMinimumHeight(25);
    m_searchEdit->setMaximumHeight(31);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(11);
    m_searchEdit->setFont(f);
    QPalette pal = m_searchEdit->palette();
    pal.setColor(QPalette::Active, QPalette::Text, QColor(0, 55, 66));
    pal.setColor(QPalette::Inactive, QPalette::Text, QColor(0, 55, 66));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(118, 116, 108));
    m_searchEdit->setPalette(pal);
    m_searchEdit->hide();
    row->addWidget(m_searchEdit);
    m_Layout->addLayout(row, 1, 0, 1, 4);

    // A disabled button marks the current category, and it cannot be clicked a second time.
    m_currentBtn = m_btnVideo;
    m_btnVideo->setEnabled(false);

    connect(m_btnVideo, &QPushButton::clicked, this, &FormatBtnWidget::OnVideo);
    connect(m_btnAudio, &QPushButton::clicked, this, &FormatBtnWidget::OnAudio);
    connect(m_btnHD, &QPushButton::clicked, this, &FormatBtnWidget::OnHD);
    connect(m_btnWeb, &QPushButton::clicked, this, &FormatBtnWidget::OnWeb);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &FormatBtnWidget::emitTextChanged);
}

void FormatBtnWidget::updateWidgetText()
{
    m_btnVideo->setBtnText(tr("Video"));
    m_btnAudio->setBtnText(tr("Audio"));
    m_btnHD->setBtnText(tr("HD"));
    m_btnWeb->setBtnText(tr("Web"));
}

void FormatBtnWidget::chooseCategory(QImageButton* button, ItemBtnTag tag)
{
    // The page is switched during this call, before the buttons change. Below, the old button is
    // enabled again unless it is the one just chosen, which would otherwise lose its mark.
    emit emitClick(tag);
    button->setEnabled(false);
    if (m_currentBtn && m_currentBtn != button)
        m_currentBtn->setEnabled(true);
    m_currentBtn = button;
    m_currentTag = tag;
}

void FormatBtnWidget::OnVideo() { chooseCategory(m_btnVideo, ITEM_TAG_VIDEO); }
void FormatBtnWidget::OnAudio() { chooseCategory(m_btnAudio, ITEM_TAG_AUDIO); }
void FormatBtnWidget::OnHD() { chooseCategory(m_btnHD, ITEM_TAG_HD); }
void FormatBtnWidget::OnWeb() { chooseCategory(m_btnWeb, ITEM_TAG_WEB); }

void FormatBtnWidget::showCategories(bool show)
{
    m_btnVideo->setVisible(show);
    m_btnAudio->setVisible(show);
    m_btnHD->setVisible(show);
    m_btnWeb->setVisible(show);
}

void FormatBtnWidget::ClickedFormat()
{
    // Returns to the category used last. The window's Format button depends on this signal for its
    // page change, as it does not switch pages itself.
    emit emitClick(m_currentTag);
    showCategories(true);
    m_searchEdit->hide();
}

// Emits no tag, so the window switches to the search page itself. The field is not cleared: the
// earlier text and its hits are still there on return.
void FormatBtnWidget::ClickedSearch()
{
    showCategories(false);
    m_searchEdit->show();
    m_searchEdit->setFocus();
}

void FormatBtnWidget::ClickedFavotite()
{
    showCategories(false);
    m_searchEdit->hide();
}

void FormatBtnWidget::ClickedDevice()
{
    emit emitClick(ITEM_TAG_DEVICE);
    showCategories(false);
    m_searchEdit->hide();
}

void FormatBtnWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(237, 248, 250));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(201, 211, 207));
}

// ---------------------------------------------------------------------------
// The chooser

bool FormatWidget::m_hasInit = false;
QPointer<FormatWidget> FormatWidget::m_myself;

FormatWidget* FormatWidget::getFormatWidget(QWidget* parent)
{
    // The guarded pointer turns null when the window is destroyed, for instance along with its
    // parent, and the next call then builds a new one. While the window lives, the parent argument
    // is ignored.
    if (!m_hasInit || m_myself.isNull()) {
        m_myself = new FormatWidget(parent);
        m_hasInit = true;
    }
    return m_myself.data();
}

FormatWidget::FormatWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::FormatWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMinimumWidth(320);
    setMaximumWidth(320);
    resize(320, 506);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(26, 119, 137));
    setPalette(pal);
    // The window filters its own events, to catch the moment it loses activation.
    installEventFilter(this);

    m_btnWidget = new FormatBtnWidget(this);
    ui->m_addLayout->addWidget(m_btnWidget);

    const QString typeFormat = AppPaths::resource(QStringLiteral("/image/button_type_format.png"));
    ui->m_btnFavotite->setBtnImage(typeFormat);
    ui->m_btnFormat->setBtnImage(typeFormat);
    ui->m_btnDevice->setBtnImage(typeFormat);
    ui->m_btnFavotite->setTextStyle(TEXT_STYLE_LIGHT);
    ui->m_btnFormat->setTextStyle(TEXT_STYLE_LIGHT);
    ui->m_btnDevice->setTextStyle(TEXT_STYLE_LIGHT);
    ui->m_btnSearch->setBtnImage(AppPaths::resource(QStringLiteral("/image/sreach_btn.png")));
    ui->m_btnOK->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_default.png")));
    ui->m_btnOK->setTextStyle(TEXT_STYLE_CUSTOM);
    ui->m_btnCancel->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_default_light.png")));
    ui->m_btnCancel->setTextStyle(TEXT_STYLE_CUSTOM);
    ui->m_btnCancel->setTextColor(QColor(36, 134, 157));
    // Nothing is chosen yet; ItemPress enables the button.
    ui->m_btnOK->setEnabled(false);

    {
        // The favourites are loaded before any page exists, because the tiles bind to them and
        // write their flags while the pages are being filled.
        QDomDocument doc;
        if (FormatCatalogue::loadDocument(&doc))
            m_favourites.load(doc);
    }
    const QStringList names = FormatCatalogue::pageNames();
    // The order of the names decides each page's index, and that index is used as an ItemBtnTag
    // everywhere below. The names and the enum must keep the same order.
    for (const QString& name : names) {
        FormatItemWidget* page = new FormatItemWidget(this);
        connect(page, &FormatItemWidget::emitItemPress, this, &FormatWidget::ItemPress);
        // This must come before setInit, or the tiles would be made unbound and keep their stars
        // to themselves.
        page->setFavourites(&m_favourites);
        page->setInit(name);
        ui->m_addLayout->addWidget(page);
        page->hide();
        m_pages.append(page);
    }
    // Collected after the pages are filled, as the search page copies these tiles once and does
    // not look for later ones.
    for (int i = ITEM_TAG_VIDEO; i <= ITEM_TAG_DEVICE; ++i)
        m_allItems += m_pages[i]->getItemList();
    FormatItemWidget* search = new FormatItemWidget(this);
    connect(search, &FormatItemWidget::emitItemPress, this, &FormatWidget::ItemPress);
    search->InitSearchWidget(m_allItems);
    ui->m_addLayout->addWidget(search);
    search->hide();
    // Appended last, which gives the search page the index ITEM_TAG_SEARCH.
    m_pages.append(search);
    m_currentPage = m_pages[ITEM_TAG_FAVORITE];
    m_currentPage->show();

    connect(ui->m_btnFavotite, &QPushButton::clicked, this, &FormatWidget::OnBtnFavotite);
    connect(ui->m_btnFormat, &QPushButton::clicked, this, &FormatWidget::OnBtnFormat);
    connect(ui->m_btnDevice, &QPushButton::clicked, this, &FormatWidget::OnBtnDevice);
    connect(ui->m_btnSearch, &QPushButton::clicked, this, &FormatWidget::OnBtnSearch);
    connect(ui->m_btnOK, &QPushButton::clicked, this, &FormatWidget::OnBtnOK);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &FormatWidget::OnBtnCancel);
    connect(this, &FormatWidget::emitClickedFormat, m_btnWidget, &FormatBtnWidget::ClickedFormat);
    connect(this, &FormatWidget::emitClickedSearch, m_btnWidget, &FormatBtnWidget::ClickedSearch);
    connect(this, &FormatWidget::emitClickedFavotite, m_btnWidget, &FormatBtnWidget::ClickedFavotite);
    connect(this, &FormatWidget::emitClickedDevice, m_btnWidget, &FormatBtnWidget::ClickedDevice);
    connect(m_btnWidget, &FormatBtnWidget::emitClick, this, &FormatWidget::ChangeItemWidget);
    connect(m_btnWidget, &FormatBtnWidget::emitTextChanged, this, &FormatWidget::SearchText);

    // The bar hears this only because it was connected above. The three calls are the same as in
    // OnBtnFavotite and bring bar, page and top buttons to the same starting state.
    emit emitClickedFavotite();
    ChangeItemWidget(ITEM_TAG_FAVORITE);
    setTopButtons(ui->m_btnFavotite);
    updateWidgetText();
}

FormatWidget::~FormatWidget()
{
    ui->m_addLayout->removeWidget(m_btnWidget);
    // The pages are children and are destroyed by the base class, after the member m_favourites to
    // which they hold a pointer. Their destructors must therefore not touch the favourites; they
    // delete tiles directly instead of calling removeItem.
    delete m_btnWidget;
    delete ui;
}

QImageButton* FormatWidget::button(const char* name) const
{
    return findChild<QImageButton*>(QLatin1String(name));
}

int FormatWidget::currentTag() const
{
    // Gives -1 when the current page is not in the list, and syncFavourites then does nothing.
    return m_pages.indexOf(m_currentPage);
}

void FormatWidget::updateWidgetText()
{
    ui->m_btnFavotite->setBtnText(tr("Favorite"));
    ui->m_btnFormat->setBtnText(tr("Format"));
    ui->m_btnDevice->setBtnText(tr("Device"));
    ui->m_btnOK->setBtnText(tr("OK"));
    ui->m_btnCancel->setBtnText(tr("Cancel"));
    m_btnWidget->updateWidgetText();
}

void FormatWidget::setTopButtons(QImageButton* current)
{
    QImageButton* all[4] = {ui->m_btnFavotite, ui->m_btnFormat, ui->m_btnDevice, ui->m_btnSearch};
    for (QImageButton* b : all)
        b->setEnabled(b != current);
}

void FormatWidget::OnBtnFavotite()
{
    emit emitClickedFavotite();
    ChangeItemWidget(ITEM_TAG_FAVORITE);
    setTopButtons(ui->m_btnFavotite);
}

// There is no ChangeItemWidget call here: the bar answers the signal with its current category,
// and that answer switches the page. OnBtnDevice works the same way.
void FormatWidget::OnBtnFormat()
{
    emit emitClickedFormat();
    setTopButtons(ui->m_btnFormat);
}

void FormatWidget::OnBtnDevice()
{
    emit emitClickedDevice();
    setTopButtons(ui->m_btnDevice);
}

void FormatWidget::OnBtnSearch()
{
    emit emitClickedSearch();
    ChangeItemWidget(ITEM_TAG_SEARCH);
    setTopButtons(ui->m_btnSearch);
}

void FormatWidget::OnBtnOK()
{
    // Hidden first, so that a deactivation arriving afterwards finds the window invisible and
    // eventFilter does not run Cancel as well.
    hide();
    emit emitChooseFormat(FormatCatalogue::formatKey(m_selectName));
    qDebug() << "format chosen:" << m_selectPath << m_selectName;
    // Stars changed on the visible page have not reached the Favorite list yet, so this has to
    // come before saving.
    syncFavourites();
    SaveXML();
}

// Cancel gives up the choice of format but not the stars: changed favourites are saved here just
// as with OK.
void FormatWidget::OnBtnCancel()
{
    hide();
    syncFavourites();
    SaveXML();
}

void FormatWidget::ChangeItemWidget(ItemBtnTag tag)
{
    // value() gives null for a tag outside the list, and the current page then stays.
    FormatItemWidget* next = m_pages.value(tag);
    if (!next)
        return;
    // Must run while m_currentPage is still the page being left, since that is where the changed
    // stars are looked for.
    syncFavourites();
    if (m_currentPage)
        m_currentPage->hide();
    next->show();
    m_currentPage = next;
    // The chosen format may also appear on this page, which has not heard of a choice made
    // elsewhere, so its marks are brought up to date.
    next->ItemPress(m_selectPath, QString(), true);
}

void FormatWidget::ItemPress(QString filePath, QString itemName)
{
    m_selectPath = filePath;
    m_selectName = itemName;
    ui->m_btnOK->setEnabled(true);
}

void FormatWidget::SearchText(QString text)
{
    m_pages[ITEM_TAG_SEARCH]->SearchItem(text);
}

// Clears the changed marks while collecting, so the next synchronisation does not apply the same
// change twice. The returned pointers still belong to the page.
QList<FormatItem*> FormatWidget::takeChanged(FormatItemWidget* page)
{
    QList<FormatItem*> changed;
    const QList<FormatItem*> items = page->getItemList();
    for (FormatItem* item : items) {
        if (item->getFavoriteChange()) {
            item->setFavoriteChange(false);
            changed.append(item);
        }
    }
    return changed;
}

// Flips the star of matching tiles instead of setting a value, which relies on copies of a format
// having agreed before the press. The changed mark is untouched, so a mirrored flip is not sent
// back later.
static void toggleMatching(FormatItemWidget* page, const QSet<QString>& paths)
{
    const QList<FormatItem*> items = page->getItemList();
    for (FormatItem* item : items) {
        if (paths.contains(item->getfilePath()))
            item->setBtnState();
    }
}

// A changed star on this page means the format leaves the list. Paths and indexes are gathered
// first because removal deletes the tiles; the paths then serve to flip the copies on the category
// and search pages.
void FormatWidget::FavoriteToOthers()
{
    FormatItemWidget* fav = m_pages[ITEM_TAG_FAVORITE];
    QSet<QString> paths;
    QList<int> indexes;
    const QList<FormatItem*> items = fav->getItemList();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->getFavoriteChange()) {
            paths.insert(items[i]->getfilePath());
            indexes.append(i);
        }
    }
    if (indexes.isEmpty())
        return;
    fav->removeLayoutWidget();
    // Runs from the highest index down, as a removal shifts what follows. With indexes 1 and 3,
    // removing 1 first would turn the old 3 into 2, and the second call would hit the wrong tile.
    for (int i = indexes.size() - 1; i >= 0; --i)
        fav->removeItem(indexes[i]);
    fav->refresh();
    for (int tag = ITEM_TAG_VIDEO; tag <= ITEM_TAG_DEVICE; ++tag)
        toggleMatching(m_pages[tag], paths);
    toggleMatching(m_pages[ITEM_TAG_SEARCH], paths);
}

// Despite the name, a tile whose star went off takes its format out, because addItem toggles. The
// returned paths tell the caller which copies to flip on other pages.
QSet<QString> FormatWidget::addToFavourites(const QList<FormatItem*>& items)
{
    QSet<QString> paths;
    FormatItemWidget* fav = m_pages[ITEM_TAG_FAVORITE];
    fav->removeLayoutWidget();
    for (FormatItem* item : items) {
        paths.insert(item->getfilePath());
        fav->addItem(item);
    }
    fav->refresh();
    return paths;
}

void FormatWidget::SearchToOthers()
{
    const QList<FormatItem*> changed = takeChanged(m_pages[ITEM_TAG_SEARCH]);
    if (changed.isEmpty())
        return;
    const QSet<QString> paths = addToFavourites(changed);
    // The search copies were flipped by the press itself, so they are left out here. The bound
    // category tiles pass the flip on to the stored flags.
    for (int tag = ITEM_TAG_VIDEO; tag <= ITEM_TAG_DEVICE; ++tag)
        toggleMatching(m_pages[tag], paths);
}

void FormatWidget::OthersToFandS()
{
    const QList<FormatItem*> changed = takeChanged(m_currentPage);
    if (changed.isEmpty())
        return;
    const QSet<QString> paths = addToFavourites(changed);
    // The pressed tile has already written its own stored flag; what remains is the search copy.
    toggleMatching(m_pages[ITEM_TAG_SEARCH], paths);
}

// Picks the direction of the update from the page in view. Because this runs before each page
// change, unsent changes can sit on one page at most.
void FormatWidget::syncFavourites()
{
    const int tag = currentTag();
    if (tag == ITEM_TAG_FAVORITE)
        FavoriteToOthers();
    else if (tag == ITEM_TAG_SEARCH)
        SearchToOthers();
    else if (tag >= ITEM_TAG_VIDEO && tag <= ITEM_TAG_DEVICE)
        OthersToFandS();
}

QList<FormatCatalogue::Entry> FormatWidget::favouriteEntries() const
{
    return m_favourites.list();
}

void FormatWidget::SaveXML()
{
    // No tile is read here: the favourites object must already be up to date, which is why callers
    // synchronise first.
    m_favourites.save();
}

void FormatWidget::SaveFavorite(QDomDocument& doc, QDomElement&)
{
    FormatCatalogue::writeFavorite(doc, favouriteEntries());
}

bool FormatWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking elsewhere closes the chooser like Cancel. The visibility test leaves out a
    // deactivation that follows from hiding the window.
    if (watched == this && event->type() == QEvent::WindowDeactivate && isVisible()) {
        OnBtnCancel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FormatWidget::resizeEvent(QResizeEvent* e)
{
    // OK and Cancel follow the window's size (placed here, never while painting).
    ui->m_btnCancel->move(width() - ui->m_btnCancel->width() - 10, height() - 35);
    // OK is placed from Cancel's new position, so Cancel must be moved first. The gap between them
    // is 25 pixels, and at the height of 506 both stand at y = 471.
    ui->m_btnOK->move(ui->m_btnCancel->x() - ui->m_btnOK->width() - 25, height() - 35);
    QWidget::resizeEvent(e);
}

void FormatWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap bg = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/2222.png")));
    if (!bg.isNull())
        p.drawPixmap(rect(), bg);
    const QPixmap band = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/bottom_format.png")));
    // At 320 by 506 the band covers x 1 to 318 and y 459 to 504, leaving one pixel of the
    // background free at the sides and bottom.
    if (!band.isNull())
        p.drawPixmap(QRect(1, height() - 47, width() - 2, 46), band);
}
