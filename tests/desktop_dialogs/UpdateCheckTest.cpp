// The update check against HTTPS servers on 127.0.0.1 that this test starts, with a
// throw-away certificate that only this test trusts.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "app/desktop/dialogs/UpdateCheck.h"
#include "core/Reg.h"
#include "tests/desktop_dialogs/DialogTestSupport.h"
#include "tests/desktop_dialogs/TestHttpsServer.h"

namespace {

// The heading of the box a menu check shows when nothing newer is offered. When the check itself
// fails, the same heading is followed by a blank line and the reason, so those tests compare by
// prefix.
const char* const kNoNew = "No new version available";

// Each test starts its own local HTTPS server. Per-test setup trusts the suite's certificate,
// shortens the request limit and sends every message box to the test front end, where it is
// recorded and answered.
class UpdateCheckTest : public DialogTest {
 protected:
  // Both certificates are made once per suite, in one temporary folder, and shared by every test.
  // Only "trusted" is ever put on the trust list, so a server using "stranger" has to be refused.
  static void SetUpTestSuite() {
    certDir_ = new testsupport::TempDir();
    const QString dir = QString::fromStdString(certDir_->path().string());
    trusted_ = new TestCertificate(MakeTestCertificate(dir, "trusted"));
    stranger_ = new TestCertificate(MakeTestCertificate(dir, "stranger"));
  }
  static void TearDownTestSuite() {
    delete trusted_;
    delete stranger_;
    // The folder is freed after the certificates whose files it holds.
    delete certDir_;
  }

  void SetUp() override {
    DialogTest::SetUp();
    // The openssl result is checked here rather than in SetUpTestSuite, so each test fails with
    // this message instead of running on a missing certificate.
    ASSERT_TRUE(trusted_->ok && stranger_->ok) << "openssl could not make a test certificate";
    // This adds only the trusted certificate; TearDown passes an empty list to drop it again.
    update_TrustAlsoForTests({trusted_->certificate});
    // Each request gets 5000 ms here; TearDown restores 20000, and the never-answering server test
    // lowers it to 1500.
    update_SetTimeoutForTests(5000);
    // With this on, boxes land in fe.boxes and take their answers from fe's queue instead of
    // opening real modal windows.
    update_SetBoxesThroughFrontEndForTests(true);
    // A private home whose Downloads folder is named by the XDG user folders file.
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
      // Each prior value is kept, with nullopt for an unset variable, so TearDown can either
      // restore or unset it.
      const char* v = std::getenv(var);
      saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
    const std::string home = tmp.File("home");
    QDir().mkpath(QString::fromStdString(home + "/config"));
    // The user-dirs file points the Downloads folder at $HOME/Fetched, so the tests know exactly
    // where a package must land and can check that nothing else is written there.
    testsupport::WriteText(home + "/config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    downloads_ = QString::fromStdString(home + "/Fetched");
  }

  void TearDown() override {
    // A check still in flight is waited for before the environment and hooks are put back, so it
    // does not finish under the normal settings.
    ASSERT_TRUE(QTest::qWaitFor([] { return !update_Running(); }, 20000));
    for (const auto& [var, value] : saved_) {
      if (value)
        setenv(var.c_str(), value->c_str(), 1);
      else
        unsetenv(var.c_str());
    }
    // This undoes each hook from SetUp, so later tests see the normal trust list, timeout and real
    // boxes.
    update_TrustAlsoForTests({});
    update_SetTimeoutForTests(20000);
    update_SetBoxesThroughFrontEndForTests(false);
    DialogTest::TearDown();
  }

  // The address is stored under the update URL key, the check is started, and the helper blocks
  // until the check ends; silent chooses the quiet check that, in these tests, stays quiet when
  // nothing is new.
  void Check(bool silent, const QString& base) {
    reg_Set(UPDATE_URL_KEY, base.toStdString());
    update_Check(nullptr, silent);
    // An ASSERT in a helper leaves only Check, so the calling test goes on after a timeout; 20000
    // ms is well above the 5000 ms request limit.
    ASSERT_TRUE(QTest::qWaitFor([] { return !update_Running(); }, 20000));
  }

  static inline testsupport::TempDir* certDir_ = nullptr;
  static inline TestCertificate* trusted_ = nullptr;
  static inline TestCertificate* stranger_ = nullptr;
  // Name and prior value of each environment variable that SetUp changes.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  // The Downloads folder the user-dirs file names; it need not exist until a package is saved.
  QString downloads_;
};

// With no address set, the silent check starts nothing and shows nothing, while the menu check
// shows one box that starts with the notice and names the "UpdateURL" key.
TEST_F(UpdateCheckTest, WithoutAnAddressTheMenuSaysSoAndTheSilentCheckDoesNothing) {
  update_Check(nullptr, true);
  EXPECT_FALSE(update_Running());
  EXPECT_TRUE(fe.boxes.empty());
  update_Check(nullptr, false);
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].text.rfind("No update address is set.", 0), 0u) << fe.boxes[0].text;
  EXPECT_NE(fe.boxes[0].text.find("\"UpdateURL\""), std::string::npos);
}

