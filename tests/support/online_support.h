// Test helpers of the browser: a network manager that reaches loopback only,
// and a watch-page fixture with its variants.
#ifndef REELKIT_ONLINE_SUPPORT_H
#define REELKIT_ONLINE_SUPPORT_H

#include "nginxserver.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// Serves loopback addresses only: every other request (the internet, local
// files) is sent to a loopback port where nothing listens, so it fails at
// once with "connection refused".
class LoopbackOnlyNetwork : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    QStringList refused;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        const QUrl url = request.url();
        const QString scheme = url.scheme().toLower();
        const bool loopback = (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
        if (loopback || scheme == QLatin1String("data") || scheme == QLatin1String("qrc"))
            return QNetworkAccessManager::createRequest(op, request, data);
        refused << url.toString();
        QNetworkRequest dead(request);
        dead.setUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/refused").arg(NginxServer::deadPort())));
        return QNetworkAccessManager::createRequest(op, dead, data);
    }
};

// The bytes of a PNG picture of one colour.
inline QByteArray pngBytes(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A watch page of the video site, in the markup the browser looks for: the
// player rectangle is (40, 60) 320 x 180 in the document, the watch link's
// href is HREF. Each marker names a place a variant can change.
inline QString watchPageHtml(const QString& href = QStringLiteral("https://www.youtube.com/watch?v=link1"))
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Watch page</title></head>"
               "<body style='margin:0'>"
               "<div id='masthead'>header text</div>"
               "<div id='body-container'><div id='page-container'><div id='top'>"
               "<div id='guide'></div>"
               "<div id='player'><div id='player-mole-container'>"
               "<div id='player-api' style='position:absolute;left:40px;top:60px;width:320px;height:180px;background:#333'></div>"
               "</div></div>"
               "<div id='content'><div id='watch-header'><span>title</span></div>"
               "<div id='watch7-content' class='watch'><link itemprop='url' href='HREF'></div></div>"
               "</div></div></div>"
               "<div style='height:3000px'>filler</div></body></html>")
        .replace(QStringLiteral("HREF"), href);
}

#endif
