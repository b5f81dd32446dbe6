#pragma once
// Looking for a newer release: the versions file is fetched over HTTPS (certificates always
// verified) from the address in the setting "UpdateURL", in the background, so neither the
// silent check at start-up nor the menu command ever holds up the window. A newer release is
// offered for download into the user's Downloads folder and then handed to the desktop's
// package installer; this program never runs it itself. The package must match the SHA-256
// published beside its entry in the versions file (a release without one is not fetched),
// redirects are followed only on the host the check started on, and the whole download has
// a deadline.
#include <QList>
#include <QSslCertificate>

class QWidget;

// Settings key of the download base address (the versions file and the packages lie below
// it). The program ships with none; without one the check does nothing.
inline constexpr const char* UPDATE_URL_KEY = "UpdateURL";

// silent: the check at the main window's first activation (it shows the maker's notice, and
// says nothing when there is no newer release or the server cannot be reached). Returns at
// once; the answer comes as a message box when the download is done.
void update_Check(QWidget* parent, bool silent);

// True while a check or a package download is under way (a second check is then ignored).
bool update_Running();

// --- Test seams. They widen what is trusted or shorten waits; none switches a check off. ---
// Certificates trusted in addition to the system's (the throw-away authority of a test server).
void update_TrustAlsoForTests(const QList<QSslCertificate>& certificates);
// Longest wait for the versions file and longest pause in a package download (default 20 s).
void update_SetTimeoutForTests(int milliseconds);
// Longest time for the whole package download (default 30 minutes).
void update_SetPackageDeadlineForTests(int milliseconds);
// Shows the boxes through the installed front end (so a recorder can answer them) instead
// of the plain-text Qt boxes.
void update_SetBoxesThroughFrontEndForTests(bool on);
