// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_COMBO_PANEL_H
#define ZEQ_DESKTOP_COMBO_PANEL_H

#include "ComboView.h"

#include <QObject>

class IconLibrary;
class ImpactComboBox;
class ImpactComboModel;
class QLabel;
class QWidget;

/// The impact combo as the window shows it: the combo box over the frame's
/// lines, and the label whose key letter reaches it from anywhere. Both are
/// widgets of `parent`, placed by whoever lays the window out.
class ComboPanel : public QObject {
  Q_OBJECT
public:
  ComboPanel(IconLibrary& icons, QWidget* parent);

  ImpactComboBox* Combo() const { return combo_; }
  QLabel* Label() const { return label_; }
  /// Shows `combo`'s lines, its selected line and its drop-down's width.
  void Show(ComboView combo);
  /// The number of lines shown.
  int LineCount() const;
  /// The lines shown are the combo's still: only its selected line
  /// `selected`, which the box may have moved from, and what is read beside
  /// them (the stored history the tooltips tell of) are taken again.
  void KeepLines(int selected);

private:
  ImpactComboBox* combo_;
  ImpactComboModel* model_;
  QLabel* label_;
};

#endif
