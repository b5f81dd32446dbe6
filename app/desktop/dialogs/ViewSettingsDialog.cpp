/*
 * Edits the View record's colours, floor grid spacing and theme, and shows the GL and Glu
 * versions, writing each change straight into the record. Each colour button copies its field out
 * bytewise, asks for a colour through PickColor, writes it back and repaints the matching swatch.
 * Shipped themes, the defaults and loaded files replace many fields at once and all end in
 * ThemeChanged, which refreshes the swatches and the grid edits. The grid edits are checked on
 * every change, but only typing reaches the record. Save Theme and Close stop while any control is
 * marked, through SayRefused.
 */
#include "app/desktop/dialogs/ViewSettingsDialog.h"
#include "app/desktop/dialogs/AccessibleNames.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>

#include "app/desktop/dialogs/CheckedInput.h"
#include "app/desktop/dialogs/DialogSupport.h"
#include "app/desktop/view/ViewWidget.h"
#include "core/FrontEnd.h"
#include "core/Units.h"
#include "model/Base.h"
#include "view/ThemeColors.h"
#include "view/View.h"

#include "app/desktop/window/MainWindow.h"
#include "model/PrebenchModel.h"

namespace {

// When set, this replaces the interactive picker in PickColor; when empty, View_GetColor is used.
ColorPickFn g_pickForTests;

const char* const kThemeFilter = "Color Theme (*.THEME *.theme)";

// The colour fills the Window palette role, and autoFillBackground is what makes that role paint
// the frame.
QFrame* Swatch(const char* name, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setFrameShape(QFrame::Box);
  frame->setFixedSize(32, 32);
  frame->setAutoFillBackground(true);
  return frame;
}

// The colour is also kept as the "color" property, so the shown colour can be read back from the
// widget.
void SetSwatch(QFrame* swatch, const double* rgb) {
  const QColor color = viewsettings_SwatchColor(rgb[0], rgb[1], rgb[2]);
  QPalette palette = swatch->palette();
  palette.setColor(QPalette::Window, color);
  swatch->setPalette(palette);
  swatch->setProperty("color", color);
}

// The version fields are fixed char arrays: strnlen stops at the array end when no terminator lies
// inside it, so a full field gives exactly size characters.
QString VersionText(const char* field, size_t size) {
  return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, size)));
}

// The colours of the packed record lie at odd offsets: copy them out and back bytewise.
struct RGB {
  // There are four slots whether the field has three or four; with a three-element field v[3]
  // keeps the 0.0 from Get's zero initialisation.
  double v[4];
};
// Copies min(N, 4) doubles through memcpy, which needs no alignment, into a properly aligned
// array.
template <size_t N>
RGB Get(const double (&field)[N]) {
  RGB c{};
  std::memcpy(c.v, field, sizeof(double) * (N < 4 ? N : 4));
  return c;
}
// Writes back the same min(N, 4) doubles, so v[3] is dropped for a three-element field.
template <size_t N>
void Put(double (&field)[N], const RGB& c) {
  std::memcpy(field, c.v, sizeof(double) * (N < 4 ? N : 4));
}

// Built once on first use and shared by both grid edits, both for marking on every change and for
// GridEdited. The range is VIEW_GRID_MIN_SPACING to VIEW_GRID_MAX_SPACING in mm.
const CHECKED_FIELD& GridField() {
  static const FieldDef d =
      chk_Range("grid spacing", VIEW_GRID_MIN_SPACING, VIEW_GRID_MAX_SPACING, "mm");
  static const CHECKED_FIELD f{&d, true};
  return f;
}

}  // namespace

void viewsettings_ApplyTheme(VIEW& view, int index) { theme_Apply(view, index); }

// Entry i of the list is shipped theme i, so the combo box's activated index can go straight to
// viewsettings_ApplyTheme.
QStringList viewsettings_ThemeNames() {
  QStringList names;
  for (int i = 0; i < theme_ShippedCount(); ++i) names << theme_ShippedName(i);
  return names;
}

QColor viewsettings_SwatchColor(double r, double g, double b) {
  const auto byte = [](double v) { return static_cast<int>(v * 255) & 0xFF; };
  return QColor(byte(r), byte(g), byte(b));
}

void viewsettings_SetColorPickerForTests(ColorPickFn pick) { g_pickForTests = std::move(pick); }

