#pragma once
// "View settings": the scene colours of the 3D view (written into `View` at once), back to
// the default colours, colour themes saved and loaded as view file images, and the versions
// of the OpenGL and GLU libraries in use.
#include <QColor>
#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QTabWidget;
struct BASE;
struct VIEW;

class TfrmViewSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmViewSettings(QWidget* parent);

  // The prebench record whose channel colours follow the theme. Found through the main window
  // when that is the parent; others set it here.
  void SetPrebench(BASE* prebench) { prebench_ = prebench; }

  void FormShow();
  void DisplayColors(const VIEW& view);
  void butBackgroundClick();
  void butBlockClick();
  void butToolpathG1Click();
  void butToolpathG0Click();
  void butDefaultThemeClick();
  void butSaveThemeClick();
  void butLoadThemeClick();
  void butCloseClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Lets the user pick rgb[0..2]; true when something was picked.
  bool PickColor(double* rgb);
  void ThemeChanged();

  QTabWidget* pages_;
  QFrame *shpBackground_, *shpBlock_, *shpToolpathG1_, *shpToolpathG0_;
  QComboBox* cbShippedTheme_ = nullptr;
  QLabel *lblOpenGLVer_, *lblGluVer_;
  BASE* prebench_ = nullptr;
};

// The swatch colour of a colour: each component's byte is the truncated component x 255.
QColor viewsettings_SwatchColor(double r, double g, double b);

// Test seam: replaces the colour dialog (View_GetColor) for the colour buttons; an empty
// function restores it.
using ColorPickFn = std::function<bool(double& r, double& g, double& b)>;
void viewsettings_SetColorPickerForTests(ColorPickFn pick);

// The themes shipped with the program (theme_ShippedName, theme_Apply): 0 is the view
// record's default colours ("Classic"), then a neutral light one (with a gradient background)
// and a dark one. Applying one sets the record's scene colours.
QStringList viewsettings_ThemeNames();
void viewsettings_ApplyTheme(VIEW& view, int index);