TEST_F(UpdateCheckTest, OnlyHttpsAddressesAreUsed) {
  // Every non-https form is refused before any connection is made: no box from the silent check,
  // and one box quoting the address from the menu check.
  for (const char* address : {"http://127.0.0.1:9/updates/", "ftp://127.0.0.1/", "not a url"}) {
    fe.boxes.clear();
    reg_Set(UPDATE_URL_KEY, std::string(address));
    update_Check(nullptr, true);
    EXPECT_TRUE(fe.boxes.empty()) << address;
    update_Check(nullptr, false);
    EXPECT_FALSE(update_Running());
    ASSERT_EQ(fe.boxes.size(), 1u) << address;
    EXPECT_EQ(fe.boxes[0].text,
              std::string("The update address is not a valid https address:\n") + address);
  }
}

TEST_F(UpdateCheckTest, NewerReleaseIsOfferedWithItsText) {
  TestHttpsServer server(*trusted_);
  // The text after the version becomes the release note. The part after "//" is dropped, the next
  // line up to "#" is appended, and the caption shows a spaced display name with "v" before the
  // version.
  server.Serve("/updates/Versions.txt",
               "VORNBase 2.9.0 Faster milling // not shown\nSecond line\n#\n");
  // Cancel declines the offer, so only the versions file is requested.
  fe.QueueAnswer(MsgResult::Cancel);
  Check(false, server.BaseUrl());
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].caption, "VORN Base v2.9.0 available");
  EXPECT_EQ(fe.boxes[0].text,
            "New version of VORN Base is available\n\nFaster milling\nSecond line\n\n"
            "Do you want to download and install it now?");
  EXPECT_EQ(fe.boxes[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(fe.boxes[0].icon, MsgIcon::Information);
  EXPECT_EQ(server.requests, QStringList{"/updates/Versions.txt"});
  // The folder may not exist at all; either way, no file is written to it.
  EXPECT_FALSE(QDir(downloads_).exists() && !QDir(downloads_).isEmpty());
}

TEST_F(UpdateCheckTest, ReleasesThatAreNotNewerAreNotOffered) {
  // Each of these counts as nothing new: an older version, the one marked "same", a version of two
  // parts, an empty file, and an entry for another name only.
  for (const char* versions : {"VORNBase 2.7.9\n#\n", "VORNBase 2.8.8 same\n#\n",
                               "VORNBase 3.0 two parts only\n#\n", "", "Other 9.9.9\n#\n"}) {
    TestHttpsServer server(*trusted_);
    server.Serve("/updates/Versions.txt", versions);
    fe.boxes.clear();
    Check(true, server.BaseUrl());
    EXPECT_TRUE(fe.boxes.empty()) << versions;
    Check(false, server.BaseUrl());
    EXPECT_EQ(fe.BoxTexts(), std::vector<std::string>{kNoNew}) << versions;
    // There is one request per check, so neither check retries or asks for a package.
    EXPECT_EQ(server.requests.size(), 2);
  }
}

TEST_F(UpdateCheckTest, TheNoticeIsShownOnceAtTheSilentCheckOnly) {
  TestHttpsServer server(*trusted_);
  // The "Message" entry carries a notice. It is expected as a warning box on the silent check
  // only, and the later menu check reports just that nothing is new.
  server.Serve("/updates/Versions.txt",
               "Message 0.0.0 The download server moves on Monday\n#\nVORNBase 2.8.8\n#\n");
  Check(true, server.BaseUrl());
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].text, "The download server moves on Monday");
  EXPECT_EQ(fe.boxes[0].caption, "Message from Calderwick Automation Ltd");
  EXPECT_EQ(fe.boxes[0].icon, MsgIcon::Warning);
  fe.boxes.clear();
  Check(false, server.BaseUrl());
  EXPECT_EQ(fe.BoxTexts(), std::vector<std::string>{kNoNew});
}

