#include "app/desktop/dialogs/UpdateCheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>

#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/Reg.h"
#include "core/UpdateVersions.h"

namespace {

QList<QSslCertificate> g_extraCa;
int g_timeoutMs = 20000;
// The whole package download, however steadily the server sends: half an hour is enough for
// the package over a slow line and ends a server that trickles forever.
int g_packageDeadlineMs = 30 * 60 * 1000;
bool g_boxesThroughFrontEnd = false;

// A versions file is a few lines; a server that sends more is not one.
constexpr qint64 kMaxVersionsBytes = 1 << 20;
constexpr qint64 kMaxPackageBytes = qint64(1) << 30;

const char* const kNoNewVersion = "No new version available";
const char* const kInstallFailed = "Not possible to install new version";

// Texts from the versions file come from the network: they are always shown as plain text,
// so markup or links in them show literally and do nothing.
MsgResult Box(QWidget* parent, const std::string& text, const std::string& caption,
              MsgButtons buttons, MsgIcon icon) {
  if (g_boxesThroughFrontEnd)
    return fe_Get().Ask(text, caption, buttons, icon,
                        buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel);
  QMessageBox box(parent);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (icon) {
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: break;
  }
  if (buttons == MsgButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  return box.exec() == QMessageBox::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

// One check, from the versions file to the opened package. Lives until its last answer.
class UpdateRun : public QObject {
 public:
  UpdateRun(QWidget* parent, bool silent, const QUrl& base)
      : QObject(QCoreApplication::instance()), parent_(parent), silent_(silent), base_(base) {
    deadline_.setSingleShot(true);
  }

  void Start() {
    reply_ = nam_.get(Request(base_.resolved(QUrl("Versions.txt"))));
    Follow(reply_);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
      data_ += reply_->readAll();
      if (data_.size() > kMaxVersionsBytes) {
        tooLarge_ = true;
        reply_->abort();
      }
    });
    connect(reply_, &QNetworkReply::finished, this, [this] { VersionsDone(); });
    // The transfer timeout covers pauses; the deadline covers a server that trickles.
    connect(&deadline_, &QTimer::timeout, reply_, &QNetworkReply::abort);
    deadline_.start(g_timeoutMs);
  }

 private:
  QNetworkRequest Request(const QUrl& url) const {
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!g_extraCa.isEmpty()) ssl.addCaCertificates(g_extraCa);
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(g_timeoutMs);
    // Each redirect is looked at (Follow): only to https on the host the check started on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(
        QNetworkRequest::UserAgentHeader,
        QString("VORN Base/") + QString::fromStdString(upg_VersionText(upg_RunningVersion())));
    return request;
  }

  QWidget* Parent() const { return parent_.data(); }

  // Lets the reply follow a redirect only to https on the host and port it started on; any
  // other ends it, with the reason kept for the message.
  void Follow(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& to) {
      if (to.scheme() != "https") {
        redirectRefused_ = "Insecure redirect to " + to.toString().toStdString();
        reply->abort();
        return;
      }
      if (to.host() != base_.host() || to.port(443) != base_.port(443)) {
        redirectRefused_ = "Redirect to another host (" + to.host().toStdString() + ") refused";
        reply->abort();
        return;
      }
      emit reply->redirectAllowed();
    });
  }

  std::string ReplyError(QNetworkReply* reply) const {
    return redirectRefused_.empty() ? reply->errorString().toStdString() : redirectRefused_;
  }

  void Finish() {
    if (reply_) reply_->deleteLater();
    reply_ = nullptr;
    deleteLater();
  }

  void VersionsDone() {
    deadline_.stop();
    if (reply_->isOpen()) data_ += reply_->readAll();
    const bool ok = reply_->error() == QNetworkReply::NoError && !tooLarge_;
    const std::string reason =
        tooLarge_ ? std::string("the file is too large") : ReplyError(reply_);
    reply_->deleteLater();
    reply_ = nullptr;
    if (!ok) {
      // Not being able to look is not the same as there being nothing new: say which.
      if (!silent_)
        Box(Parent(),
            std::string(kNoNewVersion) +
                "\n\nThe list of releases could not be downloaded: " + reason,
            "VORN Base", MsgButtons::Ok, MsgIcon::Information);
      return Finish();
    }
    const std::vector<APP_VER> entries = upg_ParseVersions(data_.toStdString());
    if (silent_) {
      const std::string notice = upg_Notice(entries);
      if (!notice.empty())
        Box(Parent(), notice, "Message from Calderwick Automation Ltd", MsgButtons::Ok,
            MsgIcon::Warning);
    }
    APP_VER listed = upg_RunningVersion();
    if (!upg_FindNewer(entries, listed)) {
      if (!silent_) Box(Parent(), kNoNewVersion, "VORN Base", MsgButtons::Ok, MsgIcon::Information);
      return Finish();
    }
    std::string question = "New version of VORN Base is available\n\n";
    if (!listed.text.empty()) question += listed.text + "\n\n";
    question += "Do you want to download and install it now?";
    if (Box(Parent(), question, "VORN Base v" + upg_VersionText(listed) + " available",
            MsgButtons::OkCancel, MsgIcon::Information) != MsgResult::Ok)
      return Finish();
    if (listed.sha256.empty()) {
      // Without the published checksum a changed or damaged package could not be told from
      // the release: it is not fetched at all.
      Box(Parent(),
          std::string(kInstallFailed) +
              "\n\nThe list of releases gives no SHA-256 checksum for this package, so it "
              "cannot be verified and is not downloaded.",
          "Error Message", MsgButtons::Ok, MsgIcon::Error);
      return Finish();
    }
    StartPackage(listed);
  }

  void StartPackage(const APP_VER& listed) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString name = QString::fromStdString(upg_PackageFileName(listed));
    if (folder.isEmpty() || !QDir().mkpath(folder)) return PackageFailed();
    packagePath_ = QDir(folder).filePath(name);
    expectedSha256_ = listed.sha256;
    // Through the program's one writer: beside its final name, in place only when complete
    // and verified.
    file_ = std::make_unique<AtomicFile>();
    if (!file_->Open(packagePath_.toStdString())) return PackageFailed(file_->Error());

    fe_Get().StatusShow("Downloading VORN Base v" + upg_VersionText(listed), 100);
    reply_ = nam_.get(Request(base_.resolved(QUrl(name))));
    Follow(reply_);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
      const QByteArray chunk = reply_->readAll();
      written_ += chunk.size();
      hash_.addData(chunk);
      if (written_ > kMaxPackageBytes ||
          !file_->Write(chunk.constData(), static_cast<size_t>(chunk.size()))) {
        writeFailed_ = true;
        reply_->abort();
      }
    });
    connect(&deadline_, &QTimer::timeout, reply_, [this] {
      timedOut_ = true;
      reply_->abort();
    });
    deadline_.start(g_packageDeadlineMs);
    connect(reply_, &QNetworkReply::downloadProgress, this, [](qint64 got, qint64 total) {
      if (total > 0) fe_Get().StatusSet(static_cast<int>(got * 100 / total));
    });
    connect(reply_, &QNetworkReply::finished, this, [this] { PackageDone(); });
  }

  void PackageDone() {
    deadline_.stop();
    fe_Get().StatusHide();
    const QByteArray rest = reply_->isOpen() ? reply_->readAll() : QByteArray();
    hash_.addData(rest);
    if (!rest.isEmpty() && !file_->Write(rest.constData(), static_cast<size_t>(rest.size())))
      writeFailed_ = true;
    const bool ok = reply_->error() == QNetworkReply::NoError && !writeFailed_;
    std::string reason;
    if (timedOut_)
      reason = "the download did not finish within " + std::to_string(g_packageDeadlineMs / 1000) +
               " seconds";
    else if (writeFailed_)
      reason = file_->Failed() ? file_->Error() : "the package is too large";
    else if (!ok)
      reason = ReplyError(reply_);
    reply_->deleteLater();
    reply_ = nullptr;
    if (!ok) return PackageFailed(reason);
    if (hash_.result().toHex().toStdString() != expectedSha256_)
      return PackageFailed(
          "the downloaded package does not match the SHA-256 checksum published for it; it "
          "was discarded");
    if (!file_->Commit()) return PackageFailed(file_->Error());
    file_.reset();
    // The desktop's handler for packages is the package installer; it asks the user itself.
    if (!fe_Get().OpenDocument(packagePath_.toStdString()))
      Box(Parent(),
          std::string(kInstallFailed) + "\n\nThe package was saved as " +
              packagePath_.toStdString(),
          "Error Message", MsgButtons::Ok, MsgIcon::Error);
    Finish();
  }

  void PackageFailed(const std::string& reason = std::string()) {
    if (file_) file_->Abandon();
    file_.reset();
    Box(Parent(), reason.empty() ? std::string(kInstallFailed) : kInstallFailed + ("\n\n" + reason),
        "Error Message", MsgButtons::Ok, MsgIcon::Error);
    Finish();
  }

  QPointer<QWidget> parent_;
  bool silent_;
  QUrl base_;
  QNetworkAccessManager nam_;
  QNetworkReply* reply_ = nullptr;
  QTimer deadline_;
  QByteArray data_;
  bool tooLarge_ = false;
  bool writeFailed_ = false;
  bool timedOut_ = false;
  qint64 written_ = 0;
  QString packagePath_;
  std::string expectedSha256_;
  std::string redirectRefused_;
  QCryptographicHash hash_{QCryptographicHash::Sha256};
  std::unique_ptr<AtomicFile> file_;
};

