// The bits of a value read as another type of the same size, as std::bit_cast does; the
// WebAssembly build's C++ library has no std::bit_cast, and the tests build there too.
#pragma once

#include <cstring>
#include <type_traits>

template <typename To, typename From> To bits_as(const From& value)
{
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
    To result;
    std::memcpy(&result, &value, sizeof(To));
    return result;
}
