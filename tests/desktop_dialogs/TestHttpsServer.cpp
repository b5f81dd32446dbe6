#include "tests/desktop_dialogs/TestHttpsServer.h"

#include <QTimer>

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

TestCertificate MakeTestCertificate(const QString& folder, const QString& name) {
  TestCertificate result;
  const QString certPath = folder + "/" + name + ".pem";
  const QString keyPath = folder + "/" + name + ".key";
  QProcess openssl;
  openssl.start("openssl",
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                 "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certPath});
  // If openssl cannot finish within 60 s or exits nonzero, the result keeps ok false with an empty
  // certificate and key.
  if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return result;
  const QList<QSslCertificate> certs = QSslCertificate::fromPath(certPath);
  QFile keyFile(keyPath);
  if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) return result;
  result.certificate = certs.first();
  // The key is read as EC to match -newkey ec; a null key, for example from an unreadable file,
  // leaves ok false.
  result.key = QSslKey(&keyFile, QSsl::Ec);
  result.ok = !result.key.isNull();
  return result;
}

TestHttpsServer::TestHttpsServer(const TestCertificate& certificate) {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setLocalCertificate(certificate.certificate);
  ssl.setPrivateKey(certificate.key);
  ssl.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate
  server_.setSslConfiguration(ssl);
  connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
    // Takes every queued connection, since one signal can stand for several.
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      auto* socket = static_cast<QSslSocket*>(s);
      connect(socket, &QSslSocket::readyRead, this, [this, socket] { Answer(socket); });
      connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
      // Bytes that arrived before readyRead was connected are handled here, so they do not wait
      // for more input.
      if (socket->bytesAvailable() > 0) Answer(socket);
    }
  });
  // Port 0 lets the system choose a free port, which BaseUrl reads back with serverPort.
  server_.listen(QHostAddress::LocalHost, 0);
}

void TestHttpsServer::Serve(const QString& path, const QByteArray& body, int status) {
  // A later call for the same path replaces the earlier entry.
  files_[path] = {status, body};
}

void TestHttpsServer::Redirect(const QString& path, const QString& url) { redirects_[path] = url; }

void TestHttpsServer::Trickle(const QString& path, int size) { trickles_[path] = size; }

QString TestHttpsServer::BaseUrl() const {
  return QString("https://127.0.0.1:%1/updates/").arg(server_.serverPort());
}

void TestHttpsServer::Answer(QSslSocket* socket) {
  // Partial reads are kept in a socket property until the blank line that ends the headers
  // arrives; a request split over two reads is answered on the second.
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  if (!request.contains("\r\n\r\n")) return;
  // The path is the second space-separated word of the request line, so "GET /updates/Versions.txt
  // HTTP/1.1" gives "/updates/Versions.txt". A line without a second word gives an empty path,
  // which is looked up like any other.
  const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
  const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
  // The path is recorded before any table lookup, so requests that end in 404 are listed too.
  requests << path;
  if (redirects_.contains(path)) {
    socket->write("HTTP/1.1 301 Moved Permanently\r\nLocation: " + redirects_[path].toUtf8() +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    return;
  }
  if (trickles_.contains(path)) {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                  QByteArray::number(trickles_[path]) + "\r\nConnection: close\r\n\r\n");
    // The timer is a child of the socket and is deleted with it. The body is never finished and
    // the connection is never closed from this side.
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->write("t"); });
    timer->start(100);
    return;
  }
  const auto it = files_.constFind(path);
  // An unknown path answers 404 with "not here". Any status other than 200 gets the reason phrase
  // "Not Found".
  const int status = it == files_.constEnd() ? 404 : it->first;
  const QByteArray body = it == files_.constEnd() ? QByteArray("not here") : it->second;
  QByteArray response = "HTTP/1.1 " + QByteArray::number(status) +
                        (status == 200 ? " OK" : " Not Found") +
                        "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  socket->write(response + body);
  // Closing after each response matches the Connection: close header, so a client needs a new
  // connection for every request.
  socket->disconnectFromHost();
}

MuteServer::MuteServer() {
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      // Connections are counted at TCP accept, so a client that gives up while waiting for the TLS
      // handshake is still counted.
      ++connections;
      s->setParent(this);  // kept open, never read, never answered
    }
  });
  server_.listen(QHostAddress::LocalHost, 0);
}

QString MuteServer::BaseUrl() const {
  return QString("https://127.0.0.1:%1/updates/").arg(server_.serverPort());
}
