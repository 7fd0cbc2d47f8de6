/*
 * Builds the motion configuration as padded XML text and packs it for storage.
 */
#include "MotionConfig.h"

#include "runtime/io/Zlib.h"

namespace tovira::assets {

std::string MotionConfig::xml()
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<motions>\n";
    // Each prefix completes a name listed in the frame entries below, such as "wmocy_a001", so
    // both places must change together.
    for (const char* sex : {"w", "m"}) {
        out += std::string("  <motion name=\"") + sex + "mocy_a001\">\n";
        out += "    <src startFrame=\"0\" endFrame=\"19\" picture=\"fx_pic1\" matName=\"fx_show\"/>\n";
        out += "    <src startFrame=\"20\" endFrame=\"39\" picture=\"fx_pic2\" matName=\"fx_show\"/>\n";
        out += "    <src startFrame=\"10\" endFrame=\"14\" picture=\"fx_pic2,fx_pic1\" matName=\"fx_show,fx_show2\"/>\n";
        out += "    <src startFrame=\"30\" endFrame=\"34\" picture=\"fx_pic1\" matName=\"fx_show2\"/>\n";
        out += "  </motion>\n";
    }
    out += "  <frame index=\"0\">wmocy_a001</frame>\n  <frame index=\"1\">mmocy_a001</frame>\n";
    const std::string close = "</motions>\n";
    const std::string open = "  <!-- ", end = " -->\n";
    // Compared before subtracting, because an unsigned difference below zero would wrap. If 100
    // bytes are needed, the 12 of the comment marks leave 88 dots and the total is exactly 1024.
    std::size_t need = 1024 > out.size() + close.size() ? 1024 - out.size() - close.size() : 0;
    if (need > 0) {
        std::size_t fill = need > open.size() + end.size() ? need - open.size() - end.size() : 0;
        out += open + std::string(fill, '.') + end;
    }
    out += close;
    return out;
}

std::vector<std::uint8_t> MotionConfig::file(const KeyScrambler& key)
{
    std::string text = xml();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Scrambling comes before compression, so a reader must inflate first.
    key.scramble(bytes);
    return rt::Zlib::deflate(bytes);
}

}  // namespace tovira::assets
