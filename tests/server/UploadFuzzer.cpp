// libFuzzer entry for the parsers of outside input: form bodies, the two raw upload
// bodies and the picture decoders behind them. Built only with clang (see CMakeLists).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FormBody.h"
#include "GifStill.h"
#include "JpegProbe.h"
#include "RawBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovira::server;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)FormBody::parse(input);
    if (auto gif = RawBody::splitGifUpload(input)) (void)GifStill::tryMake(gif->gif);
    (void)RawBody::splitPhotoUpload(input, [](std::string_view left) { return JpegProbe::tryDecode(left).has_value(); });
    (void)GifStill::tryMake(input);
    return 0;
}
