// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

/// A small HTTP/1.1 server on 127.0.0.1 for tests: each request target ("/path?query") gets
/// its scripted answer; every request is logged in arrival order.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        Response() = default;
        Response(int status, QByteArray body) : status(status), body(std::move(body)) {}
        /// Reads the request and never answers.
        static Response hanging() {
            Response r;
            r.hang = true;
            return r;
        }
        /// The same answer, given only after `ms` milliseconds.
        Response delayed(int ms) const {
            Response r = *this;
            r.delayMs = ms;
            return r;
        }

        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        QList<QPair<QByteArray, QByteArray>> headers; ///< extra, e.g. Location
        int delayMs = 0;   ///< answer only after this long
        bool hang = false; ///< read the request, then never answer
        bool omitLength = false; ///< no Content-Length: the body ends when the connection closes
        /// Announce the whole body, send only its first `cutAfter` bytes, then close (-1: all).
        qsizetype cutAfter = -1;

        /// A chunked body of 1-byte chunks that never ends.
        static Response endlessChunks() {
            Response r;
            r.endless = Endless::Chunks;
            return r;
        }
        /// A status line followed by header lines that never end.
        static Response endlessHeaders() {
            Response r;
            r.endless = Endless::Headers;
            return r;
        }
        /// A status line and a Content-Length of `length`, then one byte of the body every
        /// `intervalMs`, never all of it before the client gives up.
        static Response dripping(int intervalMs, int length = 1000) {
            Response r;
            r.endless = Endless::Drip;
            r.dripMs = intervalMs;
            r.body = QByteArray(length, 'D');
            return r;
        }
        enum class Endless { No, Chunks, Headers, Drip };
        Endless endless = Endless::No;
        int dripMs = 0;

        /// `bytes` as they stand in place of an answer, for answers no honest server gives; then
        /// the connection is closed, or, with `keepOpen`, left as it is.
        static Response raw(QByteArray bytes, bool keepOpen = false) {
            Response r;
            r.rawBytes = std::move(bytes);
            r.isRaw = true;
            r.rawKeepsOpen = keepOpen;
            return r;
        }
        QByteArray rawBytes;
        bool isRaw = false;
        bool rawKeepsOpen = false;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    /// "http://127.0.0.1:PORT" followed by `path`.
    QString url(const QString& path) const;

    /// The answer for a request target; targets without one get a 404.
    void setResponse(const QByteArray& target, Response response);
    void clearResponses() { m_responses.clear(); }

    /// How many endless answers are still being sent, to a client that has not hung up.
    int streaming() const { return m_streaming; }

    /// The request targets received so far, oldest first.
    const QList<QByteArray>& requests() const { return m_requests; }
    /// The request lines and headers received so far, each without the blank line that ends it.
    const QList<QByteArray>& requestHeads() const { return m_heads; }
    void clearRequests() {
        m_requests.clear();
        m_heads.clear();
    }

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Response& response);
    /// Writes `unit` again and again, as fast as the peer takes it, until it hangs up.
    void pump(QTcpSocket* socket, const QByteArray& unit);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_responses;
    QList<QByteArray> m_requests;
    QList<QByteArray> m_heads;
    int m_streaming = 0;
};
