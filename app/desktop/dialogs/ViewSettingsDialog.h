#pragma once
// "View settings": the scene colours of the 3D view (written into `View` at once), back to
// the default colours, colour themes saved and loaded as view file images, the spacing of the
// floor grid, and the versions of the OpenGL and GLU libraries in use.
#include <QColor>
#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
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
  // The grid spacings of the record in the unit shown, labelled with it.
  void DisplayGrid();
  // A typed spacing: marked when refused, else written into the record at once.
  void GridEdited(QLineEdit* edit, bool major);
  // True after telling the user which marked value keeps the dialog from going on.
  bool SayRefused();

  QTabWidget* pages_;
  QFrame *shpBackground_, *shpBlock_, *shpToolpathG1_, *shpToolpathG0_;
  QComboBox* cbShippedTheme_ = nullptr;
  QLabel *lblOpenGLVer_, *lblGluVer_;
  QLabel *lblGridMajor_, *lblGridMinor_;
  QLineEdit *edGridMajor_, *edGridMinor_;
  BASE* prebench_ = nullptr;
};

// The grid spacings the dialog takes, millimetres: from a line a millimetre apart (finer is no
// grid on a part of this size) to ten metres (one line across any view of a part).
inline constexpr double VIEW_GRID_MIN_SPACING = 1.0;
inline constexpr double VIEW_GRID_MAX_SPACING = 10000.0;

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
