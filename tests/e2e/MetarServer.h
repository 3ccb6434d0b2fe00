// SPDX-License-Identifier: MIT
#pragma once

// A METAR service on loopback: answers GET /<ICAO> with the report set for that airport.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

// Runs wholly on Qt signals, so it answers only while the test's thread processes events. Each
// socket's bytes gather in a shared map until its request head is complete; then one reply goes
// out, the connection closes and the count rises.
class MetarServer : public QObject {
public:
    QMap<QByteArray, QByteArray> reports;
    int served = 0; ///< answers sent so far

    bool start() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port, so urlTemplate() is valid only after this.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }

    /// The address template for the panel's --metar-url.
    QString urlTemplate() const {
        return QStringLiteral("http://127.0.0.1:%1/{icao}").arg(m_server.serverPort());
    }

private:
    void answer(QTcpSocket* s) {
        // Creates an empty buffer on a socket's first read; the reference dies with the remove()
        // below.
        QByteArray& request = m_pending[s];
        request += s->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // "GET /EDDB HTTP/1.1"
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        // Drops the leading slash: "/EDDB?x=1" becomes "EDDB?x=1", then "EDDB".
        QByteArray icao = words.size() > 1 ? words[1].mid(1) : QByteArray();
        icao = icao.left(icao.indexOf('?') < 0 ? icao.size() : icao.indexOf('?'));
        // An airport without a report gets an empty body, still with status 200.
        const QByteArray body = reports.value(icao);
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
        m_pending.remove(s);
        ++served;
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_pending;
};
