// Mesh files (OBJ).
#include "FuzzRun.h"
#include "platform/render/Mesh.h"

// Parses the bytes as OBJ text without creating an engine first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  Mesh::FromObjText(FuzzText(data, size), "fuzz.obj", error);
  return 0;
}
