// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IMM_TOOLBAR_IMPACT_MODULE_H
#define ZEQ_IMM_TOOLBAR_IMPACT_MODULE_H

#include "ModuleExport.h"
#include "ZEQOMModule.h"

class IUnknown;
class ZEQBaseUnknown;

/// Enters the impact command header's factory under its class name.
/// Returns the module object; the dictionary's answer is not read.
ZEQOMModule* RegisterHeaderFactory();
/// Enters the add-in as the implementation of ZEQIAfrStatusBarAddin.
/// Returns the module object; the dictionary's answer is not read.
ZEQOMModule* RegisterAddinImplementation();

/// The module object.
ZEQOMModule* ImpactModuleObject();
/// The registration table's four entries: null, the two functions, null.
const ZEQOMRegistration* ImpactRegistrationTable();

/// The add-in creator: creation by adhesion with the add-in's construction
/// routine; whatever the modeler returns, null included.
ZEQ_MODULE_EXPORT IUnknown*
CreateBOAZEQIAfrStatusBarAddinZEQPLMToolbarImpactAddin(ZEQBaseUnknown* first,
                                                       ZEQBaseUnknown* second);

/// Marks the library as this module; always 1.
ZEQ_MODULE_EXPORT int VELMORAN_TESKA2_INTERNAL_ZEQImmToolbarImpact();

#endif
