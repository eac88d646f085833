/*
 * Draws a start page tile and, for a newly typed site, runs the fetch that turns it into a listed
 * bookmark. AddWebWith starts a hidden page load; Finished gathers icon addresses when it ends,
 * and fetchNextIcon tries them one after another. Page failure, a decoded picture, an exhausted
 * list and two timers all lead to finishAdding, which stores the bookmark and drops the view.
 * Since these ends can race, m_saved and the m_webView pointer act as the shared guard: the first
 * one through wins and later calls return early. Closing the tile drops the view without storing
 * anything.
 */
#include "onlineusuallywebitem.h"
#include "spriteframes.h"
#include "ui_onlineusuallywebitem.h"

#include "addnewwebdialog.h"
#include "apppaths.h"
#include "listfilestore.h"
#include "onlinerules.h"
#include "onlinewebpage.h"
#include "picturecache.h"
#include "webaddress.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

namespace {

// Both limits are shared by all tiles and read when a timer starts, so a change leaves running
// waits alone. The load limit keeps running through the icon stage: a page that finishes after 29
// s leaves its icon about 1 s, not 3.
int s_loadLimitMs = 30000;
int s_iconLimitMs = 3000;
const int kIconSize = 96;

// A site's icon larger than this (bytes, or pixels a side) is not taken.
const qint64 kMaxIconBytes = 1024 * 1024;
const int kMaxIconSide = 1024;

// The part of the tile backgrounds that is drawn.
const QRect kBgSource(5, 4, 150, 110);

// The icons a loaded page names (<link rel="icon" href>, in document order),
// then the site's own /favicon.ico: web addresses only.
QList<QUrl> iconCandidates(QWebPage* page)
{
    QList<QUrl> list;
    QWebFrame* frame = page->mainFrame();
    // Relative icon links resolve against the document's base address; the frame's own address
    // stands in when there is none.
    const QUrl base = frame->baseUrl().isEmpty() ? frame->url() : frame->baseUrl();
    const QWebElementCollection links = frame->findAllElements(QStringLiteral("link[rel][href]"));
    for (const QWebElement& link : links) {
        // rel is a list of words, so "shortcut icon" matches while "apple-touch-icon", a different
        // word, does not.
        const QStringList rel = link.attribute(QStringLiteral("rel")).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!rel.contains(QLatin1String("icon")))
            continue;
        const QUrl url = base.resolved(QUrl(link.attribute(QStringLiteral("href")).trimmed(), QUrl::TolerantMode));
        if (isWebAddress(url) && !list.contains(url))
            list.append(url);
    }
    const QUrl favicon = frame->url().resolved(QUrl(QStringLiteral("/favicon.ico")));
    if (isWebAddress(favicon) && !list.contains(favicon))
        list.append(favicon);
    return list;
}

// The picture in the bytes, when they hold one of a sensible size.
QImage decodeIcon(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before any pixels are decoded, so a small file that declares huge
    // dimensions costs no memory. A format that cannot tell its size in advance is turned down
    // too; 1024 x 1024 still passes.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide)
        return QImage();
    return reader.read();
}

} // namespace

OnlineUsuallyWebItem::OnlineUsuallyWebItem(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OnlineUsuallyWebItem)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("OnlineUsuallyWebItem"));
    setFixedSize(150, 130);
    // Decoded once for every tile of the start page (there may be hundreds).
    m_addPixmap = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/add_btn.png")));
    m_bgPixmap = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/bottom_selectbg.png")));
    m_hoverBgPixmap = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/selectbg.png")));
    connect(ui->m_webImage, &RoundRectImageWidget::emitPress, this, &OnlineUsuallyWebItem::ItemPress);
    connect(ui->m_webImage, &RoundRectImageWidget::emitBtnClose, this, &OnlineUsuallyWebItem::OnBtnClose);
    ui->m_webImage->hide();
    ui->m_labTitle->hide();
}

OnlineUsuallyWebItem::~OnlineUsuallyWebItem()
{
    abortIconFetch();
    // The view has no parent widget, so Qt's child cleanup would not reach it. The pointer is null
    // when no fetch is under way, and deleting null does nothing.
    delete m_webView.data();
    delete ui;
}

