#ifndef WEBADDRESS_H
#define WEBADDRESS_H

#include <QUrl>

// An address a web page may be opened or downloaded from: http or https, with
// a host. Addresses taken from pages or the clipboard pass through this before
// anything is fetched or opened for them.
inline bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

#endif
