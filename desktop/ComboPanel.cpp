// SPDX-License-Identifier: Apache-2.0
#include "ComboPanel.h"

#include "DesktopTexts.h"
#include "ImpactComboBox.h"
#include "ImpactComboModel.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QListView>

#include <utility>

namespace {
// Lines the open list shows at once: with more, its scroll bar shows.
constexpr int VisibleLines = 12;
} // namespace

ComboPanel::ComboPanel(IconLibrary& icons, QWidget* parent)
    : QObject(parent), combo_(new ImpactComboBox(parent)),
      model_(new ImpactComboModel(icons, this)),
      label_(new QLabel(DesktopTexts::Text("Combo.Label", "&Impact:"), parent)) {
  // The frame's lines through a model, so that a long history is placed in
  // one step; its width does not follow its contents.
  combo_->setModel(model_);
  combo_->setObjectName("ImpactCombo");
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setMinimumContentsLength(28);
  combo_->setMaxVisibleItems(VisibleLines);
  // A list that drops above or below the combo, as a status bar's does,
  // rather than one laid over it around the current line.
  combo_->setStyleSheet("QComboBox { combobox-popup: 0; }");
  if (auto* list = qobject_cast<QListView*>(combo_->view())) {
    list->setUniformItemSizes(true);
    // A list longer than it shows says so, as a scroll bar always there.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  combo_->setAccessibleName(DesktopTexts::Text("Combo.Name", "Impact"));
  combo_->SetDescription(DesktopTexts::Text("Combo.ToolTip",
                                            "What is selected, and the components analysed for "
                                            "impact lately, most recent first"));
  label_->setObjectName("ComboLabel");
  label_->setBuddy(combo_);
}

int ComboPanel::LineCount() const {
  return model_->rowCount();
}

void ComboPanel::KeepLines(int selected) {
  model_->StoredHistoryMoved();
  if (combo_->currentIndex() != selected)
    combo_->setCurrentIndex(selected);
}

void ComboPanel::Show(ComboView combo) {
  model_->Sync(std::move(combo.lines));
  if (combo_->currentIndex() != combo.selected)
    combo_->setCurrentIndex(combo.selected);
  if (combo.dropDownWidth > 0)
    combo_->view()->setMinimumWidth(combo_->fontMetrics().averageCharWidth() * combo.dropDownWidth +
                                    combo_->iconSize().width() + 24);
}
