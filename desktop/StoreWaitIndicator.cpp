// SPDX-License-Identifier: Apache-2.0
#include "StoreWaitIndicator.h"

#include "DesktopTexts.h"
#include "SessionSetup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {
StoreWaitIndicator* current = nullptr;

QString Seconds(int milliseconds) {
  return QString::number(milliseconds / 1000.0, 'f', 1);
}
} // namespace

StoreWaitIndicator::StoreWaitIndicator(QWidget& window, int showAfterMilliseconds)
    : QObject(&window), window_(window), showAfter_(showAfterMilliseconds),
      over_(new QTimer(this)) {
  over_->setSingleShot(true);
  over_->setInterval(0);
  connect(over_, &QTimer::timeout, this, [this] {
    // Handled by a step's own event handling: the wait goes on, and the
    // step starts the timer again.
    if (!Waiting())
      End();
  });
  current = this;
  SessionSetup::SetPreferenceWaitHook(
      [this](const StoreWaitProgress& progress) { return Step(progress); });
}

StoreWaitIndicator::~StoreWaitIndicator() {
  if (current == this) {
    SessionSetup::SetPreferenceWaitHook(nullptr);
    current = nullptr;
  }
}

int& StoreWaitIndicator::Depth() {
  static int depth = 0;
  return depth;
}

bool StoreWaitIndicator::Waiting() {
  return Depth() > 0;
}

void StoreWaitIndicator::AfterWait(QObject* context, std::function<void()> work) {
  if (!Waiting() || !current) {
    work();
    return;
  }
  current->deferred_.push_back({context, std::move(work)});
}

bool StoreWaitIndicator::Step(const StoreWaitProgress& progress) {
  if (cancelled_)
    return false;
  const bool shown = dialog_ && dialog_->isVisible();
  if (shown)
    Update(progress);
  else if (progress.waitedMilliseconds >= showAfter_)
    Show(progress);
  {
    const Scope inWait;
    // Until the dialog blocks the window, what the user does waits in the
    // queue, so that it cannot start anything under the operation.
    QCoreApplication::processEvents(dialog_ && dialog_->isVisible()
                                        ? QEventLoop::AllEvents
                                        : QEventLoop::ExcludeUserInputEvents);
  }
  // Comes round when the loop runs next outside a step: the wait is over.
  over_->start();
  return !cancelled_;
}

void StoreWaitIndicator::Show(const StoreWaitProgress& progress) {
  if (!dialog_) {
    dialog_ = new QDialog(&window_);
    dialog_->setObjectName("StoreWait");
    dialog_->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog_);
    text_ = new QLabel(dialog_);
    text_->setWordWrap(true);
    // Room for a path of a usual length on two lines.
    text_->setMinimumWidth(text_->fontMetrics().averageCharWidth() * 48);
    layout->addWidget(text_);
    bar_ = new QProgressBar(dialog_);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    time_ = new QLabel(dialog_);
    layout->addWidget(time_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog_);
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(DesktopTexts::Text("Wait.Cancel", "&Cancel waiting"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog_, &QDialog::reject);
    // Esc, the button, or the window's close: the wait gives up at its
    // next step, and the operation goes on without what it waited for.
    connect(dialog_, &QDialog::rejected, this, [this] { cancelled_ = true; });
  }
  const QStringList where{QString::fromStdString(progress.path)};
  if (progress.silentServer) {
    dialog_->setWindowTitle(
        DesktopTexts::Text("Wait.ServerTitle", "Settings server not answering"));
    text_->setText(DesktopTexts::Text("Wait.ServerText",
                                      "Waiting for the settings server /p1 to answer...", where));
  } else {
    dialog_->setWindowTitle(DesktopTexts::Text("Wait.Title", "Preferences in use"));
    text_->setText(DesktopTexts::Text(
        "Wait.Text", "Waiting for another program to release the preferences /p1...", where));
  }
  text_->setAccessibleName(text_->text());
  Update(progress);
  dialog_->adjustSize();
  dialog_->show();
  emit Shown();
}

void StoreWaitIndicator::Update(const StoreWaitProgress& progress) {
  bar_->setRange(0, progress.mostMilliseconds);
  bar_->setValue(progress.waitedMilliseconds);
  time_->setText(DesktopTexts::Text(
      "Wait.Time", "Waited /p1 s of at most /p2 s",
      {Seconds(progress.waitedMilliseconds), Seconds(progress.mostMilliseconds)}));
}

void StoreWaitIndicator::End() {
  cancelled_ = false;
  if (dialog_)
    dialog_->hide();
  std::vector<Deferred> deferred;
  deferred.swap(deferred_);
  for (const Deferred& held : deferred)
    if (held.context)
      held.work();
  emit Ended();
}
