// SPDX-License-Identifier: Apache-2.0
#include "DesktopController.h"

#include "ComboView.h"

namespace {
// Every component of `tree`, those they hold after each.
template <class Visit>
void Walk(const std::vector<ProductFile::Component>& tree, const Visit& visit) {
  for (const ProductFile::Component& component : tree) {
    // Visiting before descending makes OpenProduct define a component ahead of the ones it holds.
    visit(component);
    Walk(component.children, visit);
  }
}

// Returns the first such line, or -1 when the combo has none, which Redo takes as nothing to do.
int ClearLineOf(const ComboView& combo) {
  for (int line = 0; line < static_cast<int>(combo.lines.size()); ++line)
    if (combo.RoleOf(line) == ComboView::Role::ClearLine)
      return line;
  return -1;
}
} // namespace

std::string DesktopController::OpenProduct(const ProductFile& product) {
  std::vector<std::string> shows; // what a history line's component is revealed in
  Walk(product.components, [&](const ProductFile::Component& c) {
    // Asked for each component during the walk, so one that occurs twice in the product is defined
    // at its first place only.
    if (!session_.HasComponent(c.id))
      session_.DefineComponent(c.id, c.name, c.hasType ? &c.type : nullptr, c.alias);
    shows.push_back(c.id);
  });
  std::string name = product.name;
  // Each try starts from the product's own name: with "Wheel" and "Wheel (2)" taken the result is
  // "Wheel (3)", not "Wheel (2) (3)".
  for (int n = 2; session_.HasWindow(name); ++n)
    name = product.name + " (" + std::to_string(n) + ")";
  HostSession::WindowSetup setup;
  // Only a pointer is handed over, so `shows` has to live until OpenWindow returns.
  setup.shows = &shows;
  session_.OpenWindow(name, setup);
  return name;
}

std::vector<ProductFile::Component> DesktopController::SessionComponents() const {
  std::vector<ProductFile::Component> tree;
  for (const std::string& id : session_.ComponentIds()) {
    const HostSession::ComponentDescription description = session_.DescribeComponent(id);
    ProductFile::Component item;
    item.id = id;
    item.name = description.name;
    item.hasType = description.hasType;
    item.type = description.type;
    tree.push_back(std::move(item));
  }
  return tree;
}

void DesktopController::Select(const std::string& window,
                               const std::vector<DocumentWindow::Picked>& picked) {
  // Parallel lists: contexts[i] belongs to components[i]. Contexts {"A", "", ""} are sent as
  // {"A"}, while {"", "A"} keeps its blank, which holds the position.
  std::vector<std::string> components, contexts;
  for (const DocumentWindow::Picked& item : picked) {
    components.push_back(item.component);
    contexts.push_back(item.context);
  }
  // Items at the top have no context: the list ends at the last one that has.
  while (!contexts.empty() && contexts.back().empty())
    contexts.pop_back();
  session_.Select(window, components, contexts);
}

void DesktopController::Activate(const std::string& window) {
  if (session_.CurrentWindowName() != window)
    session_.ActivateWindow(window);
}

void DesktopController::Close(const std::string& window) {
  session_.CloseWindow(window);
}

DesktopController::Picked DesktopController::Pick(int line, SessionFrontEnd& reveal) {
  // Read before the pick, since picking can change the combo's lines.
  const bool clearing = session_.ComboLineRole(line) == ComboView::Role::ClearLine;
  Picked picked;
  session_.PickLine(line);
  picked.revealed = session_.RevealHistoryLine(line, reveal);
  // A clear that took entries ends the undone state, so CanRedo is false until the next Undo. One
  // that took none leaves the state as it was.
  if (clearing && session_.ClearedCount() > 0) {
    picked.cleared = session_.ClearedCount();
    undone_ = false;
  }
  return picked;
}

DesktopController::Restored DesktopController::Undo() {
  Restored restored;
  // Read before UndoClear, because the count belongs to the clear that is about to be taken back.
  restored.count = session_.ClearedCount();
  if (restored.count == 0)
    return restored;
  restored.saved = session_.UndoClear();
  undone_ = true;
  return restored;
}

void DesktopController::StartTool() {
  if (!session_.IsLoaded())
    session_.LoadModule();
  if (!session_.IsStarted())
    session_.StartTool();
}

bool DesktopController::CanRedo() const {
  // All three are needed: the last clear was undone, no newer one waits to be undone, and there
  // are entries to clear.
  return undone_ && !CanUndo() && session_.Combo().HistoryCount() > 0;
}

DesktopController::Picked DesktopController::Redo(SessionFrontEnd& reveal) {
  // No earlier line number is kept: the clear line is looked up again and goes through Pick, which
  // also resets `undone_`.
  const int line = ClearLineOf(session_.Combo());
  if (!undone_ || line < 0)
    return {};
  return Pick(line, reveal);
}
