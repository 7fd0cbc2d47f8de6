#pragma once
#include <string>
#include <utility>
#include <variant>

namespace tovira::server {

// The outcome of an operation that can fail on outside input or I/O: a value or a
// message saying what went wrong. Never thrown; callers test ok() first.
template <typename T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    static Result failure(std::string message) { return Result(Failure{std::move(message)}); }

    bool ok() const { return state_.index() == 0; }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const std::string& error() const { return std::get<1>(state_).message; }

private:
    struct Failure {
        std::string message;
    };
    explicit Result(Failure failure) : state_(std::move(failure)) {}
    std::variant<T, Failure> state_;
};

template <>
class Result<void> {
public:
    Result() = default;
    static Result failure(std::string message) {
        Result r;
        r.error_ = std::move(message);
        r.ok_ = false;
        return r;
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    bool ok_ = true;
    std::string error_;
};

}  // namespace tovira::server
