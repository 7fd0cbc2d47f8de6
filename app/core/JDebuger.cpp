/*
 * Turns log calls into one line of text and hands it to two outputs. The print templates convert
 * each argument with a textOf overload and pass the pieces to printTexts, which joins them, tests
 * the priority against the mask, sends the line to the panel's channel and then writes it to the
 * runtime log. Mask and channel live in one shared state behind a mutex.
 */
#include "app/core/JDebuger.h"

#include "runtime/core/Log.h"
#include "runtime/device/LocalChannel.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

namespace tovira {

namespace {

constexpr const char* kLabel = "jdk";
constexpr const char* kPanelConnection = "__jdk_debuger_panel";

struct DebugState {
    std::mutex mutex;
    unsigned mask = JPriority::ALL;
    // Opened by the first message and kept for the life of the process.
    std::unique_ptr<rt::LocalChannel> channel;
};

DebugState& state()
{
    // Built on first use, so a message logged while other statics are being initialised still
    // finds a constructed mutex and mask.
    static DebugState s;
    return s;
}

}  // namespace

void JDebuger::printTexts(unsigned priority, const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            text += ',';
        text += parts[i];
    }
    {
        DebugState& s = state();
        std::lock_guard lock(s.mutex);
        // A masked message reaches neither output. With mask 12 (WARNING and ERROR), TRACE gives
        // 12 & 1 = 0 and returns; a priority of 0 never passes.
        if ((s.mask & priority) == 0)
            return;
        if (!s.channel)
            s.channel = std::make_unique<rt::LocalChannel>();
        // Undelivered messages are dropped; the diagnostic line below is written all the same.
        s.channel->send(kPanelConnection, "print", {kLabel, priority, text});
    }
    rt::Log::write(std::string(kLabel) + ":(" + std::to_string(priority) + ") " + text);
}

unsigned JDebuger::mask()
{
    std::lock_guard lock(state().mutex);
    return state().mask;
}

void JDebuger::setMask(unsigned mask)
{
    std::lock_guard lock(state().mutex);
    state().mask = mask;
}

std::string JDebuger::textOf(double value)
{
    // Handled first, because to_chars would write "nan" and "inf" instead.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars adds no terminating zero, so the length comes from result.ptr. The shortest form of
    // a double fits easily in 64 characters.
    return std::string(buffer, result.ptr);
}

std::string JDebuger::textOf(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return value.get<std::string>();
    case nlohmann::json::value_t::boolean:
        return textOf(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return textOf(value.get<double>());
    case nlohmann::json::value_t::array: {
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i)
                out += ',';
            // Nested arrays lose their brackets: [1,[2,3]] reads "1,2,3".
            out += textOf(value[i]);
        }
        return out;
    }
    case nlohmann::json::value_t::null:
        return "null";
    default:
        // Objects become compact JSON; the replace handler keeps a text with invalid UTF-8 from
        // throwing.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace tovira
