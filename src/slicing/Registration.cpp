/*
 * Registers the two slicing behaviours with the component registry by name.
 */
#include "slicing/Registration.h"

#include "slicing/MeshDestroy.h"
#include "slicing/PieceFade.h"
#include "platform/core/Registry.h"

void RegisterSlicingComponents() {
  // A local static initialises once, even under concurrent first calls, so repeat calls register
  // nothing again.
  static const bool done = [] {
    RegisterComponent<MeshDestroy>("MeshDestroy");
    RegisterComponent<PieceFade>("PieceFade");
    return true;
  }();
  (void)done;
}