// The versions file entry of 2.9.0 with the SHA-256 of `package` on its comment line.
QByteArray EntryWithChecksum(const QByteArray& package) {
  // The checksum sits on a "//" line just above the entry it belongs to; the "checksum of another
  // entry" case below depends on that placement.
  return "// sha256: " + QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() +
         "\nVORNBase 2.9.0\n#\n";
}

TEST_F(UpdateCheckTest, AcceptedReleaseIsDownloadedAndHandedToTheDesktop) {
  TestHttpsServer server(*trusted_);
  const QByteArray package(200000, 'p');
  server.Serve("/updates/Versions.txt", EntryWithChecksum(package));
  server.Serve("/updates/vornbase_2.9.0_amd64.deb", package);
  // Ok accepts the offer, and the package is then fetched from the same folder as Versions.txt.
  fe.QueueAnswer(MsgResult::Ok);
  // chopped(1) drops BaseUrl's trailing '/', yet the package is still expected under /updates/, so
  // both address forms must resolve the same.
  Check(true, server.BaseUrl().chopped(1));  // the final '/' may be left off
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].text,
            "New version of VORN Base is available\n\nDo you want to download and install it "
            "now?");
  const QString path = downloads_ + "/vornbase_2.9.0_amd64.deb";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), package);
  // The package is handed on to be opened, never run, and the folder listing shows the final file
  // alone.
  EXPECT_EQ(fe.opened, std::vector<std::string>{path.toStdString()});
  EXPECT_TRUE(fe.runs.empty());
  EXPECT_EQ(QDir(downloads_).entryList(QDir::Files), QStringList{"vornbase_2.9.0_amd64.deb"});
}

