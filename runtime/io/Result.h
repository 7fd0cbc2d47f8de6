#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace rt {

// What a failed file or database operation reports: a message meant for a
// diagnostic line and, where the layer below gives one, further details.
struct IoError {
    std::string message;
    std::string details;
};

// A value or an error; I/O never throws across the loop, it hands one of these
// to its completion instead. Reading value() of an error (or error() of a value)
// is a programming error.
template <class T, class E = IoError>
class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit by design

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const&
    {
        assert(ok() && "Result::value(): the result is an error");
        return std::get<0>(state_);
    }
    T& value() &
    {
        assert(ok() && "Result::value(): the result is an error");
        return std::get<0>(state_);
    }
    T&& value() &&
    {
        assert(ok() && "Result::value(): the result is an error");
        return std::get<0>(std::move(state_));
    }
    const E& error() const
    {
        assert(!ok() && "Result::error(): the result is a value");
        return std::get<1>(state_);
    }

private:
    std::variant<T, E> state_;
};

// Success without a value.
struct Done {};
using Status = Result<Done>;

}  // namespace rt
