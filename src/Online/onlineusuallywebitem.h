#ifndef ONLINEUSUALLYWEBITEM_H
#define ONLINEUSUALLYWEBITEM_H

#include "bookmarkrecord.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QString>
#include <QWebView>
#include <QWidget>

namespace Ui {
class OnlineUsuallyWebItem;
}
class QLabel;
class QMovie;
class QNetworkReply;
class QTimer;


// One tile of the start page (150 x 130): a favourite site with its picture
// and title, or the add tile that opens the add-site dialog, or a site that
// is still being fetched (its title and picture) in a hidden view.
class OnlineUsuallyWebItem : public QWidget
{
    Q_OBJECT
public:
    explicit OnlineUsuallyWebItem(QWidget* parent = nullptr);
    ~OnlineUsuallyWebItem() override;

    // Gives the tile a site that is already listed: address, title, picture.
    // An empty address changes nothing.
    void setUrl(QString url, QString title, QString icon);
    // Runs the add-site dialog, then adds what was typed (AddWebWith).
    void AddWeb();
    // Adds a site as typed: the address is completed (too short: nothing is
    // added), then fetched in a hidden view for its title, then its picture
    // (the icon the page names, else the site's /favicon.ico) is fetched
    // through that view's network access, then it is listed in bookmark.xml.
    // Only that one picture is saved; no page-icon store is kept.
    void AddWebWith(const QString& url, const QString& title);

    QString url() const { return m_url; }
    QString title() const { return m_title; }
    // The listed site this tile shows; only valid while isSaved().
    tagBookmarkInfo savedRecord() const { return m_record; }
    bool isSaved() const { return m_saved; }
    bool isLoading() const;
    QWebView* fetchView() const { return m_webView; }
    bool thumbnailShown() const;
    QString thumbnailPath() const;

    // How long the hidden view may take before the site is listed without a
    // picture (30 s), and how long the icon may take after the page (3 s).
    // Tests shorten them.
    static void setFetchLimitsForTesting(int loadMs, int iconMs);

signals:
    void emitOpenUrl(QString url);
    void emitAddingWeb();
    void emitDeleteWeb();

public slots:
    void ItemPress();
    void GetTitle(QString title);
    void Finished(bool ok);
    void OnBtnClose();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void showTitle();
    // Fetches the next icon address in turn; the first picture that decodes
    // finishes the adding.
    void fetchNextIcon();
    void abortIconFetch();
    void finishAdding(bool ok);
    void dropFetchView();
    // Stops the fetch's time limit and icon wait and hides the loading label.
    void stopFetchWaits();

    Ui::OnlineUsuallyWebItem* ui;
    bool m_hover = false;
    QString m_url;
    QString m_title;
    QPixmap m_addPixmap;
    QPixmap m_bgPixmap;
    QPixmap m_hoverBgPixmap;
    QLabel* m_labLoading = nullptr;
    QMovie* m_movie = nullptr;
    QPointer<QWebView> m_webView;
    QTimer* m_limitTimer = nullptr;
    QTimer* m_iconTimer = nullptr;
    bool m_pageDone = false;
    bool m_saved = false;
    tagBookmarkInfo m_record;
    QList<QUrl> m_iconCandidates;
    QPointer<QNetworkReply> m_iconReply;
    QImage m_icon;
};

#endif