TfrmViewSettings::TfrmViewSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("frmViewSettings");
  setWindowTitle("View settings");
  // prebench_ stays null unless the parent is the main window, and ThemeChanged then skips
  // ch_SetColors.
  if (auto* main = qobject_cast<TfrmMain*>(parent)) prebench_ = &main->Model().base;
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  layout->addWidget(pages_);

  auto* tabView = new QWidget(pages_);
  tabView->setObjectName("tabView");
  auto* grid = new QGridLayout(tabView);
  // Auto-default is off for every button made here, so Enter goes to Close, the one default
  // button.
  auto button = [&](QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  struct Row {
    const char* button;
    const char* text;
    const char* swatch;
    QFrame** frame;
    void (TfrmViewSettings::*click)();
  };
  // Each row pairs a button with its swatch. frame points at the member that receives the new
  // swatch, and click is the member slot the button is connected to.
  const Row rows[] = {
      {"butBackground", "Background", "shpBackground", &shpBackground_,
       &TfrmViewSettings::butBackgroundClick},
      {"butBlock", "Block", "shpBlock", &shpBlock_, &TfrmViewSettings::butBlockClick},
      {"butToolpathG1", "Toolpath G1", "shpToolpathG1", &shpToolpathG1_,
       &TfrmViewSettings::butToolpathG1Click},
      {"butToolpathG0", "Toolpath G0", "shpToolpathG0", &shpToolpathG0_,
       &TfrmViewSettings::butToolpathG0Click},
  };
  // After the loop r equals the row count, four, so the theme chooser goes on the row below the
  // colour rows.
  int r = 0;
  for (const Row& row : rows) {
    QPushButton* b = button(tabView, row.button, row.text);
    *row.frame = Swatch(row.swatch, tabView);
    grid->addWidget(b, r, 0);
    grid->addWidget(*row.frame, r, 1);
    connect(b, &QPushButton::clicked, this, row.click);
    ++r;
  }
  QPushButton* defaults = button(tabView, "butDefaultTheme", "Back to Defaults");
  QPushButton* save = button(tabView, "butSaveTheme", "Save Theme");
  QPushButton* load = button(tabView, "butLoadTheme", "Load Theme");
  grid->addWidget(defaults, 0, 2);
  grid->addWidget(save, 1, 2);
  grid->addWidget(load, 2, 2);
  connect(defaults, &QPushButton::clicked, this, &TfrmViewSettings::butDefaultThemeClick);
  connect(save, &QPushButton::clicked, this, &TfrmViewSettings::butSaveThemeClick);
  connect(load, &QPushButton::clicked, this, &TfrmViewSettings::butLoadThemeClick);
  // The shipped themes; picking one sets its colours at once (Save Theme keeps them).
  auto* themeLabel = new QLabel("Shipped theme", tabView);
  cbShippedTheme_ = new QComboBox(tabView);
  cbShippedTheme_->setObjectName("cbShippedTheme");
  cbShippedTheme_->addItems(viewsettings_ThemeNames());
  grid->addWidget(themeLabel, r, 0);
  grid->addWidget(cbShippedTheme_, r, 1, 1, 2);
  // activated fires only when the user picks an entry, not when the index is set in code.
  connect(cbShippedTheme_, &QComboBox::activated, this, [this](int index) {
    viewsettings_ApplyTheme(View, index);
    ThemeChanged();
  });
  pages_->addTab(tabView, "Color Theme");

  // The floor grid of "Show Grid": lengths in the unit shown, written into the record as
  // they are typed (a refused one is marked and leaves the record as it was).
  auto* tabGrid = new QWidget(pages_);
  tabGrid->setObjectName("tabGrid");
  auto* gridForm = new QFormLayout(tabGrid);
  lblGridMajor_ = new QLabel(tabGrid);
  lblGridMajor_->setObjectName("lblGridMajor");
  edGridMajor_ = new QLineEdit(tabGrid);
  edGridMajor_->setObjectName("edGridMajor");
  lblGridMinor_ = new QLabel(tabGrid);
  lblGridMinor_->setObjectName("lblGridMinor");
  edGridMinor_ = new QLineEdit(tabGrid);
  edGridMinor_->setObjectName("edGridMinor");
  gridForm->addRow(lblGridMajor_, edGridMajor_);
  gridForm->addRow(lblGridMinor_, edGridMinor_);
  for (QLineEdit* edit : {edGridMajor_, edGridMinor_})
    connect(edit, &QLineEdit::textChanged, this, [edit] {
      double value = 0.0;
      chk_Mark(edit, chk_Read(edit->text(), GridField(), value));
    });
  // textEdited fires only for the user's typing, so filling the edits in DisplayGrid never writes
  // back into the record.
  connect(edGridMajor_, &QLineEdit::textEdited, this, [this] { GridEdited(edGridMajor_, true); });
  connect(edGridMinor_, &QLineEdit::textEdited, this, [this] { GridEdited(edGridMinor_, false); });
  pages_->addTab(tabGrid, "Grid");

  auto* tabRendering = new QWidget(pages_);
  tabRendering->setObjectName("tabRendering");
  auto* v = new QVBoxLayout(tabRendering);
  lblOpenGLVer_ = new QLabel(tabRendering);
  lblOpenGLVer_->setObjectName("lblOpenGLVer");
  lblGluVer_ = new QLabel(tabRendering);
  lblGluVer_->setObjectName("lblGluVer");
  v->addWidget(lblOpenGLVer_);
  v->addWidget(lblGluVer_);
  v->addStretch();
  pages_->addTab(tabRendering, "OpenGL");

  QPushButton* close = button(this, "butClose", "Close");
  close->setDefault(true);
  layout->addWidget(close, 0, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, &TfrmViewSettings::butCloseClick);
  dlg_NameControls(this);
}

