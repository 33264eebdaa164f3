#pragma once

#include <atomic>

// A value that one thread writes while another reads it (a job's state, result code and
// progress as the list draws them). Copyable, so that a block can be reset by assignment.
template <typename T> class shared_value {
public:
    shared_value(T value = T{}) : value_(value) {}
    shared_value(const shared_value& other) : value_(other.load()) {}
    shared_value& operator=(const shared_value& other) {
        store(other.load());
        return *this;
    }
    shared_value& operator=(T value) {
        store(value);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T value) { value_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};