void OnlineUsuallyWebItem::setFetchLimitsForTesting(int loadMs, int iconMs)
{
    s_loadLimitMs = loadMs;
    s_iconLimitMs = iconMs;
}

bool OnlineUsuallyWebItem::isLoading() const
{
    return !m_saved && m_webView;
}

bool OnlineUsuallyWebItem::thumbnailShown() const
{
    // isHidden() reflects only the image's own hide/show state, so the answer holds even while the
    // start page itself is not on screen.
    return !ui->m_webImage->isHidden();
}

QString OnlineUsuallyWebItem::thumbnailPath() const
{
    return ui->m_webImage->imagePath();
}

void OnlineUsuallyWebItem::showTitle()
{
    ui->m_labTitle->setTextEx(m_title);
    ui->m_labTitle->show();
}

void OnlineUsuallyWebItem::setUrl(QString url, QString title, QString icon)
{
    if (url.isEmpty())
        return;
    m_url = url;
    qDebug() << "start page: site" << m_url;
    m_title = title;
    showTitle();
    // The stored path is outside input: only a picture in our own picture
    // folders is opened, anything else shows the fallback.
    ui->m_webImage->setImage(OnlineRules::usableIconPath(icon), 5);
    ui->m_webImage->show();
    // The record keeps the icon path as it was given, even when usableIconPath made the tile show
    // something else.
    m_record = {url, title, icon};
    m_saved = true;
}

void OnlineUsuallyWebItem::AddWeb()
{
    AddNewWebDialog dialog(this);
    dialog.exec();
    AddWebWith(dialog.getUrl(), dialog.getTitle());
}

void OnlineUsuallyWebItem::AddWebWith(const QString& url, const QString& title)
{
    // A title left blank here stays empty on purpose: GetTitle fills it from the page later.
    m_title = BookmarkRecord::boundedTitle(title.trimmed());
    showTitle();
    // Too short to be an address: nothing to fetch, the tile stays the add tile.
    const QString address = OnlineRules::completeAddress(url);
    if (address.isEmpty()) {
        m_url.clear();
        update();
        return;
    }
    m_url = address;

    // The label and its movie are made once and reused by later adds on the same tile.
    if (!m_labLoading) {
        m_movie = new QMovie(AppPaths::resource(QStringLiteral("/image/web_loading.gif")), QByteArray(), this);
        m_labLoading = new QLabel(this);
        m_labLoading->setObjectName(QStringLiteral("m_labLoading"));
        m_labLoading->setMovie(m_movie);
        // A frame has to be loaded before currentPixmap() has a size to give the label.
        m_movie->jumpToFrame(0);
        m_labLoading->resize(m_movie->currentPixmap().size());
        m_labLoading->move(48, 32);
    }
    m_movie->start();
    m_labLoading->show();

    m_webView = new QWebView(nullptr);
    m_webView->setObjectName(QStringLiteral("fetchView"));
    QWebSettings* s = m_webView->settings();
    // The view is never shown: it runs no plug-ins and plays nothing.
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::MediaEnabled, false);
    s->setAttribute(QWebSettings::WebAudioEnabled, false);
    s->setAttribute(QWebSettings::NotificationsEnabled, false);
    if (QNetworkAccessManager* nam = OnlineWebPage::networkAccessManagerForTesting())
        m_webView->page()->setNetworkAccessManager(nam);
    connect(m_webView, &QWebView::loadFinished, this, &OnlineUsuallyWebItem::Finished);
    connect(m_webView, &QWebView::titleChanged, this, &OnlineUsuallyWebItem::GetTitle);

    if (!m_limitTimer) {
        m_limitTimer = new QTimer(this);
        m_limitTimer->setSingleShot(true);
        // m_pageDone is read when the timer fires, not when it is set up. A page still loading is
        // listed without a picture path; a page already loaded counts as a success with whatever
        // icon has arrived.
        connect(m_limitTimer, &QTimer::timeout, this, [this] { finishAdding(m_pageDone); });
    }
    m_pageDone = false;
    m_limitTimer->start(s_loadLimitMs);
    m_webView->load(QUrl(address, QUrl::TolerantMode));
    update();
    emit emitAddingWeb();
}