TEST_F(UpdateCheckTest, FailedPackageDownloadSaysSoAndLeavesNoFile) {
  TestHttpsServer server(*trusted_);
  // No package is served here, so the download fails after Ok.
  server.Serve("/updates/Versions.txt", EntryWithChecksum("anything"));
  fe.QueueAnswer(MsgResult::Ok);
  Check(false, server.BaseUrl());
  ASSERT_EQ(fe.boxes.size(), 2u);
  EXPECT_EQ(fe.boxes[1].text.rfind("Not possible to install new version\n\n", 0), 0u)
      << fe.boxes[1].text;
  EXPECT_TRUE(fe.opened.empty());
  // QDir::Hidden also catches a partial file whose name begins with a dot.
  EXPECT_TRUE(QDir(downloads_).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A package that is not the published one, a release without a checksum, a server that sends
// the download to another host or never finishes it: nothing is kept or handed on, and the
// box says why.
TEST_F(UpdateCheckTest, OnlyTheVerifiedPackageFromTheSameHostIsKept) {
  const QByteArray package(50000, 'p');
  struct Case {
    const char* what;
    QByteArray versions;
    std::function<void(TestHttpsServer&)> serve;
    const char* reason;
    // Without a usable checksum, the package is expected never to be requested at all.
    bool fetched;  // the package was asked for
  };
  const QString deb = "/updates/vornbase_2.9.0_amd64.deb";
  const Case cases[] = {
      {"changed package", EntryWithChecksum(package),
       [&](TestHttpsServer& s) { s.Serve(deb, QByteArray(50000, 'q')); },
       "does not match the SHA-256 checksum", true},
      {"no checksum", "VORNBase 2.9.0\n#\n", [&](TestHttpsServer& s) { s.Serve(deb, package); },
       "no SHA-256 checksum", false},
      {"checksum of another entry",
       EntryWithChecksum(package).replace("VORNBase", "Other") + "VORNBase 2.9.0\n#\n",
       [&](TestHttpsServer& s) { s.Serve(deb, package); }, "no SHA-256 checksum", false},
      {"other host", EntryWithChecksum(package),
       [&](TestHttpsServer& s) {
         // Only the host name changes, and the same local server would answer either name, so the
         // refusal has to come from comparing hosts.
         s.Redirect(deb, QString(s.BaseUrl()).replace("127.0.0.1", "localhost") + "x.deb");
       },
       "another host (localhost)", true},
      {"trickling server", EntryWithChecksum(package),
       [&](TestHttpsServer& s) { s.Trickle(deb, 1 << 20); }, "did not finish within", true},
  };
  // The 1500 ms package deadline lets the trickling case end quickly; the last line of the test
  // puts back 30 minutes.
  update_SetPackageDeadlineForTests(1500);
  for (const Case& c : cases) {
    TestHttpsServer server(*trusted_);
    server.Serve("/updates/Versions.txt", c.versions);
    c.serve(server);
    fe.boxes.clear();
    fe.QueueAnswer(MsgResult::Ok);
    Check(false, server.BaseUrl());
    ASSERT_EQ(fe.boxes.size(), 2u) << c.what;
    EXPECT_EQ(fe.boxes[1].text.rfind("Not possible to install new version\n\n", 0), 0u)
        << c.what << ": " << fe.boxes[1].text;
    EXPECT_NE(fe.boxes[1].text.find(c.reason), std::string::npos)
        << c.what << ": " << fe.boxes[1].text;
    // Comparing requests tells "refused before asking" apart from "fetched, then discarded".
    EXPECT_EQ(server.requests.contains(deb), c.fetched) << c.what;
    EXPECT_TRUE(fe.opened.empty()) << c.what;
    EXPECT_TRUE(QDir(downloads_).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
  }
  update_SetPackageDeadlineForTests(30 * 60 * 1000);
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersDoesNotHoldUpTheWindow) {
  // This server accepts connections but never answers, so each check can end only through the 1500
  // ms timeout.
  MuteServer server;
  update_SetTimeoutForTests(1500);
  for (bool silent : {true, false}) {
    fe.boxes.clear();
    reg_Set(UPDATE_URL_KEY, server.BaseUrl().toStdString());
    update_Check(nullptr, silent);
    // The call came back at once; the window's own events keep running meanwhile.
    EXPECT_TRUE(update_Running());
    bool ticked = false;
    // The timer can fire only if the event loop keeps running while the check is pending, which
    // proves the check does not block the window.
    QTimer::singleShot(100, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 1000));
    EXPECT_TRUE(update_Running());
    EXPECT_TRUE(fe.boxes.empty());
    ASSERT_TRUE(QTest::qWaitFor([] { return !update_Running(); }, 20000));
    // After the timeout, the silent check stays quiet, while the menu check shows the no-new
    // heading with a reason.
    if (silent) {
      EXPECT_TRUE(fe.boxes.empty());
    } else {
      ASSERT_EQ(fe.boxes.size(), 1u);
      EXPECT_EQ(fe.boxes[0].text.rfind(std::string(kNoNew) + "\n\n", 0), 0u) << fe.boxes[0].text;
    }
  }
  // This requires at least one connection for each of the two checks.
  EXPECT_GE(server.connections, 2);
}

TEST_F(UpdateCheckTest, ACertificateTheProgramDoesNotTrustIsRefused) {
  // The stranger certificate is off the trust list, so the handshake fails and the server never
  // logs a request.
  TestHttpsServer server(*stranger_);
  server.Serve("/updates/Versions.txt", "VORNBase 9.0.0\n#\n");
  Check(false, server.BaseUrl());
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].text.rfind(std::string(kNoNew) + "\n\n", 0), 0u) << fe.boxes[0].text;
  EXPECT_NE(fe.boxes[0].text.find("SSL"), std::string::npos) << fe.boxes[0].text;
  EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateCheckTest, RedirectsStaySecureAndAnswersStaySmall) {
  TestHttpsServer server(*trusted_);
  // Moving on to another secure address is followed ...
  server.Redirect("/updates/Versions.txt", server.BaseUrl() + "moved/Versions.txt");
  server.Serve("/updates/moved/Versions.txt", "VORNBase 2.8.8\n#\n");
  Check(false, server.BaseUrl());
  EXPECT_EQ(fe.BoxTexts(), std::vector<std::string>{kNoNew});
  // ... moving to a plain address is not.
  fe.boxes.clear();
  server.Redirect("/updates/Versions.txt", "http://127.0.0.1:9/updates/Versions.txt");
  Check(false, server.BaseUrl());
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].text.rfind(std::string(kNoNew) + "\n\n", 0), 0u) << fe.boxes[0].text;
  // "nsecure" matches both "Insecure" and "insecure".
  EXPECT_NE(fe.boxes[0].text.find("nsecure redirect"), std::string::npos) << fe.boxes[0].text;
  // A "versions file" of megabytes is not read to its end.
  TestHttpsServer big(*trusted_);
  // 3 << 20 is 3 MiB of 'x'; the box must report "too large" rather than whatever parsing would
  // give.
  big.Serve("/updates/Versions.txt", QByteArray(3 << 20, 'x'));
  fe.boxes.clear();
  Check(false, big.BaseUrl());
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_NE(fe.boxes[0].text.find("too large"), std::string::npos) << fe.boxes[0].text;
}

