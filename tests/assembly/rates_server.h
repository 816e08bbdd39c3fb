#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// The central bank's daily rates service as the window meets it, on 127.0.0.1: every
// request gets the same answer, or none at all when silent (the connection stays open).
// It can also misbehave as a broken server or a wrong address would: an endless body, a
// huge one, or a trickle of bytes that never ends.
class RatesServer : public QTcpServer {
  public:
    RatesServer() {
        connect(this, &QTcpServer::newConnection, this, &RatesServer::accept);
        if (!listen(QHostAddress::LocalHost)) qFatal("cannot listen on 127.0.0.1");
    }

    void answer(int status, const QByteArray& body) {
        m_stream = Stream::None;
        m_response = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" +
                     "Content-Type: application/xml; charset=windows-1251\r\n" +
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\n" +
                     "Connection: close\r\n\r\n" + body;
    }
    void silence() {
        m_response.clear();
        m_stream = Stream::None;
    }
    // After the head, body bytes for as long as the client reads them; declaredLength, when
    // not negative, is the Content-Length the head announces.
    void endless(qint64 declaredLength = -1) {
        m_stream = Stream::Flood;
        m_response = head(200, declaredLength);
    }
    // After the head, one byte every intervalMs, forever.
    void trickle(int intervalMs) {
        m_stream = Stream::Trickle;
        m_interval = intervalMs;
        m_response = head(200, -1);
    }
    int requests() const { return m_requests; }
    // Requests whose connection the client has not closed yet.
    int openConnections() const { return m_open; }
    qint64 bytesSent() const { return m_sent; }
    // The last request line's target, e.g. /scripts/XML_daily.asp?date_req=01.02.2026.
    QString lastTarget() const { return QString::fromLatin1(m_lastTarget); }

    // The [rates] section that points the program here.
    QString settings(int timeoutMs = 3000) const {
        return QStringLiteral(
                   "[rates]\nurl=http://127.0.0.1:%1/scripts/XML_daily.asp\n"
                   "timeout_ms=%2\n")
            .arg(serverPort())
            .arg(timeoutMs);
    }

  private:
    enum class Stream { None, Flood, Trickle };

    static QByteArray head(int status, qint64 length) {
        QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" +
                       "Content-Type: application/xml; charset=windows-1251\r\n";
        if (length >= 0) h += "Content-Length: " + QByteArray::number(length) + "\r\n";
        return h + "Connection: close\r\n\r\n";
    }

    void accept() {
        while (QTcpSocket* socket = nextPendingConnection()) {
            ++m_open;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_open;
                socket->deleteLater();
            });
        }
    }

    void read(QTcpSocket* socket) {
        m_heads[socket] += socket->readAll();
        const qsizetype end = m_heads[socket].indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray requestLine = m_heads[socket].left(m_heads[socket].indexOf("\r\n"));
        m_lastTarget = requestLine.split(' ').value(1);
        m_heads.remove(socket);
        ++m_requests;
        if (m_response.isEmpty()) return;
        socket->write(m_response);
        switch (m_stream) {
            case Stream::None:
                socket->disconnectFromHost();
                return;
            case Stream::Flood:
                connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { flood(socket); });
                flood(socket);
                return;
            case Stream::Trickle: {
                auto* timer = new QTimer(socket);
                connect(timer, &QTimer::timeout, socket, [this, socket] { send(socket, "<"); });
                timer->start(m_interval);
                return;
            }
        }
    }

    void flood(QTcpSocket* socket) {
        static const QByteArray chunk(64 * 1024, 'x');
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * chunk.size())
            send(socket, chunk);
    }

    void send(QTcpSocket* socket, const QByteArray& bytes) {
        if (socket->state() != QAbstractSocket::ConnectedState) return;
        m_sent += socket->write(bytes);
    }

    QByteArray m_response;
    Stream m_stream = Stream::None;
    int m_interval = 0;
    QHash<QTcpSocket*, QByteArray> m_heads;
    int m_requests = 0;
    int m_open = 0;
    qint64 m_sent = 0;
    QByteArray m_lastTarget;
};

// An answer of the service's shape: one entry per currency, the code before the value.
inline QByteArray dailyRates(const QByteArray& euro, const QByteArray& dollar,
                             const QByteArray& date = "01.02.2026") {
    const auto entry = [](const QByteArray& id, const QByteArray& code, const QByteArray& chars,
                          const QByteArray& value) {
        return "<Valute ID=\"" + id + "\"><NumCode>" + code + "</NumCode><CharCode>" + chars +
               "</CharCode><Nominal>1</Nominal><Name>x</Name><Value>" + value +
               "</Value><VunitRate>" + value + "</VunitRate></Valute>";
    };
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
           "<ValCurs Date=\"" +
           date + "\" name=\"Foreign Currency Market\">" +
           entry("R01010", "036", "AUD", "52,1234") + entry("R01235", "840", "USD", dollar) +
           entry("R01239", "978", "EUR", euro) + "</ValCurs>";
}