void OnlineUsuallyWebItem::GetTitle(QString title)
{
    // The first title that is not empty stays, so a typed title beats the page's, and later title
    // changes by scripts are ignored.
    if (m_title.isEmpty() && !title.isEmpty()) {
        m_title = BookmarkRecord::boundedTitle(title);
        showTitle();
    }
}

void OnlineUsuallyWebItem::Finished(bool ok)
{
    // Only the first end of the site's load counts.
    if (m_saved || m_pageDone || !m_webView)
        return;
    m_pageDone = true;
    if (!ok) {
        finishAdding(false);
        return;
    }
    if (m_title.isEmpty())
        GetTitle(m_webView->title());
    // The page's icon, or the site's /favicon.ico, fetched through the page's
    // own network access (its proxy, its cookies); the engine keeps no icon
    // store, which would record every page visited.
    m_iconCandidates = iconCandidates(m_webView->page());
    m_icon = QImage();
    if (!m_iconTimer) {
        m_iconTimer = new QTimer(this);
        m_iconTimer->setSingleShot(true);
        connect(m_iconTimer, &QTimer::timeout, this, [this] { finishAdding(true); });
    }
    // One wait covers all candidates together: if the first address takes 2 s to fail, the rest
    // share the remaining second.
    m_iconTimer->start(s_iconLimitMs);
    fetchNextIcon();
}

void OnlineUsuallyWebItem::fetchNextIcon()
{
    if (m_saved || !m_webView)
        return;
    // Running out of addresses is still a success: the page loaded, only its picture is missing.
    if (m_iconCandidates.isEmpty()) {
        finishAdding(true);
        return;
    }
    // Taking the address off the list is what ends the chain, as each failed reply calls this
    // method again.
    QNetworkRequest request(m_iconCandidates.takeFirst());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = m_webView->page()->networkAccessManager()->get(request);
    m_iconReply = reply;
    // The total is -1 when the server sends no length, so the received count is checked as well.
    // abort() makes the reply finish with an error, which moves on to the next candidate.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxIconBytes || total > kMaxIconBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_iconReply != reply)
            return;
        m_iconReply = nullptr;
        // A reply without an HTTP status gives 0 here and so fails the range test below.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            m_icon = decodeIcon(reply->read(kMaxIconBytes + 1));
        if (!m_icon.isNull())
            finishAdding(true);
        else
            fetchNextIcon();
    });
}

