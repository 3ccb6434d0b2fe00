// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>

/// Makes `server` listen on loopback with the tests' own certificate, which no client trusts:
/// a service whose certificate is not trusted. `tlsDir` holds loopback-cert.pem and
/// loopback-key.pem. False when the files cannot be read or nothing can listen.
inline bool listenWithUntrustedCertificate(QSslServer& server, const QString& tlsDir) {
    QFile certFile(tlsDir + QStringLiteral("/loopback-cert.pem"));
    QFile keyFile(tlsDir + QStringLiteral("/loopback-key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    server.setSslConfiguration(tls);
    return server.listen(QHostAddress::LocalHost, 0);
}