QPointer<UpdateRun> g_run;

}  // namespace

void update_Check(QWidget* parent, bool silent) {
  if (g_run) return;
  const QString address = QString::fromStdString(reg_Get(UPDATE_URL_KEY, std::string())).trimmed();
  if (address.isEmpty()) {
    if (!silent)
      Box(parent,
          "No update address is set.\n\nThe address the releases are downloaded from is the "
          "setting \"UpdateURL\".",
          "VORN Base", MsgButtons::Ok, MsgIcon::Information);
    return;
  }
  QUrl base(address, QUrl::StrictMode);
  if (!base.isValid() || base.scheme() != "https" || base.host().isEmpty()) {
    if (!silent)
      Box(parent, "The update address is not a valid https address:\n" + address.toStdString(),
          "VORN Base", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  // The files lie below the base address, whether or not it was written with a final '/'.
  if (!base.path().endsWith('/')) base.setPath(base.path() + '/');
  g_run = new UpdateRun(parent, silent, base);
  g_run->Start();
}

bool update_Running() { return !g_run.isNull(); }

void update_TrustAlsoForTests(const QList<QSslCertificate>& certificates) {
  g_extraCa = certificates;
}

void update_SetTimeoutForTests(int milliseconds) { g_timeoutMs = milliseconds; }

void update_SetPackageDeadlineForTests(int milliseconds) { g_packageDeadlineMs = milliseconds; }

void update_SetBoxesThroughFrontEndForTests(bool on) { g_boxesThroughFrontEnd = on; }
