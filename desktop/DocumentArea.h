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
  /// Adds `document` over most of the area, a title bar further down and
  /// right of the one before, and shows it; telling no one (its signals are
  /// held back: only what the user does in the area is news).
  void Place(QMdiSubWindow* document);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString hint_;
};

#endif