void OnlineUsuallyWebItem::abortIconFetch()
{
    m_iconCandidates.clear();
    if (QNetworkReply* reply = m_iconReply) {
        m_iconReply = nullptr;
        // Disconnecting must come before abort(), which emits finished at once; the handler would
        // otherwise run in the middle of the teardown.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void OnlineUsuallyWebItem::finishAdding(bool ok)
{
    if (m_saved || !m_webView)
        return;
    stopFetchWaits();
    if (m_movie)
        m_movie->stop();

    QString iconPath;
    if (ok) {
        if (m_title.isEmpty())
            GetTitle(m_webView->title());
        // Only the one picture is kept.
        QImage picture = m_icon;
        m_icon = QImage();
        // The site's picture path is kept even when no picture could be
        // written (none was found, or the folder refused it): the tile shows
        // the fallback until a picture stands there.
        iconPath = OnlineRules::userIconPath(m_title, m_url);
        // Larger pictures shrink to fit 96 x 96 with their proportions kept, so 256 x 128 becomes
        // 96 x 48. Smaller ones are saved at their own size, not enlarged.
        if (!picture.isNull()) {
            if (picture.width() > kIconSize || picture.height() > kIconSize)
                picture = picture.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QDir().mkpath(QFileInfo(iconPath).path());
            if (!picture.save(iconPath, "PNG"))
                qWarning() << "start page: cannot write the site's picture" << iconPath;
        }
        ui->m_webImage->setImage(OnlineRules::usableIconPath(iconPath), 5);
    } else {
        ui->m_webImage->setImage(AppPaths::resource(QStringLiteral("/image/web_icon_nothing.png")));
    }
    ui->m_webImage->show();

    m_title = ListFileStore::xmlText(m_title); // already cut as it came in
    showTitle();
    m_record = {m_url, m_title, iconPath};
    m_saved = true;
    BookmarkRecord record(AppPaths::dataFile(AppPaths::DataFile::Bookmarks));
    // Reads the entry back from the end of the list, which relies on AddBookmark appending. If
    // adding fails, the record built above stays.
    if (record.AddBookmark(m_record))
        m_record = record.GetBookmarkInfo(record.GetBookmarkListCount() - 1);
    dropFetchView();
    update();
}

void OnlineUsuallyWebItem::stopFetchWaits()
{
    // The timers and the label are created on first need, so any of them may still be null, such
    // as the icon timer when the page never loaded.
    if (m_limitTimer)
        m_limitTimer->stop();
    if (m_iconTimer)
        m_iconTimer->stop();
    if (m_labLoading)
        m_labLoading->hide();
}

void OnlineUsuallyWebItem::dropFetchView()
{
    abortIconFetch();
    if (!m_webView)
        return;
    // Stopped at once; deleted once control is back (this may run inside one
    // of its signals).
    QWebView* view = m_webView;
    // Cleared and disconnected before stop(), because stopping a load can emit loadFinished, and
    // Finished must not take that for the site's result.
    m_webView = nullptr;
    view->disconnect(this);
    view->stop();
    view->setHtml(QString());
    view->deleteLater();
}

void OnlineUsuallyWebItem::OnBtnClose()
{
    // The address and title are already empty when emitDeleteWeb goes out, but savedRecord() still
    // holds the listed site for whoever handles the signal.
    dropFetchView();
    stopFetchWaits();
    ui->m_webImage->hide();
    ui->m_labTitle->hide();
    ui->m_labTitle->setTextEx(QString());
    m_title.clear();
    m_url.clear();
    emit emitDeleteWeb();
}

void OnlineUsuallyWebItem::ItemPress()
{
    // A tile still being fetched has an address but no thumbnail, so a press opens the site
    // instead of a second dialog.
    if (!thumbnailShown() && m_url.isEmpty())
        AddWeb();
    else if (isWebAddress(QUrl(m_url, QUrl::TolerantMode)))
        emit emitOpenUrl(m_url);
    else if (!m_url.isEmpty())
        qWarning() << "start page: not a web address, not opened:" << m_url;
}

void OnlineUsuallyWebItem::mousePressEvent(QMouseEvent* e)
{
    // Presses on the title strip at the bottom do nothing: with a label 20 high, only y up to 110
    // of the 130 counts.
    if (e->pos().y() <= height() - ui->m_labTitle->height())
        ItemPress();
}

void OnlineUsuallyWebItem::enterEvent(QEvent* e)
{
    Q_UNUSED(e)
    m_hover = true;
    update();
}

void OnlineUsuallyWebItem::leaveEvent(QEvent* e)
{
    Q_UNUSED(e)
    m_hover = false;
    update();
}

void OnlineUsuallyWebItem::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e)
    QPainter p(this);
    const int w = width();
    const QRect band(0, 0, w, 107);
    p.drawPixmap(band, m_bgPixmap, kBgSource);
    // The loading label counts too, so the add sprite is not painted beneath the animation.
    const bool loading = m_labLoading && m_labLoading->isVisible();
    if (!m_url.isEmpty() || loading)
        return;
    // The add tile: the add sprite's first frame, or its third on hover.
    const QRect frame =
        SpriteFrames::frameRect(m_addPixmap.size(), m_hover ? SpriteFrames::Pressed : SpriteFrames::Normal);
    const int fw = frame.width();
    const int h = frame.height();
    p.drawPixmap(band, m_hover ? m_hoverBgPixmap : m_bgPixmap, kBgSource);
    // Centres the sprite in the band by whole-number division: a 40 x 40 frame on the 150 wide
    // tile lands at x 55, y 33.
    p.drawPixmap(QRect((w - fw) / 2, (106 - h) / 2, fw, h), m_addPixmap, frame);
}