// The dialog is refilled before the base class shows it, so each opening reflects the record as it
// is now.
void TfrmViewSettings::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TfrmViewSettings::FormShow() {
  // The dialog always opens on the Color Theme tab.
  pages_->setCurrentIndex(0);
  lblOpenGLVer_->setText("OpenGL version: " + VersionText(View.glVersion, sizeof View.glVersion));
  lblGluVer_->setText("Glu version: " + VersionText(View.gluVersion, sizeof View.gluVersion));
  DisplayColors(View);
  DisplayGrid();
}

// The labels' suffix and the shown values both follow the current unit, so reopening after a unit
// change relabels and converts.
void TfrmViewSettings::DisplayGrid() {
  const QString unit = dlg_Q(Units_Suffix());
  lblGridMajor_->setText("Major grid spacing" + unit);
  lblGridMinor_->setText("Minor grid spacing" + unit);
  edGridMajor_->setText(dlg_Q(Units_curr(View.gridMajor)));
  edGridMinor_->setText(dlg_Q(Units_curr(View.gridMinor)));
  dlg_NameControls(this);
}

void TfrmViewSettings::GridEdited(QLineEdit* edit, bool major) {
  double value = 0.0;
  // chk_Read gives an empty text when the value is taken; any other text is the refusal, and the
  // record keeps its last good value.
  if (!chk_Read(edit->text(), GridField(), value).isEmpty()) return;
  if (major)
    View.gridMajor = value;
  else
    View.gridMinor = value;
}

// Returns true, after telling the user, when any control is marked refused, and the callers then
// stop.
bool TfrmViewSettings::SayRefused() {
  const QString refused = chk_FirstRefused(this);
  if (refused.isEmpty()) return false;
  eah_Message("The view keeps the last good value: correct the marked value first.\n" +
              dlg_S(refused));
  return true;
}

void TfrmViewSettings::DisplayColors(const VIEW& view) {
  SetSwatch(shpToolpathG1_, Get(view.feedColor).v);
  SetSwatch(shpToolpathG0_, Get(view.rapidColor).v);
  SetSwatch(shpBackground_, Get(view.backgroundColor).v);
  SetSwatch(shpBlock_, Get(view.blockColor).v);
}

bool TfrmViewSettings::PickColor(double* rgb) {
  // Works on copies so a cancelled pick leaves rgb untouched. Only three slots are passed, so the
  // fourth is never changed here.
  double r = rgb[0], g = rgb[1], b = rgb[2];
  const bool picked = g_pickForTests ? g_pickForTests(r, g, b) : View_GetColor(r, g, b);
  if (!picked) return false;
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
  return true;
}

