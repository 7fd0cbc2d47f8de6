#pragma once

#include "app/core/JPriority.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tovira {

// The debug log. Every message goes to the runtime's diagnostic output as
// label + ":(" + priority + ") " + the arguments joined by ",", and to the local
// message channel "__jdk_debuger_panel" (method "print", arguments label,
// priority, text) for an outside panel; nobody listening there is normal.
// Never pass a password: everything given here is written out.
// Threads: the loop thread (the channel is guarded, so a worker's line is safe).
class JDebuger {
public:
    JDebuger() = delete;

    template <class... Args>
    static void trace(const Args&... args)
    {
        print(JPriority::TRACE, args...);
    }

    template <class... Args>
    static void error(const Args&... args)
    {
        print(JPriority::ERROR, args...);
    }

    // Writes the arguments with the given priority bits, when the mask lets them through.
    template <class... Args>
    static void print(unsigned priority, const Args&... args)
    {
        printTexts(priority, {textOf(args)...});
    }

    static unsigned mask();
    static void setMask(unsigned mask);

    // How one argument reads in a line: texts as they are, numbers in their
    // shortest exact form ("2", "0.5"), Booleans "true"/"false", lists (and JSON
    // arrays) their elements joined by ",".
    static std::string textOf(std::string_view text) { return std::string(text); }
    static std::string textOf(const char* text) { return text ? std::string(text) : std::string("null"); }
    static std::string textOf(const std::string& text) { return text; }
    static std::string textOf(bool value) { return value ? "true" : "false"; }
    static std::string textOf(double value);
    static std::string textOf(const nlohmann::json& value);

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    static std::string textOf(T value)
    {
        return std::to_string(value);
    }

    static std::string textOf(float value) { return textOf(static_cast<double>(value)); }

    template <std::ranges::input_range R>
        requires(!std::convertible_to<const R&, std::string_view> && !std::same_as<R, nlohmann::json>)
    static std::string textOf(const R& list)
    {
        std::string out;
        bool first = true;
        for (const auto& element : list) {
            if (!first)
                out += ',';
            first = false;
            out += textOf(element);
        }
        return out;
    }

private:
    static void printTexts(unsigned priority, const std::vector<std::string>& parts);
};

}  // namespace tovira
