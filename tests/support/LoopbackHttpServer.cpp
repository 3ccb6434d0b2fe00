// SPDX-License-Identifier: MIT
#include "LoopbackHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

// Answers HTTP requests on loopback from a table of scripted responses, including slow, truncated,
// malformed and endless ones. Each accepted connection gets its own read buffer. Every complete
// request head is cut from it and logged, and its target is looked up in the table. The answer
// then goes out at once, after a delay, or not at all. Everything is driven by socket and timer
// signals, so the thread that owns the server must run an event loop.
LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection())
            serve(s);
    });
    // Port 0 lets the system pick a free port, which port() and url() then report.
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QString LoopbackHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LoopbackHttpServer::setResponse(const QByteArray& target, Response response) {
    m_responses.insert(target, std::move(response));
}

void LoopbackHttpServer::serve(QTcpSocket* socket) {
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Shared with the handler below so that a head arriving in several pieces is kept between
    // readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // One request at a time per connection; the request line and headers are all we need.
        while (true) {
            // Not HTTP (a TLS handshake, say): hang up, as a plain HTTP server would.
            if (!buffer->isEmpty() && !(buffer->at(0) >= 'A' && buffer->at(0) <= 'Z')) {
                socket->abort();
                return;
            }
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            // The 4 is the blank line's "\r\n\r\n"; whatever follows stays buffered as the start
            // of the next request.
            buffer->remove(0, end + 4);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            // "GET /a HTTP/1.1" splits into three parts, and part 1 is "/a".
            const QByteArray target = requestLine.size() > 1 ? requestLine[1] : QByteArray();
            m_requests.append(target);
            m_heads.append(head);
            Response response;
            if (auto it = m_responses.constFind(target); it != m_responses.constEnd())
                response = *it;
            else
                response = Response{404, "not found"};
            if (response.hang)
                return;
            if (response.delayMs > 0) {
                // With the socket as context, the timer's call is dropped if the socket is deleted
                // first. The response is captured by copy, so later changes to the table don't
                // affect it.
                QTimer::singleShot(response.delayMs, socket, [this, socket, response] {
                    answer(socket, response);
                });
                return;
            }
            answer(socket, response);
        }
    });
}

void LoopbackHttpServer::pump(QTcpSocket* socket, const QByteArray& unit) {
    const QByteArray batch = unit.repeated(256);
    auto more = [socket, batch] {
        // Only a little at a time is queued, so the server's own memory stays flat.
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 16 * 1024)
            socket->write(batch);
    };
    // Each drained write triggers a refill. With the 6-byte chunk unit a batch is 1536 bytes, so
    // an empty queue takes 11 batches, 16896 bytes, before passing the limit.
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    ++m_streaming;
    connect(socket, &QTcpSocket::disconnected, this, [this] { --m_streaming; });
    // The first fill must be started by hand, since bytesWritten fires only after something was
    // written.
    more();
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Response& response) {
    if (response.isRaw) {
        socket->write(response.rawBytes);
        if (!response.rawKeepsOpen)
            socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
    if (response.endless == Response::Endless::Headers) {
        socket->write(out);
        pump(socket, "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n");
        return;
    }
    if (response.endless == Response::Endless::Chunks) {
        socket->write(out + "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n");
        pump(socket, "1\r\nA\r\n");
        return;
    }
    if (response.endless == Response::Endless::Drip) {
        socket->write(out + "Content-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(response.body.size()) + "\r\n\r\n");
        // Owned by the socket, so the dripping ends when the socket is deleted. Only the body's
        // size is used here, for the announced length.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("D"); });
        timer->start(response.dripMs);
        return;
    }
    out += "Content-Type: " + response.contentType + "\r\n";
    if (response.omitLength)
        out += "Connection: close\r\n";
    else
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    // With a 10-byte body and cutAfter 4, the header announces 10 bytes, 4 are sent and the
    // connection closes. A cutAfter of 10 or more sends the body whole.
    const bool cut = response.cutAfter >= 0 && response.cutAfter < response.body.size();
    out += cut ? response.body.left(response.cutAfter) : response.body;
    socket->write(out);
    // disconnectFromHost() sends what is still queued before closing; without a length, that close
    // is what marks the body's end.
    if (response.omitLength || cut)
        socket->disconnectFromHost();
}
