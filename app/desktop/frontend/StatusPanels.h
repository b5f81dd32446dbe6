#pragma once
// The main window's status-bar row: eight text panels of fixed widths side by side, placed
// by hand so the progress bar can sit exactly over one of them. Panels past the window's
// right edge are clipped rather than forcing the window wider.
#include <QString>
#include <QWidget>
#include <array>

class QLabel;

class StatusPanels : public QWidget {
  Q_OBJECT
 public:
  static constexpr int Count = 8;
  static constexpr std::array<int, Count> Widths = {302, 222, 222, 222, 222, 502, 400, 102};

  explicit StatusPanels(QWidget* parent = nullptr);

  void SetText(int panel, const QString& text);
  QString Text(int panel) const;
  // Sum of the widths of the panels before `panel`.
  int PanelLeft(int panel) const;
  int PanelWidth(int panel) const { return Widths[panel]; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<QLabel*, Count> labels_{};
};
