#ifndef ONLINERULES_H
#define ONLINERULES_H

#include <QPoint>
#include <QRect>
#include <QString>
#include <QUrl>

// The browser's rules that need no window: how a typed address is completed,
// which pages are the video site's watch pages, where the Download tip goes,
// and where the picture of a site the user adds is kept.
namespace OnlineRules {

// Height of the Download tip, and of the band above the player in which the
// pointer still keeps the tip up (so it can move from the player onto it).
constexpr int kTipBand = 31;

// A typed address completed into a web address: blanks around it and every
// line after the first are dropped; fewer than 3 characters give an empty
// text (nothing to open). "//www…" gets "http:", "www…" gets "http://", ".x"
// gets "http://www", and any text that does not start with http:// or
// https:// (letter case ignored) gets "http://" in front.
QString completeAddress(const QString& typed);

// Whether the address is a page of the video site whose player the browser
// watches: http or https, and a host that is the site's domain or one of its
// sub-domains (a host that merely contains the name does not count).
bool isWatchPage(const QUrl& url);

// The address of a watch-page link as written in the page, resolved against
// the page's base address; empty unless the result is a web address (http or
// https with a host).
QString resolveLink(const QUrl& base, const QString& href);

// Where the tip goes for a player rectangle (document coordinates, inclusive
// edges), the pointer (view coordinates) and the page's scroll offsets.
struct TipSpot {
    bool show = false;
    QPoint corner; // the player's visible top-right corner, in view coordinates
};
TipSpot tipSpot(const QRect& player, const QPoint& pointer, const QPoint& scroll);

// The empty player rectangle that no pointer position can hit.
QRect noPlayer();

// The picture file of a site the user adds, in the user's data folder: named
// by its (cleaned) title and a short digest of its address, so two sites never
// share a picture and no title can leave the folder.
QString userIconPath(const QString& title, const QString& url);

// A stored site picture path, when it may be opened: an absolute path of a
// regular file (after links) inside the data folder's site-picture folder or
// the bundle's picture folder. Empty otherwise (the tile then shows the
// fallback picture): a list file is outside input and must not make the
// program open any file it names.
QString usableIconPath(const QString& stored);

} // namespace OnlineRules

#endif
