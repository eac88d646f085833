#ifndef SITECREDENTIALS_H
#define SITECREDENTIALS_H

#include <QByteArray>
#include <QString>

#include <string>

// Logins the user typed for a site during this run, kept in memory only (never
// written anywhere), so that the download of a file behind the same login
// works after its analysis asked for it. A site is a scheme, host and port; a
// login is sent only over HTTPS or to this machine.
namespace SiteCredentials {

void remember(const QString& url, const QByteArray& user, const QByteArray& password);
// The login for url's site, when there is one and it may be sent there. The
// caller wipes the copies once it has handed them on.
bool lookup(const QByteArray& url, std::string* user, std::string* password);
void forgetAll();

} // namespace SiteCredentials

#endif
