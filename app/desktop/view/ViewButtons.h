#pragma once
// The view buttons of the "Home" page: pan, rotate, zoom, zoom all, zoom window and the
// "View along" split button with its menu of standard directions. The main window places
// the widget on the page and routes its Ctrl keys through HandleCtrlKey.
#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;
class ViewWidget;

class ViewButtons : public QWidget {
  Q_OBJECT
 public:
  // `view` is the view the buttons drive (the one of View_Init when null).
  explicit ViewButtons(QWidget* parent = nullptr, ViewWidget* view = nullptr);

  // Ctrl+A (zoom all), Ctrl+W (zoom window), Ctrl+X (view the XY plane). `key` is a Qt key
  // code; true when the key was one of them and was handled.
  bool HandleCtrlKey(int key);

  QToolButton* bViewPan;
  QToolButton* bViewRot;
  QToolButton* bViewZoom;
  QToolButton* bZoomAll;
  QToolButton* bViewWindow;
  QToolButton* butViewAlong;
  QMenu* popupViewAlong;

  void bViewPanClick();
  void bViewRotClick();
  void bViewZoomClick();
  void bZoomAllClick();
  void bViewWindowClick();
  void butViewAlongClick();

 private:
  ViewWidget* View();
  // Shows the armed modes as checked buttons with their tag (1 armed, 0 not).
  void ShowArmed();
  ViewWidget* view_;
  QPointer<ViewWidget> watched_;
};
