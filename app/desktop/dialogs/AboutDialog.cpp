#include "app/desktop/dialogs/AboutDialog.h"
#include "app/desktop/dialogs/AccessibleNames.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UpdateVersions.h"
#include "model/Base.h"

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle(QString::fromStdString("VORN Base v" + upg_VersionText(upg_RunningVersion())));
  auto* layout = new QVBoxLayout(this);
  // Each call appends to the layout, so the labels appear in call order.
  auto label = [&](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setWordWrap(true);
    layout->addWidget(l);
    return l;
  };
  label("lblProduct", "VORN Base");
  label("lblVer", QString::asprintf("PRE project file v%i", static_cast<int>(BASE_VERSION)));
  label("lblCompany", "Calderwick Automation Ltd.");
  label("lblWeb", "www.calderwick-automation.example");
  label("lblCopyright",
        "Warning: this computer program is protected by copyright law and international "
        "treaties. Unauthorized reproduction or distribution of this program, or any portion "
        "of it, may result in severe civil and criminal penalties.");
  auto* list = new QListWidget(this);
  list->setObjectName("lstAbout");
  layout->addWidget(list);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("butOK");
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  dlg_NameControls(this);
}
