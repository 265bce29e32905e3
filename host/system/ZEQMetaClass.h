// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_META_CLASS_H
#define ZEQ_META_CLASS_H

#include <cstdint>
#include <string>

/// How objects of a class come into being.
enum ENUMTypeOfClass : std::uint8_t {
  TypeOfClassUndefined = 0,
  TypeOfClassImplementation = 1, ///< constructed directly
  TypeOfClassInterface = 2,
  TypeOfClassExtension = 3,
  TypeOfClassAdhesion = 4, ///< made by adhesion, as the implementation of an interface
};

/// A pointer-sized value that identifies a class for the life of the host.
using ZEQClassIdentity = std::uintptr_t;

/// What the object modeler knows of one class. Meta-classes live as long as
/// the host process, so modules may cache them and unload freely.
class ZEQMetaClass {
public:
  ZEQMetaClass(const char* className, ENUMTypeOfClass kind, ZEQMetaClass* base,
               const char* lateType, const char* frameworkName, std::uint64_t size,
               ZEQClassIdentity identity);

  const char* GetClassName() const { return className_.c_str(); }
  ENUMTypeOfClass GetTypeOfClass() const { return kind_; }
  ZEQMetaClass* GetBase() const { return base_; }
  const char* GetLateType() const { return lateType_.c_str(); }
  const char* GetFrameworkName() const { return frameworkName_.c_str(); }
  std::uint64_t GetSize() const { return size_; }
  ZEQClassIdentity GetClassIdentity() const { return identity_; }

  /// 1 when `className` names this class or a class on its base chain, else 0
  /// (a null name included).
  int IsAKindOf(const char* className) const;

private:
  std::string className_;
  ENUMTypeOfClass kind_;
  ZEQMetaClass* base_;
  std::string lateType_;
  std::string frameworkName_;
  std::uint64_t size_;
  ZEQClassIdentity identity_;
};

/// Gives the meta-class of `className`, creating it from the six values on the
/// first request; later requests for the same name return that meta-class.
/// Returns null only when the modeler refuses (a test control) or the name is
/// null. Takes the modeler's guard.
ZEQMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind,
                                     ZEQMetaClass* base, const char* lateType,
                                     const char* frameworkName, std::uint64_t size);

/// Test control: while set, fct_RetrieveMetaObject returns null.
void ZEQRefuseMetaObjects(bool refuse);

#endif