void TfrmViewSettings::butBackgroundClick() {
  RGB c = Get(View.backgroundColor);
  // On a cancelled pick c is unchanged, and the same colour is written back.
  PickColor(c.v);
  // The background's alpha becomes 1.0 on every click, even when the pick is cancelled.
  c.v[3] = 1.0;
  Put(View.backgroundColor, c);
  SetSwatch(shpBackground_, c.v);
}

void TfrmViewSettings::butBlockClick() {
  RGB c = Get(View.blockColor);  // the alpha stays
  PickColor(c.v);
  Put(View.blockColor, c);
  SetSwatch(shpBlock_, c.v);
}

void TfrmViewSettings::butToolpathG1Click() {
  RGB c = Get(View.feedColor);
  PickColor(c.v);
  Put(View.feedColor, c);
  SetSwatch(shpToolpathG1_, c.v);
}

void TfrmViewSettings::butToolpathG0Click() {
  RGB c = Get(View.rapidColor);
  PickColor(c.v);
  Put(View.rapidColor, c);
  SetSwatch(shpToolpathG0_, c.v);
}

// ch_SetColors runs before the swatches are refreshed. The grid edits are refilled too, because a
// loaded file replaces the whole record, grid spacing included.
void TfrmViewSettings::ThemeChanged() {
  if (prebench_) ch_SetColors(*prebench_);
  DisplayColors(View);
  DisplayGrid();
}

void TfrmViewSettings::butDefaultThemeClick() {
  View_DefaultColors(View);
  ThemeChanged();
}

void TfrmViewSettings::butSaveThemeClick() {
  // A theme holds the record as it is: a refused value is not saved as if it were taken.
  if (SayRefused()) return;
  FileDialogRequest request;
  request.save = true;
  request.title = "Save VORN Base Color Theme";
  request.filter = kThemeFilter;
  request.defaultSuffix = "THEME";
  QString path = dlg_AskFileName(this, request);
  if (path.isEmpty()) return;
  // The suffix is looked for only in the part dlg_FileNamePart gives. For example, mytheme has
  // none, so it becomes mytheme.THEME.
  if (QFileInfo(dlg_FileNamePart(path)).suffix().isEmpty()) path += ".THEME";
  // Replacing a file needs an explicit Yes; the question's default answer is No.
  if (QFileInfo::exists(path) &&
      eah_Ask(dlg_S(dlg_FileNamePart(path)) + " already exists.\nDo you want to replace it?",
              "Save VORN Base Color Theme", MsgButtons::YesNo, MsgIcon::Warning,
              MsgResult::No) != MsgResult::Yes)
    return;
  View_Save(dlg_S(path));  // a theme that cannot be written is not reported
}

void TfrmViewSettings::butLoadThemeClick() {
  FileDialogRequest request;
  request.title = "Load VORN Base Color Theme";
  request.filter = kThemeFilter;
  request.defaultSuffix = "THEME";
  const QString path = dlg_AskFileName(this, request);
  if (path.isEmpty()) return;
  // The whole record is replaced, camera and switches included; a file that is no view file
  // brings the defaults. What describes this process rather than the user's choices (the
  // painting state, the GL context's versions, a gesture under way) stays as it is, or a theme
  // saved elsewhere could stop the view from painting.
  const VIEW before = View;
  View_Load(dlg_S(path));
  View.paintEnabled = before.paintEnabled;
  View.painting = before.painting;
  View.pixelFormat = before.pixelFormat;
  std::memcpy(View.glVersion, before.glVersion, sizeof View.glVersion);
  std::memcpy(View.gluVersion, before.gluVersion, sizeof View.gluVersion);
  View.rotating = before.rotating;
  View.panning = before.panning;
  View.zooming = before.zooming;
  View.wheelZooming = before.wheelZooming;
  View.windowing = before.windowing;
  // Any direction other than 1 or -1 coming from the file, such as 0, becomes 1.
  if (View.wheelDirection != 1 && View.wheelDirection != -1) View.wheelDirection = 1;
  // The theme's matrices and viewport were those of its own window: set them up afresh for
  // the loaded camera and this window.
  View_Change();
  ThemeChanged();
}

// The view clears with the record's background on every paint, so closing is all it takes;
// a marked value keeps the dialog open.
void TfrmViewSettings::butCloseClick() {
  if (SayRefused()) return;
  accept();
}
