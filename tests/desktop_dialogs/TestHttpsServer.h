#pragma once
// A small HTTPS server on 127.0.0.1 for the update check tests, with a throw-away certificate
// made by the openssl command at test time. Only the test trusts it (through the update
// check's test seam); nothing else on the machine does.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <memory>

struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;
  bool ok = false;
};

// A self-signed certificate for 127.0.0.1, written into folder as name.pem / name.key.
TestCertificate MakeTestCertificate(const QString& folder, const QString& name);

class TestHttpsServer : public QObject {
 public:
  explicit TestHttpsServer(const TestCertificate& certificate);

  // GET of path (e.g. "/updates/Versions.txt") answers status with body.
  void Serve(const QString& path, const QByteArray& body, int status = 200);
  // GET of path answers a permanent redirect to url.
  void Redirect(const QString& path, const QString& url);
  // GET of path announces `size` bytes and then sends one every 100 ms, never pausing long
  // enough for a transfer timeout.
  void Trickle(const QString& path, int size);
  // "https://127.0.0.1:<port>/updates/".
  QString BaseUrl() const;
  // Paths of the requests that reached the server after a completed handshake.
  QStringList requests;

 private:
  void Answer(QSslSocket* socket);

  QSslServer server_;
  QMap<QString, QPair<int, QByteArray>> files_;
  QMap<QString, QString> redirects_;
  QMap<QString, int> trickles_;
};

// Takes connections and never says a word (not even the TLS handshake).
class MuteServer : public QObject {
 public:
  MuteServer();
  QString BaseUrl() const;
  int connections = 0;

 private:
  QTcpServer server_;
};
