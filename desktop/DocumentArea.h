// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DOCUMENT_AREA_H
#define ZEQ_DESKTOP_DOCUMENT_AREA_H

#include <QMdiArea>

/// The area the document windows open in. Without any it says how to open
/// one, in its middle and to a screen reader, rather than stand empty.
class DocumentArea : public QMdiArea {
  Q_OBJECT
public:
  explicit DocumentArea(QWidget* parent = nullptr);

  /// What the empty area says.
  const QString& Hint() const { return hint_; }
  /// Follows a document that came or went.
  void Follow();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString hint_;
};

#endif
