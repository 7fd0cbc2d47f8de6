// The one translation unit that compiles the glTF library, for the engine's reader
// and the asset generator's writer. Pictures stay encoded (our codecs handle them)
// and nothing is read from the file system: a model file cannot make the reader
// open other files.
#include <fstream>  // the writer needs the stream headers even without file-system access
#include <sstream>

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
