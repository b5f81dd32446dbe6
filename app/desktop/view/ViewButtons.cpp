/*
 * Builds a row of tool buttons that arm the view widget's pan, rotate, zoom and window modes, plus
 * a split button whose menu turns the view to set directions. A click arms a mode on the view that
 * View() finds, and ShowArmed then copies the view's armed flags into each button's checked state
 * and "tag" property. The view's armedChanged signal also runs ShowArmed, so modes the view clears
 * itself, such as on mouse release, uncheck their buttons too. View() finds the view on demand and
 * watches the current one.
 */
#include "app/desktop/view/ViewButtons.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "app/desktop/view/ViewWidget.h"
#include "view/View.h"

namespace {

// Every button starts with tag 0, the value ShowArmed gives a mode that is not armed.
QToolButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* hint,
                        bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  b->setCheckable(checkable);
  b->setProperty("tag", 0);
  return b;
}

}  // namespace

ViewButtons::ViewButtons(QWidget* parent, ViewWidget* view) : QWidget(parent), view_(view) {
  setObjectName("ViewButtons");
  bViewPan = MakeButton(this, "bViewPan", "Pan", "Pan (Shift+ left mouse button)", true);
  bViewRot = MakeButton(this, "bViewRot", "Rotate", "Rotate (Ctrl + left mouse button)", true);
  bViewZoom = MakeButton(this, "bViewZoom", "Zoom", "Zoom (Mouse wheel)", true);
  bZoomAll = MakeButton(this, "bZoomAll", "Zoom all", "Zoom all (Ctrl+A)", false);
  bViewWindow = MakeButton(this, "bViewWindow", "Window", "Zoom window (Ctrl+W)", true);
  butViewAlong = MakeButton(this, "butViewAlong", "XY", "View XY-plane (Ctrl+X)", false);
  popupViewAlong = new QMenu(butViewAlong);
  popupViewAlong->setObjectName("popupViewAlong");
  butViewAlong->setMenu(popupViewAlong);
  butViewAlong->setPopupMode(QToolButton::MenuButtonPopup);

  // A non-zero axis is a code passed to View_AlongAxis and the vector is ignored; with 0 the
  // entry's x, y, z go to View_AlongVector.
  const struct {
    const char* name;
    const char* caption;
    int axis;  // 0: a vector view
    double x, y, z;
  } items[] = {
      {"ViewAlongXn", "View along -X", 1, 0, 0, 0},  {"ViewAlongXp", "View along +X", 2, 0, 0, 0},
      {"ViewAlongYn", "View along -Y", 4, 0, 0, 0},  {"ViewAlongYp", "View along +Y", 8, 0, 0, 0},
      {"ViewAlongZn", "View along -Z", 16, 0, 0, 0}, {"ViewAlongZp", "View along +Z", 32, 0, 0, 0},
      {"ViewISO", "View ISO", 0, 1, 1, 1},           {"ViewISO1", "View -ISO", 0, -1, -1, 1}};
  for (const auto& item : items) {
    QAction* a = popupViewAlong->addAction(item.caption);
    a->setObjectName(item.name);
    const int axis = item.axis;
    const CVec3 dir(item.x, item.y, item.z);
    // axis and dir are captured by value, because the slot runs long after the loop's item is
    // gone.
    connect(a, &QAction::triggered, this, [axis, dir] {
      if (axis)
        View_AlongAxis(axis);
      else
        View_AlongVector(dir);
      View_Redraw();
    });
  }

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (QToolButton* b : {bViewPan, bViewRot, bViewZoom, bZoomAll, bViewWindow, butViewAlong})
    row->addWidget(b);
  row->addStretch(1);

  connect(bViewPan, &QToolButton::clicked, this, &ViewButtons::bViewPanClick);
  connect(bViewRot, &QToolButton::clicked, this, &ViewButtons::bViewRotClick);
  connect(bViewZoom, &QToolButton::clicked, this, &ViewButtons::bViewZoomClick);
  connect(bZoomAll, &QToolButton::clicked, this, &ViewButtons::bZoomAllClick);
  connect(bViewWindow, &QToolButton::clicked, this, &ViewButtons::bViewWindowClick);
  connect(butViewAlong, &QToolButton::clicked, this, &ViewButtons::butViewAlongClick);
  // Connects armedChanged now if a view already exists; otherwise the first click makes the
  // connection.
  View();
}

ViewWidget* ViewButtons::View() {
  ViewWidget* v = view_ ? view_ : View_Widget();
  // The view may come after the buttons: follow its armed modes from the first use on.
  if (v && v != watched_) {
    // Drops the old view's signals, so ShowArmed is not run for a view the buttons no longer
    // drive; watched_ is a QPointer, so a destroyed view reads as null here.
    if (watched_) disconnect(watched_, nullptr, this, nullptr);
    connect(v, &ViewWidget::armedChanged, this, &ViewButtons::ShowArmed);
    watched_ = v;
  }
  return v;
}

void ViewButtons::ShowArmed() {
  ViewWidget* v = View();
  // With no view, a default VIEW_ARMED is shown.
  const VIEW_ARMED armed = v ? v->Armed() : VIEW_ARMED{};
  const std::pair<QToolButton*, bool> states[] = {{bViewPan, armed.pan},
                                                  {bViewRot, armed.rot},
                                                  {bViewZoom, armed.zoom},
                                                  {bViewWindow, armed.window}};
  for (const auto& [b, on] : states) {
    b->setChecked(on);
    b->setProperty("tag", on ? 1 : 0);
  }
}

void ViewButtons::bViewPanClick() {
  if (ViewWidget* v = View()) v->ArmPan();
  ShowArmed();
}

void ViewButtons::bViewRotClick() {
  if (ViewWidget* v = View()) v->ArmRotate();
  ShowArmed();
}

void ViewButtons::bViewZoomClick() {
  if (ViewWidget* v = View()) v->ArmZoom();
  ShowArmed();
}

// Zoom all arms no mode, so the buttons' states are left as they are.
void ViewButtons::bZoomAllClick() { View_ZoomAllModel(); }

void ViewButtons::bViewWindowClick() {
  if (ViewWidget* v = View()) v->ArmWindow();
  ShowArmed();
}

void ViewButtons::butViewAlongClick() {
  // The main part of the split button uses code 16, the same code as the "View along -Z" menu
  // entry.
  View_AlongAxis(16);
  View_Redraw();
}

// Only the key code is checked here, so the caller must test for Ctrl first; false lets the caller
// handle any other key.
bool ViewButtons::HandleCtrlKey(int key) {
  switch (key) {
    case Qt::Key_A: bZoomAllClick(); return true;
    case Qt::Key_W: bViewWindowClick(); return true;
    case Qt::Key_X: butViewAlongClick(); return true;
    default: return false;
  }
}
