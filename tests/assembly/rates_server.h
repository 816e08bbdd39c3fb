#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// The central bank's daily rates service as the window meets it, on 127.0.0.1: every
// request gets the same answer, or none at all when silent (the connection stays open).
class RatesServer : public QTcpServer {
  public:
    RatesServer() {
        connect(this, &QTcpServer::newConnection, this, &RatesServer::accept);
        if (!listen(QHostAddress::LocalHost)) qFatal("cannot listen on 127.0.0.1");
    }

    void answer(int status, const QByteArray& body) {
        m_response = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" +
                     "Content-Type: application/xml; charset=windows-1251\r\n" +
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\n" +
                     "Connection: close\r\n\r\n" + body;
    }
    void silence() { m_response.clear(); }
    int requests() const { return m_requests; }

    // The [rates] section that points the program here.
    QString settings(int timeoutMs = 3000) const {
        return QStringLiteral(
                   "[rates]\nurl=http://127.0.0.1:%1/scripts/XML_daily.asp\n"
                   "timeout_ms=%2\n")
            .arg(serverPort())
            .arg(timeoutMs);
    }

  private:
    void accept() {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket* socket) {
        m_heads[socket] += socket->readAll();
        if (!m_heads[socket].contains("\r\n\r\n")) return;
        m_heads.remove(socket);
        ++m_requests;
        if (m_response.isEmpty()) return;
        socket->write(m_response);
        socket->disconnectFromHost();
    }

    QByteArray m_response;
    QHash<QTcpSocket*, QByteArray> m_heads;
    int m_requests = 0;
};

// An answer of the service's shape: one entry per currency, the code before the value.
inline QByteArray dailyRates(const QByteArray& euro, const QByteArray& dollar) {
    const auto entry = [](const QByteArray& id, const QByteArray& code, const QByteArray& chars,
                          const QByteArray& value) {
        return "<Valute ID=\"" + id + "\"><NumCode>" + code + "</NumCode><CharCode>" + chars +
               "</CharCode><Nominal>1</Nominal><Name>x</Name><Value>" + value +
               "</Value><VunitRate>" + value + "</VunitRate></Valute>";
    };
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
           "<ValCurs Date=\"01.02.2026\" name=\"Foreign Currency Market\">" +
           entry("R01010", "036", "AUD", "52,1234") + entry("R01235", "840", "USD", dollar) +
           entry("R01239", "978", "EUR", euro) + "</ValCurs>";
}
