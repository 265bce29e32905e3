// SPDX-License-Identifier: Apache-2.0
#include "ImpactLauncher.h"

#include "CommandError.h"
#include "ComponentRegistry.h"
#include "SessionOutput.h"
#include "TextEscaper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCommandHeader.h"
#include "ZEQFrmAdpType.h"
#include "ZEQFrmLayout.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQFrmWindow.h"

#include <array>

// Connects the frame's command headers to the command libraries. The constructor installs a
// launcher that calls Launch on this object, so the object must live until Stop takes the launcher
// away. Launch turns the current window's selection into plain C strings and runs the command. Its
// result is only a number, so the reason for a failure travels to Start in error_.
ImpactLauncher::ImpactLauncher(std::vector<std::string> folders,
                               const ComponentRegistry& components, SessionOutput& output)
    : libraries_(std::move(folders)), components_(components), output_(output) {
  ZEQCommandHeader::SetLauncher([this](ZEQCommandHeader& header) { return Launch(header); });
}

ImpactLauncher::~ImpactLauncher() {
  Stop();
}

void ImpactLauncher::Stop() {
  // Removed before the libraries close, so that no header can start a command in between.
  ZEQCommandHeader::SetLauncher(nullptr);
  libraries_.UnloadAll();
}

void ImpactLauncher::Start(ZEQCommandHeader& header) {
  // Cleared so that a start that fails before reaching Launch does not report an older reason.
  error_.clear();
  if (header.StartCommand() != 0)
    throw CommandError(error_.empty() ? "the impact command did not start" : error_);
}

int ImpactLauncher::Launch(ZEQCommandHeader& header) {
  // What the command works on: the current window's selection, a component
  // paired with the context at the same place.
  std::vector<std::string> texts;
  // Places in texts, not pointers: texts may move its strings as it grows, so c_str is taken only
  // after the last keep.
  std::vector<std::array<std::size_t, 5>> fields;
  auto keep = [&](const std::string& text) {
    texts.push_back(text);
    return texts.size() - 1;
  };
  ZEQFrmLayout* layout = ZEQApplicationFrame::Instance().GetLayout();
  ZEQFrmWindow* current = layout ? layout->GetCurrentWindow() : nullptr;
  const ComponentRegistry::Selection& selection =
      components_.SelectionOf(current ? current->GetName() : std::string());
  for (std::size_t i = 0; i < selection.components.size(); ++i) {
    const std::string& id = selection.components[i];
    // A null entry is skipped together with its context; i still runs over both lists, so later
    // pairs stay matched.
    if (id.empty())
      continue;
    ZEQFrmPLMComponent* component = components_.Find(id);
    ZEQUnicodeString type;
    if (component->Type())
      component->Type()->GetTypeModelerName(type);
    std::string contextId = i < selection.contexts.size() ? selection.contexts[i] : std::string();
    std::string contextName =
        contextId.empty() ? "" : components_.Find(contextId)->DisplayName().ConvertToChar();
    // Braces evaluate left to right, so the first item takes places 0 to 4 and the second 5 to 9.
    fields.push_back({keep(id), keep(component->DisplayName().ConvertToChar()),
                      keep(type.ConvertToChar()), keep(contextId), keep(contextName)});
  }
  std::vector<ZEQCommandItem> items;
  for (const auto& f : fields)
    items.push_back({texts[f[0]].c_str(), texts[f[1]].c_str(), texts[f[2]].c_str(),
                     texts[f[3]].c_str(), texts[f[4]].c_str()});
  // The items borrow their text from texts, so they hold only until Launch returns.
  const ZEQCommandInput input{header.GetArgument().CastToCharPtr(), items.data(),
                              static_cast<int>(items.size())};
  // Errors do not arrive here, as CommandLauncher keeps them for error_; any other kind but output
  // goes out as a warning.
  auto report = [this](int kind, const std::string& text) {
    const std::string line = TextEscaper::Escape(text) + '\n';
    if (kind == ZEQCommandOutput)
      output_.Report(line);
    else
      output_.Warning(line);
  };
  return libraries_.Start(header.GetLibraryName().Std(), header.GetCommandClassName().Std(), input,
                          report, error_)
             ? 0
             : E_FAIL;
}
