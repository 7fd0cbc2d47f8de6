#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

namespace rt {

// Native extensions by identifier, as a phone's runtime offers them: the
// deployment names the identifier, the app opens it and gets the extension or
// the reason it cannot have it. Tests register fakes under identifiers of
// their own.
//
// Threads: the loop thread only.
class Extensions {
public:
    template <class T>
    using Factory = std::function<std::shared_ptr<T>()>;

    template <class T>
    struct Opened {
        std::shared_ptr<T> extension;  // null when it could not be opened
        std::string error;             // why, when extension is null
    };

    // Registers (or replaces) the factory for id. The registration ends when
    // the returned handle is destroyed, unless it is released.
    class Registration {
    public:
        Registration() = default;
        explicit Registration(std::string id) : id_(std::move(id)) {}
        Registration(Registration&& other) noexcept : id_(std::exchange(other.id_, {})) {}
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();
        // Keeps the extension registered for the process.
        void release() { id_.clear(); }

    private:
        std::string id_;
    };

    template <class T>
    [[nodiscard]] static Registration add(std::string id, Factory<T> factory)
    {
        addErased(id, std::type_index(typeid(T)), [f = std::move(factory)]() -> std::shared_ptr<void> { return f(); });
        return Registration(std::move(id));
    }

    template <class T>
    static Opened<T> open(const std::string& id)
    {
        std::string error;
        std::shared_ptr<void> made = openErased(id, std::type_index(typeid(T)), error);
        if (!made)
            return {nullptr, error};
        return {std::static_pointer_cast<T>(made), {}};
    }

private:
    static void addErased(const std::string& id, std::type_index type, std::function<std::shared_ptr<void>()> factory);
    static std::shared_ptr<void> openErased(const std::string& id, std::type_index type, std::string& error);
    static void remove(const std::string& id);
};

}  // namespace rt
