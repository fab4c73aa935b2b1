#pragma once
// The base of every persistent stat. A stat knows its value type at run time; the typed Get and Set
// check the requested type first, so a value is only ever read or written as its own type.
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/core/event.h"

namespace Orvane::Plugins::OrvStats::Models {

/// A stat used with a type it does not hold.
class InvalidCastException : public std::bad_cast {
public:
    InvalidCastException() = default;
    explicit InvalidCastException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override {
        return message_.empty() ? "Specified cast is not valid." : message_.c_str();
    }
    /// The message as given; empty when none was.
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

/// A bound asked for with a type that has none.
class CustomStatException : public std::runtime_error {
public:
    explicit CustomStatException(const std::string& typeName)
        : std::runtime_error("Given Type: " + typeName + " is NOT numerical") {}
};

/// A readable name of a stat value type ("Int32", "Boolean", ...), for messages.
std::string StatTypeName(std::type_index type);

class BaseStat {
public:
    virtual ~BaseStat() = default;

    /// Raised each time the stat becomes dirty.
    engine::Event<> Changed;

    bool IsDirty() const { return _isDirty; }
    /// Writing true raises Changed; writing false raises nothing.
    void SetIsDirty(bool value) {
        _isDirty = value;
        if (value && Changed.HasHandlers()) Changed.Raise();
    }

    template <class T>
    T Get() const {
        ValidateReadType(typeid(T));
        T out{};
        ReadValue(&out);
        return out;
    }
    /// True when the value really changed (the stat is then dirty and Changed was raised).
    template <class T>
    bool Set(T value) {
        ValidateWriteType(typeid(T));
        return WriteValue(&value);
    }

    virtual std::type_index GetStatType() const = 0;
    /// Throws InvalidCastException when `type` is not the stat's value type.
    void ValidateType(std::type_index type) const {
        if (type != GetStatType()) throw InvalidCastException();
    }
    /// The types Get and Set accept: the value type, unless a stat (a structured one, stored as text)
    /// reads or writes another. Throw InvalidCastException for any other.
    virtual void ValidateReadType(std::type_index type) const { ValidateType(type); }
    virtual void ValidateWriteType(std::type_index type) const { ValidateType(type); }

protected:
    // Called only after ValidateReadType / ValidateWriteType, so the pointer is to a value of a type the
    // stat accepts.
    virtual void ReadValue(void* out) const = 0;
    virtual bool WriteValue(const void* value) = 0;
    /// The common step of a real change.
    bool MarkChanged() {
        SetIsDirty(true);
        return true;
    }

private:
    bool _isDirty = false;
};

}  // namespace Orvane::Plugins::OrvStats::Models
