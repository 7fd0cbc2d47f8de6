// The one translation unit that compiles the glTF library for the engine.
// Pictures stay encoded (the engine decodes them) and nothing is read from the
// file system: a model file cannot make the reader open other files.
#include <fstream>  // the writer needs it even without file-system access

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
