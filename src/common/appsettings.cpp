/*
 * Supplies the web addresses the program uses. Most are fixed and built anew on each call; the
 * home page and the reachability page can be replaced at run time and live in static strings. One
 * mutex guards both, so their getters and setters may be called from different threads.
 */
#include "appsettings.h"

#include <QMutex>

namespace {
// Guards the home page as well as the probe page, whatever its name suggests.
QMutex s_probeLock;
QString s_probePage = QStringLiteral("https://www.wikipedia.org/");
// Empty stands for the built-in home page, which browserHomePage fills in when asked.
QString s_homePage;
}

namespace AppSettings {

QString browserHomePage()
{
    // Held until the returned copy has been made, so a setter on another thread cannot change the
    // string halfway through.
    QMutexLocker lock(&s_probeLock);
    return s_homePage.isEmpty() ? QStringLiteral("https://www.youtube.com/") : s_homePage;
}

void setBrowserHomePage(const QString& url)
{
    QMutexLocker lock(&s_probeLock);
    // Stored unchecked; passing an empty string brings the built-in page back.
    s_homePage = url;
}

// The title is part of a picture's file name, so a change in its spelling or case needs the
// picture renamed too: hulu stands for web_icon_hulu.png. supportedSites writes the same site as
// Hulu, so entries cannot simply be copied between the lists.
QList<QPair<QString, QString>> defaultFavouriteSites()
{
    return {
        {QStringLiteral("YouTube"), QStringLiteral("https://www.youtube.com/")},
        {QStringLiteral("Vimeo"), QStringLiteral("https://vimeo.com/")},
        {QStringLiteral("hulu"), QStringLiteral("https://www.hulu.com/")},
        {QStringLiteral("vevo"), QStringLiteral("https://www.vevo.com/")},
        {QStringLiteral("cbs"), QStringLiteral("https://www.cbs.com/")},
        {QStringLiteral("yahoo"), QStringLiteral("https://www.yahoo.com/")},
        {QStringLiteral("videobash"), QStringLiteral("https://www.videobash.com/")},
        {QStringLiteral("mtv"), QStringLiteral("https://www.mtv.com/")},
        {QStringLiteral("ted"), QStringLiteral("https://www.ted.com/")},
        {QStringLiteral("dailymotion"), QStringLiteral("https://www.dailymotion.com/")},
    };
}

QString videoSiteDomain()
{
    return QStringLiteral("youtube.com");
}

QString reachabilityTestPage()
{
    QMutexLocker lock(&s_probeLock);
    return s_probePage;
}

void setReachabilityTestPage(const QString& url)
{
    QMutexLocker lock(&s_probeLock);
    // Unlike the home page, this one has no built-in value to return to: the new address replaces
    // the default until the program ends or another is set.
    s_probePage = url;
}

QList<QPair<QString, QString>> supportedSites()
{
    // Grid order, row by row. Sites that have closed down gave their places to
    // living ones, so no link leads to a lapsed domain.
    return {
        {QStringLiteral("YouTube"), QStringLiteral("https://www.youtube.com/")},
        {QStringLiteral("TED"), QStringLiteral("https://www.ted.com/")},
        {QStringLiteral("Vimeo"), QStringLiteral("https://vimeo.com/")},
        {QStringLiteral("Youku"), QStringLiteral("https://www.youku.com/")},
        {QStringLiteral("Twitch"), QStringLiteral("https://www.twitch.tv/")},
        {QStringLiteral("Metacafe"), QStringLiteral("https://www.metacafe.com/")},
        {QStringLiteral("Facebook"), QStringLiteral("https://www.facebook.com/watch/")},
        {QStringLiteral("Dailymotion"), QStringLiteral("https://www.dailymotion.com/")},
        {QStringLiteral("Internet Archive"), QStringLiteral("https://archive.org/")},
        {QStringLiteral("PeerTube"), QStringLiteral("https://joinpeertube.org/")},
        {QStringLiteral("Bilibili"), QStringLiteral("https://www.bilibili.com/")},
        {QStringLiteral("Hulu"), QStringLiteral("https://www.hulu.com/")},
        {QStringLiteral("Rumble"), QStringLiteral("https://rumble.com/")},
        {QStringLiteral("Odysee"), QStringLiteral("https://odysee.com/")},
        {QStringLiteral("Vevo"), QStringLiteral("https://www.vevo.com/")},
    };
}

QString welcomePage() { return QString(); }
QString helpPage() { return QString(); }
QString productPage() { return QString(); }
QString aboutLink() { return QString(); }

} // namespace AppSettings
