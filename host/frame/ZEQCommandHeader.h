// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_COMMAND_HEADER_H
#define ZEQ_COMMAND_HEADER_H

#include "ZEQEventSubscriber.h"
#include "ZEQFrmState.h"
#include "ZEQString.h"

#include <functional>
#include <vector>

class ZEQFrmEditor;

/// A header names a command: identifier, library, command class, argument
/// and availability. Headers constructed with an identifier are owned by the
/// frame, which finds them by identifier and destroys them when it closes.
/// Copies (from the protected constructor) belong to an editor: they hold
/// the editor that the frame named when it made them.
class ZEQCommandHeader : public ZEQEventSubscriber {
public:
  /// Starts the command a header names; answers 0 when started.
  using Launcher = std::function<int(ZEQCommandHeader& header)>;

  /// A header without identifier; SetID gives it one later.
  ZEQCommandHeader();
  ZEQCommandHeader(const ZEQString& identifier, const ZEQString& library,
                   const ZEQString& commandClass, void* argument, int state);
  ~ZEQCommandHeader() override;

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();

  /// A copy of this header for the editor the frame is cloning for; null
  /// when no memory could be had.
  virtual ZEQCommandHeader* Clone() = 0;
  virtual int GetVisibility() const;
  virtual ZEQString GetLongHelpIconName();
  /// The resource file of level `level`: this class's at 0 or less, and
  /// none (empty) further up, as nothing above it has one.
  virtual ZEQString GetResourceFile(int level);
  virtual ZEQString GetResourceValue(const ZEQString& key);
  virtual void ActivateCB();
  virtual void DeactivateCB();
  virtual const char* GetFrameworkName();
  virtual void LogicalBirth();

  void SetArgument(const ZEQString& argument);
  void SetAvailability(unsigned int mask, ZEQFrmState state);
  /// Gives a header constructed without identifier its identifier; the
  /// frame then owns and finds it like any other. Ignored when it has one.
  void SetID(const ZEQString& identifier);

  const ZEQString& GetID() const { return identifier_; }
  const ZEQString& GetLibraryName() const { return library_; }
  const ZEQString& GetCommandClassName() const { return commandClass_; }
  const ZEQString& GetArgument() const { return argument_; }
  int GetState() const { return state_; }
  unsigned int GetAvailabilityMask() const { return availabilityMask_; }
  ZEQFrmState GetAvailabilityState() const { return availabilityState_; }
  bool IsCopy() const { return isCopy_; }

  /// Starts the command through the frame's launcher; E_FAIL without one.
  int StartCommand();

  // Host side.
  /// The header constructed with `identifier` most recently, or null.
  static ZEQCommandHeader* Find(const char* identifier);
  /// The headers that the frame owns, oldest first.
  static std::vector<ZEQCommandHeader*> OwnedHeaders();
  /// Destroys every header the frame owns, newest first.
  static void DestroyOwnedHeaders();
  static void SetLauncher(Launcher launcher);

  /// While it lives, copies made are for `editor`.
  class CopyScope {
  public:
    explicit CopyScope(ZEQFrmEditor* editor);
    ~CopyScope();
    CopyScope(const CopyScope&) = delete;
    CopyScope& operator=(const CopyScope&) = delete;

  private:
    ZEQFrmEditor* previous_;
  };

protected:
  /// A copy of `original`: identifier, library, command class, argument,
  /// state and availability; it holds the editor of the current CopyScope
  /// (or none) and is not owned by the frame.
  explicit ZEQCommandHeader(ZEQCommandHeader* original);

  /// The editor this copy was made for, or null.
  ZEQFrmEditor* GetEditor() const { return editor_; }

private:
  void Own();
  ZEQString identifier_;
  ZEQString library_;
  ZEQString commandClass_;
  ZEQString argument_;
  int state_ = 0;
  unsigned int availabilityMask_ = 0;
  ZEQFrmState availabilityState_ = ZEQFrmStateUnavailable;
  ZEQFrmEditor* editor_ = nullptr;
  bool isCopy_ = false;
  bool owned_ = false;
};

#endif
