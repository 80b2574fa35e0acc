// What a parse of input from outside gives: the value, or what is wrong with
// the input and where. The program's parsers and its tools' answer so.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

// Why a parse failed, and where: at counts in the parser's own unit from 1
// (a text's line, a binary file's byte, a command line's argument); 0 is the
// input as a whole.
struct ParseError {
    size_t at = 0;
    std::string why;
};

template <class T>
class Parsed {
public:
    Parsed(T value) : value_(std::move(value)) {}
    Parsed(ParseError error) : error_(std::move(error)) {}

    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return &*value_; }
    // Empty while there is a value.
    const ParseError& error() const { return error_; }

private:
    std::optional<T> value_;
    ParseError error_;
};
