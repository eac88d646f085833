/*
 * Holds logins in one table keyed by site and guarded by one mutex. remember() and lookup() both
 * reduce an address to its site first, so any address of the same site finds the login;
 * forgetAll() empties the table.
 */
#include "sitecredentials.h"

#include "netpolicy.h"

#include <QHash>
#include <QMutex>

namespace {

struct Login {
    std::string user;
    std::string password;
};

QMutex s_lock;
QHash<QString, Login> s_logins;

using netpolicy::wipe;

} // namespace

namespace SiteCredentials {

void remember(const QString& url, const QByteArray& user, const QByteArray& password)
{
    const QString site = QString::fromStdString(netpolicy::siteOf(url.toStdString()));
    if (site.isEmpty() || user.isEmpty())
        return;
    QMutexLocker lock(&s_lock);
    Login& login = s_logins[site];
    // Assigning may move to a new buffer, so the old characters are wiped first; for a new site
    // both strings are still empty.
    wipe(login.user);
    wipe(login.password);
    login.user.assign(user.constData(), size_t(user.size()));
    login.password.assign(password.constData(), size_t(password.size()));
}

bool lookup(const QByteArray& url, std::string* user, std::string* password)
{
    const std::string address = url.toStdString();
    const QString site = QString::fromStdString(netpolicy::siteOf(address));
    // remember() stores a login without this check, so one can exist and still be refused here,
    // with both outputs untouched.
    if (site.isEmpty() || !netpolicy::maySendLogin(address))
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
