#pragma once

#include <optional>

// Preset rows leave a field unset to keep the job's value: stores only what a row names.
template <typename T> void store_if_set(T& field, const std::optional<T>& value) {
    if (value)
        field = *value;
}
