// SPDX-License-Identifier: Apache-2.0
#include "ZEQPLMToolbarImpactHeader.h"

#include "MetaClassCache.h"

// Makes the impact header a class that can be identified, built through a factory function and
// copied, while the command behaviour stays in ZEQCommandHeader. The default constructor serves
// the factory, and the protected one serves Clone.
ZEQPLMToolbarImpactHeader::ZEQPLMToolbarImpactHeader() = default;

ZEQPLMToolbarImpactHeader::ZEQPLMToolbarImpactHeader(const ZEQString& identifier,
                                                     const ZEQString& library,
                                                     const ZEQString& commandClass, void* argument,
                                                     int state)
    : ZEQCommandHeader(identifier, library, commandClass, argument, state) {}

ZEQPLMToolbarImpactHeader::ZEQPLMToolbarImpactHeader(ZEQCommandHeader* original)
    : ZEQCommandHeader(original) {}

ZEQPLMToolbarImpactHeader::~ZEQPLMToolbarImpactHeader() = default;

ZEQMetaClass* ZEQPLMToolbarImpactHeader::CreateMetaObject() {
  return MetaClass.Get("ZEQPLMToolbarImpactHeader", TypeOfClassImplementation,
                       &ZEQCommandHeader::MetaObject, "ZEQNull", sizeof(ZEQPLMToolbarImpactHeader));
}

ZEQMetaClass* ZEQPLMToolbarImpactHeader::GetMetaObject() const {
  return MetaObject();
}

ZEQClassIdentity ZEQPLMToolbarImpactHeader::GetClassIdentity() const {
  return IdentityOf(MetaObject());
}

int ZEQPLMToolbarImpactHeader::IsAKindOf(const char* className) const {
  return KindOf(MetaObject(), className);
}

ZEQCommandHeader* ZEQPLMToolbarImpactHeader::Clone() {
  // Building this class rather than the base keeps the copy's own identity, resource file and
  // framework name.
  return new ZEQPLMToolbarImpactHeader(static_cast<ZEQCommandHeader*>(this));
}

ZEQString ZEQPLMToolbarImpactHeader::GetResourceFile(int level) {
  static const ZEQString resourceFile("ZEQPLMToolbarImpactHeader");
  if (level <= 0)
    return resourceFile;
  // This class takes up one level of its own: level 1 asks the base for its level 0, level 2 for
  // its level 1.
  return ZEQCommandHeader::GetResourceFile(level - 1);
}

const char* ZEQPLMToolbarImpactHeader::GetFrameworkName() {
  return "ZEQImmROQNavBaseUI";
}

void* fctCreateZEQPLMToolbarImpactHeader(void*) {
  // The pointer becomes void* straight from this class, so a caller must cast it back to this
  // class before using it as a ZEQCommandHeader.
  return new ZEQPLMToolbarImpactHeader();
}
