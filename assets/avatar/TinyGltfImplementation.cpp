// The one translation unit that compiles the glTF library's implementation. Without
// its file-system helpers the library still needs the stream headers.
#include <fstream>
#include <sstream>
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
