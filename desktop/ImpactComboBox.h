// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_IMPACT_COMBO_BOX_H
#define ZEQ_DESKTOP_IMPACT_COMBO_BOX_H

#include <QComboBox>

/// The status bar's impact combo. A line of it acts (it may clear the
/// history), so a line is chosen only in the open list: a click on a line or
/// Return there. On the closed box the keys that would step through the
/// lines (arrows, Home, End, page keys, typing a name) open the list and move
/// in it instead, and the mouse wheel leaves it alone. The closed box elides
/// a long line and shows it whole in its tooltip.
class ImpactComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit ImpactComboBox(QWidget* parent = nullptr);

  /// What the box is for, after the current line in its tooltip.
  void SetDescription(const QString& description);
  /// Chooses `line` as a choice in the open list does (Chosen).
  void Choose(int line);
  /// With no document to tell of, the box is greyed out and shows no line,
  /// at the first start as once the last document has closed; its lines
  /// stay as the frame set them.
  void SetIdle(bool idle);

signals:
  /// The user chose `line` in the open list.
  void Chosen(int line);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void UpdateToolTip();

  QString description_;
  bool idle_ = false;
};

#endif
