#include "sitecredentials.h"

#include <QHash>
#include <QMutex>
#include <QUrl>

#include <string.h>

namespace {

struct Login {
    std::string user;
    std::string password;
};

QMutex s_lock;
QHash<QString, Login> s_logins;

void wipe(std::string& s)
{
    if (!s.empty())
        explicit_bzero(&s[0], s.size());
    s.clear();
}

// "https://host:443" for any address of that site; empty when it has none.
QString siteOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QString();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(port);
}

bool maySendTo(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("::1") || host.startsWith(QLatin1String("127."));
}

} // namespace

namespace SiteCredentials {

void remember(const QString& url, const QByteArray& user, const QByteArray& password)
{
    const QString site = siteOf(QUrl(url.trimmed()));
    if (site.isEmpty() || user.isEmpty())
        return;
    QMutexLocker lock(&s_lock);
    Login& login = s_logins[site];
    wipe(login.user);
    wipe(login.password);
    login.user.assign(user.constData(), size_t(user.size()));
    login.password.assign(password.constData(), size_t(password.size()));
}

bool lookup(const QByteArray& url, std::string* user, std::string* password)
{
    const QUrl u = QUrl::fromEncoded(url);
    const QString site = siteOf(u);
    if (site.isEmpty() || !maySendTo(u))
        return false;
    QMutexLocker lock(&s_lock);
    auto it = s_logins.constFind(site);
    if (it == s_logins.constEnd())
        return false;
    *user = it->user;
    *password = it->password;
    return true;
}

void forgetAll()
{
    QMutexLocker lock(&s_lock);
    for (auto it = s_logins.begin(); it != s_logins.end(); ++it) {
        wipe(it->user);
        wipe(it->password);
    }
    s_logins.clear();
}

} // namespace SiteCredentials
