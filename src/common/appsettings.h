#ifndef APPSETTINGS_H
#define APPSETTINGS_H

// Addresses whose values are ours to choose: they live here together.
// A page that does not exist is an empty string, and an empty page opens nothing.

#include <QString>
#include <QStringList>
#include <QList>
#include <QPair>

namespace AppSettings {

// The browser's start page.
QString browserHomePage();
// Tests point the home page at a loopback server (empty: the built-in one).
void setBrowserHomePage(const QString& url);

// The built-in favourite sites: (title, address) in tile order. Each title
// also names the site's picture shipped in the bundle
// ("/image/urlicon/web_icon_<title>.png").
QList<QPair<QString, QString>> defaultFavouriteSites();

// The domain of the video site whose watch pages the browser watches for a
// player (its sub-domains included).
QString videoSiteDomain();

// The page the HTTP downloader probes to tell "no network" from "bad address".
QString reachabilityTestPage();
// Tests point the probe at a loopback server.
void setReachabilityTestPage(const QString& url);

// The supported-sites dialog's links: (title, address).
QList<QPair<QString, QString>> supportedSites();

// The maker's pages: welcome (first run), help, product and the about box's link.
QString welcomePage();
QString helpPage();
QString productPage();
QString aboutLink();

} // namespace AppSettings

#endif