TEST_F(UpdateCheckTest, MarkupFromTheVersionsFileIsShownLiterally) {
  TestHttpsServer server(*trusted_);
  // ("//" would start a comment in the versions file.)
  const QString notice = "<b>Sale</b> <a href=\"mailto:x@evil.example\">click</a>";
  const QString text = "<img src=\"x\"> <i>fixes</i>";
  server.Serve("/updates/Versions.txt",
               ("Message 0.0.0 " + notice + "\n#\nVORNBase 2.9.0 " + text + "\n#\n").toUtf8());
  // Real QMessageBox windows are used here, since only they expose the text format the assertions
  // read.
  update_SetBoxesThroughFrontEndForTests(false);

  // The real boxes: read each one as it comes up, then dismiss it (Cancel where offered).
  struct Seen {
    QString text;
    Qt::TextFormat format;
    Qt::TextFormat labelFormat;
  };
  std::vector<Seen> seen;
  QTimer poll;
  // The poll runs every 50 ms because each box blocks inside Check. The "seen" property stops a
  // box still on screen after its click from being recorded twice.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->property("seen").toBool()) return;
    box->setProperty("seen", true);
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    // If the label is not found, RichText is recorded so that the PlainText check below fails.
    seen.push_back({box->text(), box->textFormat(), label ? label->textFormat() : Qt::RichText});
    // The release offer has Cancel, so no download starts; the notice box offers only Ok.
    QAbstractButton* b = box->button(QMessageBox::Cancel);
    if (!b) b = box->button(QMessageBox::Ok);
    b->click();
  });
  poll.start(50);
  Check(true, server.BaseUrl());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, notice);
  EXPECT_EQ(seen[1].text, "New version of VORN Base is available\n\n" + text +
                              "\n\nDo you want to download and install it now?");
  for (const Seen& s : seen) {
    // PlainText for both the box and its label means the tags show literally and the link cannot
    // be followed.
    EXPECT_EQ(s.format, Qt::PlainText);
    EXPECT_EQ(s.labelFormat, Qt::PlainText);
  }
  EXPECT_EQ(server.requests, QStringList{"/updates/Versions.txt"});  // Cancel: no download
}

}  // namespace
